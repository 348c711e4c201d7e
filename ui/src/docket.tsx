// The docket screen: every open matter's candidate deadlines and next actions by date, under the
// headings the service gives its stretches (overdue, this week, the next 30 days, later), with
// filters by practice area and by flag. A docket of a large workspace holds many thousands of
// rows, so, as in the rail, only the rows in view (and a few either side) are drawn, each at one
// height, and only their pages are asked for.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { call } from './api';

export interface DocketRow {
  heading?: string;
  section: string;
  matterId?: string;
  deadlineId?: string | null;
  date?: string;
  what?: string;
  meta?: string;
}

export interface DocketAnswer {
  count: number;
  offset: number;
  rows: DocketRow[];
  filters: { areas: { value: string; label: string }[]; flags: { value: string; label: string }[] };
  emptyLine?: string;
}

interface Props {
  // Opens the matter, at the deadline when the row is one.
  onOpen: (matterId: string, deadlineId: string | null) => void;
  onExport: () => void;
  onFailed: (e: unknown) => void;
}

const ROW = 64;
const PAGE = 200;
const OVERSCAN = 6;

interface Filter {
  area: string;
  flag: string;
}

export function DocketScreen({ onOpen, onExport, onFailed }: Props) {
  const [filter, setFilter] = useState<Filter>({ area: '', flag: '' });
  const [answer, setAnswer] = useState<DocketAnswer | null>(null);
  // The rows that arrived, by place, for the filter they were asked under.
  const rows = useRef(new Map<number, DocketRow>());
  const asked = useRef(new Set<number>());
  const [, setArrived] = useState(0);
  const filterAsked = useRef(0);
  const scroller = useRef<HTMLDivElement>(null);
  const [scroll, setScroll] = useState(0);
  const [extent, setExtent] = useState(900);

  // Another filter is another list: it starts from its top.
  useEffect(() => {
    const round = ++filterAsked.current;
    if (scroller.current) scroller.current.scrollTop = 0;
    setScroll(0);
    call<DocketAnswer>('docket', { ...filter, offset: 0, limit: PAGE }).then((a) => {
      if (round !== filterAsked.current) return;
      rows.current = new Map(a.rows.map((r, i) => [i, r]));
      asked.current = new Set([0]);
      setAnswer(a);
    }, onFailed);
  }, [filter, onFailed]);

  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const measure = () => {
      setExtent(el.clientHeight);
      setScroll(el.scrollTop);
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [answer !== null]);

  const count = answer?.count ?? 0;
  const first = Math.max(0, Math.floor(scroll / ROW) - OVERSCAN);
  const last = Math.min(count, Math.ceil((scroll + extent) / ROW) + OVERSCAN);
  useEffect(() => {
    const round = filterAsked.current;
    for (let page = Math.floor(first / PAGE) * PAGE; page < last; page += PAGE) {
      if (asked.current.has(page)) continue;
      asked.current.add(page);
      call<DocketAnswer>('docket', { ...filter, offset: page, limit: PAGE }).then(
        (a) => {
          if (round !== filterAsked.current) return;
          a.rows.forEach((r, i) => rows.current.set(page + i, r));
          setArrived((n) => n + 1);
        },
        () => asked.current.delete(page),
      );
    }
  });

  const drawn: preact.JSX.Element[] = [];
  for (let i = first; i < last; i++) {
    const row = rows.current.get(i);
    const style = { top: `${i * ROW}px` };
    if (!row) {
      drawn.push(
        <li key={`place-${i}`} class="docket-row placeholder" style={style}>
          Loading…
        </li>,
      );
    } else if (row.heading) {
      drawn.push(
        <li key={`h-${i}`} class={`docket-row docket-heading ${row.section}`} style={style}>
          <h3>{row.heading}</h3>
        </li>,
      );
    } else {
      drawn.push(
        <li key={`e-${i}`} class={`docket-row ${row.section}`} style={style}>
          <button type="button" class="docket-entry" data-matter={row.matterId} data-deadline={row.deadlineId ?? ''} onClick={() => onOpen(row.matterId!, row.deadlineId ?? null)}>
            <span class="docket-date">{row.date}</span>
            <span class="docket-what">{row.what}</span>
            <span class="meta">{row.meta}</span>
          </button>
        </li>,
      );
    }
  }

  const filters = answer?.filters ?? { areas: [], flags: [] };
  return (
    <section class="docket" aria-labelledby="docket-title">
      <div class="docket-head">
        <h1 id="docket-title">Docket</h1>
        <select aria-label="Docket by practice area" value={filter.area} onChange={(e) => setFilter({ ...filter, area: e.currentTarget.value })}>
          <option value="">Any practice area</option>
          {filters.areas.map((c) => (
            <option key={c.value} value={c.value}>{c.label}</option>
          ))}
        </select>
        <select aria-label="Docket by flag" value={filter.flag} onChange={(e) => setFilter({ ...filter, flag: e.currentTarget.value })}>
          <option value="">Any flag</option>
          {filters.flags.map((c) => (
            <option key={c.value} value={c.value}>{c.label}</option>
          ))}
        </select>
        <button type="button" class="button" onClick={onExport}>Export the docket</button>
      </div>
      <p class="meta">Calendar prompts for attorney verification — not legal advice.</p>
      {answer?.emptyLine && (
        <p class="docket-none" role="status">
          {answer.emptyLine}
        </p>
      )}
      <div class="docket-scroll" ref={scroller} onScroll={(e) => setScroll(e.currentTarget.scrollTop)}>
        <ul class="docket-list" aria-label="Docket entries" style={{ height: `${count * ROW}px` }}>
          {drawn}
        </ul>
      </div>
    </section>
  );
}

// The matter rail: search field and filters, since message, pull indicator, head line with the
// count, and the matters as one list box. A workspace holds thousands of matters, so only the rows
// in view (and a few either side) are drawn, each at a fixed size, and only their pages are asked
// for; a row not here yet draws as a placeholder of the same size. A row is redrawn only when its
// own matter, its selection or its hit changes.
import type { Ref } from 'preact';
import { memo } from 'preact/compat';
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { Patches, RailItem, SearchHit, WorkspaceView } from './models';
import { NO_QUERY, useRailContent, type Query } from './rail_search';

interface Props {
  ws: WorkspaceView | null;
  selected: string | null;
  // A check for new calls is running: the one at opening, or one started from Settings.
  pulling: boolean;
  onSelect: (id: string) => void;
  searchField: Ref<HTMLInputElement>;
  patches: Patches;
  // The list changed under the rows held: ask for it again.
  onStale: () => void;
}

// Row sizes, matching the style sheet: the column's row height, with a hit line added while
// searching, and the narrow window's strip, where rows stand side by side.
const ROW = 56;
const ROW_WITH_HIT = 76;
const STRIP_ROW = 240;
const OVERSCAN = 6;
// The rows the column keeps in sight whatever the status lines above them hold.
const ROWS_KEPT = 5;
const STRIP_QUERY = '(max-width: 1023.98px)';

const optionId = (id: string) => `rail-option-${id}`;

function useStrip(): boolean {
  const [strip, setStrip] = useState(() => window.matchMedia(STRIP_QUERY).matches);
  useEffect(() => {
    const media = window.matchMedia(STRIP_QUERY);
    const onChange = () => setStrip(media.matches);
    media.addEventListener('change', onChange);
    return () => media.removeEventListener('change', onChange);
  }, []);
  return strip;
}

// The meta line as the part that may be cut (number, time) and the part that may not (the
// conflict count, "urgent").
export function metaParts(meta: string): [string, string] {
  const at = meta.search(/ · (?:\d+ conflict flags?|urgent)$| · \d+ conflict flags? · urgent$/);
  return at < 0 ? [meta, ''] : [meta.slice(0, at), meta.slice(at)];
}

// The hit's text with each matched stretch in <mark>; stretches out of range or overlapping an
// earlier one are left unmarked rather than trusted.
export function Marked({ text, marks }: { text: string; marks: [number, number][] }) {
  const parts: (string | preact.JSX.Element)[] = [];
  let at = 0;
  const sorted = [...(marks ?? [])].sort((a, b) => a[0] - b[0]);
  for (const [start, end] of sorted) {
    if (!(Number.isInteger(start) && Number.isInteger(end)) || start < at || end <= start || end > text.length) continue;
    if (start > at) parts.push(text.slice(at, start));
    parts.push(<mark key={start}>{text.slice(start, end)}</mark>);
    at = end;
  }
  if (at < text.length) parts.push(text.slice(at));
  return <>{parts}</>;
}

function RailMeta({ meta }: { meta: string }) {
  const [lead, tail] = metaParts(meta);
  return (
    <span class="rail-meta">
      <span class="meta-lead">{lead}</span>
      {tail && <span class="meta-tail">{tail}</span>}
    </span>
  );
}

interface RowProps {
  item: RailItem;
  hit?: SearchHit;
  offset: number;
  strip: boolean;
  current: boolean;
  active: boolean;
}

const Row = memo(function Row({ item, hit, offset, strip, current, active }: RowProps) {
  return (
    <li
      id={optionId(item.id)}
      role="option"
      class={active ? 'rail-item active' : 'rail-item'}
      aria-selected={active ? 'true' : 'false'}
      aria-current={current ? 'true' : undefined}
      data-id={item.id}
      style={strip ? { left: `${offset}px` } : { top: `${offset}px` }}
    >
      <span class="rail-title">
        {item.isNew && <span class="badge new">New</span>}
        <span class="title-text">{item.title}</span>
      </span>
      <RailMeta meta={item.meta} />
      {hit && (
        <span class="rail-hit">
          {hit.label}: <Marked text={hit.text} marks={hit.marks} />
        </span>
      )}
    </li>
  );
});

// A place whose row has not arrived yet: the same size, nothing to choose.
const Placeholder = memo(function Placeholder({ offset, strip }: { offset: number; strip: boolean }) {
  return (
    <li role="option" aria-selected="false" aria-disabled="true" class="rail-item placeholder" style={strip ? { left: `${offset}px` } : { top: `${offset}px` }}>
      <span class="rail-title">
        <span class="title-text">Loading…</span>
      </span>
    </li>
  );
});

function Filters({ ws, query, onQuery }: { ws: WorkspaceView | null; query: Query; onQuery: (q: Query) => void }) {
  const filters = ws?.filters ?? { statuses: [], areas: [] };
  return (
    <div class="rail-filters">
      <select aria-label="Filter by status" value={query.status} onChange={(e) => onQuery({ ...query, status: e.currentTarget.value })}>
        <option value="">Any status</option>
        {filters.statuses.map((c) => (
          <option key={c.value} value={c.value}>{c.label}</option>
        ))}
      </select>
      <select aria-label="Filter by practice area" value={query.area} onChange={(e) => onQuery({ ...query, area: e.currentTarget.value })}>
        <option value="">Any practice area</option>
        {filters.areas.map((c) => (
          <option key={c.value} value={c.value}>{c.label}</option>
        ))}
      </select>
      <label class="check">
        <input type="checkbox" checked={query.flagged} onChange={(e) => onQuery({ ...query, flagged: e.currentTarget.checked })} />
        Flags to review
      </label>
      <label class="check">
        <input type="checkbox" checked={query.urgent} onChange={(e) => onQuery({ ...query, urgent: e.currentTarget.checked })} />
        Urgent
      </label>
    </div>
  );
}

export function Rail({ ws, selected, pulling, onSelect, searchField, patches, onStale }: Props) {
  // A search and its filters belong to the workspace they were set in: another workspace, or the
  // firm's opened from another store, starts with none (and is never asked the old question).
  const place = ws ? `${ws.workspace}\n${ws.header.store?.text ?? ''}` : '';
  const [asked, setAsked] = useState<{ place: string; query: Query }>({ place, query: NO_QUERY });
  const query = asked.place === place ? asked.query : NO_QUERY;
  const setQuery = useCallback((q: Query) => setAsked({ place, query: q }), [place]);
  const content = useRailContent(ws, query, patches, onStale);
  const length = content.length;
  const strip = useStrip();
  const withHits = !strip && content.withHits;
  const size = strip ? STRIP_ROW : withHits ? ROW_WITH_HIT : ROW;

  const scroller = useRef<HTMLDivElement>(null);
  const [scroll, setScroll] = useState(0);
  const [extent, setExtent] = useState(900);
  // The keyboard's place in the list; it follows the opened matter until a key moves it.
  // Kept in a ref as well: a key that follows another before the page redraws (ArrowDown from
  // the field, then Enter) must see where the first one moved it.
  const [active, setActiveState] = useState<string | null>(selected);
  const activeRef = useRef<string | null>(selected);
  const setActive = useCallback((id: string | null) => {
    activeRef.current = id;
    setActiveState(id);
  }, []);
  useEffect(() => setActive(selected), [selected, setActive]);
  // A key that moved to a place whose row has not arrived: the row becomes the keyboard's once
  // its page is here.
  const pending = useRef<number | null>(null);
  const moveTo = (index: number) => {
    const row = content.row(index);
    pending.current = row ? null : index;
    if (row) setActive(row.item.id);
    else content.ensure(index, index + 1);
  };
  // Drawn as the keyboard's from the moment it arrives.
  const arrived = pending.current !== null ? content.row(pending.current) : undefined;
  const activeNow = arrived ? arrived.item.id : active;
  useEffect(() => {
    if (!arrived) return;
    pending.current = null;
    setActive(arrived.item.id);
  });

  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const measure = () => {
      setExtent(strip ? el.clientWidth : el.clientHeight);
      setScroll(strip ? el.scrollLeft : el.scrollTop);
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [strip]);

  // Brings row `index` fully into the scroller's view, moving it as little as possible.
  const reveal = useCallback(
    (index: number) => {
      const el = scroller.current;
      if (!el || index < 0) return;
      const start = index * size;
      const end = start + size;
      const at = strip ? el.scrollLeft : el.scrollTop;
      const span = strip ? el.clientWidth : el.clientHeight;
      let to = at;
      if (start < at) to = start;
      else if (end > at + span) to = end - span;
      if (to === at) return;
      if (strip) el.scrollLeft = to;
      else el.scrollTop = to;
      setScroll(to);
    },
    [size, strip],
  );

  // The opened matter is kept in sight, in the column and in the narrow window's strip alike.
  const selectedIndex = selected ? content.indexOf(selected) : -1;
  useLayoutEffect(() => reveal(selectedIndex), [selected, selectedIndex, reveal]);

  const onKeyDown = (e: KeyboardEvent) => {
    if (length === 0) return;
    const current = activeRef.current;
    const at = pending.current ?? (current ? content.indexOf(current) : -1);
    const page = Math.max(1, Math.floor(extent / size) - 1);
    const moves: Record<string, number> = {
      ArrowDown: at + 1,
      ArrowUp: at < 0 ? 0 : at - 1,
      Home: 0,
      End: length - 1,
      PageDown: at + page,
      PageUp: at - page,
    };
    if (strip) {
      moves.ArrowRight = moves.ArrowDown;
      moves.ArrowLeft = moves.ArrowUp;
    }
    if (e.key in moves) {
      e.preventDefault();
      const to = Math.min(length - 1, Math.max(0, moves[e.key]));
      moveTo(to);
      reveal(to);
    } else if ((e.key === 'Enter' || e.key === ' ') && at >= 0) {
      e.preventDefault();
      const row = content.row(at);
      if (row) onSelect(row.item.id);
    }
  };

  const onClick = (e: MouseEvent) => {
    const row = (e.target as HTMLElement).closest<HTMLElement>('.rail-item');
    const id = row?.dataset.id;
    if (!id) return;
    pending.current = null;
    setActive(id);
    onSelect(id);
  };

  // Rows in view and a few either side, plus the keyboard's row and the opened one, so that the
  // list box's active descendant is always on the page.
  const first = Math.max(0, Math.floor(scroll / size) - OVERSCAN);
  const last = Math.min(length, Math.ceil((scroll + extent) / size) + OVERSCAN);
  const drawn = new Set<number>();
  for (let i = first; i < last; i++) drawn.add(i);
  useEffect(() => content.ensure(first, last));
  const activeIndex = activeNow ? content.indexOf(activeNow) : -1;
  if (activeIndex >= 0) drawn.add(activeIndex);
  if (selectedIndex >= 0) drawn.add(selectedIndex);

  const onSearchKey = (e: KeyboardEvent) => {
    if (e.key === 'Escape' && query.text !== '') {
      e.preventDefault();
      e.stopPropagation();
      setQuery({ ...query, text: '' });
    } else if (e.key === 'ArrowDown' && length > 0) {
      // From the field straight into the results.
      e.preventDefault();
      moveTo(0);
      reveal(0);
      scroller.current?.querySelector<HTMLElement>('.rail-list')?.focus();
    }
  };

  const total = length * size;
  return (
    <nav class="rail" aria-label="Matters" data-tour="rail">
      <div class="rail-search" role="search">
        <input
          ref={searchField}
          type="search"
          class="search-field"
          placeholder="Search matters"
          aria-label="Search matters"
          value={query.text}
          onInput={(e) => setQuery({ ...query, text: e.currentTarget.value })}
          onKeyDown={onSearchKey}
        />
        <Filters ws={ws} query={query} onQuery={setQuery} />
      </div>
      {ws?.since && (
        <p class="since" role="status" tabIndex={0}>
          {ws.since}
        </p>
      )}
      {ws?.backupProblem && (
        <p class="since backup-problem" role="alert">
          {ws.backupProblem}
        </p>
      )}
      {pulling && <p class="pulling">Checking the intake line…</p>}
      <div class="rail-head">
        <span>Matters</span>
        <span class="count">{ws ? content.count : ''}</span>
      </div>
      {content.none && (
        <p class="rail-none" role="status">
          {content.none}
        </p>
      )}
      <div
        class="rail-scroll"
        ref={scroller}
        style={strip ? undefined : { minHeight: `${ROWS_KEPT * size}px` }}
        onScroll={(e) => setScroll(strip ? e.currentTarget.scrollLeft : e.currentTarget.scrollTop)}
      >
        <ul
          class={withHits ? 'rail-list with-hits' : 'rail-list'}
          role="listbox"
          aria-label={content.narrowed ? 'Matters found' : 'Matters'}
          tabIndex={0}
          aria-activedescendant={activeIndex >= 0 && activeNow ? optionId(activeNow) : undefined}
          style={strip ? { width: `${total}px` } : { height: `${total}px` }}
          onKeyDown={onKeyDown}
          onClick={onClick}
          onFocus={() => {
            if (activeIndex < 0 && pending.current === null && length > 0) moveTo(selectedIndex >= 0 ? selectedIndex : 0);
          }}
        >
          {[...drawn]
            .sort((a, b) => a - b)
            .map((i) => {
              const row = content.row(i);
              if (!row) return <Placeholder key={`place-${i}`} offset={i * size} strip={strip} />;
              const { item, hit } = row;
              return (
                <Row
                  key={item.id}
                  item={item}
                  hit={hit}
                  offset={i * size}
                  strip={strip}
                  current={item.id === selected}
                  active={item.id === activeNow}
                />
              );
            })}
        </ul>
      </div>
    </nav>
  );
}

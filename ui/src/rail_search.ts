// What the rail shows for the search field and its filters. No text and no filter: the workspace's
// list as it is, its rows asked for a page at a time as they come into view. Filters alone: that
// list narrowed by the service, paged the same way. Text: the service's search, best first, each
// row with where it matched; only the newest question's answer is shown. A row changed since its
// list arrived shows as changed, wherever it stands.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { call } from './api';
import { PAGE, RailRows, type RailAnswer } from './rail_rows';
import type { Patches, RailItem, SearchAnswer, SearchHit, SearchRequest, WorkspaceView } from './models';

export interface Query {
  text: string;
  status: string;
  area: string;
  flagged: boolean;
  urgent: boolean;
}

export const NO_QUERY: Query = { text: '', status: '', area: '', flagged: false, urgent: false };

export interface ShownRow {
  item: RailItem;
  hit?: SearchHit;
}

export interface RailContent {
  // Places in the list; rows not here yet draw as placeholders until their page arrives.
  length: number;
  row: (index: number) => ShownRow | undefined;
  indexOf: (id: string) => number;
  // Asks for the rows of [first, last) that are not here yet.
  ensure: (first: number, last: number) => void;
  withHits: boolean;
  // "12 of 1,204 matters" while a search or filter narrows the list, else the plain count.
  count: string;
  // The line shown in place of rows when nothing matches.
  none: string | null;
  narrowed: boolean;
  // Changes whenever rows arrive or change.
  version: number;
}

const DEBOUNCE_MS = 120;
const number = (n: number) => n.toLocaleString('en-US');

export function narrowedCount(shown: number, total: number): string {
  return `${number(shown)} of ${number(total)} ${total === 1 ? 'matter' : 'matters'}`;
}

export function noHitLine(q: Query): string {
  const text = q.text.trim();
  return text ? `No matter matches “${text}”.` : 'No matter matches these filters.';
}

function filtered(q: Query): boolean {
  return q.status !== '' || q.area !== '' || q.flagged || q.urgent;
}

export function passesFilters(item: RailItem, q: Query): boolean {
  return (
    (!q.status || item.status === q.status) &&
    (!q.area || item.area === q.area) &&
    (!q.flagged || item.openFlags > 0) &&
    (!q.urgent || item.urgent)
  );
}

export function searchRequest(q: Query): SearchRequest {
  const r: SearchRequest = { text: q.text.trim() };
  if (q.status) r.status = q.status;
  if (q.area) r.area = q.area;
  if (q.flagged) r.flagged = true;
  if (q.urgent) r.urgent = true;
  return r;
}

// The filters alone, as a railPage request asks for them.
function filterRequest(q: Query): Omit<SearchRequest, 'text'> {
  const r: Omit<SearchRequest, 'text'> = {};
  if (q.status) r.status = q.status;
  if (q.area) r.area = q.area;
  if (q.flagged) r.flagged = true;
  if (q.urgent) r.urgent = true;
  return r;
}

interface Found {
  key: string;
  items: RailItem[];
  hits: (SearchHit | undefined)[];
  at: Map<string, number>;
}

function found(key: string, items: RailItem[], hits: (SearchHit | undefined)[]): Found {
  return { key, items, hits, at: new Map(items.map((item, i) => [item.id, i])) };
}

// `onStale` is called when a page shows that the list changed under the rows held (its length
// is not theirs): the whole list is asked for again.
export function useRailContent(ws: WorkspaceView | null, q: Query, patches: Patches, onStale: () => void): RailContent {
  const total = ws?.rail.count ?? 0;
  const text = q.text.trim();
  const narrowedByFilters = !text && filtered(q);
  const [version, setVersion] = useState(0);
  const bump = () => setVersion((v) => v + 1);
  const [answer, setAnswer] = useState<Found | null>(null);
  const requestKey = JSON.stringify(searchRequest(q));
  const filterKey = JSON.stringify(filterRequest(q));

  // The whole list, as the opening (or the last list) gave its start.
  const base = useMemo(() => new RailRows(ws?.rail), [ws?.rail]);

  // The list narrowed by the filters, asked of the service a page at a time. Until the answer to
  // the filters now chosen is in, the previous rows stay, so choosing does not flash.
  const [narrow, setNarrow] = useState<{ key: string; rows: RailRows } | null>(null);
  const [narrowAsked, setNarrowAsked] = useState(0);
  useEffect(() => {
    if (!narrowedByFilters || !ws) {
      setNarrow(null);
      return;
    }
    let current = true;
    call<RailAnswer>('railPage', { ...filterRequest(q), offset: 0, limit: PAGE }).then(
      (a) => current && setNarrow({ key: filterKey, rows: new RailRows(a) }),
      () => current && setNarrow({ key: filterKey, rows: new RailRows(null) }),
    );
    return () => {
      current = false;
    };
    // q is folded into filterKey.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [narrowedByFilters, filterKey, ws?.rail, narrowAsked]);

  // A changed row that joins or leaves the narrowed list: the list is asked for again.
  useEffect(() => {
    const changed = patches.last;
    if (!narrowedByFilters || !narrow || !changed) return;
    if ((narrow.rows.indexOf(changed.id) >= 0) !== passesFilters(changed, q)) setNarrowAsked((n) => n + 1);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [patches.tick]);

  // Asked again when the workspace or its number of matters changes, not on every changed row.
  useEffect(() => {
    if (!text || !ws) {
      setAnswer(null);
      return;
    }
    let current = true;
    const timer = window.setTimeout(() => {
      call<SearchAnswer>('search', searchRequest(q)).then(
        (a) => current && setAnswer(found(requestKey, a.items, a.items.map((i) => i.hits?.[0]))),
        () => current && setAnswer(found(requestKey, [], [])),
      );
    }, DEBOUNCE_MS);
    return () => {
      current = false;
      window.clearTimeout(timer);
    };
    // q is folded into requestKey.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [requestKey, ws?.workspace, total]);

  const latest = (item: RailItem) => patches.rows.get(item.id) ?? item;

  // Rows of the list (whole or narrowed) by place; pages not here are asked for once.
  const paged = (rows: RailRows, request: Record<string, unknown>, again: () => void) => ({
    length: rows.count,
    row: (i: number) => {
      const item = rows.row(i);
      return item ? { item: latest(item) } : undefined;
    },
    indexOf: (id: string) => rows.indexOf(id),
    ensure: (first: number, last: number) => {
      for (const page of rows.wanted(first, last)) {
        call<RailAnswer>('railPage', { ...request, offset: page, limit: PAGE }).then(
          (a) => {
            if (a.count !== rows.count) {
              again();
              return;
            }
            rows.put(a.offset ?? page, a.items);
            bump();
          },
          () => rows.forget(page),
        );
      }
    },
    withHits: false,
  });

  if (!text && !filtered(q)) {
    return { ...paged(base, {}, onStale), count: String(total), none: null, narrowed: false, version };
  }
  if (!text) {
    const rows = narrow?.rows ?? new RailRows(null);
    const settled = narrow?.key === filterKey;
    return {
      ...paged(rows, filterRequest(q), () => setNarrowAsked((n) => n + 1)),
      count: narrow ? narrowedCount(rows.count, total) : '',
      none: settled && rows.count === 0 ? noHitLine(q) : null,
      narrowed: true,
      version,
    };
  }
  // Until the answer to this very question is in, the previous rows stay, so typing does not flash.
  const shown = answer ?? found('', [], []);
  const settled = answer?.key === requestKey;
  return {
    length: shown.items.length,
    row: (i: number) => (i < shown.items.length ? { item: latest(shown.items[i]), hit: shown.hits[i] } : undefined),
    indexOf: (id: string) => shown.at.get(id) ?? -1,
    ensure: () => {},
    withHits: shown.hits.some((h) => h),
    count: answer ? narrowedCount(shown.items.length, total) : '',
    none: settled && shown.items.length === 0 ? noHitLine(q) : null,
    narrowed: true,
    version,
  };
}

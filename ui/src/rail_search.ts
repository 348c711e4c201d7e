// What the rail shows for the search field and its filters. No text and no filter: the workspace's
// list as it is. Filters alone: that list narrowed here, since every rail row carries its status,
// area, open flags and urgency. Text: the service's search, best first, each row with where it
// matched; only the newest question's answer is shown.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { call, isMissingCommand } from './api';
import type { RailItem, SearchAnswer, SearchHit, SearchRequest, WorkspaceView } from './models';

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
  rows: ShownRow[];
  // "12 of 1,204 matters" while a search or filter narrows the list, else the plain count.
  count: string;
  // The line shown in place of rows when nothing matches.
  none: string | null;
  narrowed: boolean;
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

function passesFilters(item: RailItem, q: Query): boolean {
  return (
    (!q.status || item.status === q.status) &&
    (!q.area || item.area === q.area) &&
    (!q.flagged || item.openFlags > 0) &&
    (!q.urgent || item.urgent)
  );
}

// Case and accents set aside, as the service's own search does.
const fold = (s: string) => s.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();

// Used only while the service has no search command: number and title, matched here.
function localSearch(items: RailItem[], q: Query): { item: RailItem; hit: SearchHit }[] {
  const needle = fold(q.text.trim());
  const out: { item: RailItem; hit: SearchHit }[] = [];
  for (const item of items) {
    if (!passesFilters(item, q)) continue;
    for (const [field, label, text] of [['number', 'Number', item.no], ['title', 'Title', item.title]] as const) {
      // Folding can change lengths (a decomposed letter), so the mark is placed only when it does not.
      const folded = fold(text);
      const at = folded.indexOf(needle);
      if (at < 0) continue;
      const marks: [number, number][] = folded.length === text.length ? [[at, at + needle.length]] : [];
      out.push({ item, hit: { field, label, text, marks } });
      break;
    }
  }
  return out;
}

export function searchRequest(q: Query): SearchRequest {
  const r: SearchRequest = { text: q.text.trim() };
  if (q.status) r.status = q.status;
  if (q.area) r.area = q.area;
  if (q.flagged) r.flagged = true;
  if (q.urgent) r.urgent = true;
  return r;
}

export function useRailContent(ws: WorkspaceView | null, q: Query): RailContent {
  const items = ws?.rail.items ?? [];
  const total = ws?.rail.count ?? 0;
  const text = q.text.trim();
  const [answer, setAnswer] = useState<{ key: string; ids: string[]; hits: Map<string, SearchHit | undefined>; fallback: boolean } | null>(null);
  const missing = useRef(false);
  const requestKey = JSON.stringify(searchRequest(q));

  // Asked again when the workspace or its number of matters changes, not on every changed row.
  useEffect(() => {
    if (!text || !ws) {
      setAnswer(null);
      return;
    }
    let current = true;
    const timer = window.setTimeout(() => {
      if (missing.current) {
        const found = localSearch(ws.rail.items, q);
        setAnswer({ key: requestKey, ids: found.map((f) => f.item.id), hits: new Map(found.map((f) => [f.item.id, f.hit])), fallback: true });
        return;
      }
      call<SearchAnswer>('search', searchRequest(q)).then(
        (a) => {
          if (!current) return;
          setAnswer({ key: requestKey, ids: a.items.map((i) => i.id), hits: new Map(a.items.map((i) => [i.id, i.hits?.[0]])), fallback: false });
        },
        (e) => {
          if (!current) return;
          if (isMissingCommand(e)) {
            missing.current = true;
            const found = localSearch(ws.rail.items, q);
            setAnswer({ key: requestKey, ids: found.map((f) => f.item.id), hits: new Map(found.map((f) => [f.item.id, f.hit])), fallback: true });
          } else {
            setAnswer({ key: requestKey, ids: [], hits: new Map(), fallback: false });
          }
        },
      );
    }, DEBOUNCE_MS);
    return () => {
      current = false;
      window.clearTimeout(timer);
    };
    // q is folded into requestKey.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [requestKey, ws?.workspace, total]);

  // Rows are looked up in the workspace's list, so a row changed since the answer shows its change.
  const byId = useMemo(() => new Map(items.map((i) => [i.id, i])), [items]);

  return useMemo(() => {
    if (!text && !filtered(q)) return { rows: items.map((item) => ({ item })), count: String(total), none: null, narrowed: false };
    if (!text) {
      const rows = items.filter((i) => passesFilters(i, q)).map((item) => ({ item }));
      return { rows, count: narrowedCount(rows.length, total), none: rows.length ? null : noHitLine(q), narrowed: true };
    }
    // Until the answer to this very question is in, the previous rows stay, so typing does not flash.
    const rows: ShownRow[] = [];
    for (const id of answer?.ids ?? []) {
      const item = byId.get(id);
      if (item) rows.push({ item, hit: answer!.hits.get(id) });
    }
    const settled = answer?.key === requestKey;
    return {
      rows,
      count: answer ? narrowedCount(rows.length, total) : '',
      none: settled && rows.length === 0 ? noHitLine(q) : null,
      narrowed: true,
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [items, byId, total, text, requestKey, answer]);
}

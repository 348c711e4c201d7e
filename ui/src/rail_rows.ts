// The rows of a rail list that may be longer than what the page holds: its length, the rows that
// have arrived (by place), and where each matter stands, kept up to date row by row as pages
// arrive, never rebuilt over the whole list. Rows not yet here are asked for a page at a time.
import type { RailItem } from './models';

export const PAGE = 200;

export interface RailAnswer {
  count: number;
  offset?: number;
  items: RailItem[];
  selected?: { index: number; item: RailItem };
}

export class RailRows {
  readonly count: number;
  private readonly rows: (RailItem | undefined)[];
  private readonly at = new Map<string, number>();
  // Pages asked for, by their first place.
  private readonly asked = new Set<number>();

  constructor(answer: RailAnswer | null | undefined) {
    this.count = answer?.count ?? 0;
    this.rows = new Array<RailItem | undefined>(this.count);
    if (!answer) return;
    this.put(answer.offset ?? 0, answer.items);
    if (answer.selected) this.put(answer.selected.index, [answer.selected.item]);
  }

  row(index: number): RailItem | undefined {
    return this.rows[index];
  }

  indexOf(id: string): number {
    return this.at.get(id) ?? -1;
  }

  // Rows that arrived, from `offset` on.
  put(offset: number, items: RailItem[]) {
    items.forEach((item, i) => {
      const place = offset + i;
      if (place < 0 || place >= this.count) return;
      const old = this.rows[place];
      if (old && old.id !== item.id && this.at.get(old.id) === place) this.at.delete(old.id);
      this.rows[place] = item;
      this.at.set(item.id, place);
    });
  }

  // The first places of the pages holding rows [first, last) that are neither here nor asked
  // for yet; they count as asked from now on.
  wanted(first: number, last: number): number[] {
    const out: number[] = [];
    const end = Math.min(last, this.count);
    for (let page = Math.floor(Math.max(0, first) / PAGE) * PAGE; page < end; page += PAGE) {
      if (this.asked.has(page)) continue;
      let missing = false;
      for (let i = Math.max(page, first); i < Math.min(page + PAGE, end) && !missing; i++) missing = this.rows[i] === undefined;
      if (!missing) continue;
      this.asked.add(page);
      out.push(page);
    }
    return out;
  }

  // A page that failed may be asked for again.
  forget(page: number) {
    this.asked.delete(page);
  }

  // The rows that are here, in order (for a search made on the page itself).
  loaded(): RailItem[] {
    return this.rows.filter((r): r is RailItem => r !== undefined);
  }
}

// The inspector's status list. A status is recorded only when the user chooses it: a click on an
// option of the open list, or Enter or Space on the closed list. The arrow keys (and Home, End)
// on the closed list only move the highlight, which the list shows until it is chosen or focus
// leaves; a browser's own select would record every status the arrows pass over.
import { useState } from 'preact/hooks';

interface Option {
  value: string;
  label: string;
  selected: boolean;
  disabled: boolean;
}

const MOVES: Record<string, (at: number, last: number) => number> = {
  ArrowDown: (at, last) => Math.min(at + 1, last),
  ArrowRight: (at, last) => Math.min(at + 1, last),
  ArrowUp: (at) => Math.max(at - 1, 0),
  ArrowLeft: (at) => Math.max(at - 1, 0),
  Home: () => 0,
  End: (_at, last) => last,
};

export function StatusSelect({ options, onStatus }: { options: Option[]; onStatus: (status: string) => void }) {
  const stored = options.find((o) => o.selected)?.value ?? '';
  // The highlight belongs to the status it was moved from: once another status is stored (this
  // list's choice saved, or another desk's), the list shows that one in the same drawing.
  const [held, setHeld] = useState<{ from: string; to: string } | null>(null);
  const highlight = held && held.from === stored ? held.to : stored;
  const setHighlight = (to: string) => setHeld({ from: stored, to });
  const choose = (value: string) => {
    if (value !== stored) onStatus(value);
  };
  // The next enabled option in the direction of the key, or the highlight where none is.
  const moved = (key: string): string => {
    const enabled = options.filter((o) => !o.disabled);
    const at = Math.max(
      enabled.findIndex((o) => o.value === highlight),
      0,
    );
    return enabled[MOVES[key](at, enabled.length - 1)]?.value ?? highlight;
  };
  return (
    <select
      class="status-select"
      aria-label="Matter status"
      value={highlight}
      onKeyDown={(e) => {
        if (e.altKey || e.ctrlKey || e.metaKey) return;
        if (e.key in MOVES) {
          e.preventDefault();
          setHighlight(moved(e.key));
        } else if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          choose(highlight);
        } else if (e.key === 'Escape') {
          setHighlight(stored);
        }
      }}
      onChange={(e) => {
        // A choice in the open list.
        const el = e.currentTarget as HTMLSelectElement;
        const chosen = el.value;
        // The list shows the stored status until the service has saved the new one.
        el.value = stored;
        setHighlight(stored);
        choose(chosen);
      }}
      onBlur={() => setHighlight(stored)}
    >
      {options.map((o) => (
        <option key={o.value} value={o.value} disabled={o.disabled}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

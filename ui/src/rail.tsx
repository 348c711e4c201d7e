// The matter rail: since message, pull indicator, head line with the count, one button per matter.
import { useEffect, useRef } from 'preact/hooks';
import type { WorkspaceView } from './models';

interface Props {
  ws: WorkspaceView | null;
  selected: string | null;
  // A check for new calls is running: the one at opening, or one started from Settings.
  pulling: boolean;
  onSelect: (id: string) => void;
}

export function Rail({ ws, selected, pulling, onSelect }: Props) {
  const nav = useRef<HTMLElement>(null);
  // The selected matter is kept in sight, in the column and in the narrow window's strip alike.
  useEffect(() => {
    if (!selected) return;
    nav.current?.querySelector(`.rail-item[data-id="${CSS.escape(selected)}"]`)?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }, [selected, ws]);
  return (
    <nav class="rail" aria-label="Matters" data-tour="rail" ref={nav}>
      {ws?.since && <p class="since" role="status">{ws.since}</p>}
      {pulling && <p class="pulling">Checking the intake line…</p>}
      <div class="rail-head">
        <span>Matters</span>
        <span class="count">{ws ? ws.rail.count : ''}</span>
      </div>
      <ul class="rail-list">
        {ws?.rail.items.map((item) => (
          <li key={item.id}>
            <button
              type="button"
              class="rail-item"
              aria-current={item.id === selected ? 'true' : undefined}
              data-id={item.id}
              onClick={() => onSelect(item.id)}
            >
              <span class="rail-title">
                {item.isNew && <span class="badge new">New</span>}
                <span class="title-text">{item.title}</span>
              </span>
              <span class="rail-meta">{item.meta}</span>
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
}

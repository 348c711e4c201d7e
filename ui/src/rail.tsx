// The matter rail: since message, pull indicator, head line with the count, one button per matter.
import type { WorkspaceView } from './models';

interface Props {
  ws: WorkspaceView | null;
  selected: string | null;
  onSelect: (id: string) => void;
}

export function Rail({ ws, selected, onSelect }: Props) {
  return (
    <nav class="rail" aria-label="Matters" data-tour="rail">
      {ws?.since && <p class="since" role="status">{ws.since}</p>}
      {ws?.busy === 'pull' && <p class="pulling">Checking the intake line…</p>}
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

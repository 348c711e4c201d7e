// The matter's History: its audit trail, newest first, as the matter's answer carries it (the
// command API's history gives the same list on its own).
import type { HistoryEntry } from './models';

export function MatterHistory({ entries }: { entries: HistoryEntry[] }) {
  return (
    <section class="card" aria-labelledby="card-history">
      <h2 id="card-history">History</h2>
      {entries.length === 0 ? (
        <p class="meta">No change has been recorded for this matter yet.</p>
      ) : (
        <ul class="history-list">
          {entries.map((e) => (
            <li key={e.seq}>
              {e.when} — {e.what || e.change}
              <span class="meta">
                {' · '}
                {e.person ? `by ${e.person}` : 'nobody named'} · {e.desk}
              </span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

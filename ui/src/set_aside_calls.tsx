// Settings › Intake line: how the last check for new calls ended, and the calls it could not store,
// each with its reason, with one button to try them again. A call the workspace refused is tried
// again after every check anyway; one that could not be built waits for this button.
import { useState } from 'preact/hooks';
import type { SettingsBlock } from './models';

interface Props {
  settings: SettingsBlock | null;
  // Resolves once the service has answered (its toast says how it went).
  onRetry: () => Promise<void>;
}

export function SetAsideCalls({ settings, onRetry }: Props) {
  const [retrying, setRetrying] = useState(false);
  const last = settings?.lastCheck ?? null;
  const calls = settings?.setAside ?? [];
  const retry = async () => {
    setRetrying(true);
    try {
      await onRetry();
    } finally {
      setRetrying(false);
    }
  };
  return (
    <>
      {last && (
        <p class={last.ok ? 'last-check' : 'last-check form-error'} role="status">
          {last.text}
        </p>
      )}
      {calls.length > 0 && (
        <div class="set-aside" aria-labelledby="set-aside-title">
          <h3 id="set-aside-title">{calls.length === 1 ? '1 call could not be stored' : `${calls.length} calls could not be stored`}</h3>
          <ul>
            {calls.map((c) => (
              <li key={c.id}>
                <span class="set-aside-call">
                  {c.id} (started {c.startedAt})
                </span>
                <span class="meta">{c.reason}</span>
              </li>
            ))}
          </ul>
          <button type="button" class="button" disabled={retrying} onClick={() => void retry()}>
            {retrying ? 'Trying again…' : 'Try these calls again'}
          </button>
        </div>
      )}
    </>
  );
}

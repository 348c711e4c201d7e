// The firm store was saved by an older version of Ordovan. Opening it never upgrades it, since
// the workstations still on that version could no longer open it: the window says so and
// upgrades it only when the user asks.
import { useState } from 'preact/hooks';
import { call } from './api';

export function StoreUpgrade({ message, onUpgraded }: { message: string; onUpgraded: () => void }) {
  const [working, setWorking] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const upgrade = async () => {
    setWorking(true);
    setFailure(null);
    try {
      await call<{ upgraded: boolean; message: string }>('upgradeStore');
      onUpgraded();
    } catch (e) {
      setFailure((e as Error).message);
    } finally {
      setWorking(false);
    }
  };
  return (
    <section class="empty store-upgrade" aria-labelledby="store-upgrade-title">
      <h1 id="store-upgrade-title">The firm store is from an older version</h1>
      <p>{message}</p>
      <button type="button" class="button primary" disabled={working} onClick={() => void upgrade()}>
        Upgrade the firm store
      </button>
      {failure && (
        <p class="error" role="alert">
          {failure}
        </p>
      )}
    </section>
  );
}

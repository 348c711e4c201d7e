// Settings › Firm store: where this workstation keeps the firm workspace — the file on this
// computer, or a PostgreSQL database the firm's workstations share. "Test connection" changes
// nothing; "Save" keeps the address (the password sealed apart) for the next opening of the firm
// workspace, so a screen in use never changes store under the user.
import { useEffect, useState } from 'preact/hooks';
import { ApiError, call } from './api';
import type { StoreChoiceView, StoreSaveAnswer, StoreShown, StoreTestAnswer } from './models';

type Kind = 'computer' | 'postgresql';

interface Report {
  ok: boolean;
  text: string;
}

function reasonOf(e: unknown): string {
  return e instanceof ApiError || e instanceof Error ? e.message : String(e);
}

// `open`: where the firm workspace open now is kept (null while another workspace is open).
export function FirmStore({ open }: { open: StoreShown | null }) {
  const [choice, setChoice] = useState<StoreChoiceView | null>(null);
  const [kind, setKind] = useState<Kind>('computer');
  const [address, setAddress] = useState('');
  const [password, setPassword] = useState('');
  const [report, setReport] = useState<Report | null>(null);
  const [working, setWorking] = useState(false);

  const take = (view: StoreChoiceView) => {
    setChoice(view);
    setKind(view.address ? 'postgresql' : 'computer');
    setAddress(view.address);
  };
  useEffect(() => {
    call<StoreChoiceView>('storeChoice').then(take, (e) => setReport({ ok: false, text: reasonOf(e) }));
  }, []);

  const typedPassword = password === '' ? {} : { password };
  const run = async (body: () => Promise<Report>) => {
    setWorking(true);
    setReport(null);
    try {
      setReport(await body());
    } catch (e) {
      setReport({ ok: false, text: reasonOf(e) });
    } finally {
      setWorking(false);
    }
  };
  const test = () =>
    run(async () => {
      const answer = await call<StoreTestAnswer>('testStore', { address, ...typedPassword });
      return { ok: answer.ok, text: answer.message };
    });
  const save = () =>
    run(async () => {
      const answer = await call<StoreSaveAnswer>('saveStore', {
        address: kind === 'computer' ? '' : address,
        ...(kind === 'computer' ? {} : typedPassword),
      });
      take(answer.store);
      setPassword('');
      return { ok: true, text: answer.message };
    });

  return (
    <section class="doc-section firm-store" aria-labelledby="firm-store-title">
      <h2 id="firm-store-title">Firm store</h2>
      <p>
        Where this workstation keeps the firm workspace. Several workstations share one firm workspace through a PostgreSQL database. The sample
        workspace always stays on this computer.
      </p>
      {open && <p class="store-open">{open.text}</p>}
      <fieldset class="store-kind">
        <legend>Keep the firm workspace</legend>
        <label class="check">
          <input type="radio" name="store-kind" checked={kind === 'computer'} onChange={() => setKind('computer')} />
          This computer
        </label>
        <label class="check">
          <input type="radio" name="store-kind" checked={kind === 'postgresql'} onChange={() => setKind('postgresql')} />
          A PostgreSQL database
        </label>
      </fieldset>
      {kind === 'postgresql' && (
        <div class="side-by-side">
          <label class="field">
            <span>Address</span>
            <input
              type="text"
              spellcheck={false}
              placeholder="postgresql://ordovan@db.example.com/ordovan"
              value={address}
              onInput={(e) => setAddress((e.currentTarget as HTMLInputElement).value)}
            />
          </label>
          <label class="field">
            <span>Password</span>
            <input
              type="password"
              autoComplete="off"
              value={password}
              placeholder={choice?.passwordSaved && address === choice.address ? '(kept)' : undefined}
              onInput={(e) => setPassword((e.currentTarget as HTMLInputElement).value)}
            />
          </label>
        </div>
      )}
      <div class="save-row">
        {kind === 'postgresql' && (
          <button type="button" class="button" disabled={working || address.trim() === ''} onClick={() => void test()}>
            {working ? 'Connecting…' : 'Test connection'}
          </button>
        )}
        <button type="button" class="button primary" disabled={working} onClick={() => void save()}>
          Save firm store
        </button>
      </div>
      {report && (
        <p class={report.ok ? 'store-report' : 'form-error store-report'} role={report.ok ? 'status' : 'alert'}>
          {report.text}
        </p>
      )}
      {choice?.note && <p class="meta">{choice.note}</p>}
      <p class="meta">
        A saved choice takes effect the next time the firm workspace is opened. Saving does not move any matters: the first opening of an empty PostgreSQL
        database offers to copy this computer's matters there, as <code>ordovan store migrate --to ADDRESS</code> does. A server on another computer is
        reached over TLS with its certificate checked.
      </p>
    </section>
  );
}

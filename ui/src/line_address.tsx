// Settings › Intake line › Advanced: the address of the intake-line service this workspace pulls
// from, for a firm that runs its own line. Kept per workspace beside the firm profile (the command
// API's lineAddress); an empty field goes back to the address Ordovan was built with. When the
// computer's ORDOVAN_APP_URL is set it wins, and the screen says so.
import { useEffect, useState } from 'preact/hooks';
import { ApiError, call } from './api';
import type { SettingsBlock } from './models';

interface LineAddressView {
  url: string;
  saved: string;
  builtIn: string;
  fromEnvironment: boolean;
}

interface Props {
  // The settings block as it stands once an address is saved (its post-call address follows).
  onSaved: (settings: SettingsBlock) => void;
}

function reasonOf(e: unknown): string {
  return e instanceof ApiError || e instanceof Error ? e.message : String(e);
}

export function LineAddress({ onSaved }: Props) {
  const [view, setView] = useState<LineAddressView | null>(null);
  const [typed, setTyped] = useState('');
  const [note, setNote] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const take = (v: LineAddressView) => {
    setView(v);
    setTyped(v.saved);
  };
  useEffect(() => {
    call<LineAddressView>('lineAddress').then(take, (e) => setFailure(reasonOf(e)));
  }, []);
  if (!view) return failure ? <p class="form-error" role="alert">{failure}</p> : null;

  const save = async (url: string) => {
    setNote(null);
    setFailure(null);
    try {
      const saved = await call<LineAddressView & { settings: SettingsBlock }>('saveLineAddress', { url });
      take(saved);
      onSaved(saved.settings);
      setNote('Saved.');
    } catch (e) {
      setFailure(reasonOf(e));
    }
  };

  return (
    <details class="line-address">
      <summary>Advanced</summary>
      <label class="field">
        <span>Service address</span>
        <input
          type="url"
          spellcheck={false}
          placeholder={view.builtIn}
          value={typed}
          onInput={(e) => setTyped((e.currentTarget as HTMLInputElement).value)}
        />
      </label>
      <p class="meta">
        For a firm that runs its own intake line: its https address (plain http only on this computer). Left empty, Ordovan uses {view.builtIn}.
      </p>
      {view.fromEnvironment && (
        <p class="meta" role="status">
          This computer's ORDOVAN_APP_URL is set, so {view.url} is used instead.
        </p>
      )}
      <div class="save-row">
        <button type="button" class="button" onClick={() => void save(typed)}>
          Save address
        </button>
        {view.saved !== '' && (
          <button type="button" class="button" onClick={() => void save('')}>
            Use the built-in address
          </button>
        )}
        {note && <span role="status">{note}</span>}
      </div>
      {failure && (
        <p class="form-error" role="alert">
          {failure}
        </p>
      )}
    </details>
  );
}

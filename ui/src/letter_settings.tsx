// Settings › Letters: what the firm's letters take from the workspace — the contact block, the
// referral service, who signs when nobody is named, and the wording before and after the fixed
// clauses of each letter. The fixed clauses themselves are not offered here: no wording removes
// them. Kept per workspace, beside the firm profile (the command API's letterSettings).
import { useEffect, useState } from 'preact/hooks';
import { ApiError, call } from './api';

interface Wording {
  opening: string;
  closing: string;
}

interface LetterSettingsView {
  address: string;
  telephone: string;
  website: string;
  referralService: string;
  signedBy: string;
  nonEngagement: Wording;
  engagement: Wording;
}

type TextKey = 'address' | 'telephone' | 'website' | 'referralService' | 'signedBy';
type Kind = 'nonEngagement' | 'engagement';

const KINDS: [Kind, string][] = [
  ['nonEngagement', 'Non-engagement letter'],
  ['engagement', 'Engagement letter'],
];

function reasonOf(e: unknown): string {
  return e instanceof ApiError || e instanceof Error ? e.message : String(e);
}

export function LetterSettings() {
  const [edited, setEdited] = useState<LetterSettingsView | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    call<{ settings: LetterSettingsView }>('letterSettings').then((a) => setEdited(a.settings), (e) => setFailure(reasonOf(e)));
  }, []);
  if (!edited) return failure ? <p class="form-error" role="alert">{failure}</p> : null;

  const setText = (key: TextKey, value: string) => setEdited((s) => (s ? { ...s, [key]: value } : s));
  const setWording = (kind: Kind, part: keyof Wording, value: string) =>
    setEdited((s) => (s ? { ...s, [kind]: { ...s[kind], [part]: value } } : s));
  const save = async () => {
    setNote(null);
    setFailure(null);
    try {
      const saved = await call<{ settings: LetterSettingsView }>('saveLetterSettings', { settings: edited });
      setEdited(saved.settings);
      setNote('Saved.');
    } catch (e) {
      setFailure(reasonOf(e));
    }
  };
  const text = (key: TextKey, label: string, rows = 0) => (
    <label class="field">
      <span>{label}</span>
      {rows > 0 ? (
        <textarea rows={rows} value={edited[key]} onInput={(e) => setText(key, (e.currentTarget as HTMLTextAreaElement).value)} />
      ) : (
        <input type="text" value={edited[key]} onInput={(e) => setText(key, (e.currentTarget as HTMLInputElement).value)} />
      )}
    </label>
  );

  return (
    <section class="doc-section" aria-labelledby="settings-letters">
      <h2 id="settings-letters">Letters</h2>
      <p>
        The letters written from a matter's inspector print these. In the wording, {'{callerName}'}, {'{callDate}'} and {'{firmName}'} are filled in, and a blank line
        starts a new paragraph; the clauses every non-engagement letter carries (no representation, no opinion on the merits, time limits, the candidate deadlines
        to verify, the referral service) stay whatever the wording says.
      </p>
      {text('address', 'Address', 2)}
      <div class="side-by-side">
        {text('telephone', 'Telephone')}
        {text('website', 'Web site')}
      </div>
      {text('referralService', 'Lawyer referral service', 2)}
      {text('signedBy', 'Signed by (when nobody is named)')}
      {KINDS.map(([kind, title]) => (
        <fieldset key={kind} class="letter-wording">
          <legend>{title}</legend>
          <label class="field">
            <span>Before the letter's body</span>
            <textarea rows={3} value={edited[kind].opening} onInput={(e) => setWording(kind, 'opening', (e.currentTarget as HTMLTextAreaElement).value)} />
          </label>
          <label class="field">
            <span>After it, before the signature</span>
            <textarea rows={3} value={edited[kind].closing} onInput={(e) => setWording(kind, 'closing', (e.currentTarget as HTMLTextAreaElement).value)} />
          </label>
        </fieldset>
      ))}
      <div class="save-row">
        <button type="button" class="button primary" onClick={() => void save()}>Save letters</button>
        {note && <span class="save-note" role="status">{note}</span>}
        {failure && <span class="form-error" role="alert">{failure}</span>}
      </div>
    </section>
  );
}

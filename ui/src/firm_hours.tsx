// Settings › Office hours: the hours the morning list marks calls by ("after hours" outside
// them), Monday to Friday in the firm's own zone. Kept per workspace, beside the firm profile
// (the command API's firmHours), so the profile itself is untouched.
import { useEffect, useState } from 'preact/hooks';
import { ApiError, call } from './api';

interface Hours {
  opens: number;
  closes: number;
  line: string;
}

const HOURS = Array.from({ length: 25 }, (_, h) => h);
const hourLabel = (h: number) => (h === 0 || h === 24 ? 'Midnight' : h === 12 ? 'Noon' : `${h % 12 === 0 ? 12 : h % 12} ${h < 12 ? 'AM' : 'PM'}`);

export function FirmHoursSettings() {
  const [hours, setHours] = useState<Hours | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    call<Hours>('firmHours').then(setHours, (e) => setFailure((e as Error).message));
  }, []);
  if (!hours) return failure ? <p class="form-error" role="alert">{failure}</p> : null;
  const save = async () => {
    setNote(null);
    setFailure(null);
    try {
      const saved = await call<Hours>('saveFirmHours', { opens: hours.opens, closes: hours.closes });
      setHours(saved);
      setNote(`Saved: ${saved.line}.`);
    } catch (e) {
      setFailure(e instanceof ApiError || e instanceof Error ? e.message : String(e));
    }
  };
  const choose = (key: 'opens' | 'closes', label: string) => (
    <label class="field">
      <span>{label}</span>
      <select value={String(hours[key])} onChange={(e) => setHours({ ...hours, [key]: Number(e.currentTarget.value) })}>
        {HOURS.map((h) => (
          <option key={h} value={String(h)}>{hourLabel(h)}</option>
        ))}
      </select>
    </label>
  );
  return (
    <section class="doc-section" aria-labelledby="settings-hours">
      <h2 id="settings-hours">Office hours</h2>
      <p>The morning list marks the calls that came in outside these hours, Monday to Friday in the firm's time zone.</p>
      <div class="side-by-side">
        {choose('opens', 'Opens at')}
        {choose('closes', 'Closes at')}
      </div>
      <div class="save-row">
        <button type="button" class="button primary" onClick={() => void save()}>Save hours</button>
        {note && <span class="save-note" role="status">{note}</span>}
        {failure && <span class="form-error" role="alert">{failure}</span>}
      </div>
    </section>
  );
}

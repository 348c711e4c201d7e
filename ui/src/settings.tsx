// The settings screen: edits a copy of the open workspace's firm profile, shows the post-call
// address, keeps the intake line's address (line_address.tsx), starts a check for new calls,
// chooses the firm store (firm_store.tsx), backs up and restores (backup_settings.tsx) and exports
// every matter. Nothing is stored here; the edited profile goes to the service on "Save".
import { useEffect, useMemo, useState } from 'preact/hooks';
import { BackupSettings } from './backup_settings';
import { FirmStore } from './firm_store';
import { LetterSettings } from './letter_settings';
import { FirmHoursSettings } from './firm_hours';
import { SetAsideCalls } from './set_aside_calls';
import { LineAddress } from './line_address';
import type { FirmProfile, IntakeLineProfile, SettingsBlock } from './models';

// The practice areas a firm can take, in the order of the area table ("other" is never offered).
export const AREA_CHOICES: [string, string][] = [
  ['personal-injury', 'Personal injury'],
  ['family', 'Family law'],
  ['criminal', 'Criminal defense'],
  ['immigration', 'Immigration'],
  ['employment', 'Employment'],
  ['estate', 'Estates & probate'],
  ['bankruptcy', 'Bankruptcy'],
  ['real-estate', 'Real estate'],
];

interface Props {
  firm: FirmProfile;
  sample: boolean;
  pulling: boolean;
  // The service's data for the intake-line section: the post-call address's prefix, the note.
  settings: SettingsBlock | null;
  // Resolves to null once saved, or to the service's reason for refusing the profile.
  onSave: (firm: FirmProfile) => Promise<string | null>;
  onPull: (() => void) | null;
  onRetrySetAside: () => Promise<void>;
  onExportAll: () => void;
  onRestored: (toast: string) => void;
}

function copyOf(firm: FirmProfile): FirmProfile {
  return JSON.parse(JSON.stringify(firm)) as FirmProfile;
}

export function Settings({ firm, sample, pulling, settings: given, onSave, onPull, onRetrySetAside, onExportAll, onRestored }: Props) {
  // The block an address saved here answered with, until the workspace's own view changes.
  const [lineSettings, setLineSettings] = useState<SettingsBlock | null>(null);
  useEffect(() => setLineSettings(null), [given]);
  const settings = lineSettings ?? given;
  const prefix = settings?.postCallPrefix ?? '';
  // The intake-line service's base address: the post-call address up to its path.
  const endpoint = prefix.replace(/\/api\/intake\?firm=$/, '');
  // A fresh copy whenever the profile itself changes (a save, a workspace switch), not on every
  // drawing of the window.
  const stamp = JSON.stringify(firm);
  const [edited, setEdited] = useState<FirmProfile>(() => copyOf(firm));
  const [saved, setSaved] = useState(false);
  const [refused, setRefused] = useState<string | null>(null);
  useEffect(() => setEdited(copyOf(firm)), [stamp]);

  const update = (change: Partial<FirmProfile>) => setEdited((f) => ({ ...f, ...change }));
  const setLine = (field: 'firmKey' | 'secret', value: string) =>
    setEdited((f) => {
      const line: IntakeLineProfile = {
        endpoint,
        firmKey: field === 'firmKey' ? value.trim() : f.intakeLine?.firmKey ?? '',
        secret: field === 'secret' ? value.trim() : f.intakeLine?.secret ?? '',
      };
      return { ...f, intakeLine: line };
    });
  const toggleArea = (key: string, on: boolean) =>
    setEdited((f) => ({ ...f, areas: on ? [...f.areas.filter((a) => a !== key), key] : f.areas.filter((a) => a !== key) }));

  const firmKey = edited.intakeLine?.firmKey ?? '';
  const typedSecret = edited.intakeLine?.secret ?? '';
  // A secret kept from an earlier save counts as long as nothing else was typed over it.
  const hasSecret = typedSecret !== '' || Boolean(firm.secretSet);
  const postCall = useMemo(() => prefix + encodeURIComponent(firmKey), [prefix, firmKey]);

  // Only "Save" itself shows the note; the check for new calls reports through its toasts.
  const save = async (note: boolean) => {
    const reason = await onSave(edited);
    setRefused(reason);
    if (note) setSaved(reason === null);
    return reason === null;
  };

  return (
    <article class="settings" aria-labelledby="settings-title">
      <h1 id="settings-title">Settings</h1>
      <p class="meta">{sample ? 'Sample workspace · Synthetic records' : edited.name}</p>

      <section class="doc-section">
        <h2>The firm</h2>
        <label class="field">
          <span>Firm name</span>
          <input type="text" value={edited.name} onInput={(e) => update({ name: (e.currentTarget as HTMLInputElement).value })} />
        </label>
        <div class="side-by-side">
          <label class="field">
            <span>Home state</span>
            <input
              type="text"
              maxLength={2}
              value={edited.state}
              onInput={(e) => {
                const state = (e.currentTarget as HTMLInputElement).value.toUpperCase();
                update({ state, serviceStates: [state] });
              }}
            />
          </label>
          <label class="field">
            <span>Time zone</span>
            <input type="text" value={edited.timezone} onInput={(e) => update({ timezone: (e.currentTarget as HTMLInputElement).value })} />
          </label>
        </div>
        <fieldset class="areas">
          <legend>Practice areas — calls outside these are marked Refer</legend>
          {AREA_CHOICES.map(([key, label]) => (
            <label key={key} class="check">
              <input
                type="checkbox"
                checked={edited.areas.includes(key)}
                onChange={(e) => toggleArea(key, (e.currentTarget as HTMLInputElement).checked)}
              />
              {label}
            </label>
          ))}
        </fieldset>
        <label class="field">
          <span>Names the firm treats as the same</span>
          <textarea
            rows={3}
            placeholder="Nene = María"
            value={(edited.sameNames ?? []).join('\n')}
            onInput={(e) => {
              const lines = (e.currentTarget as HTMLTextAreaElement).value.split('\n');
              update({ sameNames: lines.some((l) => l.trim() !== '') ? lines : undefined });
            }}
          />
        </label>
        <p class="meta">One line each, the names joined by “=”: the conflict check and “Check a name” take them as one given name.</p>
        <div class="save-row">
          <button type="button" class="button primary" onClick={() => void save(true)}>Save</button>
          {saved && <span class="save-note" role="status">Saved.</span>}
          {refused && <span class="form-error" role="alert">{refused}</span>}
        </div>
      </section>

      <section class="doc-section">
        <h2>Intake line</h2>
        <p>After-hours calls answered by the intake line arrive here as matter files. Ordovan checks for new calls every time it opens.</p>
        {sample ? (
          <p class="meta">{settings?.note}</p>
        ) : (
          <>
            <div class="side-by-side">
              <label class="field">
                <span>Firm key</span>
                <input type="text" value={firmKey} onInput={(e) => setLine('firmKey', (e.currentTarget as HTMLInputElement).value)} />
              </label>
              <label class="field">
                <span>Signing secret</span>
                <input
                  type="password"
                  autoComplete="off"
                  value={typedSecret}
                  placeholder={firm.secretSet ? '(kept)' : undefined}
                  onInput={(e) => setLine('secret', (e.currentTarget as HTMLInputElement).value)}
                />
              </label>
            </div>
            {settings?.secretProblem && <p class="form-error" role="alert">{settings.secretProblem}</p>}
            <p>
              Post-call address for the voice line: <code class="address">{postCall}</code>
            </p>
            <button
              type="button"
              class="button"
              disabled={pulling || !hasSecret || onPull === null}
              onClick={async () => {
                if (await save(false)) onPull?.();
              }}
            >
              {pulling ? 'Checking…' : 'Save and check for new calls'}
            </button>
            <SetAsideCalls settings={settings} onRetry={onRetrySetAside} />
            <LineAddress key={firm.id} onSaved={setLineSettings} />
          </>
        )}
      </section>

      <FirmStore open={settings?.store ?? null} />

      <LetterSettings key={firm.id} />

      <FirmHoursSettings key={`hours-${firm.id}`} />
      <BackupSettings onRestored={onRestored} />

      <section class="doc-section">
        <h2>Export</h2>
        <p>
          Every matter in this workspace — matter files, transcripts, documents and a manifest — in one bundle. Only this workspace's records are included.
        </p>
        <button type="button" class="button" onClick={onExportAll}>Export every matter</button>
      </section>
    </article>
  );
}

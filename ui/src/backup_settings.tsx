// Settings › Backups: when the open workspace was last backed up and where backups go, "Back up
// now", and "Restore…", which lists the workspace's backups in that folder and restores the one
// chosen over the workspace (the service keeps the workspace as it was beside it first).
import { useEffect, useState } from 'preact/hooks';
import { ApiError, call } from './api';
import type { BackupsView } from './models';

interface Report {
  ok: boolean;
  text: string;
}

interface Props {
  // After a restore: the toast to raise; the page opens the workspace again.
  onRestored: (toast: string) => void;
}

function reasonOf(e: unknown): string {
  return e instanceof ApiError || e instanceof Error ? e.message : String(e);
}

export function BackupSettings({ onRestored }: Props) {
  const [view, setView] = useState<BackupsView | null>(null);
  const [report, setReport] = useState<Report | null>(null);
  const [working, setWorking] = useState(false);
  const [choosing, setChoosing] = useState(false);
  const [chosen, setChosen] = useState<string | null>(null);

  useEffect(() => {
    call<BackupsView>('backups').then(setView, (e) => setReport({ ok: false, text: reasonOf(e) }));
  }, []);

  const backUp = async () => {
    setWorking(true);
    setReport(null);
    try {
      const answer = await call<BackupsView & { toast: string }>('backupNow');
      setView(answer);
      setReport({ ok: true, text: answer.toast });
    } catch (e) {
      setReport({ ok: false, text: reasonOf(e) });
    } finally {
      setWorking(false);
    }
  };
  const restore = async () => {
    if (!chosen) return;
    setWorking(true);
    setReport(null);
    try {
      const answer = await call<{ toast: string }>('restoreBackup', { name: chosen });
      setChoosing(false);
      onRestored(answer.toast);
    } catch (e) {
      setReport({ ok: false, text: reasonOf(e) });
    } finally {
      setWorking(false);
    }
  };

  return (
    <section class="doc-section backups" aria-labelledby="settings-backups">
      <h2 id="settings-backups">Backups</h2>
      <p>
        After the day's first change, this workspace is backed up into the folder below; seven daily and four weekly backups are kept, the oldest
        removed first.
      </p>
      {view?.problem && (
        <p class="form-error" role="alert">
          {view.problem}
        </p>
      )}
      <dl class="backup-facts">
        <dt>Last backup</dt>
        <dd class="backup-last">{view ? (view.last ? `${view.last.when} — ${view.last.file}` : 'None yet') : '…'}</dd>
        <dt>Folder</dt>
        <dd>
          <code class="backup-folder">{view?.folder ?? '…'}</code>
        </dd>
      </dl>
      <div class="save-row">
        <button type="button" class="button" disabled={working} onClick={() => void backUp()}>
          Back up now
        </button>
        <button
          type="button"
          class="button"
          disabled={working}
          aria-expanded={choosing}
          onClick={() => {
            setChoosing(!choosing);
            setChosen(null);
            call<BackupsView>('backups').then(setView, () => {});
          }}
        >
          Restore…
        </button>
      </div>
      {choosing && view && (
        <fieldset class="backup-choice">
          <legend>Restore this workspace from</legend>
          {view.files.length === 0 && <p class="meta">The folder holds no backup of this workspace.</p>}
          {view.files.map((f) => (
            <label class="check" key={f.name}>
              <input type="radio" name="backup-file" checked={chosen === f.name} onChange={() => setChosen(f.name)} />
              {f.label} — {f.name}
            </label>
          ))}
          <p class="meta">The workspace as it is now is kept beside it, so a restore can be undone.</p>
          <button type="button" class="button primary" disabled={working || !chosen} onClick={() => void restore()}>
            Restore this backup
          </button>
        </fieldset>
      )}
      {report && (
        <p class={report.ok ? 'store-report' : 'form-error store-report'} role={report.ok ? 'status' : 'alert'}>
          {report.text}
        </p>
      )}
      <p class="meta">
        On a computer where Ordovan is not left open, <code>systemctl --user enable --now ordovan-backup.timer</code> takes the day's backup all the
        same.
      </p>
    </section>
  );
}

// The main window: header, rail, document region, inspector region, footer and toast. The
// service supplies every data-dependent text; this component keeps only screen state (view,
// selection, dialog, toast) and asks the service whenever the workspace or selection changes.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { call, ApiError } from './api';
import type { MatterAnswer, OpenAnswer, PullAnswer, WorkspaceName, WorkspaceView } from './models';
import { Header } from './header';
import { Rail } from './rail';
import { EmptyState } from './empty_state';
import { MatterView, MatterInspector } from './matter';
import { Toast, TOAST_MS } from './toast';

export type View = 'matter' | 'help' | 'settings';

export function App() {
  const [ws, setWs] = useState<WorkspaceView | null>(null);
  const [ready, setReady] = useState(false);
  const [view, setView] = useState<View>('matter');
  const [selected, setSelected] = useState<string | null>(null);
  const [matter, setMatter] = useState<MatterAnswer | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [toast, setToast] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const documentRef = useRef<HTMLElement>(null);
  const toastTimer = useRef<number | undefined>(undefined);
  const selectedRef = useRef<string | null>(null);
  selectedRef.current = selected;

  const raiseToast = useCallback((text: string) => {
    setToast(text);
    window.clearTimeout(toastTimer.current);
    toastTimer.current = window.setTimeout(() => setToast(null), TOAST_MS);
  }, []);

  // The check for new calls; the opening answer already shows it running.
  const pull = useCallback(async () => {
    try {
      const answer = await call<PullAnswer>('pull');
      setWs(answer);
      if (answer.selected) setSelected(answer.selected);
      if (answer.toast) raiseToast(answer.toast);
    } catch (e) {
      setError((e as Error).message);
    }
  }, [raiseToast]);

  // An opening that a later one overtook answers 409 and is dropped: the later one wins.
  const open = useCallback(async (args: { workspace?: WorkspaceName; sample?: boolean; selected?: string | null }) => {
    try {
      const answer = await call<OpenAnswer>('open', args);
      setWs(answer);
      setSelected(answer.selected);
      setError(null);
      setReady(true);
      if (answer.pullDue) void pull();
    } catch (e) {
      if (e instanceof ApiError && e.status === 409) return;
      setError((e as Error).message);
    }
  }, [pull]);

  // The #sample fragment is consumed once read: left in the address, a later press of the link
  // would change nothing (no hashchange) and a reload would keep overriding the remembered choice.
  const takeSampleFragment = () => {
    if (window.location.hash !== '#sample') return false;
    history.replaceState(null, '', window.location.pathname + window.location.search);
    return true;
  };

  useEffect(() => {
    if (takeSampleFragment()) void open({ sample: true });
    else void open({});
    const onHash = () => {
      if (takeSampleFragment()) {
        setView('matter');
        void open({ workspace: 'sample', sample: true, selected: selectedRef.current });
      }
    };
    window.addEventListener('hashchange', onHash);
    return () => window.removeEventListener('hashchange', onHash);
  }, [open]);

  useEffect(() => {
    let current = true;
    setMatter(null);
    if (!selected) return;
    call<MatterAnswer>('matter', { id: selected })
      .then((answer) => current && setMatter(answer))
      .catch(() => current && setMatter(null));
    return () => {
      current = false;
    };
  }, [selected, ws]);

  const switchWorkspace = (value: WorkspaceName) => {
    setSelected(null);
    setView('matter');
    void open({ workspace: value });
  };

  const selectMatter = (id: string) => {
    setSelected(id);
    setView('matter');
    documentRef.current?.scrollTo({ top: 0 });
  };

  const toggle = (target: View) => setView((v) => (v === target ? 'matter' : target));

  const showInspector = view === 'matter' && selected !== null && matter !== null;

  return (
    <div class="window">
      <Header
        ws={ws}
        view={view}
        onBrand={() => setView('matter')}
        onWorkspace={switchWorkspace}
        onAdd={() => setDialogOpen(true)}
        onHelp={() => toggle('help')}
        onSettings={() => toggle('settings')}
      />
      <Rail ws={ws} selected={view === 'matter' ? selected : null} onSelect={selectMatter} />
      <main class="document" ref={documentRef}>
        {error && <p class="error" role="alert">{error}</p>}
        {ready && view === 'help' && <Placeholder heading="Help" />}
        {ready && view === 'settings' && <Placeholder heading="Settings" />}
        {ready && view === 'matter' && (selected ? matter && <MatterView matter={matter} /> : <EmptyState onStart={() => setDialogOpen(true)} />)}
      </main>
      <aside class="inspector" aria-label="Matter details">
        {showInspector ? (
          <MatterInspector matter={matter!} />
        ) : (
          ws && (
            <section class="card workspace-card">
              <h2>{ws.card.heading}</h2>
              <p class="meta">{ws.card.line}</p>
            </section>
          )
        )}
      </aside>
      <footer class="footer">
        {ws?.header.syntheticTag && <span class="tag">Synthetic records</span>}
        <span class="powered">Powered by Tarrow</span>
      </footer>
      {dialogOpen && <DialogPlaceholder onClose={() => setDialogOpen(false)} onToast={raiseToast} />}
      <Toast text={toast} />
    </div>
  );
}

function Placeholder({ heading }: { heading: string }) {
  return (
    <section class="placeholder">
      <h1>{heading}</h1>
    </section>
  );
}

function DialogPlaceholder({ onClose }: { onClose: () => void; onToast: (text: string) => void }) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && onClose();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);
  return (
    <div class="scrim">
      <div class="sheet" role="dialog" aria-modal="true" aria-label="Add a call">
        <h2>Add a call</h2>
        <button type="button" class="button" onClick={onClose}>Close</button>
      </div>
    </div>
  );
}

// The main window: header, rail, document region, inspector region, footer and toast. The
// service supplies every data-dependent text; this component keeps only screen state (view,
// selection, dialog, tour, toast) and asks the service whenever the workspace or selection changes.
// A change to one matter answers with that matter and its rail row, which replace their old
// selves here: the list is not asked for again. The rail holds only the pages of its list that
// came into view; a changed row is kept by id beside them, so a change costs the same in a list
// of any length.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { call, upload, ApiError } from './api';
import type { AddCallAnswer, FirmProfile, FlagView, MatterAnswer, OpenAnswer, Outcome, PullAnswer, RailItem, WorkspaceName, WorkspaceView } from './models';
import type { Patches } from './rail_search';
import { Header } from './header';
import { Rail } from './rail';
import { EmptyState } from './empty_state';
import { MatterView } from './matter';
import { MatterInspector, type Busy } from './inspector';
import type { Decision } from './flag_review';
import { AddCallDialog } from './add_call';
import { CheckNameDialog } from './check_name';
import { Settings } from './settings';
import { Help, type About } from './help';
import { Tour, TOUR_MARKS } from './tour';
import { useShortcuts } from './shortcuts';
import { Toast, TOAST_MS } from './toast';
import { useStoreWatch } from './watch';

export type View = 'matter' | 'help' | 'settings';

const FALLBACK_ABOUT: About = { name: 'Ordovan', descriptor: 'Legal intake & matter records', version: '', appUrl: '' };

export function App() {
  const [ws, setWsState] = useState<WorkspaceView | null>(null);
  // Rows changed since the list arrived; a new list holds them already.
  const [patches, setPatches] = useState<Patches>(() => ({ rows: new Map(), last: null, tick: 0 }));
  const setWs = useCallback((next: WorkspaceView) => {
    setWsState(next);
    setPatches((p) => ({ rows: new Map(), last: null, tick: p.tick + 1 }));
  }, []);
  const [ready, setReady] = useState(false);
  const [view, setView] = useState<View>('matter');
  const [selected, setSelected] = useState<string | null>(null);
  const [matter, setMatter] = useState<MatterAnswer | null>(null);
  const [matterTick, setMatterTick] = useState(0);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [checkOpen, setCheckOpen] = useState(false);
  const [toast, setToast] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const [pulling, setPulling] = useState(false);
  const [tourSeen, setTourSeen] = useState(true);
  const [about, setAbout] = useState<About>(FALLBACK_ABOUT);
  const documentRef = useRef<HTMLElement>(null);
  const searchField = useRef<HTMLInputElement>(null);
  const toastTimer = useRef<number | undefined>(undefined);
  const selectedRef = useRef<string | null>(null);
  // Counts the questions for the matter and the change answers: an answer to an older question
  // never replaces the matter as a later change left it.
  const matterAsked = useRef(0);
  selectedRef.current = selected;

  const raiseToast = useCallback((text: string | null | undefined) => {
    if (!text) return;
    setToast(text);
    window.clearTimeout(toastTimer.current);
    toastTimer.current = window.setTimeout(() => setToast(null), TOAST_MS);
  }, []);

  // The check for new calls; the opening answer already shows it running.
  const pull = useCallback(async () => {
    try {
      const answer = await call<PullAnswer>('pull');
      setWs(answer);
      setMatterTick((t) => t + 1);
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
      setMatterTick((t) => t + 1);
      setSelected(answer.selected);
      setTourSeen(answer.tourSeen);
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

  const refreshList = useCallback(async () => {
    try {
      setWs(await call<WorkspaceView>('list'));
    } catch {
      // The rail keeps what it showed.
    }
  }, []);

  // Another process's change: the rail and the open matter are read again, unless the page's own
  // change has replaced what it shows meanwhile (that answer is newer than this one).
  const shown = useRef(0);
  useEffect(() => {
    shown.current += 1;
  }, [ws]);
  useStoreWatch(ws !== null, async () => {
    const before = shown.current;
    let answer: WorkspaceView;
    try {
      answer = await call<WorkspaceView>('list');
    } catch {
      return false;
    }
    if (shown.current !== before) return false;
    setWs(answer);
    const id = selectedRef.current;
    if (id)
      call<MatterAnswer>('matter', { id }).then(
        (m) => selectedRef.current === id && setMatter(m),
        () => {},
      );
    return true;
  });

  useEffect(() => {
    call<About>('about').then(setAbout, () => {});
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

  // Another matter starts blank; the same matter, asked again after an opening or a pull, stays on
  // the screen until its new state arrives, so that typed notes and the scroll position survive.
  useEffect(() => {
    let current = true;
    if (!selected) {
      setMatter(null);
      return;
    }
    setMatter((m) => (m && m.document.id === selected ? m : null));
    const asked = ++matterAsked.current;
    call<MatterAnswer>('matter', { id: selected })
      .then((answer) => current && asked === matterAsked.current && setMatter(answer))
      .catch(() => current && setMatter(null));
    return () => {
      current = false;
    };
  }, [selected, matterTick]);

  // The changed row takes the place of its old self wherever the rail shows it; the other rows
  // keep theirs, so only it is redrawn. A row not in the list (another window's new matter) waits
  // for the next list.
  const patchRow = useCallback((row: RailItem) => {
    setPatches((p) => {
      p.rows.set(row.id, row);
      return { rows: p.rows, last: row, tick: p.tick + 1 };
    });
  }, []);

  const afterChange = useCallback(
    (outcome: Outcome) => {
      raiseToast(outcome.toast);
      if (outcome.railItem && outcome.matter) {
        patchRow(outcome.railItem);
        const changed = outcome.matter;
        if (selectedRef.current === changed.document.id) {
          matterAsked.current++;
          setMatter(changed);
        }
        return;
      }
      setMatterTick((t) => t + 1);
      void refreshList();
    },
    [raiseToast, refreshList, patchRow],
  );

  // A failed operation changes nothing and says why in the toast, as the pull does.
  const failed = useCallback((e: unknown) => raiseToast((e as Error).message || 'The operation failed.'), [raiseToast]);
  const onAttach = (file: File) => {
    if (!selected) return;
    upload<Outcome>('attach', { matterId: selected }, file).then(afterChange, failed);
  };
  // Resolves true once the decision is stored, so the flag's card can move focus on.
  const onResolve = (flag: FlagView, state: Decision, note: string): Promise<boolean> => {
    if (!selected) return Promise.resolve(false);
    return call<Outcome>('resolve', { matterId: selected, flagId: flag.id, state, note }).then(
      (outcome) => {
        afterChange(outcome);
        return true;
      },
      (e) => {
        failed(e);
        return false;
      },
    );
  };
  const onStatus = (status: string) => {
    if (!selected) return;
    call<Outcome>('status', { matterId: selected, status }).then(afterChange, (e) => {
      failed(e);
      setMatterTick((t) => t + 1);
    });
  };
  const onComplete = async () => {
    if (!selected) return;
    setBusy('complete');
    try {
      afterChange(await call<Outcome>('complete', { matterId: selected }));
    } catch (e) {
      failed(e); // nothing recorded
    } finally {
      setBusy((b) => (b === 'complete' ? null : b));
    }
  };
  const onExport = async () => {
    if (!selected) return;
    setBusy('export');
    try {
      afterChange(await call<Outcome>('export', { matterId: selected }));
    } catch (e) {
      failed(e); // nothing recorded
    } finally {
      setBusy((b) => (b === 'export' ? null : b));
    }
  };
  const onLetter = async (kind: string) => {
    if (!selected) return;
    try {
      afterChange(await call<Outcome>('writeLetter', { matterId: selected, kind }));
    } catch (e) {
      failed(e); // nothing recorded
    }
  };
  const onExportAll = () => {
    call<{ toast: string }>('exportAll').then((a) => raiseToast(a.toast), failed);
  };
  const onOpenMatter = (id: string) => {
    setSelected(id);
    setView('matter');
    documentRef.current?.scrollTo({ top: 0 });
  };

  const onSave = async (firm: FirmProfile): Promise<string | null> => {
    try {
      const saved = await call<{ firm: FirmProfile; card: WorkspaceView['card'] }>('saveFirm', { firm, keepSecret: true });
      setWsState((w) => (w ? { ...w, firm: saved.firm, card: saved.card } : w));
      void refreshList();
      setMatterTick((t) => t + 1); // the firm's zone dates the matter's screen
      return null;
    } catch (e) {
      return (e as Error).message;
    }
  };
  const onPull = async () => {
    setPulling(true);
    try {
      await pull();
    } finally {
      setPulling(false);
    }
  };

  // Focus goes back where it was when the dialog opened (the button or the shortcut's place);
  // after a build it stays on the new matter's document instead.
  const opener = useRef<HTMLElement | null>(null);
  const closeDialog = () => {
    setDialogOpen(false);
    const back = opener.current;
    opener.current = null;
    window.setTimeout(() => (back && back.isConnected ? back : documentRef.current)?.focus(), 0);
  };
  const onBuilt = (built: AddCallAnswer) => {
    opener.current = null;
    setDialogOpen(false);
    window.setTimeout(() => documentRef.current?.focus(), 0);
    setSelected(built.matterId);
    setView('matter');
    void refreshList();
    documentRef.current?.scrollTo({ top: 0 });
  };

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

  const dialogShown = useRef(false);
  dialogShown.current = dialogOpen;
  const openDialog = useCallback(() => {
    if (dialogShown.current || document.querySelector('[aria-modal="true"]')) return; // N typed inside a dialog
    const active = document.activeElement;
    opener.current = active instanceof HTMLElement && active !== document.body ? active : null;
    setDialogOpen(true);
  }, []);
  const showHelp = useCallback(() => setView('help'), []);
  const focusSearch = useCallback(() => {
    searchField.current?.focus();
    searchField.current?.select();
  }, []);
  useShortcuts(openDialog, showHelp, focusSearch);

  const checkOpener = useRef<HTMLElement | null>(null);
  const openCheck = () => {
    const active = document.activeElement;
    checkOpener.current = active instanceof HTMLElement && active !== document.body ? active : null;
    setCheckOpen(true);
  };
  const closeCheck = () => {
    setCheckOpen(false);
    const back = checkOpener.current;
    checkOpener.current = null;
    window.setTimeout(() => (back && back.isConnected ? back : documentRef.current)?.focus(), 0);
  };
  const onCheckHit = (id: string) => {
    checkOpener.current = null;
    setCheckOpen(false);
    selectMatter(id);
    window.setTimeout(() => documentRef.current?.focus(), 0);
  };

  const onTourDone = useCallback(() => {
    setTourSeen(true);
    call('tourDone').catch(() => {});
  }, []);
  const onReplayTour = () => {
    setTourSeen(false);
    setView('matter');
    call('tourReset').catch(() => {});
  };

  const showInspector = view === 'matter' && selected !== null && matter !== null;
  const showTour = ready && !tourSeen && view === 'matter';

  return (
    <div class="window">
      <Header
        ws={ws}
        view={view}
        onBrand={() => setView('matter')}
        onWorkspace={switchWorkspace}
        onAdd={openDialog}
        onCheckName={openCheck}
        onHelp={() => toggle('help')}
        onSettings={() => toggle('settings')}
      />
      <Rail
        ws={ws}
        selected={view === 'matter' ? selected : null}
        pulling={pulling || ws?.busy === 'pull'}
        onSelect={selectMatter}
        searchField={searchField}
        patches={patches}
        onStale={refreshList}
      />
      <main class="document" ref={documentRef} tabIndex={-1}>
        {error && <p class="error" role="alert">{error}</p>}
        {ready && view === 'help' && <Help about={about} onReplayTour={onReplayTour} />}
        {ready && view === 'settings' && ws && (
          <Settings
            firm={ws.firm}
            sample={ws.workspace === 'sample'}
            pulling={pulling || ws.busy === 'pull'}
            settings={ws.settings ?? null}
            onSave={onSave}
            onPull={onPull}
            onExportAll={onExportAll}
          />
        )}
        {ready && view === 'matter' &&
          (selected ? matter && <MatterView doc={matter.document} onAttach={onAttach} /> : <EmptyState onStart={openDialog} />)}
      </main>
      <aside class="inspector" aria-label="Matter details">
        {showInspector ? (
          <MatterInspector
            key={matter!.document.id}
            inspector={matter!.inspector}
            busy={busy}
            onResolve={onResolve}
            onComplete={() => void onComplete()}
            onStatus={onStatus}
            onOpenMatter={onOpenMatter}
            onExport={() => void onExport()}
            onLetter={onLetter}
          />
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
      {dialogOpen && <AddCallDialog onClose={closeDialog} onBuilt={onBuilt} />}
      {checkOpen && <CheckNameDialog statuses={ws?.filters?.statuses ?? []} onClose={closeCheck} onOpen={onCheckHit} />}
      {showTour && <Tour marks={TOUR_MARKS} onDone={onTourDone} />}
      <Toast text={toast} />
    </div>
  );
}

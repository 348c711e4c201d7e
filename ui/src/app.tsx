// The main window: header, rail, document region, inspector region, footer and toast. The
// service supplies every data-dependent text; the window keeps only screen state (view,
// selection, dialog, tour, toast), held in app_state.ts, and asks the service whenever the
// workspace or selection changes.
// A change to one matter answers with that matter and its rail row, which replace their old
// selves here: the list is not asked for again. The rail holds only the pages of its list that
// came into view; a changed row is kept by id beside them, so a change costs the same in a list
// of any length.
import { useCallback, useEffect, useReducer, useRef, useState } from 'preact/hooks';
import { call, upload, ApiError } from './api';
import type { About, AddCallAnswer, CopyOffer, Decision, FirmProfile, FlagView, MatterAnswer, OpenAnswer, Outcome, PullAnswer, RailItem, UndoToken, View, WorkspaceName, WorkspaceView } from './models';
import { initialState, reduce } from './app_state';
import { Header } from './header';
import { Rail } from './rail';
import { EmptyState } from './empty_state';
import { MatterView } from './matter';
import { MatterInspector } from './inspector';
import { AddCallDialog } from './add_call';
import { CheckNameDialog } from './check_name';
import { Settings } from './settings';
import { DocketScreen } from './docket';
import { MorningList, notifyDesktop, type MorningAnswer } from './morning_list';
import { Help } from './help';
import { Tour, TOUR_MARKS } from './tour';
import { useShortcuts } from './shortcuts';
import { Reports } from './reports';
import { Toast, TOAST_MS } from './toast';
import { useStoreWatch } from './watch';
import { PersonAsk } from './person_settings';
import { StoreCopyOffer } from './store_copy_offer';
import { StoreUpgrade } from './store_upgrade';

// The #sample fragment is consumed once read: left in the address, a later press of the link
// would change nothing (no hashchange) and a reload would keep overriding the remembered choice.
function takeSampleFragment(): boolean {
  if (window.location.hash !== '#sample') return false;
  history.replaceState(null, '', window.location.pathname + window.location.search);
  return true;
}

export function App() {
  const [state, dispatch] = useReducer(reduce, undefined, initialState);
  const { ws, patches, ready, view, selected, matter, matterTick, addCallOpen, checkOpen, toast, error, busy, pulling, tourSeen, about, copyOffer } = state;
  // The state as last drawn, for answers and key presses that arrive after the render that asked.
  const latest = useRef(state);
  latest.current = state;
  const documentRef = useRef<HTMLElement>(null);
  const searchField = useRef<HTMLInputElement>(null);
  const toastTimer = useRef<number | undefined>(undefined);
  // Why the firm store was not opened when it waits for an upgrade the user has to agree to.
  const [upgradeAsked, setUpgradeAsked] = useState<string | null>(null);
  // Counts the questions for the matter and the change answers: an answer to an older question
  // never replaces the matter as a later change left it.
  const matterAsked = useRef(0);
  // Counts the openings and pulls whose workspace view was drawn: a list asked before one of them
  // but answered after it would put back the rail as it was before the pull brought calls in, so
  // it is dropped (an opening's or a pull's own answer always stands: it follows its own write).
  const viewsDrawn = useRef(0);
  const listView = useCallback(async (): Promise<WorkspaceView | null> => {
    const before = viewsDrawn.current;
    const answer = await call<WorkspaceView>('list');
    return viewsDrawn.current === before ? answer : null;
  }, []);

  // The change the toast showing now can take back, with the matter it was made on.
  const [undoable, setUndoable] = useState<{ matterId: string; token: UndoToken } | null>(null);
  const raiseToast = useCallback((text: string | null | undefined, undo?: { matterId: string; token: UndoToken } | null) => {
    if (!text) return;
    dispatch({ type: 'toast', text });
    setUndoable(undo ?? null);
    window.clearTimeout(toastTimer.current);
    toastTimer.current = window.setTimeout(() => {
      dispatch({ type: 'toast', text: null });
      setUndoable(null);
    }, TOAST_MS);
  }, []);

  // The check for new calls; the opening answer already shows it running.
  const pull = useCallback(async () => {
    try {
      const answer = await call<PullAnswer>('pull');
      viewsDrawn.current += 1;
      dispatch({ type: 'pulled', answer });
      if (answer.toast) raiseToast(answer.toast);
    } catch (e) {
      dispatch({ type: 'error', message: (e as Error).message });
    }
  }, [raiseToast]);

  // The morning list, once the opening's check for new calls is done (or at once without one).
  const [morning, setMorning] = useState<MorningAnswer | null>(null);
  const showMorning = useCallback(async () => {
    try {
      const list = await call<MorningAnswer>('morningList');
      setMorning(list.items.length > 0 ? list : null);
      notifyDesktop(list);
    } catch {
      // The window works without it.
    }
  }, []);

  // An opening that a later one overtook answers 409 and is dropped: the later one wins.
  const open = useCallback(async (args: { workspace?: WorkspaceName; sample?: boolean; selected?: string | null; startEmpty?: boolean }) => {
    try {
      const answer = await call<OpenAnswer | { copyOffer: CopyOffer }>('open', args);
      viewsDrawn.current += 1;
      setUpgradeAsked(null);
      if ('copyOffer' in answer) {
        dispatch({ type: 'copyOffer', offer: answer.copyOffer });
        return;
      }
      dispatch({ type: 'opened', answer });
      setMorning(null);
      if (answer.pullDue) void pull().then(showMorning);
      else void showMorning();
    } catch (e) {
      if (e instanceof ApiError && e.body.upgradeStore === true) {
        setUpgradeAsked(e.message);
        return;
      }
      if (e instanceof ApiError && e.status === 409) return;
      dispatch({ type: 'error', message: (e as Error).message });
    }
  }, [pull, showMorning]);

  const refreshList = useCallback(async () => {
    try {
      const answer = await listView();
      if (answer) dispatch({ type: 'listed', ws: answer });
    } catch {
      // The rail keeps what it showed.
    }
  }, [listView]);

  // Another process's change: the rail and the open matter are read again, unless the page's own
  // change has replaced what it shows meanwhile (that answer is newer than this one).
  const shown = useRef(0);
  useEffect(() => {
    shown.current += 1;
  }, [ws]);
  useStoreWatch(ws !== null, async () => {
    const before = shown.current;
    let answer: WorkspaceView | null;
    try {
      answer = await listView();
    } catch {
      return false;
    }
    if (!answer || shown.current !== before) return false;
    dispatch({ type: 'listed', ws: answer });
    const id = latest.current.selected;
    if (id)
      call<MatterAnswer>('matter', { id }).then(
        (m) => latest.current.selected === id && dispatch({ type: 'matter', matter: m }),
        () => {},
      );
    return true;
  }, raiseToast);

  useEffect(() => {
    call<About>('about').then((a) => dispatch({ type: 'about', about: a }), () => {});
    if (takeSampleFragment()) void open({ sample: true });
    else void open({});
    const onHash = () => {
      if (takeSampleFragment()) {
        dispatch({ type: 'view', view: 'matter' });
        void open({ workspace: 'sample', sample: true, selected: latest.current.selected });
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
      dispatch({ type: 'matter', matter: null });
      return;
    }
    dispatch({ type: 'matterAsked', id: selected });
    const asked = ++matterAsked.current;
    call<MatterAnswer>('matter', { id: selected })
      .then((answer) => current && asked === matterAsked.current && dispatch({ type: 'matter', matter: answer }))
      .catch(() => current && dispatch({ type: 'matter', matter: null }));
    return () => {
      current = false;
    };
  }, [selected, matterTick]);

  // The changed row takes the place of its old self wherever the rail shows it; the other rows
  // keep theirs, so only it is redrawn. A row not in the list (another window's new matter) waits
  // for the next list.
  const patchRow = useCallback((row: RailItem) => dispatch({ type: 'rowChanged', row }), []);

  const afterChange = useCallback(
    (outcome: Outcome) => {
      raiseToast(outcome.toast, outcome.undo ? { matterId: outcome.matterId, token: outcome.undo } : null);
      if (outcome.railItem && outcome.matter) {
        patchRow(outcome.railItem);
        const changed = outcome.matter;
        if (latest.current.selected === changed.document.id) {
          matterAsked.current++;
          dispatch({ type: 'matter', matter: changed });
        }
        return;
      }
      dispatch({ type: 'askMatter' });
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
      dispatch({ type: 'askMatter' });
    });
  };
  // Undo takes back the change its toast names, recorded as a change of its own.
  const onUndo = () => {
    const undo = undoable;
    if (!undo) return;
    setUndoable(null);
    call<Outcome>('undo', { matterId: undo.matterId, entryId: undo.token.entryId, previousStatus: undo.token.previousStatus ?? null }).then(
      afterChange,
      failed,
    );
  };
  const onComplete = async () => {
    if (!selected) return;
    dispatch({ type: 'busy', busy: 'complete' });
    try {
      afterChange(await call<Outcome>('complete', { matterId: selected }));
    } catch (e) {
      failed(e); // nothing recorded
    } finally {
      dispatch({ type: 'done', busy: 'complete' });
    }
  };
  const onExport = async () => {
    if (!selected) return;
    dispatch({ type: 'busy', busy: 'export' });
    try {
      afterChange(await call<Outcome>('export', { matterId: selected }));
    } catch (e) {
      failed(e); // nothing recorded
    } finally {
      dispatch({ type: 'done', busy: 'export' });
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
  const onAddToCalendar = (deadlineId: string) => {
    if (!selected) return;
    call<{ toast: string }>('addToCalendar', { matterId: selected, deadlineId }).then((a) => raiseToast(a.toast), failed);
  };
  const onExportDocket = () => {
    call<{ toast: string }>('exportDocket').then((a) => raiseToast(a.toast), failed);
  };
  // A docket row opens its matter; a deadline's row then brings that deadline's card into view
  // and gives it focus, once the matter's inspector has drawn it.
  const docketDeadline = useRef<string | null>(null);
  const onOpenFromDocket = (matterId: string, deadlineId: string | null) => {
    docketDeadline.current = deadlineId;
    dispatch({ type: 'select', id: matterId });
  };
  useEffect(() => {
    const wanted = docketDeadline.current;
    if (!wanted || view !== 'matter' || matter?.document.id !== selected) return;
    const card = document.querySelector<HTMLElement>(`aside.inspector [data-deadline="${CSS.escape(wanted)}"]`);
    if (!card) return;
    docketDeadline.current = null;
    card.scrollIntoView({ block: 'center' });
    card.focus();
  }, [matter, view, selected]);
  // A restore rewrote the workspace under the page: it is opened again, as at a switch.
  const onRestored = (toast: string) => {
    raiseToast(toast);
    if (ws) void open({ workspace: ws.workspace, selected: null });
  };
  const onOpenMatter = (id: string) => {
    dispatch({ type: 'select', id });
    documentRef.current?.scrollTo({ top: 0 });
  };

  const onSave = async (firm: FirmProfile): Promise<string | null> => {
    try {
      const saved = await call<{ firm: FirmProfile; card: WorkspaceView['card'] }>('saveFirm', { firm, keepSecret: true });
      dispatch({ type: 'firmSaved', firm: saved.firm, card: saved.card });
      void refreshList();
      return null;
    } catch (e) {
      return (e as Error).message;
    }
  };
  const onRetrySetAside = async () => {
    try {
      const answer = await call<PullAnswer>('retrySetAside');
      viewsDrawn.current += 1;
      dispatch({ type: 'pulled', answer });
      raiseToast(answer.toast);
    } catch (e) {
      failed(e);
    }
  };
  const onPull = async () => {
    dispatch({ type: 'pulling', pulling: true });
    try {
      await pull();
    } finally {
      dispatch({ type: 'pulling', pulling: false });
    }
  };

  // Focus goes back where it was when the dialog opened (the button or the shortcut's place);
  // after a build it stays on the new matter's document instead.
  const opener = useRef<HTMLElement | null>(null);
  const closeDialog = () => {
    dispatch({ type: 'addCall', open: false });
    const back = opener.current;
    opener.current = null;
    window.setTimeout(() => (back && back.isConnected ? back : documentRef.current)?.focus(), 0);
  };
  const onBuilt = (built: AddCallAnswer) => {
    opener.current = null;
    dispatch({ type: 'addCall', open: false });
    window.setTimeout(() => documentRef.current?.focus(), 0);
    dispatch({ type: 'select', id: built.matterId });
    void refreshList();
    documentRef.current?.scrollTo({ top: 0 });
  };

  const switchWorkspace = (value: WorkspaceName) => {
    dispatch({ type: 'select', id: null });
    void open({ workspace: value });
  };

  const selectMatter = (id: string) => {
    dispatch({ type: 'select', id });
    documentRef.current?.scrollTo({ top: 0 });
  };

  const toggle = (target: View) => dispatch({ type: 'toggleView', view: target });

  const openDialog = useCallback(() => {
    if (latest.current.addCallOpen || document.querySelector('[aria-modal="true"]')) return; // N typed inside a dialog
    const active = document.activeElement;
    opener.current = active instanceof HTMLElement && active !== document.body ? active : null;
    dispatch({ type: 'addCall', open: true });
  }, []);
  const showHelp = useCallback(() => dispatch({ type: 'view', view: 'help' }), []);
  const focusSearch = useCallback(() => {
    searchField.current?.focus();
    searchField.current?.select();
  }, []);
  const showReports = useCallback(() => dispatch({ type: 'view', view: 'reports' }), []);
  useShortcuts(openDialog, showHelp, focusSearch, showReports);

  const checkOpener = useRef<HTMLElement | null>(null);
  const openCheck = () => {
    const active = document.activeElement;
    checkOpener.current = active instanceof HTMLElement && active !== document.body ? active : null;
    dispatch({ type: 'checkName', open: true });
  };
  const closeCheck = () => {
    dispatch({ type: 'checkName', open: false });
    const back = checkOpener.current;
    checkOpener.current = null;
    window.setTimeout(() => (back && back.isConnected ? back : documentRef.current)?.focus(), 0);
  };
  const onCheckHit = (id: string) => {
    checkOpener.current = null;
    dispatch({ type: 'checkName', open: false });
    selectMatter(id);
    window.setTimeout(() => documentRef.current?.focus(), 0);
  };

  const onTourDone = useCallback(() => {
    dispatch({ type: 'tourSeen', seen: true });
    call('tourDone').catch(() => {});
  }, []);
  const onReplayTour = () => {
    dispatch({ type: 'replayTour' });
    call('tourReset').catch(() => {});
  };

  const showInspector = view === 'matter' && selected !== null && matter !== null;
  const showTour = ready && !tourSeen && view === 'matter' && !copyOffer;

  return (
    <div class="window">
      <Header
        ws={ws}
        view={view}
        onBrand={() => dispatch({ type: 'view', view: 'matter' })}
        onWorkspace={switchWorkspace}
        onAdd={openDialog}
        onCheckName={openCheck}
        onReports={() => toggle('reports')}
        onHelp={() => toggle('help')}
        onSettings={() => toggle('settings')}
        onDocket={() => toggle('docket')}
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
        {copyOffer && <StoreCopyOffer offer={copyOffer} onDone={(startEmpty) => void open({ workspace: 'firm', startEmpty })} />}
        {upgradeAsked && <StoreUpgrade message={upgradeAsked} onUpgraded={() => void open({})} />}
        {ready && !copyOffer && view === 'help' && <Help about={about} onReplayTour={onReplayTour} />}
        {ready && !copyOffer && view === 'reports' && ws && <Reports key={ws.workspace} onOpen={selectMatter} />}
        {ready && !copyOffer && view === 'settings' && ws && (
          <Settings
            firm={ws.firm}
            sample={ws.workspace === 'sample'}
            pulling={pulling || ws.busy === 'pull'}
            settings={ws.settings ?? null}
            onSave={onSave}
            onPull={onPull}
            onRetrySetAside={onRetrySetAside}
            onExportAll={onExportAll}
            onRestored={onRestored}
          />
        )}
        {ready && !copyOffer && view === 'docket' && ws && <DocketScreen key={ws.workspace} onOpen={onOpenFromDocket} onExport={onExportDocket} onFailed={failed} />}
        {ready && !copyOffer && view === 'matter' && morning && (
          <MorningList
            list={morning}
            onOpen={(id) => {
              setMorning(null);
              selectMatter(id);
            }}
            onClose={() => setMorning(null)}
          />
        )}
        {ready && !copyOffer && view === 'matter' &&
          (selected ? matter && <MatterView doc={matter.document} onAttach={onAttach} /> : <EmptyState onStart={openDialog} />)}
      </main>
      <aside class="inspector" aria-label="Matter details">
        {ready && <PersonAsk />}
        {showInspector ? (
          <MatterInspector
            key={matter!.document.id}
            inspector={matter!.inspector}
            history={matter!.history ?? []}
            busy={busy}
            onResolve={onResolve}
            onComplete={() => void onComplete()}
            onStatus={onStatus}
            onOpenMatter={onOpenMatter}
            onExport={() => void onExport()}
            onLetter={onLetter}
            onAddToCalendar={onAddToCalendar}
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
      {addCallOpen && <AddCallDialog onClose={closeDialog} onBuilt={onBuilt} />}
      {checkOpen && <CheckNameDialog statuses={ws?.filters?.statuses ?? []} onClose={closeCheck} onOpen={onCheckHit} />}
      {showTour && <Tour marks={TOUR_MARKS} onDone={onTourDone} />}
      <Toast text={toast} onUndo={undoable ? onUndo : null} />
    </div>
  );
}

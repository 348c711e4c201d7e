// The main window's screen state and the only ways it changes. Each action is one event of the
// window (an opening, a pull, a change's answer, a dialog shown) and moves every field that event
// moves, so what an opening or a pull changes is read in one place. An action that changes nothing
// returns the state it was given, so the window is not drawn again for it.
import type { About, Busy, CopyOffer, FirmProfile, MatterAnswer, OpenAnswer, Patches, PullAnswer, RailItem, View, WorkspaceView } from './models';

export interface AppState {
  ws: WorkspaceView | null;
  // Rows changed since the list arrived; a new list holds them already.
  patches: Patches;
  // The first opening answered: until then the document region stays empty.
  ready: boolean;
  view: View;
  selected: string | null;
  matter: MatterAnswer | null;
  // Moved on whenever the selected matter may have changed under the same selection, so that it
  // is asked for again.
  matterTick: number;
  addCallOpen: boolean;
  checkOpen: boolean;
  toast: string | null;
  error: string | null;
  busy: Busy;
  pulling: boolean;
  // Taken as seen until the opening says otherwise, so the tour never flashes before it.
  tourSeen: boolean;
  about: About;
  // An opening found the shared firm store empty: the offer to copy this computer's matters
  // stands in place of the workspace until one is opened.
  copyOffer: CopyOffer | null;
}

export type Action =
  | { type: 'about'; about: About }
  | { type: 'opened'; answer: OpenAnswer }
  | { type: 'copyOffer'; offer: CopyOffer }
  | { type: 'error'; message: string }
  | { type: 'pulled'; answer: PullAnswer }
  | { type: 'listed'; ws: WorkspaceView }
  | { type: 'firmSaved'; firm: FirmProfile; card: WorkspaceView['card'] }
  | { type: 'rowChanged'; row: RailItem }
  // The matter the screen shows; `null` clears it.
  | { type: 'matter'; matter: MatterAnswer | null }
  // A question for `id` went out: the matter shown stays only if it is that one.
  | { type: 'matterAsked'; id: string }
  | { type: 'askMatter' }
  | { type: 'select'; id: string | null }
  | { type: 'view'; view: View }
  | { type: 'toggleView'; view: View }
  | { type: 'addCall'; open: boolean }
  | { type: 'checkName'; open: boolean }
  | { type: 'toast'; text: string | null }
  | { type: 'busy'; busy: Exclude<Busy, null> }
  | { type: 'done'; busy: Exclude<Busy, null> }
  | { type: 'pulling'; pulling: boolean }
  | { type: 'tourSeen'; seen: boolean }
  | { type: 'replayTour' };

const FALLBACK_ABOUT: About = { name: 'Ordovan', descriptor: 'Legal intake & matter records', version: '', appUrl: '' };

// A function, not a constant: the patches' map is written in place, so each window needs its own.
export function initialState(): AppState {
  return {
    ws: null,
    patches: { rows: new Map(), last: null, tick: 0 },
    ready: false,
    view: 'matter',
    selected: null,
    matter: null,
    matterTick: 0,
    addCallOpen: false,
    checkOpen: false,
    toast: null,
    error: null,
    busy: null,
    pulling: false,
    tourSeen: true,
    about: FALLBACK_ABOUT,
    copyOffer: null,
  };
}

function update(s: AppState, change: Partial<AppState>): AppState {
  for (const key in change) {
    const k = key as keyof AppState;
    if (change[k] !== s[k]) return { ...s, ...change };
  }
  return s;
}

// A new list holds every row changed before it, so the patches start again; their tick still
// moves on, as the rail redraws from it.
function listed(s: AppState, ws: WorkspaceView): Partial<AppState> {
  return { ws, patches: { rows: new Map(), last: null, tick: s.patches.tick + 1 } };
}

export function reduce(s: AppState, a: Action): AppState {
  switch (a.type) {
    case 'about':
      return update(s, { about: a.about });
    case 'opened':
      return update(s, {
        ...listed(s, a.answer),
        matterTick: s.matterTick + 1,
        selected: a.answer.selected,
        tourSeen: a.answer.tourSeen,
        error: null,
        ready: true,
        copyOffer: null,
      });
    case 'copyOffer':
      return update(s, { copyOffer: a.offer, ws: null, view: 'matter', selected: null, error: null, ready: true });
    case 'error':
      return update(s, { error: a.message });
    case 'pulled':
      return update(s, {
        ...listed(s, a.answer),
        matterTick: s.matterTick + 1,
        ...(a.answer.selected ? { selected: a.answer.selected } : {}),
      });
    case 'listed':
      return update(s, listed(s, a.ws));
    case 'firmSaved':
      // The firm's zone dates the matter's screen, so the matter is asked for again.
      return update(s, {
        ws: s.ws ? { ...s.ws, firm: a.firm, card: a.card } : s.ws,
        matterTick: s.matterTick + 1,
      });
    case 'rowChanged':
      // The map is kept: the rail reads the changed rows from it and redraws on the tick.
      s.patches.rows.set(a.row.id, a.row);
      return update(s, { patches: { rows: s.patches.rows, last: a.row, tick: s.patches.tick + 1 } });
    case 'matter':
      return update(s, { matter: a.matter });
    case 'matterAsked':
      return update(s, { matter: s.matter && s.matter.document.id === a.id ? s.matter : null });
    case 'askMatter':
      return update(s, { matterTick: s.matterTick + 1 });
    case 'select':
      return update(s, { selected: a.id, view: 'matter' });
    case 'view':
      return update(s, { view: a.view });
    case 'toggleView':
      return update(s, { view: s.view === a.view ? 'matter' : a.view });
    case 'addCall':
      return update(s, { addCallOpen: a.open });
    case 'checkName':
      return update(s, { checkOpen: a.open });
    case 'toast':
      return update(s, { toast: a.text });
    case 'busy':
      return update(s, { busy: a.busy });
    case 'done':
      // A later operation's mark is not this one's to clear.
      return update(s, { busy: s.busy === a.busy ? null : s.busy });
    case 'pulling':
      return update(s, { pulling: a.pulling });
    case 'tourSeen':
      return update(s, { tourSeen: a.seen });
    case 'replayTour':
      return update(s, { tourSeen: false, view: 'matter' });
  }
}

// The view models the service hands over. Every text in them is final: the interface shows it as is.

export type WorkspaceName = 'firm' | 'sample';

export interface RailItem {
  id: string;
  no: string;
  title: string;
  isNew: boolean;
  meta: string;
  openFlags: number;
  urgent: boolean;
  // Keys, for the rail's filters; older answers may lack them.
  status?: string;
  area?: string;
}

export interface Choice {
  value: string;
  label: string;
}

// Where a search hit matched: "Line 6" and "…it's 305-555-0199…", with the matched stretches as
// [start, end) offsets in UTF-16 code units of `text`.
export interface SearchHit {
  field: string;
  label: string;
  text: string;
  marks: [number, number][];
}

export interface SearchItem extends RailItem {
  hits: SearchHit[];
}

export interface SearchRequest {
  text: string;
  status?: string;
  area?: string;
  flagged?: boolean;
  urgent?: boolean;
}

export interface SearchAnswer {
  total: number;
  count: number;
  items: SearchItem[];
}

export interface CheckNameHit {
  matterId: string;
  matterNo: string;
  title: string;
  status: string;
  party: string;
  role: string;
  side: string;
  basis: string;
  score: number;
}

export interface CheckNameAnswer {
  matters: number;
  hits: CheckNameHit[];
}

export interface IntakeLineProfile {
  endpoint?: string;
  firmKey?: string;
  secret?: string;
}

// The firm profile as the settings screen edits it; the clear secret is never in it.
export interface FirmProfile {
  id: string;
  name: string;
  state: string;
  serviceStates: string[];
  timezone: string;
  areas: string[];
  intakeLine: IntakeLineProfile | null;
  secretSet?: boolean;
  /** "Names the firm treats as the same": one line each, such as "Nene = María". */
  sameNames?: string[];
  [key: string]: unknown;
}

// Where the firm workspace open now is kept: a short label for the header, a sentence for Settings.
export interface StoreShown {
  kind: 'computer' | 'postgresql';
  label: string;
  text: string;
}

// A call the pull could not store, kept in the workspace with its reason.
export interface SetAsideCall {
  id: string;
  startedAt: string;
  reason: string;
  kind: 'store' | 'input';
}

// What the settings screen shows that depends on data.
export interface SettingsBlock {
  sample: boolean;
  connected: boolean;
  pulling: boolean;
  // How the last check for new calls of this opening ended; null before it.
  lastCheck?: { ok: boolean; text: string } | null;
  setAside?: SetAsideCall[];
  store?: StoreShown;
  note?: string;
  secretProblem?: string;
  postCallAddress?: string;
  postCallPrefix?: string;
}

export interface WorkspaceView {
  workspace: WorkspaceName;
  firm: FirmProfile;
  header: { workspace: WorkspaceName; options: { value: WorkspaceName; label: string }[]; syntheticTag: boolean; store?: StoreShown };
  // The count and the first rows in list order (from `offset`), and the selected matter's row
  // with its place when it lies further down; the rest comes from railPage.
  rail: { count: number; offset?: number; items: RailItem[]; selected?: { index: number; item: RailItem } };
  card: { heading: string; line: string };
  filters?: { statuses: Choice[]; areas: Choice[] };
  newCount: number; // matters marked New; each row carries its own mark
  busy: string | null;
  since?: string | null;
  settings?: SettingsBlock;
  backupProblem?: string | null; // the failed automatic backup's line, until one succeeds
}

// An opening of the firm workspace that found its shared store empty while this computer holds
// matters: nothing was opened (store_copy_offer.tsx).
export interface CopyOffer {
  to: string;
  from: string;
  matters: number;
}

export interface OpenAnswer extends WorkspaceView {
  selected: string | null;
  tourSeen: boolean;
  pullDue?: boolean;
}

// The intake-line pull: the view afterwards, the matter to select (null keeps the selection) and
// the failure toast.
export interface PullAnswer extends WorkspaceView {
  selected: string | null;
  toast: string | null;
}

export interface CiteLink {
  line: number;
  note: number;
  anchor: string;
  tooltip: string;
}

export interface StatusStep {
  key: string;
  label: string;
  reached: boolean;
}

export interface FactRow {
  label: string;
  value: string;
  cite: CiteLink[];
}

export interface DocumentItem {
  id: string;
  name: string;
  kind: string;
  blobKey: string;
  meta: string;
}

export interface NoteItem {
  number: number;
  line: number;
  anchor: string;
  link: string;
  rest?: string;
}

export interface TranscriptRow {
  n: number;
  anchor: string;
  time: string;
  speaker: string;
  agent: boolean;
  text: string;
}

export interface MatterDocument {
  id: string;
  no: string;
  area: string;
  metaLine: string;
  synthetic: boolean;
  title: string;
  fromLine: string;
  statusSteps: StatusStep[];
  summary: { text: string; cite: CiteLink[] }[];
  parties: { name: string; role: string; contact: string; cite: CiteLink[] }[];
  callerTold?: FactRow[];
  timeline: { id: string; when: string; title: string; detail?: string; by?: string }[];
  documents: {
    recording: string | null;
    items: DocumentItem[];
    transcript?: { label: string; meta: string };
    recordingUrl?: { label: string; meta: string };
  };
  notes: NoteItem[];
  transcript?: TranscriptRow[];
  foot: string;
}

export interface FlagView {
  id: string;
  noteId: string;
  adverse: boolean;
  head: string;
  matterNo: string;
  matterId: string;
  newParty: string;
  newRole: string;
  matchedName: string;
  matchedRole: string;
  reason: string;
  /** "former prospective client (call of March 3, 2026, declined)" when the other matter was a call the firm did not take on. */
  prospect: string | null;
  resolved: { state: string; label: string; text: string } | null;
}

export interface DeadlineView {
  id: string;
  due: string;
  title: string;
  count?: string;
  /** "June 10, 2026 (incident, line 5) + 14 days = Wednesday, June 24, 2026" */
  counting?: string;
  /** "Next business day: Monday, June 29, 2026", when the due date is a weekend or a court holiday. */
  carried?: string;
  carriedMark?: string;
  meta: string;
  sources: { line: number; text: string; anchor: string }[];
}

export interface StatusCard {
  options: { value: string; label: string; selected: boolean; disabled: boolean }[];
  showComplete: boolean;
  missingLine?: string;
  completeDisabled?: boolean;
  completeLabel?: string;
  completeBusyLabel?: string;
  exportLabel?: string;
  exportBusyLabel?: string;
  exportDisabled?: boolean;
  // The letter offered for the matter ("non-engagement" or "engagement") and its button's label.
  letterKind?: string;
  letterLabel?: string;
}

export interface Inspector {
  id: string;
  nextAction: { text: string; meta: string };
  conflicts: {
    badge: string;
    badgeTone: 'danger' | 'ok';
    openCount: number;
    noneLine?: string;
    flags: FlagView[];
    closingLine?: string;
  };
  deadlines: { items: DeadlineView[]; emptyLine?: string };
  qualification: {
    decision: string;
    reason: string;
    escalations: { label: string; urgent: boolean; reason: string }[];
  };
  status: StatusCard;
  timeline: { id: string; when: string; title: string; by?: string }[];
}

export interface MatterAnswer {
  today: string;
  document: MatterDocument;
  inspector: Inspector;
  history: HistoryEntry[];
}

// The answer of every operation that changes a matter: with the matter's screen and its rail row
// as they stand after the change.
export interface Outcome {
  matterId: string;
  updatedAt: string;
  status: string;
  toast: string | null;
  // Present on a status change or a flag decision: what `undo` takes back while its toast shows.
  undo?: UndoToken | null;
  path?: string;
  railItem?: RailItem;
  matter?: MatterAnswer;
}

export interface UndoToken {
  entryId: string;
  previousStatus?: string | null;
}

// One entry of a matter's audit trail, as the History list shows it.
export interface HistoryEntry {
  seq: number;
  when: string;
  person: string;
  desk: string;
  change: string;
  what: string;
}

export interface DialogAnswer {
  matterNo: string;
  when: string;
}

export interface AddCallAnswer {
  matterId: string;
  no: string;
  title: string;
  steps: string[];
}

// Settings › Firm store: the workstation's choice (storeChoice), a test (testStore), a save.
export interface StoreChoiceView {
  address: string; // the saved PostgreSQL address, '' for this computer
  passwordSaved: boolean;
  inEffect: string | null; // the address the next opening of the firm workspace uses
  source: 'option' | 'settings' | 'computer';
  note?: string;
}

export type StoreTestAnswer =
  | { ok: true; empty: boolean; matters: number; version: number; location: string; message: string }
  | { ok: false; message: string };

export interface StoreSaveAnswer {
  store: StoreChoiceView;
  message: string;
}

// Screen state more than one component reads. It lives here, not beside the component that owns
// it, so that a component importing it never imports the window that renders it.
export type View = 'matter' | 'help' | 'settings' | 'docket' | 'reports';

// The product's identity as the help's about lines show it.
export interface About {
  name: string;
  descriptor: string;
  version: string;
  appUrl: string;
}

// What the inspector is doing for its matter: completing the intake or exporting it.
export type Busy = 'complete' | 'export' | null;

// An attorney's decision on a conflict flag.
export type Decision = 'cleared' | 'confirmed';

// Rows changed since the list arrived, by id, with the last one changed; `tick` counts changes.
export interface Patches {
  rows: Map<string, RailItem>;
  last: RailItem | null;
  tick: number;
}

// Settings › Backups: the folder, the last backup this desk took, a failure since, and the open
// workspace's backups in the folder, newest first.
export interface BackupsView {
  folder: string;
  last: { at: string; when: string; file: string } | null;
  problem: string | null;
  files: { name: string; label: string; bytes: number }[];
}

// The intake report (`report`): every figure and label as the service words them.
export type ReportPeriodKey = 'this-week' | 'this-month' | 'last-month' | 'this-year' | 'custom';
export interface ReportBar {
  key: string;
  label: string;
  calls?: number;
  afterHours?: number;
  officeHour?: boolean;
  matters?: number;
  escalations?: number;
  deadlines?: number;
  flags?: number;
}
export interface ReportAnswer {
  period: ReportPeriodKey;
  from: string;
  to: string;
  timezone: string;
  heading: string;
  calls: number;
  afterHours: number;
  afterHoursPercent: number;
  officeHours: { text: string };
  days: ReportBar[];
  hours: ReportBar[];
  areas: ReportBar[];
  decisions: ReportBar[];
  statuses: ReportBar[];
  engaged: { matters: number; of: number; percent: number };
  firstStatusChange: { matters: number; medianSecs: number | null; p90Secs: number | null; median: string | null; p90: string | null };
  escalations: ReportBar[];
  deadlines: ReportBar[];
  conflicts: ReportBar[];
  periods: { key: ReportPeriodKey; label: string }[];
}
export interface ReportListAnswer {
  heading: string;
  count: number;
  items: RailItem[];
}

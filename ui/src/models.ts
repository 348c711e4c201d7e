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
}

export interface WorkspaceView {
  workspace: WorkspaceName;
  firm: { name: string; [key: string]: unknown };
  header: { workspace: WorkspaceName; options: { value: WorkspaceName; label: string }[]; syntheticTag: boolean };
  rail: { count: number; items: RailItem[] };
  card: { heading: string; line: string };
  newMarks: string[];
  busy: string | null;
  since?: string | null;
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

export interface MatterDocument {
  id: string;
  no: string;
  metaLine: string;
  title: string;
  fromLine: string;
  summary?: { text: string };
  parties?: { name: string; role: string; contact?: string }[];
}

export interface Inspector {
  nextAction?: { text: string; meta: string };
  qualification?: { decision: string; reason: string };
}

export interface MatterAnswer {
  today: string;
  document: MatterDocument;
  inspector: Inspector;
}

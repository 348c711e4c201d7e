// The header bar: brand link, workspace selector, the synthetic tag or where the firm workspace
// is kept, and the buttons.
import type { View, WorkspaceName, WorkspaceView } from './models';

interface Props {
  ws: WorkspaceView | null;
  view: View;
  onBrand: () => void;
  onWorkspace: (value: WorkspaceName) => void;
  onAdd: () => void;
  onCheckName: () => void;
  onReports: () => void;
  onHelp: () => void;
  onSettings: () => void;
  onDocket: () => void;
}

export function Header({ ws, view, onBrand, onWorkspace, onAdd, onCheckName, onReports, onHelp, onSettings, onDocket }: Props) {
  return (
    <header class="header">
      <a
        class="brand"
        href="#"
        aria-label="Ordovan"
        onClick={(e) => {
          e.preventDefault();
          onBrand();
        }}
      >
        <img src="/brand/ordovan-mark-transparent.svg" width={26} height={26} alt="" />
        <span class="wordmark">Ordovan</span>
      </a>
      <select
        class="workspace-select"
        aria-label="Workspace"
        value={ws?.header.workspace ?? 'firm'}
        onChange={(e) => onWorkspace((e.currentTarget as HTMLSelectElement).value as WorkspaceName)}
      >
        {(ws?.header.options ?? [
          { value: 'firm', label: 'Your firm' },
          { value: 'sample', label: 'Sample workspace' },
        ]).map((o) => (
          <option key={o.value} value={o.value}>{o.label}</option>
        ))}
      </select>
      {ws?.header.syntheticTag && <span class="tag header-tag">Synthetic records</span>}
      {ws?.header.store && (
        <span class={`store-tag ${ws.header.store.kind}`} title={ws.header.store.text}>
          {ws.header.store.label}
        </span>
      )}
      <span class="gap" />
      <button type="button" class="button" aria-pressed={view === 'docket'} onClick={onDocket}>Docket</button>
      <button type="button" class="button" onClick={onCheckName}>Check a name</button>
      <button type="button" class="button" aria-pressed={view === 'reports'} onClick={onReports}>Reports</button>
      <button type="button" class="button primary" data-tour="add" onClick={onAdd}>Add a call</button>
      <button type="button" class="button" aria-pressed={view === 'help'} onClick={onHelp}>Help</button>
      <button type="button" class="button" aria-pressed={view === 'settings'} onClick={onSettings}>Settings</button>
    </header>
  );
}

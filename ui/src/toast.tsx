// One line above the window's bottom edge; cleared 3,200 ms after it is raised.
export const TOAST_MS = 3200;

// `onUndo`: the toast of a change that can be taken back carries "Undo" while it shows.
export function Toast({ text, onUndo }: { text: string | null; onUndo?: (() => void) | null }) {
  return (
    <div class="toast-host" role="status" aria-live="polite">
      {text && (
        <div class="toast">
          {text}
          {onUndo && (
            <button type="button" class="toast-action" onClick={onUndo}>
              Undo
            </button>
          )}
        </div>
      )}
    </div>
  );
}

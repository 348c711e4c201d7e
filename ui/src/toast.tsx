// One line above the window's bottom edge; cleared 3,200 ms after it is raised.
export const TOAST_MS = 3200;

export function Toast({ text }: { text: string | null }) {
  return (
    <div class="toast-host" role="status" aria-live="polite">
      {text && <div class="toast">{text}</div>}
    </div>
  );
}

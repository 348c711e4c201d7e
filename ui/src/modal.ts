// A modal sheet's keyboard: Tab and Shift+Tab go round its own controls, focus that lands behind
// it comes back, and Esc closes it unless `busy` says a step is under way.
import { useEffect, useRef, type MutableRef } from 'preact/hooks';

const FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]), textarea:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function useModalSheet(
  sheet: MutableRef<HTMLElement | null>,
  fallback: MutableRef<HTMLElement | null>,
  busy: boolean,
  onClose: () => void,
): void {
  // Read by the window's key and focus listeners, which are set up once.
  const state = useRef({ busy, onClose });
  state.current = { busy, onClose };
  useEffect(() => {
    const focusables = () => [...(sheet.current?.querySelectorAll<HTMLElement>(FOCUSABLE) ?? [])];
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        if (e.defaultPrevented) return; // taken by the tour above the dialog
        e.preventDefault();
        if (!state.current.busy) state.current.onClose();
        return;
      }
      if (e.key !== 'Tab') return;
      const all = focusables();
      if (all.length === 0) {
        e.preventDefault();
        return;
      }
      const at = all.indexOf(document.activeElement as HTMLElement);
      if (e.shiftKey && at <= 0) {
        e.preventDefault();
        all[all.length - 1].focus();
      } else if (!e.shiftKey && (at === -1 || at === all.length - 1)) {
        e.preventDefault();
        all[0].focus();
      }
    };
    const onFocus = (e: FocusEvent) => {
      if (sheet.current && e.target instanceof Node && !sheet.current.contains(e.target)) (focusables()[0] ?? fallback.current)?.focus();
    };
    window.addEventListener('keydown', onKey);
    document.addEventListener('focusin', onFocus);
    return () => {
      window.removeEventListener('keydown', onKey);
      document.removeEventListener('focusin', onFocus);
    };
  }, [sheet, fallback]);
}

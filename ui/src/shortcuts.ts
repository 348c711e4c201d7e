// The window's shortcuts: N opens the add-a-call dialog, R the reports, ? shows help, / and Ctrl+F go to the
// rail's search field. A key typed into a text field, a text area or a selection list is that
// field's, never a shortcut; Ctrl+F alone works from anywhere. Modifier keys are otherwise not
// looked at, so Ctrl+N counts as N. While a dialog is open, only the dialog's keys count.
import { useEffect } from 'preact/hooks';

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return false;
  const type = (target as HTMLInputElement).type;
  return !['button', 'submit', 'reset', 'checkbox', 'radio', 'file', 'range', 'color', 'image'].includes(type);
}

export function useShortcuts(onAdd: () => void, onHelp: () => void, onSearch: () => void, onReports: () => void): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const searchKey = (e.ctrlKey || e.metaKey) && (e.key === 'f' || e.key === 'F');
      if (searchKey && !document.querySelector('[aria-modal="true"]')) {
        e.preventDefault();
        onSearch();
        return;
      }
      if (isTyping(e.target)) return;
      if (e.key === '/' && !document.querySelector('[aria-modal="true"]')) {
        e.preventDefault();
        onSearch();
        return;
      }
      if (e.key === 'n' || e.key === 'N') {
        e.preventDefault();
        onAdd();
      } else if ((e.key === 'r' || e.key === 'R') && !e.ctrlKey && !e.metaKey && !document.querySelector('[aria-modal="true"]')) {
        // Ctrl+R stays the browser's reload.
        e.preventDefault();
        onReports();
      } else if (e.key === '?') {
        e.preventDefault();
        onHelp();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onAdd, onHelp, onSearch, onReports]);
}

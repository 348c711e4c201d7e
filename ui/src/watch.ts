// Other processes and workstations write the same workspace (a command-line import, a pull, a
// colleague's window). Every so often the page asks whether anyone else changed it and, when so,
// reloads what it shows; its own changes answer for themselves. `reload` says whether it could
// show what it read (an answer overtaken by the page's own change is dropped): until it could,
// the mark counts as unseen and the next look reloads again. The same answer carries the toast
// of an automatic backup that failed since the last look.
import { useEffect, useRef } from 'preact/hooks';
import { call } from './api';

const EVERY_MS = 1500;

export function useStoreWatch(active: boolean, reload: () => Promise<boolean>, toast: (text: string) => void = () => {}): void {
  const moved = useRef(reload);
  moved.current = reload;
  const told = useRef(toast);
  told.current = toast;
  useEffect(() => {
    if (!active) return;
    let last: string | null = null;
    let asking = false;
    const timer = window.setInterval(() => {
      if (asking || document.hidden) return;
      asking = true;
      call<{ mark: string; toast?: string | null }>('changes')
        .then(async ({ mark, toast: text }) => {
          if (text) told.current(text);
          if (last === null || mark === last || (await moved.current())) last = mark;
        })
        .catch(() => {})
        .finally(() => {
          asking = false;
        });
    }, EVERY_MS);
    return () => window.clearInterval(timer);
  }, [active]);
}

// Other processes and workstations write the same workspace (a command-line import, a pull, a
// colleague's window). Every so often the page asks whether anyone else changed it and, when so,
// reloads what it shows; its own changes answer for themselves. `reload` says whether it could
// show what it read (an answer overtaken by the page's own change is dropped): until it could,
// the mark counts as unseen and the next look reloads again.
import { useEffect, useRef } from 'preact/hooks';
import { call } from './api';

const EVERY_MS = 1500;

export function useStoreWatch(active: boolean, reload: () => Promise<boolean>): void {
  const moved = useRef(reload);
  moved.current = reload;
  useEffect(() => {
    if (!active) return;
    let last: string | null = null;
    let asking = false;
    const timer = window.setInterval(() => {
      if (asking || document.hidden) return;
      asking = true;
      call<{ mark: string }>('changes')
        .then(async ({ mark }) => {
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

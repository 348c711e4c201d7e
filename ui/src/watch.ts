// Other processes and workstations write the same workspace (a command-line import, a pull, a
// colleague's window). Every so often the page asks whether anyone else changed it and, when so,
// reloads what it shows; its own changes answer for themselves.
import { useEffect, useRef } from 'preact/hooks';
import { call } from './api';

const EVERY_MS = 1500;

export function useStoreWatch(active: boolean, onMoved: () => void): void {
  const moved = useRef(onMoved);
  moved.current = onMoved;
  useEffect(() => {
    if (!active) return;
    let last: string | null = null;
    let asking = false;
    const timer = window.setInterval(() => {
      if (asking || document.hidden) return;
      asking = true;
      call<{ mark: string }>('changes')
        .then(({ mark }) => {
          if (last !== null && mark !== last) moved.current();
          last = mark;
        })
        .catch(() => {})
        .finally(() => {
          asking = false;
        });
    }, EVERY_MS);
    return () => window.clearInterval(timer);
  }, [active]);
}

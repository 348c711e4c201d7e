// The first-run tour: five marks, each a card placed near the region or control that carries its
// target (data-tour) with a gold frame around it. The layer lets every press through except on
// its card, so the window stays usable while the tour shows.
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';

export interface Mark {
  target: string;
  title: string;
  body: string;
}

export const TOUR_MARKS: Mark[] = [
  {
    target: 'rail',
    title: 'Every matter, newest first',
    body: 'Calls the intake line answered overnight land at the top, marked new since you last looked.',
  },
  {
    target: 'add',
    title: 'Add a call',
    body: 'A call that came in somewhere else? Add its recording and transcript and Ordovan builds the matter file.',
  },
  {
    target: 'summary',
    title: 'A document, not a form',
    body: 'Each fact carries a small number. Click it to see the exact line of the call it came from.',
  },
  {
    target: 'conflicts',
    title: 'Conflicts are flagged, never decided',
    body: 'Every party is checked against every matter the firm has. You clear or confirm each flag.',
  },
  {
    target: 'complete',
    title: 'Intake complete, then export',
    body: "Mark intake complete when you're satisfied. Export the whole matter as a bundle any time.",
  },
];

export interface Placement {
  top: number;
  left: number;
  frame: { top: number; left: number; width: number; height: number } | null;
}

const CARD_WIDTH = 320;

// Below the target, kept 190 px clear of the bottom edge and 340 px clear of the right edge;
// centred in the window when the target is not on the screen.
export function placeCard(rect: DOMRect | null, width: number, height: number): Placement {
  if (!rect) return { top: height / 2 - 80, left: width / 2 - CARD_WIDTH / 2, frame: null };
  return {
    top: Math.min(rect.bottom + 10, height - 190),
    left: Math.max(12, Math.min(rect.left, width - 340)),
    frame: { top: rect.top - 4, left: rect.left - 4, width: rect.width + 8, height: rect.height + 8 },
  };
}

function targetRect(target: string): DOMRect | null {
  const el = document.querySelector(`[data-tour="${target}"]`);
  if (!el) return null;
  const rect = el.getBoundingClientRect();
  return rect.width === 0 && rect.height === 0 ? null : rect;
}

export function Tour({ marks, onDone }: { marks: Mark[]; onDone: () => void }) {
  const [index, setIndex] = useState(0);
  const [place, setPlace] = useState<Placement | null>(null);
  const mark = marks[index];

  useLayoutEffect(() => {
    setPlace(placeCard(targetRect(mark.target), window.innerWidth, window.innerHeight));
  }, [index]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault(); // the tour lies over an open dialog: this Escape is the tour's alone
      onDone();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onDone]);

  const last = index === marks.length - 1;
  return (
    <section class="tour-layer" aria-label="Getting started">
      {place?.frame && <div class="tour-frame" data-target={mark.target} style={{ ...px(place.frame) }} />}
      {place && (
        <div class="tour-card" style={{ top: `${place.top}px`, left: `${place.left}px` }}>
          <p class="tour-position">
            {index + 1} of {marks.length}
          </p>
          <h2 class="tour-title">{mark.title}</h2>
          <p class="tour-body">{mark.body}</p>
          <div class="tour-buttons">
            <button type="button" class="button" onClick={onDone}>Done</button>
            {!last && (
              <button type="button" class="button primary" onClick={() => setIndex((i) => i + 1)}>Next</button>
            )}
          </div>
        </div>
      )}
    </section>
  );
}

function px(r: { top: number; left: number; width: number; height: number }) {
  return { top: `${r.top}px`, left: `${r.left}px`, width: `${r.width}px`, height: `${r.height}px` };
}

// The inspector beside the matter document: next action, conflict check, candidate deadlines,
// qualification, status (with intake completion and the bundle export) and the contact timeline.
// It changes nothing itself; each control hands its action to the window.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Busy, Decision, FlagView, Inspector } from './models';
import { FlagReview } from './flag_review';
import { scrollToLine } from './jump';


interface Props {
  inspector: Inspector;
  busy: Busy;
  // Resolves true once the decision is stored.
  onResolve: (flag: FlagView, state: Decision, note: string) => Promise<boolean>;
  onComplete: () => void;
  onStatus: (status: string) => void;
  onOpenMatter: (matterId: string) => void;
  onExport: () => void;
  // Writes the offered letter; resolves once it is saved and recorded (or has failed).
  onLetter: (kind: string) => Promise<void>;
  // Saves the one deadline as a calendar file.
  onAddToCalendar: (deadlineId: string) => void;
}

export function MatterInspector({ inspector: v, busy, onResolve, onComplete, onStatus, onOpenMatter, onExport, onLetter, onAddToCalendar }: Props) {
  const s = v.status;
  const [writingLetter, setWritingLetter] = useState(false);
  const writeLetter = (kind: string) => {
    setWritingLetter(true);
    void onLetter(kind).finally(() => setWritingLetter(false));
  };
  const completing = busy === 'complete';
  const exporting = busy === 'export';
  const conflictsHeading = useRef<HTMLHeadingElement>(null);
  const flagList = useRef<HTMLDivElement>(null);
  // After a decision is stored and the flag shows it, focus moves to the next flag still open
  // (after it, then from the top), or to the card's heading when none is left.
  const [resolvedId, setResolvedId] = useState<string | null>(null);
  useEffect(() => {
    if (resolvedId === null) return;
    const flags = v.conflicts.flags;
    const at = flags.findIndex((f) => f.id === resolvedId);
    if (at >= 0 && !flags[at].resolved) return; // the new state has not arrived yet
    setResolvedId(null);
    const next = [...flags.slice(at + 1), ...flags.slice(0, Math.max(at, 0))].find((f) => !f.resolved);
    const button = next && flagList.current?.querySelector<HTMLButtonElement>(`[data-flag="${CSS.escape(next.id)}"] button`);
    (button ?? conflictsHeading.current)?.focus();
  }, [v, resolvedId]);
  const resolve = (flag: FlagView, state: Decision, note: string) => {
    void onResolve(flag, state, note).then((stored) => stored && setResolvedId(flag.id));
  };
  return (
    <div class="inspector-body">
      <section class="card next-action" data-tour="next" aria-labelledby="card-next">
        <h2 id="card-next">Next action</h2>
        <p class="next-text">{v.nextAction.text}</p>
        <p class="meta">{v.nextAction.meta}</p>
      </section>

      <section class="card" data-tour="conflicts" aria-labelledby="card-conflicts">
        <h2 id="card-conflicts" ref={conflictsHeading} tabIndex={-1}>
          Conflict check <span class={`badge ${v.conflicts.badgeTone}`}>{v.conflicts.badge}</span>
        </h2>
        {v.conflicts.noneLine && <p class="meta">{v.conflicts.noneLine}</p>}
        <div ref={flagList}>
          {v.conflicts.flags.map((f) => (
            <FlagReview key={f.id} flag={f} onResolve={resolve} onOpenMatter={onOpenMatter} />
          ))}
        </div>
        {v.conflicts.closingLine && <p class="meta">{v.conflicts.closingLine}</p>}
      </section>

      <section class="card" data-tour="deadlines" aria-labelledby="card-deadlines">
        <h2 id="card-deadlines">Candidate deadlines</h2>
        {v.deadlines.emptyLine && <p class="meta">{v.deadlines.emptyLine}</p>}
        {v.deadlines.items.map((d) => (
          <div class="deadline" key={d.id} data-deadline={d.id} tabIndex={-1}>
            <p class="deadline-due">
              {d.due} <span class="pill">Verify this date</span>
            </p>
            <p>
              {d.title}
              {d.count && <span class="meta">{d.count}</span>}
            </p>
            {d.counting && <p class="meta deadline-counting">{d.counting}</p>}
            {d.carried && (
              <p class="meta deadline-carried">
                {d.carried} <span class="pill">{d.carriedMark}</span>
              </p>
            )}
            <p class="meta">
              {d.meta}
              {d.sources.map((src) => (
                <a
                  key={src.line}
                  class="source-link"
                  href={`#${src.anchor}`}
                  onClick={(e) => {
                    e.preventDefault();
                    scrollToLine(src.anchor);
                  }}
                >
                  {src.text}
                </a>
              ))}
            </p>
            <button type="button" class="button small add-to-calendar" onClick={() => onAddToCalendar(d.id)}>
              Add to calendar
            </button>
          </div>
        ))}
        <p class="meta">Calendar prompts for attorney verification — not legal advice.</p>
      </section>

      <section class="card" aria-labelledby="card-qualification">
        <h2 id="card-qualification">Qualification</h2>
        <p>
          <strong>{v.qualification.decision}</strong> {v.qualification.reason}
        </p>
        {v.qualification.escalations.map((e, i) => (
          <p key={i} class={`escalation${e.urgent ? ' urgent' : ''}`}>
            {e.label}: {e.reason}
          </p>
        ))}
      </section>

      <section class="card" data-tour="complete" aria-labelledby="card-status">
        <h2 id="card-status">Status</h2>
        <select
          class="status-select"
          aria-label="Matter status"
          value={s.options.find((o) => o.selected)?.value}
          onChange={(e) => {
            const el = e.currentTarget as HTMLSelectElement;
            const chosen = el.value;
            // The select shows the stored status until the service has saved the new one.
            el.value = s.options.find((o) => o.selected)?.value ?? chosen;
            onStatus(chosen);
          }}
        >
          {s.options.map((o) => (
            <option key={o.value} value={o.value} disabled={o.disabled}>{o.label}</option>
          ))}
        </select>
        {s.showComplete && (
          <>
            {s.missingLine && <p class="meta missing">{s.missingLine}</p>}
            <button
              type="button"
              class="button primary wide"
              disabled={Boolean(s.completeDisabled) || completing}
              onClick={onComplete}
            >
              {completing ? s.completeBusyLabel : s.completeLabel}
            </button>
          </>
        )}
        <button type="button" class="button wide" disabled={Boolean(s.exportDisabled) || exporting} onClick={onExport}>
          {exporting ? s.exportBusyLabel : s.exportLabel}
        </button>
        {s.letterKind && (
          <button type="button" class="button wide" disabled={writingLetter} onClick={() => writeLetter(s.letterKind!)}>
            {writingLetter ? 'Writing the letter…' : s.letterLabel}
          </button>
        )}
      </section>

      <section class="card" aria-labelledby="card-timeline">
        <h2 id="card-timeline">Contact timeline</h2>
        <ul class="small-timeline">
          {v.timeline.map((e) => (
            <li key={e.id}>
              {e.when} — {e.title}
            </li>
          ))}
        </ul>
      </section>
    </div>
  );
}

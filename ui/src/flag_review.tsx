// One conflict flag: who matched whom and why, then either its resolution or the controls that
// clear it or confirm the conflict with a note. The mode and the typed note live here, as long as
// the flag is shown.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Decision, FlagView } from './models';


interface Props {
  flag: FlagView;
  onResolve: (flag: FlagView, state: Decision, note: string) => void;
  onOpenMatter: (matterId: string) => void;
}

const LABELS: Record<Decision, { prompt: string; action: string }> = {
  cleared: { prompt: 'Why this is not a conflict', action: 'Clear flag' },
  confirmed: { prompt: 'What the firm will do', action: 'Confirm conflict' },
};

export function FlagReview({ flag, onResolve, onOpenMatter }: Props) {
  const [mode, setMode] = useState<Decision | null>(null);
  const [note, setNote] = useState('');
  const trimmed = note.trim();
  // Focus follows the form: into the note when it opens, back to the button that opened it when
  // it is cancelled.
  const noteField = useRef<HTMLTextAreaElement>(null);
  const buttons = useRef<HTMLDivElement>(null);
  const last = useRef<{ mode: Decision | null; cancelled: Decision | null }>({ mode: null, cancelled: null });
  useEffect(() => {
    const was = last.current;
    if (mode !== null && was.mode === null) noteField.current?.focus();
    if (mode === null && was.cancelled !== null) {
      buttons.current?.querySelectorAll<HTMLButtonElement>('button')[was.cancelled === 'cleared' ? 0 : 1]?.focus();
    }
    last.current = { mode, cancelled: null };
  }, [mode]);
  const cancel = () => {
    last.current.cancelled = mode;
    setMode(null);
  };

  return (
    <div class={`flag${flag.adverse ? ' adverse' : ''}${flag.resolved ? ' resolved' : ''}`} data-flag={flag.id}>
      <p class="flag-head">
        {flag.head}
        {' · '}
        <a
          href="#"
          onClick={(e) => {
            e.preventDefault();
            onOpenMatter(flag.matterId);
          }}
        >
          {flag.matterNo}
        </a>
      </p>
      <p class="flag-names">
        {flag.newParty} <span class="meta">{flag.newRole}</span>
        {' ~ '}
        {flag.matchedName} <span class="meta">{flag.matchedRole}</span>
      </p>
      <p class="meta">{flag.reason}</p>
      {flag.prospect ? <p class="meta flag-prospect">{flag.prospect}</p> : null}
      {flag.resolved ? (
        <p class="meta">
          <strong>{flag.resolved.label}</strong>
          {flag.resolved.text}
        </p>
      ) : mode === null ? (
        <div class="row-buttons" ref={buttons}>
          <button type="button" class="button" onClick={() => setMode('cleared')}>Clear</button>
          <button type="button" class="button" onClick={() => setMode('confirmed')}>Confirm conflict</button>
        </div>
      ) : (
        <div class="flag-form">
          <label for={flag.noteId}>{LABELS[mode].prompt}</label>
          <textarea ref={noteField} id={flag.noteId} rows={2} value={note} onInput={(e) => setNote((e.currentTarget as HTMLTextAreaElement).value)} />
          <div class="row-buttons">
            <button type="button" class="button" onClick={cancel}>Cancel</button>
            <button
              type="button"
              class="button primary"
              disabled={trimmed === ''}
              onClick={() => onResolve(flag, mode, trimmed)}
            >
              {LABELS[mode].action}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

// "Check a name": a person or business, with an optional phone number and e-mail, matched the way
// a conflict check matches against every party of every matter. It records nothing; each hit
// opens its matter.
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from './api';
import type { CheckNameAnswer, Choice } from './models';
import { useModalSheet } from './modal';

interface Props {
  statuses: Choice[];
  onClose: () => void;
  onOpen: (matterId: string) => void;
}

export function noMatchesLine(matters: number): string {
  return `No matches against ${matters.toLocaleString('en-US')} ${matters === 1 ? 'matter' : 'matters'}.`;
}

// A score between 0 and 1 reads as a percentage; anything else as it came.
export function scoreText(score: number): string {
  if (typeof score !== 'number' || !Number.isFinite(score)) return '';
  return score >= 0 && score <= 1 ? `${Math.round(score * 100)}%` : String(score);
}

export function CheckNameDialog({ statuses, onClose, onOpen }: Props) {
  const [name, setName] = useState('');
  const [phone, setPhone] = useState('');
  const [email, setEmail] = useState('');
  const [answer, setAnswer] = useState<CheckNameAnswer | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const sheet = useRef<HTMLDivElement>(null);
  const title = useRef<HTMLHeadingElement>(null);
  const nameField = useRef<HTMLInputElement>(null);
  const asked = useRef(0);
  useModalSheet(sheet, title, false, onClose);
  useEffect(() => nameField.current?.focus(), []);

  const statusLabel = (key: string) => statuses.find((s) => s.value === key)?.label ?? key;

  const check = async (e: Event) => {
    e.preventDefault();
    if (!name.trim()) {
      setError('Type a name to check.');
      nameField.current?.focus();
      return;
    }
    const ask = ++asked.current;
    setError(null);
    setChecking(true);
    const body: Record<string, string> = { name: name.trim() };
    if (phone.trim()) body.phone = phone.trim();
    if (email.trim()) body.email = email.trim();
    try {
      const a = await call<CheckNameAnswer>('checkName', body);
      if (ask === asked.current) setAnswer(a);
    } catch (err) {
      if (ask !== asked.current) return;
      setAnswer(null);
      setError((err as Error).message);
    } finally {
      if (ask === asked.current) setChecking(false);
    }
  };

  return (
    <div
      class="scrim"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div class="sheet check-name" role="dialog" aria-modal="true" aria-labelledby="check-name-title" ref={sheet}>
        <h2 id="check-name-title" ref={title} tabIndex={-1}>Check a name</h2>
        <p class="lede">Matched against every party of every matter, as a conflict check would. Nothing is recorded.</p>
        <form class="add-call-form" onSubmit={(e) => void check(e)}>
          <label class="field">
            <span>Person or business name</span>
            <input type="text" ref={nameField} value={name} onInput={(e) => setName(e.currentTarget.value)} />
          </label>
          <div class="side-by-side">
            <label class="field">
              <span>Phone number (optional)</span>
              <input type="tel" value={phone} onInput={(e) => setPhone(e.currentTarget.value)} />
            </label>
            <label class="field">
              <span>E-mail (optional)</span>
              <input type="email" value={email} onInput={(e) => setEmail(e.currentTarget.value)} />
            </label>
          </div>
          {error && <p class="form-error" role="alert">{error}</p>}
          <div class="dialog-buttons">
            <button type="button" class="button" onClick={onClose}>Close</button>
            <button type="submit" class="button primary" disabled={checking}>Check</button>
          </div>
        </form>
        {answer && (
          <div class="name-hits" aria-live="polite">
            {answer.hits.length === 0 ? (
              <p class="meta">{noMatchesLine(answer.matters)}</p>
            ) : (
              <ul>
                {answer.hits.map((h, i) => (
                  <li key={`${h.matterId}-${i}`}>
                    <button type="button" class="name-hit" onClick={() => onOpen(h.matterId)}>
                      <span class="name-hit-head">
                        <span class="name-hit-no">{h.matterNo}</span> {h.title}
                        <span class="tag">{statusLabel(h.status)}</span>
                      </span>
                      <span class="name-hit-party">
                        {h.party} · {h.role} · <span class={h.side === 'adverse' ? 'side adverse' : 'side'}>{h.side}</span>
                      </span>
                      <span class="meta">
                        {h.basis} · score {scoreText(h.score)}
                      </span>
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
        )}
      </div>
    </div>
  );
}

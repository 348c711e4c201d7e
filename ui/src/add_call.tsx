// The add-a-call dialog: a transcript (pasted or read from a file), an optional recording, when
// the call came in and the caller's number. The service parses, builds and stores the matter and
// answers with the six step texts, which the dialog plays one by one before handing over.
import { useEffect, useRef, useState } from 'preact/hooks';
import { call, upload, ApiError } from './api';
import type { AddCallAnswer, DialogAnswer } from './models';
import { useModalSheet } from './modal';

export const STEP_MS = 520;
export const LAST_PAUSE_MS = 300;

interface Props {
  onClose: () => void;
  onBuilt: (answer: AddCallAnswer) => void;
}

const wait = (ms: number) => new Promise<void>((r) => window.setTimeout(r, ms));

export function AddCallDialog({ onClose, onBuilt }: Props) {
  const [recording, setRecording] = useState<File | null>(null);
  const [transcript, setTranscript] = useState('');
  const [loadedFrom, setLoadedFrom] = useState<string | null>(null);
  const [when, setWhen] = useState('');
  const [callerNumber, setCallerNumber] = useState('');
  const [steps, setSteps] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [building, setBuilding] = useState(false);
  const [sending, setSending] = useState(false);
  const alive = useRef(true);
  const title = useRef<HTMLHeadingElement>(null);
  const sheet = useRef<HTMLDivElement>(null);
  useModalSheet(sheet, title, building || sending, onClose);

  useEffect(() => {
    title.current?.focus();
    let current = true;
    call<DialogAnswer>('dialog')
      .then((a) => current && setWhen((w) => w || a.when))
      .catch(() => {});
    return () => {
      current = false;
      alive.current = false;
    };
  }, []);

  const chooseTranscript = async (file: File) => {
    setLoadedFrom(file.name);
    let text: string;
    try {
      text = await file.text();
    } catch {
      return; // the transcript stays as it was
    }
    setTranscript(text);
    try {
      const read = await call<{ when?: string; callerNumber?: string }>('readTranscriptFile', { text });
      if (read.when) setWhen(read.when);
      if (read.callerNumber !== undefined) setCallerNumber(read.callerNumber);
    } catch {
      // Plain text: nothing else changes.
    }
  };

  const chooseRecording = (file: File) => {
    setRecording(file);
    if (transcript === '') setError(null);
  };

  const build = async () => {
    setError(null);
    setSending(true);
    let answer: AddCallAnswer;
    try {
      answer = await upload<AddCallAnswer>('addCall', { transcript, when, callerNumber }, recording);
    } catch (e) {
      if (!alive.current) return;
      setSending(false);
      const message = (e as Error).message;
      // Problems with what was entered read as they are; anything else failed the build itself.
      setError(e instanceof ApiError && e.body.form ? message : `The matter file could not be built: ${message}`);
      return;
    }
    if (!alive.current) return;
    setBuilding(true);
    for (const step of answer.steps) {
      setSteps((s) => [...s, step]);
      await wait(STEP_MS);
    }
    await wait(LAST_PAUSE_MS);
    if (alive.current) onBuilt(answer);
  };

  return (
    <div
      class="scrim"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && !building && !sending) onClose();
      }}
    >
      <div class="sheet add-call" role="dialog" aria-modal="true" aria-labelledby="add-call-title" ref={sheet}>
        <h2 id="add-call-title" ref={title} tabIndex={-1}>Add a call</h2>
        <p class="lede">
          For a call that came in somewhere other than the intake line. Ordovan reads the transcript and builds the matter file.
        </p>
        {building ? (
          <ol class="build-steps" aria-live="polite">
            {steps.map((s, i) => (
              <li key={i}>{s}</li>
            ))}
          </ol>
        ) : (
          <div class="add-call-form">
            <label class="field">
              <span>Call recording (audio)</span>
              <input
                type="file"
                accept="audio/*,.m4a,.mp3,.wav,.aac"
                onChange={(e) => {
                  const f = (e.currentTarget as HTMLInputElement).files?.[0];
                  if (f) chooseRecording(f);
                }}
              />
            </label>
            <label class="field">
              <span>Transcript file (.txt, .vtt, .srt or .json)</span>
              <input
                type="file"
                accept=".txt,.vtt,.srt,.json,text/plain,application/json"
                onChange={(e) => {
                  const f = (e.currentTarget as HTMLInputElement).files?.[0];
                  if (f) void chooseTranscript(f);
                }}
              />
            </label>
            <label class="field">
              <span>
                Or paste the transcript{loadedFrom !== null && ` (loaded from ${loadedFrom})`}
              </span>
              <textarea rows={6} value={transcript} onInput={(e) => setTranscript((e.currentTarget as HTMLTextAreaElement).value)} />
            </label>
            <div class="side-by-side">
              <label class="field">
                <span>When the call came in</span>
                <input type="datetime-local" value={when} onInput={(e) => setWhen((e.currentTarget as HTMLInputElement).value)} />
              </label>
              <label class="field">
                <span>Caller's number</span>
                <input type="tel" value={callerNumber} onInput={(e) => setCallerNumber((e.currentTarget as HTMLInputElement).value)} />
              </label>
            </div>
            {error && <p class="form-error" role="alert">{error}</p>}
            <div class="dialog-buttons">
              <button type="button" class="button" onClick={onClose} disabled={sending}>Cancel</button>
              <button type="button" class="button primary" disabled={sending} onClick={() => void build()}>
                Build the matter file
              </button>
            </div>
          </div>
        )}
      </div>
    </div>
  );
}

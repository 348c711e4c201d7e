// The matter document: heading block, status steps, summary, parties, what the caller said, the
// contact timeline, documents, notes and the transcript. Every text comes from the service's view
// model; this view keeps only the highlighted transcript line.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { CiteLink, MatterDocument } from './models';
import { scrollToLine } from './jump';
import { blobAddress } from './api';

interface Props {
  doc: MatterDocument;
  onAttach: (file: File) => void;
}

export function MatterView({ doc, onAttach }: Props) {
  const [highlighted, setHighlighted] = useState<number | null>(null);
  // The highlight belongs to the matter shown; another matter starts without one.
  useEffect(() => setHighlighted(null), [doc.id]);

  const jump = (line: number, anchor: string) => {
    setHighlighted(line);
    scrollToLine(anchor);
  };

  return (
    <article class="matter" aria-labelledby="matter-title">
      <p class="meta">
        {doc.metaLine}
        {doc.synthetic && (
          <>
            {' · '}
            <span class="tag">Synthetic records</span>
          </>
        )}
      </p>
      <h1 id="matter-title">{doc.title}</h1>
      <p class="from">{doc.fromLine}</p>

      <ol class="steps" aria-label="Status">
        {doc.statusSteps.map((s) => (
          <li key={s.key} class={s.reached ? 'step reached' : 'step'}>{s.label}</li>
        ))}
      </ol>

      <section data-tour="summary" class="doc-section">
        <h2>Summary</h2>
        <p class="summary">
          {doc.summary.map((part, i) => (
            <span key={i}>
              {part.text}
              <Cite links={part.cite} onJump={jump} />{' '}
            </span>
          ))}
        </p>
      </section>

      <section class="doc-section">
        <h2>Parties</h2>
        <table class="parties">
          <thead>
            <tr>
              <th scope="col">Name</th>
              <th scope="col">Role</th>
              <th scope="col">Contact</th>
            </tr>
          </thead>
          <tbody>
            {doc.parties.map((p, i) => (
              <tr key={i}>
                <td>
                  {p.name}
                  <Cite links={p.cite} onJump={jump} />
                </td>
                <td>{p.role}</td>
                <td>{p.contact}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>

      {doc.callerTold && (
        <section class="doc-section">
          <h2>What the caller told us</h2>
          <dl class="facts">
            {doc.callerTold.map((row) => (
              <div class="fact" key={row.label}>
                <dt>{row.label}</dt>
                <dd>
                  {row.value}
                  <Cite links={row.cite} onJump={jump} />
                </dd>
              </div>
            ))}
          </dl>
        </section>
      )}

      <section class="doc-section">
        <h2>Contact timeline</h2>
        <ul class="doc-timeline">
          {doc.timeline.map((e) => (
            <li key={e.id}>
              {e.when} — {e.title}
              {e.detail !== undefined && (
                <>
                  {' · '}
                  <span class="meta">{e.detail}</span>
                </>
              )}
              {e.by !== undefined && (
                <>
                  {' · '}
                  <span class="meta">{e.by}</span>
                </>
              )}
            </li>
          ))}
        </ul>
      </section>

      <section class="doc-section">
        <h2>Documents</h2>
        {doc.documents.recording && (
          <Recording address={doc.documents.recording} />
        )}
        <ul class="documents">
          {doc.documents.items.map((d) => (
            <li key={d.id}>
              {d.name} <span class="meta">{d.meta}</span>
            </li>
          ))}
          {doc.documents.transcript && (
            <li>
              {doc.documents.transcript.label} <span class="meta">{doc.documents.transcript.meta}</span>
            </li>
          )}
          {doc.documents.recordingUrl && (
            <li>
              {doc.documents.recordingUrl.label} <span class="meta">{doc.documents.recordingUrl.meta}</span>
            </li>
          )}
        </ul>
        <AttachButton onAttach={onAttach} />
      </section>

      {doc.notes.length > 0 && (
        <section class="doc-section">
          <h2>Notes</h2>
          <ol class="notes">
            {doc.notes.map((n) => (
              <li key={n.number}>
                <a
                  href={`#${n.anchor}`}
                  onClick={(e) => {
                    e.preventDefault();
                    jump(n.line, n.anchor);
                  }}
                >
                  {n.link}
                </a>
                {n.rest}
              </li>
            ))}
          </ol>
        </section>
      )}

      {doc.transcript && (
        <section class="doc-section">
          <h2>Transcript</h2>
          <ol class="transcript">
            {doc.transcript.map((l) => (
              <li
                key={l.n}
                id={l.anchor}
                class={`${l.agent ? 'agent' : 'caller'}${highlighted === l.n ? ' highlighted' : ''}`}
              >
                <span class="t-n">{l.n}</span>
                <span class="t-time">{l.time}</span>
                <span class="t-speaker">{l.speaker}</span>
                <span class="t-text">{l.text}</span>
              </li>
            ))}
          </ol>
        </section>
      )}

      <p class="running-foot">{doc.foot}</p>
    </article>
  );
}

// The call's recording, played from a blob: address of its bytes (fetched with the launch token);
// the address is given back when the recording or the matter changes.
function Recording({ address }: { address: string }) {
  const [src, setSrc] = useState<string | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    let made: string | null = null;
    setSrc(null);
    setFailed(null);
    blobAddress(address).then(
      (url) => {
        made = url;
        if (current) setSrc(url);
        else URL.revokeObjectURL(url);
      },
      (e: Error) => current && setFailed(e.message),
    );
    return () => {
      current = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [address]);
  return (
    <figure class="recording">
      <figcaption>Call recording</figcaption>
      {failed ? (
        <p class="meta" role="alert">The recording could not be loaded: {failed}</p>
      ) : (
        <audio controls preload="metadata" src={src ?? undefined} data-source={address} aria-label="Call recording" />
      )}
    </figure>
  );
}

// The superscript after a statement: one link per cited line, its text the note number.
function Cite({ links, onJump }: { links: CiteLink[]; onJump: (line: number, anchor: string) => void }) {
  if (links.length === 0) return null;
  return (
    <sup class="cite">
      {links.map((l, i) => (
        <span key={l.line}>
          {i > 0 && ','}
          <a
            href={`#${l.anchor}`}
            title={l.tooltip}
            aria-label={`Note ${l.note}, ${l.tooltip}`}
            onClick={(e) => {
              e.preventDefault();
              onJump(l.line, l.anchor);
            }}
          >
            {l.note}
          </a>
        </span>
      ))}
    </sup>
  );
}

// One file at a time; the chooser is emptied after each choice so that the same file can be
// chosen again and attached again.
function AttachButton({ onAttach }: { onAttach: (file: File) => void }) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <div class="attach">
      <button type="button" class="button" onClick={() => input.current?.click()}>Attach a document</button>
      <input
        ref={input}
        type="file"
        hidden
        aria-label="Attach a document"
        onChange={(e) => {
          const el = e.currentTarget as HTMLInputElement;
          const file = el.files?.[0];
          el.value = '';
          if (file) onAttach(file);
        }}
      />
    </div>
  );
}

// The selected matter's document and inspector, reduced to their opening lines for now.
import type { MatterAnswer } from './models';

export function MatterView({ matter }: { matter: MatterAnswer }) {
  const d = matter.document;
  return (
    <article class="matter">
      <p class="meta">{d.metaLine}</p>
      <h1>{d.title}</h1>
      <p class="from">{d.fromLine}</p>
      {d.summary && <p class="summary">{d.summary.text}</p>}
      {d.parties && d.parties.length > 0 && (
        <ul class="parties">
          {d.parties.map((p, i) => (
            <li key={i}>
              <strong>{p.name}</strong> <span class="meta">{p.role}</span>
            </li>
          ))}
        </ul>
      )}
    </article>
  );
}

export function MatterInspector({ matter }: { matter: MatterAnswer }) {
  const { nextAction, qualification } = matter.inspector;
  return (
    <div class="inspector-body">
      {nextAction && (
        <section class="card">
          <h2>Next action</h2>
          <p>{nextAction.text}</p>
          <p class="meta">{nextAction.meta}</p>
        </section>
      )}
      {qualification && (
        <section class="card">
          <h2>Qualification</h2>
          <p>{qualification.decision}</p>
          <p class="meta">{qualification.reason}</p>
        </section>
      )}
    </div>
  );
}

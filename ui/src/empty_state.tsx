// What the document region shows with no matter selected.
export function EmptyState({ onStart }: { onStart: () => void }) {
  return (
    <section class="empty">
      <h1>Every call, a matter file.</h1>
      <p>Calls the intake line answers arrive here by morning. You can also add a call yourself.</p>
      <button type="button" class="start" onClick={onStart}>Start your first matter.</button>
      <a class="sample-link" href="#sample">See a sample workspace</a>
    </section>
  );
}

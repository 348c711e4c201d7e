// The morning list: after the opening's check for new calls, the matters that came in since the
// firm last looked, most pressing first, each with its reason and the call's time (marked when it
// came in after hours); a row opens its matter. In the desktop window each urgent matter also
// gives one desktop notification (the service says which have not had theirs).
export interface MorningItemView {
  id: string;
  no: string;
  title: string;
  priority: string;
  label: string;
  reason: string;
  calledAt: string | null;
  afterHours?: string;
}

export interface MorningAnswer {
  since: string;
  head: string;
  hours: string;
  items: MorningItemView[];
  notices: { id: string; title: string; body: string }[];
}

interface Props {
  list: MorningAnswer;
  onOpen: (matterId: string) => void;
  onClose: () => void;
}

export function MorningList({ list, onOpen, onClose }: Props) {
  return (
    <section class="morning-list card" aria-labelledby="morning-head">
      <div class="morning-top">
        <h2 id="morning-head">{list.head}</h2>
        <button type="button" class="button small" onClick={onClose}>
          Close
        </button>
      </div>
      <ol>
        {list.items.map((item) => (
          <li key={item.id} class={`morning-item ${item.priority}`} data-id={item.id}>
            <button type="button" class="morning-open" onClick={() => onOpen(item.id)}>
              {item.no} {item.title}
            </button>
            {item.calledAt && (
              <span class="meta">
                {' '}
                · called {item.calledAt}
                {item.afterHours && <span class="pill after-hours">{item.afterHours}</span>}
              </span>
            )}
            <p>
              <strong>{item.label}:</strong> {item.reason}
            </p>
          </li>
        ))}
      </ol>
      <p class="meta">Office hours: {list.hours}.</p>
    </section>
  );
}

// Hands each notice to the desktop window; browser mode has no such operation and shows the list
// alone.
export function notifyDesktop(list: MorningAnswer) {
  if (location.protocol !== 'ordovan:') return;
  for (const n of list.notices) {
    void fetch('/shell/notify', { method: 'POST', body: JSON.stringify(n) }).catch(() => {});
  }
}

// The help document: how the product works, the keyboard shortcuts, the guides and the about
// lines. The product's name, descriptor and version come from the service's identity record.
import type { About } from './models';

export const QUICK_START_HREF = '/quick-start.pdf';
export const MAKER = 'Tarrow';
export const MAKER_HOME = 'Portland, Maine';
export const SUPPORT_EMAIL = 'support@example.com';

export const HELP_STEPS: [string, string][] = [
  [
    'Calls arrive as matter files',
    'The intake line answers after hours. By morning each call is a matter: summary, parties, conflict check, candidate deadlines and a next action.',
  ],
  ['Add a call from anywhere else', 'Add a call takes a recording and its transcript and builds the same matter file.'],
  ['Read it like a document', 'Numbers beside each fact link to the line of the call it came from.'],
  ['Clear or confirm conflicts', 'Every party is checked against every matter. Ordovan flags; you decide, with a note.'],
  [
    'Verify dates, complete intake, export',
    'Candidate deadlines always say Verify this date. Mark intake complete, then export the bundle whenever you need it.',
  ],
];

export const SHORTCUTS: [string, string][] = [
  ['N', 'Add a call'],
  ['R', 'Reports'],
  ['?', 'Help'],
  ['/', 'Search matters (Ctrl+F too)'],
  ['Esc', 'Close a dialog or the tour'],
];

interface Props {
  about: About;
  onReplayTour: () => void;
}

export function Help({ about, onReplayTour }: Props) {
  return (
    <article class="help" aria-labelledby="help-title">
      <h1 id="help-title">Help</h1>
      <p class="meta">
        {about.name} · {about.descriptor}
      </p>

      <section class="doc-section">
        <h2>How it works</h2>
        <ol class="help-steps">
          {HELP_STEPS.map(([title, body]) => (
            <li key={title}>
              <strong>{title}.</strong> {body}
            </li>
          ))}
        </ol>
      </section>

      <section class="doc-section">
        <h2>Keyboard</h2>
        <table class="keys">
          <thead class="visually-hidden">
            <tr>
              <th scope="col">Key</th>
              <th scope="col">Meaning</th>
            </tr>
          </thead>
          <tbody>
            {SHORTCUTS.map(([key, meaning]) => (
              <tr key={key}>
                <td>
                  <kbd>{key}</kbd>
                </td>
                <td>{meaning}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>

      <section class="doc-section">
        <h2>Guides</h2>
        <p>
          <a class="guide-link" href={QUICK_START_HREF} target="_blank" rel="noopener noreferrer">Quick-start guide (PDF)</a>
        </p>
        <button type="button" class="button" onClick={onReplayTour}>Show the tour again</button>
      </section>

      <section class="doc-section">
        <h2>About</h2>
        <p class="meta">
          {about.name} {about.version} · {MAKER} · {MAKER_HOME}
        </p>
        <p class="meta">Support: {SUPPORT_EMAIL}</p>
      </section>
    </article>
  );
}

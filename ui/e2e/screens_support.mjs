// What the screen suites share beyond harness.mjs: a server on a fixed clock over a data folder
// that can outlive one server (to look at the same matters on another day), the command API from
// inside the page, calls built from transcripts, and an accessibility check with axe-core.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { assert, spawnServe } from './harness.mjs';

export function makeRoot() {
  const root = mkdtempSync(join(tmpdir(), 'ordovan-screens-'));
  for (const d of ['data', 'config', 'home', 'deliverables']) mkdirSync(join(root, d));
  return {
    root,
    deliverables: join(root, 'deliverables'),
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

// `ordovan serve --port 0 --now <instant>` over the folders of `root`; extra arguments follow.
export function serveAt(ordovan, root, now, extra = []) {
  return spawnServe(ordovan, root.root, ['--now', now, ...extra]);
}

// A case body run against a server on the clock `now` over a firm workspace filled with `count`
// tiny matters (m-fill-00001 the oldest) by ordovan_fill_workspace, built beside `ordovan`.
export function withFilledServer(ordovan, count, now, body) {
  const fill = join(dirname(ordovan), 'ordovan_fill_workspace');
  if (!existsSync(fill)) throw new Error(`${fill} is missing: build the ordovan_fill_workspace target`);
  return async (page) => {
    const root = makeRoot();
    execFileSync(fill, [join(root.root, 'data'), String(count)]);
    const server = await serveAt(ordovan, root, now);
    try {
      await body(page, server);
    } finally {
      await server.stop();
      root.remove();
    }
  };
}

// A command through the page's own origin, with the launch token the page keeps for its tab.
export async function api(page, command, body = {}) {
  return page.evaluate(
    async ([c, b]) => {
      const r = await fetch(`/api/${c}`, { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Ordovan-Token': sessionStorage.getItem('ordovan.token') }, body: JSON.stringify(b) });
      const text = await r.text();
      return { status: r.status, ...(text ? JSON.parse(text) : {}) };
    },
    [command, body],
  );
}

// "YYYY-MM-DDTHH:MM" of an instant in this computer's own zone, as the dialog's field shows it.
export function localMinute(instant) {
  const d = new Date(instant);
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`;
}

// Opens the page and waits until its workspace is open (the rail shows its count).
export async function gotoReady(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent !== '');
}

// A call with its transcript built by the service; answers the new matter's id.
export async function addCall(page, transcript, when, callerNumber) {
  const built = await api(page, 'addCall', { transcript, when, ...(callerNumber ? { callerNumber } : {}) });
  assert(built.status === 200 && built.matterId, `addCall answered ${JSON.stringify(built)}`);
  return built.matterId;
}

// A personal-injury call on the intake line's usual pattern: client, contacts, other driver,
// insurer, police, witness, injuries and the accident "yesterday".
export const CRASH_CALL = [
  'Agent: Thank you for calling the firm. How can I help you today?',
  'Caller: I was rear-ended on I-95 in Miami yesterday by a box truck from Blue Heron Trucking, Inc.',
  'Agent: May I have your full name?',
  'Caller: Sure, my name is Owen Tillery.',
  "Agent: What's the best number to reach you?",
  'Caller: 305 555 0112',
  'Agent: Were you hurt?',
  'Caller: Yeah, my neck and back are sore. I have a broken wrist.',
  'Agent: Have you seen a doctor?',
  'Caller: I went to the ER at Jackson Memorial last night.',
  'Agent: Who was the other driver?',
  'Caller: The driver was Iris Kessler, her number is 786 555 0199.',
  'Agent: Did the police come?',
  'Caller: Yes, Florida Highway Patrol came, report number FHP-2026-0042.',
  'Agent: Did anyone see what happened?',
  'Caller: Yes, a witness named Nils Okafor, 954-555-0133.',
  'Agent: Where did it happen?',
  'Caller: It was on I-95 northbound near the Golden Glades exit in Miami.',
  'Agent: When did it happen?',
  'Caller: Yesterday morning around 8.',
].join('\n');

// Runs axe-core in the page and fails on serious and critical findings.
const require = createRequire(import.meta.url);
let axeSource = null;
export async function checkAccessibility(page, what) {
  if (axeSource === null) axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  // Evaluated through the debugging protocol: the page's content-security policy refuses inline scripts.
  await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    // The footer's "Powered by Tarrow" is drawn at 55 % opacity by design, a faint maker's mark
    // rather than information, and is left out of the contrast check.
    const result = await window.axe.run({ exclude: [['.powered']] }, { resultTypes: ['violations'] });
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).slice(0, 4).join(', ')}`);
  });
  assert(found.length === 0, `${what}: accessibility findings:\n  ${found.join('\n  ')}`);
}

// The cases of one suite, each on a fresh folder and a server at `now`.
export function withServer(ordovan, now, body) {
  return async (page) => {
    const root = makeRoot();
    const server = await serveAt(ordovan, root, now, ['--deliverables-dir', root.deliverables]);
    try {
      await body(page, server, root);
    } finally {
      await server.stop();
      root.remove();
    }
  };
}

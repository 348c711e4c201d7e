// End-to-end: the check of the intake line as the page runs it after an opening, in real Chromium
// against browser mode and a scripted intake-line service on the loopback interface.
// Usage: node intake_line.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { assert, assertEqual, launchChromium, option, runCases, skip, startServer, within } from './harness.mjs';
import { existsSync } from 'node:fs';
import { createServer } from 'node:http';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');

// Answers GET /api/inbox with what the case set; `hold()` keeps answers back until `release()`;
// `requested(n)` resolves once n requests have arrived.
function startLine() {
  const line = { status: 200, body: '{}', requests: [], held: null };
  const waiting = [];
  const counted = [];
  const server = createServer((req, res) => {
    line.requests.push({ url: req.url, signature: req.headers['x-ordovan-signature'] });
    for (const c of counted.filter((c) => line.requests.length >= c.n)) c.resolve();
    const answer = () => {
      res.writeHead(line.status, { 'Content-Type': 'application/json' });
      res.end(line.body);
    };
    if (line.held) waiting.push(answer);
    else answer();
  });
  line.requested = (n) =>
    line.requests.length >= n ? Promise.resolve() : new Promise((resolve) => counted.push({ n, resolve }));
  line.hold = () => (line.held = true);
  line.release = () => {
    line.held = null;
    while (waiting.length) waiting.shift()();
  };
  line.start = () => new Promise((r) => server.listen(0, '127.0.0.1', () => r(`http://127.0.0.1:${server.address().port}`)));
  line.stop = () => new Promise((r) => (server.close(r), server.closeAllConnections()));
  return line;
}

const inbox = (intakes, now) => JSON.stringify({ intakes: intakes.map((intake) => ({ intake })), now });
const intake = (id, startedAt) => ({
  id,
  firmId: 'service-side',
  source: 'voice-line',
  startedAt,
  receivedAt: startedAt,
  lines: [
    { n: 1, speaker: 'agent', text: 'Thank you for calling. What happened?' },
    { n: 2, speaker: 'caller', text: 'My name is Dana Reyes. A truck hit my car yesterday.' },
  ],
});

async function api(page, command, body = {}) {
  return page.evaluate(
    async ([c, b]) => {
      const r = await fetch(`/api/${c}`, { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Ordovan-Token': sessionStorage.getItem('ordovan.token') }, body: JSON.stringify(b) });
      return r.json();
    },
    [command, body],
  );
}

// Connects the firm workspace to the line and opens the page again, as at the next start.
async function connectAndReopen(page, server) {
  await page.goto(server.url);
  await page.locator('.empty h1').waitFor();
  const saved = await api(page, 'saveFirm', {
    firm: {
      id: 'firm', name: 'Smith Law', state: 'FL', areas: ['personal-injury'], serviceStates: ['FL'],
      timezone: 'America/New_York', intakeLine: { endpoint: '', firmKey: 'smith-law', secret: 'e2e-secret-31' },
    },
  });
  assert(saved.settings.connected, 'the profile is connected');
  await page.goto(new URL('/', server.url).href);
}

const cases = [
  ['the opening shows the check, then the new call marked, selected and announced', async (page, server, line) => {
    line.body = inbox([intake('in-1', '2026-03-03T07:14:00.000Z')], '2026-03-03T12:00:00.000Z');
    line.hold();
    await connectAndReopen(page, server);
    await page.locator('.pulling').waitFor();
    assertEqual(await page.locator('.pulling').textContent(), 'Checking the intake line…', 'pull indicator');
    line.release();
    await page.locator('.since').waitFor();
    assertEqual(await page.locator('.since').textContent(), 'Since you last looked: 1 new matter, 2:14 AM', 'since message');
    await page.locator('.pulling').waitFor({ state: 'detached' });
    assertEqual(await page.locator('.rail-item').count(), 1, 'rail items');
    assertEqual(await page.locator('.rail-item .badge.new').count(), 1, 'New badge');
    assertEqual(await page.locator('.rail-item').first().getAttribute('aria-current'), 'true', 'the new matter is selected');
    await page.locator('.matter h1').waitFor();
    assertEqual(line.requests.length, 1, 'one request');
    assert(line.requests[0].url.startsWith('/api/inbox?firm=smith-law&since=1970-01-01T00%3A00%3A00.000Z'), line.requests[0].url);
    assert(/^t=\d+,v1=[0-9a-f]{64}$/.test(line.requests[0].signature ?? ''), 'signed');
  }],

  ['a check started from Settings shows the line in the rail and on the button until the answer', async (page, server, line) => {
    line.body = inbox([], '2026-03-03T12:00:00.000Z');
    await connectAndReopen(page, server);
    await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent === '0');
    await within(line.requested(1), 'the check at opening');
    await page.locator('.pulling').waitFor({ state: 'detached' });
    line.body = inbox([intake('in-2', '2026-03-03T07:14:00.000Z')], '2026-03-03T13:00:00.000Z');
    line.hold();
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'Save and check for new calls' }).click();
    await page.locator('.pulling').waitFor();
    assertEqual(await page.locator('.pulling').textContent(), 'Checking the intake line…', 'rail line during the check');
    const button = page.getByRole('button', { name: 'Checking…' });
    assert(await button.isDisabled(), 'the Settings button shows the check');
    line.release();
    await page.locator('.pulling').waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Save and check for new calls' }).waitFor();
    // The rail draws the answer's rows as it draws every list, after the indicator has gone.
    await page.locator('.rail-item').first().waitFor();
    assertEqual(await page.locator('.rail-item').count(), 1, 'the new call arrived');
    assertEqual(line.requests.length, 2, 'one check at opening, one from Settings');
  }],

  ['a refused key shows the toast and no indicator', async (page, server, line) => {
    line.status = 401;
    await connectAndReopen(page, server);
    await page.locator('.toast').waitFor();
    assertEqual(await page.locator('.toast').textContent(), 'The intake line refused this firm key or secret.', 'toast');
    assertEqual(await page.locator('.pulling').count(), 0, 'no pull indicator');
    assertEqual(await page.locator('.since').count(), 0, 'no since message');
  }],
];

const browser = await launchChromium();
let failed = 0;
try {
  for (const [name, body] of cases) {
    const line = startLine();
    process.env.ORDOVAN_APP_URL = await line.start();
    const server = await startServer(ordovan);
    try {
      failed += await runCases([[name, (page) => body(page, server, line)]], { context: browser.context, artifacts });
    } finally {
      line.release();
      await server.stop();
      await line.stop();
    }
  }
} finally {
  await browser.close();
}
console.log(`${cases.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);

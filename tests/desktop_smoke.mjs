// Smoke test of the real desktop window: WebKitWebDriver starts `ordovan --automation` on a fresh
// data folder, and plain W3C WebDriver calls read the window, switch to the sample workspace and
// read the rail, then add a call through the dialog and read the matter it built. Without a display
// it runs itself again under xvfb-run. A second call adds a recording that must play in the window,
// its bundle's export must only record the request to show it, and Help's guide link must ask
// (once) for the guide to be opened.
// Usage: node desktop_smoke.mjs --ordovan <path> [--artifacts DIR] (WebKit's automation snapshot
// of the view when the test fails, which can lag behind the drawn window; ORDOVAN_SMOKE_SCREENSHOT=FILE
// keeps one anyway). Exit 77 = skipped (no WebKitWebDriver or xvfb-run).
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const SKIP = 77;
const option = (name) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : undefined;
};
const ordovan = option('ordovan');
const onPath = (program) => spawnSync('sh', ['-c', `command -v ${program}`]).status === 0;

if (!ordovan) {
  console.log('usage: node desktop_smoke.mjs --ordovan <path>');
  process.exit(2);
}
if (!onPath('WebKitWebDriver')) {
  console.log('SKIP: WebKitWebDriver is not installed (package webkit2gtk-driver)');
  process.exit(SKIP);
}
if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
  if (!onPath('xvfb-run')) {
    console.log('SKIP: no display and no xvfb-run (package xvfb)');
    process.exit(SKIP);
  }
  const again = spawnSync(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1920x1080x24', process.execPath, fileURLToPath(import.meta.url), ...process.argv.slice(2)],
    { stdio: 'inherit' },
  );
  process.exit(again.status ?? 1);
}

// 1 second of silence: 8 kHz, mono, 8-bit PCM.
function oneSecondWav() {
  const rate = 8000;
  const b = Buffer.alloc(44 + rate, 0x80);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + rate, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20); // PCM
  b.writeUInt16LE(1, 22); // mono
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate, 28); // bytes per second
  b.writeUInt16LE(1, 32); // block align
  b.writeUInt16LE(8, 34); // bits per sample
  b.write('data', 36);
  b.writeUInt32LE(rate, 40);
  return b;
}

const freePort = () =>
  new Promise((resolve) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function assertEqual(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

const root = mkdtempSync(join(tmpdir(), 'ordovan-desktop-'));
for (const d of ['data', 'home', 'config', 'cache']) mkdirSync(join(root, d));
const port = await freePort();
const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
  env: {
    ...process.env,
    HOME: join(root, 'home'),
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_DATA_HOME: join(root, 'data'),
    GDK_BACKEND: 'x11',
    MESA_SHADER_CACHE_DISABLE: 'true',
  },
  stdio: ['ignore', 'inherit', 'inherit'],
});
const base = `http://127.0.0.1:${port}`;

async function wd(method, path, body) {
  const r = await fetch(base + path, {
    method,
    headers: body ? { 'Content-Type': 'application/json' } : {},
    body: body ? JSON.stringify(body) : undefined,
  });
  const answer = await r.json();
  if (!r.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

// Polls `probe` until it answers something truthy (WebDriver has no waiting of its own).
async function until(what, probe, tries = 150) {
  let last = '';
  for (let i = 0; i < tries; i++) {
    try {
      const v = await probe();
      if (v) return v;
      last = `last answer ${JSON.stringify(v)}`;
    } catch (e) {
      last = String(e.message ?? e); // not there yet
    }
    await sleep(200);
  }
  throw new Error(`timed out waiting for ${what} (${last})`);
}

let session;
let failed = false;
const artifacts = option('artifacts');
async function keepScreenshot(file) {
  try {
    const png = await wd('GET', `/session/${session}/screenshot`);
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, Buffer.from(png, 'base64'));
    console.log(`     screenshot: ${file}`);
  } catch {
    // no window to show
  }
}
try {
  await until('WebKitWebDriver', async () => (await wd('GET', '/status')).ready);
  const created = await wd('POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary: ordovan, args: ['--data-dir', join(root, 'data'), '--automation'] },
      },
    },
  });
  session = created.sessionId;
  const s = `/session/${session}`;
  const find = async (css) => (await wd('POST', `${s}/elements`, { using: 'css selector', value: css })).map((e) => Object.values(e)[0]);
  const textOf = (id) => wd('GET', `${s}/element/${id}/text`);
  const script = (body, args = []) => wd('POST', `${s}/execute/async`, { script: body, args });

  await until('the empty state', async () => (await find('.empty h1')).length === 1);
  assertEqual(await wd('GET', `${s}/title`), 'Ordovan', 'page title');
  assertEqual(await wd('GET', `${s}/url`), 'ordovan://app/', 'start address');
  const rect = await wd('GET', `${s}/window/rect`);
  assertEqual([rect.width, rect.height], [1440, 900], 'window size');
  const [sw, sh] = await wd('POST', `${s}/execute/sync`, { script: 'return [screen.width, screen.height];', args: [] });
  assertEqual([rect.x, rect.y], [(sw - 1440) / 2, (sh - 900) / 2], 'window centred on the screen');
  const shrunk = await wd('POST', `${s}/window/rect`, { width: 800, height: 500 });
  assertEqual([shrunk.width, shrunk.height], [1024, 680], 'the smallest the window gets');
  await wd('POST', `${s}/window/rect`, { width: 1440, height: 900 });
  assertEqual(await textOf((await find('.workspace-card .meta'))[0]), '0 matters · 4 practice areas · intake line not connected', 'card');

  // The style sheet applies (it needs its content type, under nosniff) and the embedded faces
  // load under the window's content-security policy.
  const look = await script(`const done = arguments[0]; document.fonts.ready.then(() => done([
    getComputedStyle(document.querySelector('.header')).height,
    [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/"/g, '')).sort(),
  ]));`);
  assertEqual(look[0], '52px', 'header height from the style sheet');
  for (const face of ['Newsreader', 'Geist']) {
    if (!look[1].includes(face)) throw new Error(`${face} not loaded (loaded: ${look[1]})`);
  }

  // The granted shell operation answers over the scheme; anything else is refused.
  const shell = await script(`const done = arguments[0];
    const post = (op) => fetch('/shell/' + op, { method: 'POST', body: '{}' }).then(async (r) => [r.status, await r.json()]);
    Promise.all([post('deliverables_dir'), post('write_file')]).then(done, (e) => done(String(e)));`);
  assertEqual(shell[0][0], 200, 'deliverables_dir status');
  assertEqual(shell[0][1].value, join(root, 'home', 'Documents', 'Ordovan'), 'deliverables folder');
  assertEqual(shell[1][0], 403, 'an operation outside the table');

  // The sample link: the command body reaches the service (the workspace is named in it).
  await wd('POST', `${s}/element/${(await find('.empty a'))[0]}/click`, {});
  // Read from the page: WebDriver's visibility rule wrongly takes the ellipsis-clipped titles
  // for hidden ones and answers empty texts.
  const titles = await until('five rail items', async () => {
    const texts = await wd('POST', `${s}/execute/sync`, {
      script: "return [...document.querySelectorAll('.rail-item .title-text')].map((e) => e.textContent);",
      args: [],
    });
    return texts.length === 5 && texts;
  });
  const listed = spawnSync(ordovan, ['--data-dir', join(root, 'data'), 'list', '--workspace', 'sample', '--json'], { encoding: 'utf8' });
  const expected = JSON.parse(listed.stdout);
  const expectedTitles = expected.map((m) => m.title);
  assertEqual(titles, expectedTitles, 'rail titles');
  console.log(`ok   desktop window: title, size, shell operations, five sample matters (${titles.join(' | ')})`);

  // Add a call the way a person does: the header button, a pasted transcript, the time it came
  // in, build. The dialog plays its steps and closes; the new matter heads the rail and opens.
  const sync = (body, args = []) => wd('POST', `${s}/execute/sync`, { script: body, args });
  const transcript = readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'transcripts', 'labelled.txt'), 'utf8');
  const headerButtons = await find('.header button');
  const texts = await Promise.all(headerButtons.map(textOf));
  await wd('POST', `${s}/element/${headerButtons[texts.indexOf('Add a call')]}/click`, {});
  await until('the add-a-call dialog', async () => (await find('[role="dialog"] textarea')).length === 1);
  assertEqual(
    await sync("return document.getElementById('add-call-title').textContent;"),
    'Add a call',
    'dialog heading',
  );
  // Typed keys reach the window's shortcuts rather than the field under WebKitWebDriver, and the
  // date-time field takes none, so both are filled as a paste or the picker fills them: the value
  // changes and an input event follows. Each field is found by its visible label.
  const fill = (label, value) =>
    sync(`const [label, value] = arguments;
      const field = [...document.querySelectorAll('[role=dialog] label')]
        .find((l) => l.querySelector('span').textContent.startsWith(label))
        .querySelector('textarea, input');
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      return field.value;`, [label, value]);
  assertEqual(await fill('Or paste the transcript', transcript), transcript, 'pasted transcript');
  assertEqual(await fill('When the call came in', '2026-03-10T14:30'), '2026-03-10T14:30', 'when the call came in');
  const buildButton = (await find('[role="dialog"] .dialog-buttons button.primary'))[0];
  assertEqual(await textOf(buildButton), 'Build the matter file', 'build button');
  // WebKitWebDriver answers an empty "unknown error" to a click on this button, so the page
  // clicks it itself, in a task of its own after the script has answered.
  await sync("setTimeout(() => document.querySelector('[role=dialog] .dialog-buttons button.primary').click()); return true;");
  const steps = await until('the six build steps', async () => {
    const seen = await sync(`return {
      steps: [...document.querySelectorAll('.build-steps li')].map((e) => e.textContent),
      error: document.querySelector('[role=dialog] .form-error')?.textContent ?? null,
    };`);
    if (seen.error) throw new Error(`the dialog says: ${seen.error}`);
    return seen.steps.length === 6 && seen.steps;
  }, 300);
  await until('the dialog to close', async () => (await find('[role="dialog"]')).length === 0, 300);

  const after = JSON.parse(
    spawnSync(ordovan, ['--data-dir', join(root, 'data'), 'list', '--workspace', 'sample', '--json'], { encoding: 'utf8' }).stdout,
  );
  assertEqual(after.length, expected.length + 1, 'matters after adding the call');
  const added = after[0];
  if (expectedTitles.includes(added.title)) throw new Error(`newest matter is an old one: ${added.title}`);
  const top = await until('the new matter at the top of the rail', async () => {
    const items = await sync(`return [...document.querySelectorAll('.rail-item')].map((e) => [
      e.querySelector('.title-text').textContent,
      e.querySelector('.badge.new')?.textContent ?? null,
      e.getAttribute('aria-current'),
    ]);`);
    return items.length === 6 && items[0];
  });
  assertEqual(top, [added.title, 'New', 'true'], 'top rail item: title, badge, selected');
  const shown = await until('the new matter document', async () => {
    const doc = await sync(`return {
      title: document.getElementById('matter-title')?.textContent,
      lines: [...document.querySelectorAll('.transcript li .t-text')].map((e) => e.textContent),
    };`);
    return doc.title === added.title && doc.lines.length > 0 && doc;
  });
  const caller = 'Hi, my name is Maria González.';
  if (!shown.lines.some((l) => l.includes(caller))) {
    throw new Error(`transcript line "${caller}" not in the document: ${JSON.stringify(shown.lines)}`);
  }
  console.log(`ok   add a call: ${steps.length} build steps, new matter "${added.title}" on top of the rail and open`);

  // A second call, with a 1-second WAV chosen in the dialog: the recording plays in the window
  // (the player has its metadata and a duration), fed from a blob: address.
  const wav = join(root, 'call.wav');
  writeFileSync(wav, oneSecondWav());
  await wd('POST', `${s}/element/${headerButtons[texts.indexOf('Add a call')]}/click`, {});
  await until('the add-a-call dialog again', async () => (await find('[role="dialog"] textarea')).length === 1);
  const recordingInput = (await find('[role="dialog"] input[type="file"][accept^="audio"]'))[0];
  await wd('POST', `${s}/element/${recordingInput}/value`, { text: wav });
  assertEqual(await sync(`return document.querySelector('[role=dialog] input[accept^="audio"]').files[0]?.name ?? null;`), 'call.wav', 'chosen recording');
  await fill('Or paste the transcript', transcript);
  await fill('When the call came in', '2026-03-11T09:15');
  await sync("setTimeout(() => document.querySelector('[role=dialog] .dialog-buttons button.primary').click()); return true;");
  await until('the dialog to close after the second call', async () => (await find('[role="dialog"]')).length === 0, 300);
  const player = await until('the recording to load in the player', async () => {
    const a = await sync(`const a = document.querySelector('figure.recording audio');
      return a && { src: a.getAttribute('src'), readyState: a.readyState, duration: a.duration, error: a.error?.code ?? null };`);
    if (a?.error) throw new Error(`media error ${a.error} for ${a.src}`);
    return a && a.readyState >= 1 && a;
  }, 150);
  if (!player.src.startsWith('blob:')) throw new Error(`the player's source is ${player.src}`);
  if (!(Math.abs(player.duration - 1) < 0.05)) throw new Error(`the recording lasts ${player.duration} s`);
  console.log(`ok   recording: readyState ${player.readyState}, ${player.duration.toFixed(2)} s from a blob: address`);

  // The open matter's bundle: written to the documents folder and shown in the file manager,
  // which under automation is only a line in the log (no file manager starts on the machine).
  const log = join(root, 'cache', 'ordovan', 'automation-opened.jsonl');
  const logged = () => readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  await sync(`setTimeout(() => [...document.querySelectorAll('.inspector button.wide')]
    .find((b) => b.textContent.startsWith('Export')).click()); return true;`);
  const [reveal] = await until('the request to show the bundle', async () => logged().length > 0 && logged(), 300);
  if (reveal.op !== 'revealFile' || !reveal.target.startsWith(join(root, 'home')) || !reveal.target.endsWith('.zip')) {
    throw new Error(`the export asked for ${JSON.stringify(reveal)}`);
  }
  assertEqual(readFileSync(reveal.target).subarray(0, 2).toString(), 'PK', 'the bundle the export revealed');
  console.log(`ok   export: the bundle ${reveal.target} recorded as revealed, nothing launched`);

  // Help's quick-start guide: written to the cache folder and handed to the default handler,
  // which under automation is a line in the log; the window stays on the interface.
  await wd('POST', `${s}/element/${headerButtons[texts.indexOf('Help')]}/click`, {});
  const guideLink = (await until('the guide link', async () => (await find('a.guide-link')).length === 1 && find('a.guide-link')))[0];
  await wd('POST', `${s}/element/${guideLink}/click`, {});
  const requests = await until('the request to open the guide', async () => {
    const lines = logged();
    return lines.length > 1 && lines;
  });
  // Read again after one more round trip to the window, not after a pause: a second request for
  // the one click would come from the same handling of it as the first, which has been written.
  await wd('GET', `${s}/url`);
  const guide = join(root, 'cache', 'ordovan', 'quick-start.pdf');
  assertEqual(logged(), [reveal, { op: 'openFile', target: guide }], 'open requests');
  assertEqual(readFileSync(guide).subarray(0, 5).toString(), '%PDF-', 'the guide written to the cache folder');
  assertEqual(await wd('GET', `${s}/url`), 'ordovan://app/', 'the window stays on the interface');
  console.log(`ok   quick-start guide: ${requests.length - 1} open request for ${guide}`);
  if (process.env.ORDOVAN_SMOKE_SCREENSHOT) await keepScreenshot(process.env.ORDOVAN_SMOKE_SCREENSHOT);
} catch (e) {
  failed = true;
  console.log(`FAIL ${String(e.stack ?? e)}`);
  if (artifacts) await keepScreenshot(join(artifacts, 'desktop-window.png'));
} finally {
  if (session) await wd('DELETE', `/session/${session}`).catch(() => {});
  driver.kill('SIGTERM');
  await new Promise((r) => (driver.exitCode !== null ? r() : driver.on('exit', r)));
  rmSync(root, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);

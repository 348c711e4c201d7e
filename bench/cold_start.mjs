// Cold-start timings of the two shells, each on a fresh data folder (so the first opening writes
// the firm profile, as on a new machine):
//   browser  `ordovan serve --port 0` from spawn to the first answered command (POST /api/open);
//   desktop  `ordovan --automation` under WebKitWebDriver, from the session request to the rail's
//            head line drawn with its count (includes the driver's own start of the process).
// Usage: node bench/cold_start.mjs --ordovan build/ordovan [--runs 5] [--only browser|desktop]
// The desktop run needs WebKitWebDriver and a display (or xvfb-run, which it uses by itself).
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const option = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const ordovan = option('ordovan');
const runs = Number(option('runs', '5'));
const only = option('only');
if (!ordovan) {
  console.log('usage: node bench/cold_start.mjs --ordovan <path> [--runs N] [--only browser|desktop]');
  process.exit(2);
}
const onPath = (program) => spawnSync('sh', ['-c', `command -v ${program}`]).status === 0;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const freshRoot = () => {
  const root = mkdtempSync(join(tmpdir(), 'ordovan-bench-'));
  for (const d of ['data', 'home', 'config', 'cache']) mkdirSync(join(root, d));
  return root;
};
const envFor = (root) => ({
  ...process.env,
  HOME: join(root, 'home'),
  XDG_CONFIG_HOME: join(root, 'config'),
  XDG_CACHE_HOME: join(root, 'cache'),
  XDG_DATA_HOME: join(root, 'data'),
});
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const report = (what, xs) =>
  console.log(`${what}: median ${median(xs).toFixed(1)} ms, min ${Math.min(...xs).toFixed(1)} ms over ${xs.length} runs`);

async function browserOnce() {
  const root = freshRoot();
  const env = envFor(root);
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const started = performance.now();
  const child = spawn(ordovan, ['--data-dir', join(root, 'data'), 'serve', '--port', '0'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  try {
    const url = await new Promise((resolve, reject) => {
      createInterface({ input: child.stdout }).on('line', (l) => l.startsWith('http://') && resolve(l.trim()));
      child.on('exit', () => reject(new Error('ordovan serve ended')));
    });
    const token = new URL(url).searchParams.get('token');
    const r = await fetch(new URL('/api/open', url), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Ordovan-Token': token },
      body: '{}',
    });
    if (!r.ok) throw new Error(`open answered ${r.status}`);
    await r.arrayBuffer();
    return performance.now() - started;
  } finally {
    child.kill('SIGTERM');
    await new Promise((r) => (child.exitCode !== null ? r() : child.on('exit', r)));
    rmSync(root, { recursive: true, force: true });
  }
}

const freePort = () =>
  new Promise((resolve) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

async function desktopOnce() {
  const root = freshRoot();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: envFor(root), stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const wd = async (method, path, body) => {
    const r = await fetch(base + path, { method, headers: { 'Content-Type': 'application/json' }, body: body && JSON.stringify(body) });
    const a = await r.json();
    if (!r.ok) throw new Error(JSON.stringify(a.value));
    return a.value;
  };
  let session;
  try {
    for (let i = 0; ; i++) {
      try {
        if ((await wd('GET', '/status')).ready) break;
      } catch {
        if (i > 100) throw new Error('WebKitWebDriver did not start');
      }
      await sleep(50);
    }
    const started = performance.now();
    session = (
      await wd('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: ordovan, args: ['--data-dir', join(root, 'data'), '--automation'] } } },
      })
    ).sessionId;
    for (;;) {
      const found = await wd('POST', `/session/${session}/elements`, { using: 'css selector', value: '.rail-head .count' });
      if (found.length && (await wd('GET', `/session/${session}/element/${Object.values(found[0])[0]}/text`)) !== '') break;
      await sleep(10);
    }
    return performance.now() - started;
  } finally {
    if (session) await wd('DELETE', `/session/${session}`).catch(() => {});
    driver.kill('SIGTERM');
    await new Promise((r) => (driver.exitCode !== null ? r() : driver.on('exit', r)));
    rmSync(root, { recursive: true, force: true });
  }
}

async function measure(what, once) {
  const times = [];
  for (let i = 0; i < runs; i++) times.push(await once());
  report(what, times);
}

if (only !== 'desktop') await measure('browser mode, spawn to first answered command', browserOnce);
if (only !== 'browser') {
  if (!onPath('WebKitWebDriver')) {
    console.log('desktop: skipped (WebKitWebDriver is not installed)');
  } else if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
    if (!onPath('xvfb-run')) {
      console.log('desktop: skipped (no display and no xvfb-run)');
    } else {
      const args = [fileURLToPath(import.meta.url), '--ordovan', ordovan, '--runs', String(runs), '--only', 'desktop'];
      spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', process.execPath, ...args], { stdio: 'inherit' });
    }
  } else {
    await measure('desktop window, session request to the rail drawn', desktopOnce);
  }
}

// Shared pieces of the end-to-end suites: a throwaway browser-mode server, Debian's Chromium
// driven through playwright-core (never a downloaded browser), and a small case runner that keeps
// a screenshot of the page whenever a case fails.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

export const SKIP = 77;
export const CHROMIUM = process.env.ORDOVAN_CHROMIUM ?? '/usr/bin/chromium';

export function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

export function skip(reason) {
  console.log(`SKIP: ${reason}`);
  process.exit(SKIP);
}

// Starts `ordovan --data-dir <root>/data serve --port 0 …extra` with HOME and the XDG folders
// under `root` and no display; resolves once the server printed its address (which carries the
// launch token). `stop()` ends it; the folders are the caller's.
export async function spawnServe(ordovan, root, extra = []) {
  const env = {
    ...process.env,
    HOME: join(root, 'home'),
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_DATA_HOME: join(root, 'data'),
    ORDOVAN_DATA_DIR: join(root, 'data'),
  };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const args = ['--data-dir', join(root, 'data'), 'serve', '--port', '0', ...extra];
  const child = spawn(ordovan, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const url = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      const m = line.match(/^(http:\/\/127\.0\.0\.1:\d+\/\S*)$/);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`ordovan serve ended (${code}): ${stderr}`)));
  });
  return {
    url,
    origin: new URL(url).origin,
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await new Promise((r) => (child.exitCode !== null ? r() : child.on('exit', r)));
      }
    },
  };
}

// A server on a fresh data, config and home folder, removed again when the server stops.
export async function startServer(ordovan) {
  const root = mkdtempSync(join(tmpdir(), 'ordovan-e2e-'));
  for (const d of ['data', 'config', 'home']) mkdirSync(join(root, d));
  const server = await spawnServe(ordovan, root);
  return {
    ...server,
    async stop() {
      await server.stop();
      rmSync(root, { recursive: true, force: true });
    },
  };
}

// The oldest Node the installed playwright-core supports, from its "engines" field (">=18"):
// an older one would fail somewhere inside playwright-core with a message that names neither.
function playwrightNeedsNewerNode() {
  let manifest;
  try {
    manifest = JSON.parse(readFileSync(createRequire(import.meta.url).resolve('playwright-core/package.json'), 'utf8'));
  } catch {
    return null; // not installed: the import below says so
  }
  const least = /^>=\s*(\d+)/.exec(manifest.engines?.node ?? '')?.[1];
  const major = Number(process.versions.node.split('.')[0]);
  return least && major < Number(least) ? `playwright-core ${manifest.version} needs Node ${manifest.engines.node}, this is ${process.version}` : null;
}

export async function launchChromium() {
  const tooOld = playwrightNeedsNewerNode();
  if (tooOld) skip(`${tooOld} (install a newer nodejs)`);
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch {
    skip('playwright-core is not installed (run scripts/bootstrap)');
  }
  if (!existsSync(CHROMIUM)) skip(`${CHROMIUM} is not installed (run scripts/bootstrap)`);
  const profile = mkdtempSync(join(tmpdir(), 'ordovan-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1440, height: 900 },
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Resolves once the element `locator` names has the keyboard focus. A key sent before then goes
// wherever focus still is: to a window shortcut ("n" opens the add-a-call dialog) rather than to
// the field. Pages move focus in effects after drawing, so a loaded machine moves it late.
export async function waitForFocus(locator, what = String(locator), timeout = 10000) {
  const element = await locator.elementHandle({ timeout });
  try {
    await locator.page().waitForFunction((el) => document.activeElement === el, element, { timeout });
  } catch (e) {
    const at = await locator.page().evaluate(() => document.activeElement?.outerHTML.slice(0, 120) ?? 'nothing').catch(() => '?');
    throw new Error(`focus never reached ${what} (it is on ${at}): ${e.message.split('\n')[0]}`);
  } finally {
    await element.dispose();
  }
}

// Moves focus to the element and waits until it is there.
export async function focusOn(locator, what) {
  await locator.focus();
  await waitForFocus(locator, what);
}

// Waits until some element inside `selector` has the keyboard focus.
export async function waitForFocusWithin(page, selector, what = selector, timeout = 10000) {
  await page
    .waitForFunction((sel) => Boolean(document.activeElement?.closest(sel)), selector, { timeout })
    .catch((e) => {
      throw new Error(`focus never moved into ${what}: ${e.message.split('\n')[0]}`);
    });
}

// `promise`, or a failure naming `what` once `timeout` ms have passed without it settling: for
// events only this process sees (requests to a scripted server, debugging-protocol events).
export function within(promise, what, timeout = 10000) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), timeout);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}

export function assertEqual(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

// Runs each case in its own page; a failing case leaves <artifacts>/<name>.png behind.
export async function runCases(cases, { context, artifacts }) {
  let failed = 0;
  for (const [name, body] of cases) {
    const page = await context.newPage();
    try {
      await body(page);
      console.log(`ok   ${name}`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${name}\n     ${String(e.stack ?? e).split('\n').join('\n     ')}`);
      if (artifacts) {
        mkdirSync(artifacts, { recursive: true });
        const file = join(artifacts, `${name.replace(/[^a-z0-9]+/gi, '-')}.png`);
        await page.screenshot({ path: file, fullPage: true }).catch(() => {});
        console.log(`     screenshot: ${file}`);
      }
    } finally {
      await page.close();
    }
  }
  return failed;
}

// The whole of a suite's run: one browser for every case, a line of totals, and the exit status
// ctest reads.
export async function runSuite(cases, artifacts) {
  const browser = await launchChromium();
  let failed = 0;
  try {
    failed = await runCases(cases, { context: browser.context, artifacts });
  } finally {
    await browser.close();
  }
  console.log(`${cases.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

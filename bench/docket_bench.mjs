// The docket screen in real Chromium against browser mode over an existing workspace: from the
// press of "Docket" to the first frame that shows its first entry row, beside the same press of
// "Help" (a screen that asks the service nothing) and a select of a rail row, each measured in
// the same run on the same page. Medians of several, in milliseconds, as one JSON line.
// Usage: node docket_bench.mjs --ordovan PATH --root DIR [--runs N]
//   DIR holds data/ (the workspace) and config/, home/, as for rail_bench.mjs.
import { launchChromium, option, spawnServe } from '../ui/e2e/harness.mjs';

const ordovan = option('ordovan');
const root = option('root');
const runs = Number(option('runs', '7'));
if (!ordovan || !root) {
  console.error('usage: node docket_bench.mjs --ordovan PATH --root DIR [--runs N]');
  process.exit(2);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const round = (x) => Math.round(x * 10) / 10;

// Timed inside the page, from the press to the first animation frame that shows the screen.
// (The page's content-security policy refuses code made from strings, hence the kinds spelled out.)
const press = (page, kind) =>
  page.evaluate(
    (k) =>
      new Promise((resolve, reject) => {
        const button = [...document.querySelectorAll('header .button')].find((b) => b.textContent === (k === 'docket' ? 'Docket' : 'Help'));
        const done = k === 'docket' ? () => document.querySelector('.docket-entry, .docket-none') : () => document.querySelector('.help, section[aria-labelledby="help-title"], main h1');
        const start = performance.now();
        button.click();
        const tick = () => {
          if (done()) resolve(performance.now() - start);
          else if (performance.now() - start > 120000) reject(new Error(`no ${k} screen`));
          else requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }),
    kind,
  );

// Back to the matter screen, by pressing the same button again.
const back = async (page, label) => {
  await page.locator('header .button', { hasText: label }).click();
  await page.waitForFunction(() => !document.querySelector('.docket') && document.querySelector('.matter, .empty-state, main'), null, { polling: 'raf' });
};

const server = await spawnServe(ordovan, root);
const browser = await launchChromium();
const out = { docket: [], help: [] };
try {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent, null, { polling: 'raf', timeout: 300000 });
  for (let i = 0; i < runs; ++i) {
    out.help.push(await press(page, 'help'));
    await back(page, 'Help');
    out.docket.push(await press(page, 'docket'));
    await back(page, 'Docket');
  }
  await page.close();
} finally {
  await browser.close();
  await server.stop();
}
console.log(JSON.stringify({ docket: round(median(out.docket)), docketMax: round(Math.max(...out.docket)), help: round(median(out.help)), runs }));

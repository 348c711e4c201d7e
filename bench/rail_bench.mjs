// The rail in real Chromium against browser mode over an existing workspace: opening (from the
// page's load to the rail's count and the opened matter on screen), selecting a matter (from the
// click on its row to its number in the matter's head) and a status change (from choosing the
// status to the inspector showing it saved). Medians of several, in milliseconds, as one JSON line.
// Usage: node rail_bench.mjs --ordovan PATH --root DIR [--runs N]
//   DIR holds data/ (the workspace) and config/, home/; the environment passes through, so
//   ORDOVAN_APP_URL reaches the server and a connected workspace pulls as it opens.
import { launchChromium, option, spawnServe } from '../ui/e2e/harness.mjs';

const ordovan = option('ordovan');
const root = option('root');
const runs = Number(option('runs', '7'));
if (!ordovan || !root) {
  console.error('usage: node rail_bench.mjs --ordovan PATH --root DIR [--runs N]');
  process.exit(2);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const round = (x) => Math.round(x * 10) / 10;

async function timed(action) {
  const start = performance.now();
  await action();
  return performance.now() - start;
}

// Timed inside the page, from the event to the first animation frame that shows its outcome, so
// the driver's own round trips and actionability checks stay out of the figure. (The page's
// content-security policy refuses code made from strings, hence the two kinds spelled out.)
const inPage = (page, kind, arg) =>
  page.evaluate(
    ([k, a]) =>
      new Promise((resolve, reject) => {
        const select = () => document.querySelector('aside.inspector .status-select');
        let done;
        const start = performance.now();
        if (k === 'select') {
          document.querySelector(`.rail-item[data-id="${a.id}"]`).click();
          done = () => document.querySelector('.matter .meta')?.textContent.includes(a.no);
        } else {
          select().value = a.status;
          select().dispatchEvent(new Event('change', { bubbles: true }));
          done = () => select()?.value === a.status;
        }
        const tick = () => {
          if (done()) resolve(performance.now() - start);
          else if (performance.now() - start > 120000) reject(new Error(`no outcome for ${k} ${JSON.stringify(a)}`));
          else requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }),
    [kind, arg],
  );

// The rows on the page that lie wholly in view, the opened one left out.
const visibleRows = (page) =>
  page.evaluate(() => {
    const box = document.querySelector('.rail-scroll').getBoundingClientRect();
    return [...document.querySelectorAll('.rail-item')]
      .filter((row) => {
        const r = row.getBoundingClientRect();
        return r.top >= box.top && r.bottom <= box.bottom && row.getAttribute('aria-current') !== 'true';
      })
      .map((row) => row.dataset.id);
  });

const server = await spawnServe(ordovan, root);
const browser = await launchChromium();
const out = { open: [], select: [], status: [] };
try {
  const page = await browser.context.newPage();
  for (let i = 0; i < Math.max(3, Math.ceil(runs / 2)); ++i) {
    out.open.push(
      await timed(async () => {
        await page.goto(server.url);
        await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent && document.querySelector('.matter h1'),
          null, { polling: 'raf', timeout: 300000 });
      }),
    );
  }
  // The page's own numbers for the rows, so a wait can tell one matter from another of the same title.
  const numbers = await page.evaluate(async () => {
    const r = await fetch('/api/list', { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Ordovan-Token': sessionStorage.getItem('ordovan.token') }, body: '{}' });
    const items = (await r.json()).rail.items;
    return Object.fromEntries(items.slice(0, 200).map((i) => [i.id, i.no]));
  });
  for (let i = 0; i < runs; ++i) {
    const ids = await visibleRows(page);
    const id = ids[i % ids.length];
    out.select.push(await inPage(page, 'select', { id, no: numbers[id] }));
    await page.waitForTimeout(200);
    const status = await page.evaluate(
      () => [...document.querySelector('aside.inspector .status-select').options].find((o) => !o.disabled && !o.selected)?.value,
    );
    if (!status) continue;
    out.status.push(await inPage(page, 'status', { status }));
    await page.waitForTimeout(200);
  }
  await page.close();
} finally {
  await browser.close();
  await server.stop();
}
console.log(JSON.stringify({
  open: round(median(out.open)),
  select: round(median(out.select)),
  selectMax: round(Math.max(...out.select)),
  status: round(median(out.status)),
  runs: out.select.length,
}));

// The Reports view's first paint in Chromium (headless, Debian's /usr/bin/chromium through
// playwright-core) over a workspace of N tiny matters (ordovan_fill_workspace: one a minute from
// New Year 2025, so 100,000 reach into March), beside the Help view's in the same run as the
// reference: from the click on the header button to the frame after the view's last chart is
// drawn (the help document has no chart: to the frame after it is in the page). Also the switch
// to "This year", from choosing it to the frame after every chart is drawn again. Median of 7.
// With --screenshot FILE the window is saved showing this year's report (the README's picture).
// Usage: node bench/report_view.mjs --ordovan build/ordovan [--matters 100000] [--screenshot docs/reports-view.png]
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { launchChromium, option } from '../ui/e2e/harness.mjs';
import { gotoReady, makeRoot, serveAt } from '../ui/e2e/screens_support.mjs';

const ordovan = option('ordovan', 'build/ordovan');
const matters = Number(option('matters', '100000'));
const screenshot = option('screenshot');
const NOW = '2025-03-11T17:00:00Z';

const root = makeRoot();
execFileSync(join(dirname(ordovan), 'ordovan_fill_workspace'), [join(root.root, 'data'), String(matters)]);
const server = await serveAt(ordovan, root, NOW);
const browser = await launchChromium();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Milliseconds from pressing the button to the frame after `done()` holds, measured in the page.
function timeInPage(page, button, done) {
  return page.evaluate(
    ([name, check]) =>
      new Promise((resolve, reject) => {
        const ready = new Function(`return (${check})();`);
        const button = [...document.querySelectorAll('.header button')].find((b) => b.textContent === name);
        const start = performance.now();
        button.click();
        const poll = () => {
          if (ready()) requestAnimationFrame(() => resolve(performance.now() - start));
          else if (performance.now() - start > 60000) reject(new Error(`not drawn after a minute: ${document.querySelector('main')?.textContent.slice(0, 200)}`));
          else requestAnimationFrame(poll);
        };
        poll();
      }),
    [button, done.toString()],
  );
}

try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 1100 });
  await gotoReady(page, server.url);
  const charts = () => {
    const v = document.querySelector('article.reports');
    return Boolean(v && v.querySelector('.report-heading') && v.querySelectorAll('.chart canvas').length >= 7);
  };
  const help = () => Boolean(document.querySelector('article.help'));
  const reports = [];
  const helps = [];
  const years = [];
  let calls = '';
  for (let i = 0; i < 7; i++) {
    helps.push(await timeInPage(page, 'Help', help));
    await page.getByRole('button', { name: 'Help' }).click();
    reports.push(await timeInPage(page, 'Reports', charts));
    const start = await page.evaluate(() => performance.now());
    const answered = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/report');
    await page.locator('article.reports').getByLabel('Period').selectOption('this-year');
    await answered;
    await page.waitForFunction(() => document.querySelector('.report-heading')?.textContent.startsWith('January 1, 2025'));
    years.push((await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(performance.now()))))) - start);
    if (i === 6) calls = await page.evaluate(() => document.querySelector('[data-figure="calls"]')?.textContent);
    if (screenshot && i === 6) await page.screenshot({ path: screenshot });
    await page.getByRole('button', { name: 'Reports' }).click();
  }
  console.log(`matters ${matters}`);
  console.log(`help view, first paint (reference)   median ${median(helps).toFixed(1)} ms`);
  console.log(`reports view, first paint (this month) median ${median(reports).toFixed(1)} ms`);
  console.log(`reports view, this year (${calls} calls) median ${median(years).toFixed(1)} ms`);
} finally {
  await browser.close();
  await server.stop();
  root.remove();
}

// End-to-end: the Reports view in real Chromium against browser mode on a fixed clock, over a
// generated workspace (ordovan_fill_workspace: a matter a minute from 00:01 UTC on New Year's Day
// 2025, which is still December 31 in the firm's zone, America/New_York, until 05:00 UTC). What the
// page shows, figure by figure and row by row, is what `report` answers; a bar or a table row
// lists its matters and a listed matter opens. Usage: node reports.e2e.mjs --ordovan <path>
// [--artifacts <dir>].
import { existsSync } from 'node:fs';
import { assert, assertEqual, focusOn, option, runSuite, skip, waitForFocus } from './harness.mjs';
import { api, checkAccessibility, gotoReady, withFilledServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
// Friday, January 3, 2025, noon in New York.
const NOW = '2025-01-03T17:00:00Z';
const MATTERS = 420;

const view = (page) => page.locator('article.reports');

// The figures and every table as the page shows them, keyed as the answer is.
async function pageFigures(page) {
  await view(page).locator('.report-heading').waitFor();
  return page.evaluate(() => {
    const figure = (name) => document.querySelector(`[data-figure="${name}"]`)?.textContent ?? null;
    const tables = {};
    for (const table of document.querySelectorAll('table[data-table]')) {
      tables[table.dataset.table] = [...table.querySelectorAll('tbody tr[data-key]')].map((tr) =>
        [tr.dataset.key, ...[...tr.querySelectorAll('th, td')].map((c) => c.textContent)].join('|'),
      );
    }
    return { heading: document.querySelector('.report-heading').textContent, calls: figure('calls'), afterHours: figure('afterHours'), engaged: figure('engaged'), change: figure('firstStatusChange'), tables };
  });
}

// The same, worked from the answer of `report`.
function expectedFigures(r) {
  const rows = (bars, count, withAfter, all) =>
    bars.filter((b) => all || b[count] > 0).map((b) => [b.key, b.label, String(b[count]), ...(withAfter ? [String(b.afterHours)] : [])].join('|'));
  const change = r.firstStatusChange.median ? `median ${r.firstStatusChange.median}, 90th percentile ${r.firstStatusChange.p90}` : 'no change yet';
  return {
    heading: `${r.heading} · office hours ${r.officeHours.text} (${r.timezone})`,
    calls: String(r.calls),
    afterHours: `${r.afterHours} (${r.afterHoursPercent}%)`,
    engaged: `${r.engaged.percent}% (${r.engaged.matters} of ${r.engaged.of})`,
    change,
    tables: {
      days: rows(r.days, 'calls', true, true),
      hours: rows(r.hours, 'calls', true, true),
      areas: rows(r.areas, 'matters', false, true),
      decisions: rows(r.decisions, 'matters', false, true),
      statuses: rows(r.statuses, 'matters', false, true),
      escalations: rows(r.escalations, 'escalations', false, false),
      deadlines: rows(r.deadlines, 'deadlines', false, false),
      conflicts: rows(r.conflicts, 'flags', false, false),
    },
  };
}

async function openReports(page) {
  await page.getByRole('button', { name: 'Reports' }).click();
  await view(page).waitFor();
}

async function choosePeriod(page, key) {
  const answered = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/report');
  await view(page).getByLabel('Period').selectOption(key);
  await answered;
}

const cases = [
  ['the page shows what report answers, for each named period', withFilledServer(ordovan, MATTERS, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    await openReports(page);
    assertEqual(await page.getByRole('button', { name: 'Reports' }).getAttribute('aria-pressed'), 'true', 'the button shows the view');
    const seen = new Set();
    let last = null;
    for (const period of ['this-month', 'this-week', 'last-month', 'this-year']) {
      if (period !== 'this-month') await choosePeriod(page, period);
      const answer = await api(page, 'report', { period });
      assertEqual(answer.status, 200, `${period} answered`);
      // Read once the page has drawn this period's answer.
      await page.waitForFunction((h) => document.querySelector('.report-heading')?.textContent.startsWith(h), answer.heading);
      assertEqual(await pageFigures(page), expectedFigures(answer), `${period}: the page's figures`);
      seen.add(answer.calls);
      last = answer;
    }
    // December 31 in New York holds the first 299 matters, the rest fall on January 1; the week
    // began on Sunday, December 29.
    assertEqual([...seen].sort((a, b) => a - b), [121, 299, MATTERS], "the two days split at the firm's midnight");
    // A list with no bars (no candidate deadlines here) has its table alone.
    const lists = ['days', 'hours', 'areas', 'decisions', 'statuses', 'escalations', 'deadlines', 'conflicts'];
    assertEqual(await view(page).locator('.chart canvas').count(), lists.filter((k) => last[k].length > 0).length, 'a chart beside each table');
    await checkAccessibility(page, 'the Reports view');
  })],
  ['R opens the reports, a table row and a bar list their matters, and a listed matter opens', withFilledServer(ordovan, MATTERS, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    await focusOn(page.locator('main.document'), 'the document region');
    await page.keyboard.press('r');
    await view(page).waitFor();
    await choosePeriod(page, 'this-year');
    await page.waitForFunction(() => document.querySelector('[data-figure="calls"]')?.textContent === '121');

    const family = await api(page, 'reportMatters', { period: 'this-year', chart: 'area', key: 'family' });
    await view(page).locator('table[data-table="areas"]').getByRole('button', { name: 'Family law' }).click();
    const heading = view(page).locator('#report-list-heading');
    await waitForFocus(heading, 'the list of matters');
    assertEqual(await heading.textContent(), family.heading, 'the row lists its matters');
    assertEqual(await view(page).locator('.report-matter .title-text').allTextContents(), family.items.map((i) => i.title), 'latest call first');

    // The bar of the busiest hour, clicked where uPlot drew it.
    const report = await api(page, 'report', { period: 'this-year' });
    const busiest = report.hours.reduce((a, b) => (b.calls > a.calls ? b : a));
    const hourly = await api(page, 'reportMatters', { period: 'this-year', chart: 'hour', key: busiest.key });
    const over = view(page).locator('[data-chart="hours"] .u-over');
    await over.scrollIntoViewIfNeeded();
    const box = await over.boundingBox();
    const index = Number(busiest.key);
    await page.mouse.move(box.x + ((index + 0.5) / 24) * box.width, box.y + box.height - 3);
    await page.mouse.down();
    await page.mouse.up();
    await page.waitForFunction((h) => document.querySelector('#report-list-heading')?.textContent === h, hourly.heading);
    assertEqual(await view(page).locator('.report-matter').count(), Math.min(hourly.count, 200), 'the bar lists its matters');

    const first = hourly.items[0];
    await view(page).locator('.report-matter').first().click();
    await page.locator('article.reports').waitFor({ state: 'detached' });
    await page.waitForFunction((t) => document.querySelector('#matter-title')?.textContent === t, first.title);
    assertEqual(await page.locator('.rail-item[aria-current="true"]').getAttribute('data-id'), first.id, 'the listed matter is selected');
  })],
  ['a custom period is the days typed, and one that ends before it starts is refused in words', withFilledServer(ordovan, MATTERS, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    await openReports(page);
    await view(page).getByLabel('Period').selectOption('custom');
    const from = view(page).getByLabel('From', { exact: true });
    const to = view(page).getByLabel('To', { exact: true });
    await from.fill('2024-12-31');
    await to.fill('2025-01-01');
    const answered = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/report');
    await view(page).getByRole('button', { name: 'Show' }).click();
    await answered;
    const answer = await api(page, 'report', { period: 'custom', from: '2024-12-31', to: '2025-01-01' });
    await page.waitForFunction((h) => document.querySelector('.report-heading')?.textContent.startsWith(h), answer.heading);
    assertEqual(await pageFigures(page), expectedFigures(answer), 'the custom period');
    assertEqual(answer.calls, MATTERS, 'both days hold every matter');

    await from.fill('2025-01-02');
    await view(page).getByRole('button', { name: 'Show' }).click();
    await view(page).getByRole('alert').waitFor();
    assert((await view(page).getByRole('alert').textContent()).includes('ends before it starts'), 'the refusal says why');
  })],
];

await runSuite(cases, artifacts);

// End-to-end: the docket screen in real Chromium against browser mode on a fixed clock: its
// stretches and filters, a row that opens its matter at the deadline (with the counting that gave
// the date), "Add to calendar" and "Export the docket", and a long docket drawn a window at a time.
// Usage: node docket.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { assert, assertEqual, option, runSuite, skip, waitForFocus } from './harness.mjs';
import { CRASH_CALL, addCall, api, checkAccessibility, gotoReady, withFilledServer, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
// Tuesday, March 3, 2026, 10 AM in New York.
const NOW = '2026-03-03T15:00:00Z';

const docket = (page) => page.locator('section.docket');
const inspector = (page) => page.locator('aside.inspector');

async function openDocket(page) {
  await page.getByRole('button', { name: 'Docket', exact: true }).click();
  await page.waitForFunction(() => document.querySelector('.docket-entry, .docket-none'));
}

// What the screen draws, row by row: "# heading" or "date | what | meta".
const drawnRows = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.docket-row')]
      .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
      .map((r) => (r.querySelector('h3') ? `# ${r.textContent}` : [...r.querySelectorAll('.docket-entry > span')].map((s) => s.textContent).join(' | '))),
  );
const answeredRows = (rows) => rows.map((r) => (r.heading ? `# ${r.heading}` : `${r.date} | ${r.what} | ${r.meta}`));

const toastSays = (page, text) => page.locator('.toast', { hasText: text }).waitFor();

const cases = [
  ['the stretches, a filter, a row opening its matter at the deadline, and both calendar files', withServer(ordovan, NOW, async (page, server, root) => {
    await gotoReady(page, server.url);
    const id = await addCall(page, CRASH_CALL, '2026-03-03T02:07:00Z');
    const { no } = (await api(page, 'matter', { id })).document;
    await openDocket(page);

    const answer = await api(page, 'docket');
    assertEqual(await drawnRows(page), answeredRows(answer.rows), 'the rows as the service gives them');
    // The call of the night before (9:07 PM on March 2 in New York): its callback this week, the
    // PIP window in the next 30 days (the accident "yesterday", March 1, + 14 days, a Sunday)
    // and the negligence period two years on.
    assertEqual(answer.rows.filter((r) => r.heading).map((r) => r.heading), ['This week · 1', 'The next 30 days · 1', 'Later · 1'], 'headings');
    const pip = answer.rows.find((r) => r.what === 'PIP initial-treatment window (14 days)');
    assertEqual(pip?.date, 'Sunday, March 15, 2026', 'the PIP row');
    assertEqual(pip.section, 'month', 'the PIP row stands in the next 30 days');
    await checkAccessibility(page, 'the docket');

    await page.getByLabel('Docket by flag').selectOption('conflicts');
    await docket(page).locator('.docket-none', { hasText: 'No entry of the docket matches these filters.' }).waitFor();
    assertEqual(await docket(page).locator('.docket-entry').count(), 0, 'no row under a filter that keeps none');
    await page.getByLabel('Docket by flag').selectOption('');
    await page.getByLabel('Docket by practice area').selectOption('personal-injury');
    await page.waitForFunction(() => document.querySelectorAll('.docket-entry').length === 3);

    await docket(page).locator(`.docket-entry[data-deadline="${pip.deadlineId}"]`).click();
    const card = inspector(page).locator(`[data-deadline="${pip.deadlineId}"]`);
    await waitForFocus(card, 'the deadline the row named');
    assertEqual(await page.locator('.matter .meta').first().textContent().then((t) => t.includes(no)), true, 'its matter is open');
    assertEqual(await card.locator('.deadline-counting').textContent(), 'March 1, 2026 (incident, line 2) + 14 days = Sunday, March 15, 2026', 'how the date was counted');
    assertEqual(await card.locator('.deadline-carried').textContent(), 'Next business day: Monday, March 16, 2026 verify', 'where the rules could carry a Sunday');

    await card.getByRole('button', { name: 'Add to calendar' }).click();
    const oneName = `${no} Tillery — PIP initial-treatment window (14 days).ics`;
    await toastSays(page, `Saved ${oneName}`);
    const one = readFileSync(join(root.deliverables, no, oneName), 'utf8');
    assertEqual(one.match(/BEGIN:VEVENT/g)?.length, 1, 'one event');
    assert(one.includes('DTSTART;VALUE=DATE:20260315'), 'on its day, as a date');

    await openDocket(page);
    await docket(page).getByRole('button', { name: 'Export the docket' }).click();
    const firm = (await api(page, 'list')).firm.name;
    await toastSays(page, `Saved ${firm} — docket.ics`);
    const all = readFileSync(join(root.deliverables, `${firm} — docket.ics`), 'utf8');
    assertEqual(all.match(/BEGIN:VEVENT/g)?.length, 3, 'every row of the docket');
    assert(all.includes(one.match(/UID:.*/)[0]), 'the deadline keeps its UID in the docket');
  })],

  ['a long docket is drawn a window at a time and its far end comes when scrolled to', withFilledServer(ordovan, 4000, '2026-06-01T12:00:00Z', async (page, server) => {
    await gotoReady(page, server.url);
    await openDocket(page);
    const first = await api(page, 'docket', { limit: 50 });
    assert(first.count > 2000, `a long docket (${first.count} rows)`);
    const drawn = await docket(page).locator('.docket-row').count();
    assert(drawn > 0 && drawn < 60, `only the rows in view are drawn (${drawn})`);
    assertEqual((await drawnRows(page)).slice(0, 5), answeredRows(first.rows.slice(0, 5)), 'the first rows');

    await page.locator('.docket-scroll').evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    const last = (await api(page, 'docket', { offset: first.count - 1, limit: 1 })).rows[0];
    await page.locator('.docket-entry', { hasText: last.meta }).last().waitFor();
    const tail = await drawnRows(page);
    assertEqual(tail[tail.length - 1], answeredRows([last])[0], 'the last row, after scrolling to it');
    assertEqual(last.section, 'later', 'the far end is later');

    await page.getByLabel('Docket by flag').selectOption('urgent');
    const urgent = await api(page, 'docket', { flag: 'urgent', limit: 50 });
    await page.waitForFunction((text) => document.querySelector('.docket-row h3')?.textContent === text, urgent.rows[0].heading);
    assertEqual((await drawnRows(page)).slice(0, 5), answeredRows(urgent.rows.slice(0, 5)), 'urgent rows only');
    assert(urgent.rows.filter((r) => !r.heading).every((r) => r.meta.endsWith('urgent') || r.meta.includes('urgent ·')), 'each row is urgent');
  })],
];

await runSuite(cases, artifacts);

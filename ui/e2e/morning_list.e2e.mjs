// End-to-end: the morning list in real Chromium against browser mode, the night's calls stored
// by a server on the evening's clock and the list shown by one on the next morning's: its order,
// reasons, the call outside the firm's hours marked, each urgent matter announced once, a row
// opening its matter, and the office hours kept as a setting apart from the firm profile.
// Usage: node morning_list.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { execFileSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { assert, assertEqual, option, runSuite, skip } from './harness.mjs';
import { CRASH_CALL, api, checkAccessibility, gotoReady, makeRoot, serveAt } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
// Monday, March 2, 2026, 6 PM (the firm last looks), the night (the calls are stored) and
// Tuesday, March 3, 9 AM, in New York.
const EVENING = '2026-03-02T23:00:00Z';
const NIGHT = '2026-03-03T03:00:00Z';
const MORNING = '2026-03-03T14:00:00Z';

// A call stored as the intake line's would be, at the night's clock, without opening the window
// (an opening would move where the morning list starts); `at` is UTC, as this child's zone.
function storeCall(root, name, transcript, at) {
  const file = join(root.root, `${name}.txt`);
  writeFileSync(file, transcript);
  const env = { ...process.env, HOME: join(root.root, 'home'), XDG_CONFIG_HOME: join(root.root, 'config'), XDG_DATA_HOME: join(root.root, 'data'), TZ: 'UTC' };
  const out = execFileSync(ordovan, ['--data-dir', join(root.root, 'data'), '--now', NIGHT, 'add-call', file, '--at', at], { env, encoding: 'utf8' });
  return out.split(' ')[0]; // its number
}

const DAYTIME_CALL = [
  'Agent: Thank you for calling. Can I get your full name?',
  'Caller: Dana Whitfield.',
  "Agent: What's the best number to reach you?",
  'Caller: (407) 555-0188.',
  'Agent: What happened?',
  'Caller: My landlord will not return my deposit.',
].join('\n');

const morning = (page) => page.locator('section.morning-list');

const cases = [
  ['the night\'s calls, most pressing first, the after-hours one marked, announced once', async (page) => {
    const root = makeRoot();
    try {
      let server = await serveAt(ordovan, root, EVENING);
      let firmBefore;
      try {
        await gotoReady(page, server.url);
        firmBefore = (await api(page, 'list')).firm;
      } finally {
        await server.stop();
      }
      const daytime = storeCall(root, 'daytime', DAYTIME_CALL, '2026-03-02T15:00');
      const urgent = storeCall(root, 'crash', CRASH_CALL, '2026-03-03T02:07');
      server = await serveAt(ordovan, root, MORNING);
      try {
        await gotoReady(page, server.url);
        await morning(page).waitFor();
        assertEqual(await morning(page).locator('h2').textContent(), '2 new matters since you last looked, most pressing first', 'head');
        const rows = morning(page).locator('.morning-item');
        assertEqual(await rows.locator('.morning-open').evaluateAll((els) => els.map((e) => e.textContent.split(' ')[0])), [urgent, daytime], 'the urgent matter first');
        const first = rows.nth(0);
        assert((await first.locator('p').textContent()).startsWith('Urgent: '), 'its reason, labelled');
        assertEqual(await first.locator('.after-hours').textContent(), 'after hours', 'the call at 9:07 PM is after hours');
        assert((await first.locator('.meta').textContent()).includes('called Mon, Mar 2, 9:07 PM'), 'the call in the firm\'s zone');
        assertEqual(await rows.nth(1).locator('.after-hours').count(), 0, 'the call at 10 AM is not');
        assertEqual(await morning(page).locator('> p.meta').textContent(), 'Office hours: 9 AM to 5 PM, Monday to Friday.', 'the hours it marks by');
        await checkAccessibility(page, 'the morning list');

        // The page took the urgent matter's notice when it showed the list: asked again, none.
        const again = await api(page, 'morningList');
        assertEqual(again.items.length, 2, 'the same list');
        assertEqual(again.notices, [], 'each urgent matter is announced once');

        await first.locator('.morning-open').click();
        await page.waitForFunction((no) => document.querySelector('.matter .meta')?.textContent.includes(no), urgent);
        assertEqual(await morning(page).count(), 0, 'the list gives way to the matter');

        // The office hours are a setting of the workspace, never part of the firm profile.
        await page.getByRole('button', { name: 'Settings', exact: true }).click();
        const hours = page.locator('section[aria-labelledby="settings-hours"]');
        await hours.getByLabel('Closes at').selectOption('22');
        await hours.getByRole('button', { name: 'Save hours' }).click();
        await hours.locator('.save-note', { hasText: 'Saved: 9 AM to 10 PM, Monday to Friday.' }).waitFor();
        assertEqual(await api(page, 'firmHours'), { status: 200, opens: 9, closes: 22, line: '9 AM to 10 PM, Monday to Friday' }, 'kept');
        assertEqual((await api(page, 'list')).firm, firmBefore, 'the firm profile as it was');
        await hours.getByLabel('Opens at').selectOption('22');
        await hours.getByRole('button', { name: 'Save hours' }).click();
        await hours.locator('.form-error', { hasText: 'The office opens before it closes' }).waitFor();
      } finally {
        await server.stop();
      }
    } finally {
      root.remove();
    }
  }],
];

await runSuite(cases, artifacts);

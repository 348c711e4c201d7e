// End-to-end: the inspector's status list records a status only when one is chosen, and the toast
// of a status change takes it back with "Undo", each recorded once in the matter's audit trail.
// Usage: node status_undo.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { existsSync } from 'node:fs';
import { assertEqual, focusOn, option, runSuite, skip } from './harness.mjs';
import { api, checkAccessibility, gotoReady, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
const NOW = '2026-03-03T15:00:00Z';
const QUIROGA = 'seed_OV20260019'; // engaged

const select = (page) => page.locator('aside.inspector').getByLabel('Matter status');
const trail = async (page) => (await api(page, 'history', { matterId: QUIROGA })).entries;
const storedStatus = async (page) => (await api(page, 'matter', { id: QUIROGA })).inspector.status.options.find((o) => o.selected).value;

async function openQuiroga(page, server) {
  await gotoReady(page, server.url + '#sample');
  await page.locator(`.rail-item[data-id="${QUIROGA}"]`).click();
  await page.locator('.matter h1', { hasText: 'Quiroga' }).waitFor();
  await select(page).waitFor();
}

const cases = [
  ['arrow keys move the highlight and record nothing; Enter and Space record the highlighted status once', withServer(ordovan, NOW, async (page, server) => {
    await openQuiroga(page, server);
    await focusOn(select(page), 'the status list');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    // The list shows where the highlight is: two statuses past "engaged".
    assertEqual(await select(page).inputValue(), 'declined', 'the highlight after two presses');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assertEqual(await select(page).inputValue(), 'declined', 'the highlight back where it was');
    assertEqual(await trail(page), [], 'nothing recorded while the highlight moves');
    assertEqual(await storedStatus(page), 'engaged', 'the stored status');

    await page.keyboard.press('Enter');
    await page.locator('.toast', { hasText: 'Status: Declined' }).waitFor();
    const afterEnter = await trail(page);
    assertEqual(afterEnter.map((e) => [e.change, e.what]), [['status', 'Status: declined']], 'one entry for the choice');
    assertEqual(await storedStatus(page), 'declined', 'the status chosen');

    await page.locator('.toast', { hasText: 'Status: Declined' }).waitFor();
    await focusOn(select(page), 'the status list again');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Space');
    await page.locator('aside.inspector .history-list li', { hasText: 'Status: engaged' }).waitFor();
    assertEqual((await trail(page)).length, 2, 'Space records one more');
    // Leaving the list with a highlight not chosen puts the stored status back.
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.locator('.matter h1').click();
    assertEqual(await select(page).inputValue(), 'engaged', 'the list shows the stored status again');
    assertEqual((await trail(page)).length, 2, 'nothing recorded by leaving');
    await checkAccessibility(page, 'the status list and the History');
  })],

  ['a status chosen with the mouse is recorded once, and Undo puts it back as an entry of its own', withServer(ordovan, NOW, async (page, server) => {
    await openQuiroga(page, server);
    await select(page).selectOption('closed');
    const toast = page.locator('.toast', { hasText: 'Status: Closed' });
    await toast.waitFor();
    await toast.getByRole('button', { name: 'Undo' }).click();
    await page.locator('.toast', { hasText: 'Undone' }).waitFor();
    assertEqual(await storedStatus(page), 'engaged', 'the status before the change');
    assertEqual(await select(page).inputValue(), 'engaged', 'the list shows it');
    const entries = await trail(page);
    // One entry for the choice, one for the undo.
    assertEqual(entries.map((e) => [e.change, e.what]), [['undo', 'Undone: Status: closed'], ['status', 'Status: closed']], 'newest first');
    await page.locator('aside.inspector .small-timeline li', { hasText: 'Undone: Status: closed' }).waitFor();
    // The toast of the undo has nothing to undo.
    assertEqual(await page.locator('.toast button').count(), 0, 'no Undo on the undo');
  })],

  ['the name given in Settings is the one a change records, in the timeline and the History', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url + '#sample');
    // Asked on first use, offering the account's name; answered in Settings.
    await page.locator('.person-ask').waitFor();
    await page.getByRole('button', { name: 'Settings' }).click();
    const field = page.locator('article.settings .person-settings').getByLabel('Your name');
    await field.fill('Dana Whitfield');
    await page.locator('article.settings .person-settings').getByRole('button', { name: 'Save name' }).click();
    await page.locator('article.settings .person-settings .meta', { hasText: 'Saved.' }).waitFor();
    assertEqual((await api(page, 'person')).name, 'Dana Whitfield', 'saved on this computer');
    await openQuiroga(page, server);
    await select(page).selectOption('closed');
    await page.locator('aside.inspector .small-timeline li', { hasText: 'Status: closed · by Dana Whitfield' }).waitFor();
    await page.locator('.matter .doc-timeline li', { hasText: 'Status: closed · by Dana Whitfield' }).waitFor();
    const [entry] = await trail(page);
    assertEqual([entry.person, entry.change], ['Dana Whitfield', 'status'], 'the trail names her');
    await page.locator('aside.inspector .history-list li', { hasText: 'by Dana Whitfield' }).waitFor();
  })],
];

process.exit(await runSuite(cases, artifacts));

// End-to-end: the help document, the first-run tour and the keyboard shortcuts in real Chromium
// against browser mode. Usage: node screens_help_tour.e2e.mjs --ordovan <path> [--artifacts <dir>].
import { existsSync } from 'node:fs';
import { assert, assertEqual, focusOn, option, runSuite, skip, waitForFocus, waitForFocusWithin } from './harness.mjs';
import { api, checkAccessibility, gotoReady, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
const NOW = '2026-03-03T15:00:00Z';

const TITLES = [
  'Every matter, newest first',
  'Add a call',
  'A document, not a form',
  'Conflicts are flagged, never decided',
  'Intake complete, then export',
];

const card = (page) => page.locator('.tour-card');

// The page tells the service (`tourDone`, `tourReset`) without waiting for it: `told` is the
// page's own request to it, watched for from before the action that sends it, and the memory is
// read once the service has answered that.
function telling(page, command) {
  const answered = page.waitForResponse((r) => new URL(r.url()).pathname === `/api/${command}`);
  answered.catch(() => {}); // a case that fails first closes the page under it
  return answered;
}
async function tourSeen(page, told, expected, what) {
  await told;
  assertEqual((await api(page, 'tour')).seen, expected, what);
}
// The first opening shows the tour; Escape ends it once it is there (a press before it is drawn
// would end nothing).
async function endTour(page) {
  await card(page).waitFor();
  await page.keyboard.press('Escape');
  await card(page).waitFor({ state: 'detached' });
}
const cardBox = (page) => card(page).boundingBox();
const frameBox = (page) => page.locator('.tour-frame').boundingBox();

async function rect(page, selector) {
  return page.locator(selector).first().evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { top: r.top, left: r.left, bottom: r.bottom, width: r.width, height: r.height };
  });
}

// Where the card must sit for a target rectangle in a window of the page's size.
async function expectPlaced(page, target, what) {
  const { w, h } = await page.evaluate(() => ({ w: window.innerWidth, h: window.innerHeight }));
  const box = await cardBox(page);
  if (!target) {
    assertEqual([box.y, box.x], [h / 2 - 80, w / 2 - 160], `${what}: centred`);
    assertEqual(await page.locator('.tour-frame').count(), 0, `${what}: no highlight`);
    return;
  }
  const top = Math.min(target.bottom + 10, h - 190);
  const left = Math.max(12, Math.min(target.left, w - 340));
  assertEqual([Math.round(box.y), Math.round(box.x)], [Math.round(top), Math.round(left)], `${what}: card place`);
  const frame = await frameBox(page);
  assertEqual(
    [frame.x, frame.y, frame.width, frame.height].map(Math.round),
    [target.left - 4, target.top - 4, target.width + 8, target.height + 8].map(Math.round),
    `${what}: highlight 4 px outside the target`,
  );
}

const cases = [
  ['the tour walks its five marks, placed near the window edges, and is remembered', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    await card(page).waitFor();
    assertEqual(await page.getByRole('region', { name: 'Getting started' }).count(), 1, 'labelled layer');
    assertEqual(await page.locator('.empty h1').count(), 1, 'over the empty state');
    // Presses reach the window under the layer. Leaving the matter view hides the tour unseen; it
    // starts again from its first mark on the way back.
    await card(page).getByRole('button', { name: 'Next' }).click();
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.locator('article.settings').waitFor();
    assertEqual(await card(page).count(), 0, 'hidden outside the matter view');
    await page.getByRole('button', { name: 'Settings' }).click();
    await card(page).locator('.tour-position', { hasText: '1 of 5' }).waitFor();
    assertEqual((await api(page, 'tour')).seen, false, 'not marked seen');
    const titles = [];
    for (let i = 0; i < 5; i++) {
      titles.push(await card(page).locator('.tour-title').textContent());
      assertEqual(await card(page).locator('.tour-position').textContent(), `${i + 1} of 5`, 'position');
      if (i === 0) {
        // The rail reaches the bottom edge: the card keeps 190 px above it.
        await expectPlaced(page, await rect(page, '[data-tour="rail"]'), 'rail');
        assertEqual((await cardBox(page)).y, 900 - 190, 'rail: 190 px above the bottom');
        await checkAccessibility(page, 'tour');
      }
      if (i === 1) {
        // The button sits near the right edge: the card keeps 340 px from it.
        await expectPlaced(page, await rect(page, '[data-tour="add"]'), 'add');
        assertEqual((await cardBox(page)).x, 1440 - 340, 'add: 340 px from the right edge');
      }
      if (i >= 2) await expectPlaced(page, null, TITLES[i]);
      const buttons = await card(page).getByRole('button').allTextContents();
      assertEqual(buttons, i < 4 ? ['Done', 'Next'] : ['Done'], `buttons on mark ${i + 1}`);
      if (i < 4) await card(page).getByRole('button', { name: 'Next' }).click();
    }
    assertEqual(titles, TITLES, 'marks in order');
    const done = telling(page, 'tourDone');
    await card(page).getByRole('button', { name: 'Done' }).click();
    assertEqual(await card(page).count(), 0, 'ended');
    await tourSeen(page, done, true, 'remembered');
    await page.reload();
    await page.locator('.empty h1').waitFor();
    assertEqual(await card(page).count(), 0, 'not shown again');
  })],

  ['with a matter selected the marks point at the document and the inspector', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url + '#sample');
    await page.locator('.matter h1').waitFor();
    await card(page).waitFor();
    for (let i = 0; i < 2; i++) await card(page).getByRole('button', { name: 'Next' }).click();
    for (const [target, what] of [['summary', 'summary'], ['conflicts', 'conflicts'], ['complete', 'complete']]) {
      await expectPlaced(page, await rect(page, `[data-tour="${target}"]`), what);
      if (target !== 'complete') await card(page).getByRole('button', { name: 'Next' }).click();
    }
    // Escape ends the tour anywhere in the window.
    await page.getByRole('button', { name: 'Add a call' }).click();
    await page.getByRole('dialog', { name: 'Add a call' }).waitFor();
    const done = telling(page, 'tourDone');
    await page.keyboard.press('Escape');
    assertEqual(await card(page).count(), 0, 'Escape ended the tour');
    assertEqual(await page.getByRole('dialog', { name: 'Add a call' }).count(), 1, "the tour's Escape leaves the dialog open");
    await tourSeen(page, done, true, 'Escape stores "done"');
    await page.keyboard.press('Escape');
    await page.getByRole('dialog', { name: 'Add a call' }).waitFor({ state: 'detached' });
  })],

  ['the help document, and "Show the tour again"', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    await endTour(page);
    await page.getByRole('button', { name: 'Help' }).click();
    const help = page.locator('article.help');
    await help.waitFor();
    assertEqual(await help.locator('> p.meta').textContent(), 'Ordovan · Legal intake & matter records', 'meta line');
    assertEqual(await help.locator('h2').allTextContents(), ['How it works', 'Keyboard', 'Guides', 'About'], 'headings');
    const steps = await help.locator('.help-steps li').allTextContents();
    assertEqual(steps.length, 5, 'five steps');
    assertEqual(steps[0], 'Calls arrive as matter files. The intake line answers after hours. By morning each call is a matter: summary, parties, conflict check, candidate deadlines and a next action.', 'first step');
    assertEqual(await help.locator('.help-steps strong').first().textContent(), 'Calls arrive as matter files.', 'title in bold');
    assertEqual(await help.locator('.keys tbody tr').allTextContents(), ['NAdd a call', 'RReports', '?Help', '/Search matters (Ctrl+F too)', 'EscClose a dialog or the tour'], 'keyboard table');
    assertEqual(await help.locator('.keys kbd').count(), 5, 'key caps');
    const guide = help.getByRole('link', { name: 'Quick-start guide (PDF)' });
    assertEqual([await guide.getAttribute('href'), await guide.getAttribute('target')], ['/quick-start.pdf', '_blank'], 'guide link');
    const pdf = await page.evaluate(async () => {
      const r = await fetch('/quick-start.pdf');
      return [r.status, r.headers.get('Content-Type'), new TextDecoder().decode((await r.arrayBuffer()).slice(0, 5))];
    });
    assertEqual(pdf, [200, 'application/pdf', '%PDF-'], 'the guide is served');
    const about = await help.locator('h2:has-text("About") ~ p').allTextContents();
    assertEqual(about[0], 'Ordovan 1.0.0 · Tarrow · Portland, Maine', 'about line');
    assert(/^Support: [a-z.]+@example\.com$/.test(about[1]), about[1]);
    await checkAccessibility(page, 'help');

    const reset = telling(page, 'tourReset');
    await help.getByRole('button', { name: 'Show the tour again' }).click();
    await card(page).waitFor();
    assertEqual(await card(page).locator('.tour-position').textContent(), '1 of 5', 'from the first mark');
    assertEqual(await page.locator('article.help').count(), 0, 'back in the matter view');
    await tourSeen(page, reset, false, 'forgotten');
  })],

  ['N and ? work on the window but not inside fields', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    await endTour(page);
    await page.keyboard.press('?');
    await page.locator('article.help').waitFor();
    await page.keyboard.press('?');
    assertEqual(await page.locator('article.help').count(), 1, 'a second ? keeps help');

    // A selection list keeps its keys.
    await focusOn(page.getByRole('combobox', { name: 'Workspace' }), 'the workspace selector');
    await page.keyboard.press('n');
    assertEqual(await page.getByRole('dialog').count(), 0, 'nothing opened from the selector');

    await page.getByRole('link', { name: 'Ordovan' }).click();
    await page.locator('.empty h1').waitFor();
    await page.keyboard.press('Shift+N');
    const dialog = page.getByRole('dialog', { name: 'Add a call' });
    await dialog.waitFor();
    // The dialog moves focus in once drawn; a click before that would have it taken away again.
    await waitForFocusWithin(page, '[role="dialog"]', 'the dialog');
    const number = dialog.getByLabel("Caller's number");
    await number.click();
    await waitForFocus(number, "the caller's number");
    await page.keyboard.type('N?n');
    assertEqual(await number.inputValue(), 'N?n', 'the letters are typed');
    assertEqual(await page.getByRole('dialog').count(), 1, 'one dialog');
    assertEqual(await page.locator('article.help').count(), 0, '? inside a field does not switch');
    await dialog.getByLabel('Or paste the transcript').click();
    await waitForFocus(dialog.getByLabel('Or paste the transcript'), 'the transcript');
    await page.keyboard.type('N');
    assertEqual(await dialog.locator('textarea').inputValue(), 'N', 'typed into the text area');
  })],
];

await runSuite(cases, artifacts);

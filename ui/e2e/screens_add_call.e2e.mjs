// End-to-end: the add-a-call dialog in real Chromium against browser mode on a fixed clock.
// Usage: node screens_add_call.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { existsSync } from 'node:fs';
import { assert, assertEqual, focusOn, option, runSuite, skip, waitForFocusWithin } from './harness.mjs';
import { CRASH_CALL, addCall, api, checkAccessibility, gotoReady, localMinute, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
const NOW = '2026-03-03T15:00:00Z';
const NO_TRANSCRIPT = "Add the call's transcript — paste it or choose the transcript file. The recording is kept with the matter either way.";

const dialog = (page) => page.getByRole('dialog', { name: 'Add a call' });

async function openDialog(page, server) {
  await gotoReady(page, server.url);
  await page.locator('.rail-head').waitFor();
  await page.getByRole('button', { name: 'Add a call' }).click();
  await dialog(page).waitFor();
  // The start time arrives from the service: now, in local time, to the minute.
  await page.waitForFunction(() => document.querySelector('input[type="datetime-local"]')?.value !== '');
}

const cases = [
  ['too short a transcript shows the error and keeps the recording', withServer(ordovan, NOW, async (page, server) => {
    await openDialog(page, server);
    const d = dialog(page);
    assertEqual(await d.locator('.lede').textContent(), 'For a call that came in somewhere other than the intake line. Ordovan reads the transcript and builds the matter file.', 'lede');
    assertEqual(await d.getByLabel('When the call came in').inputValue(), localMinute(NOW), 'now in local time');
    assertEqual(await d.getByLabel('Call recording (audio)').getAttribute('accept'), 'audio/*,.m4a,.mp3,.wav,.aac', 'recording kinds');
    assertEqual(await d.getByLabel('Transcript file (.txt, .vtt, .srt or .json)').getAttribute('accept'), '.txt,.vtt,.srt,.json,text/plain,application/json', 'transcript kinds');
    await d.getByLabel('Call recording (audio)').setInputFiles({ name: 'call.m4a', mimeType: 'audio/mp4', buffer: Buffer.alloc(64) });
    await d.getByRole('button', { name: 'Build the matter file' }).click();
    await d.locator('.form-error', { hasText: NO_TRANSCRIPT }).waitFor();
    assertEqual(await d.getByLabel('Call recording (audio)').evaluate((el) => el.files[0]?.name), 'call.m4a', 'recording kept');
    await d.getByLabel('Or paste the transcript').fill('Caller: just one line');
    await d.getByRole('button', { name: 'Build the matter file' }).click();
    await d.locator('.form-error', { hasText: NO_TRANSCRIPT }).waitFor();
    assertEqual((await api(page, 'list')).rail.count, 0, 'nothing built');

    // An empty start time builds nothing either, and everything typed stays.
    await d.getByLabel('Or paste the transcript').fill(CRASH_CALL);
    await d.getByLabel('When the call came in').fill('');
    await d.getByLabel("Caller's number").fill('305 555 0112');
    await d.getByRole('button', { name: 'Build the matter file' }).click();
    await d.locator('.form-error', { hasText: 'Enter when the call came in.' }).waitFor();
    assertEqual(await d.getByLabel("Caller's number").inputValue(), '305 555 0112', 'number kept');
    assertEqual(await d.getByLabel('Or paste the transcript').inputValue(), CRASH_CALL, 'transcript kept');
    assertEqual((await api(page, 'list')).rail.count, 0, 'still nothing built');

    // A press on the backdrop closes the form; one on the card does not.
    await d.locator('.lede').click();
    assertEqual(await dialog(page).count(), 1, 'a press on the card keeps it');
    await checkAccessibility(page, 'add-a-call dialog');
    await page.mouse.click(5, 5);
    assertEqual(await dialog(page).count(), 0, 'the backdrop closes it');
  })],

  ['a JSON transcript file fills the start and the number and loads its whole text', withServer(ordovan, NOW, async (page, server) => {
    await openDialog(page, server);
    const d = dialog(page);
    const text = JSON.stringify({ started_at: '2026-03-02T22:14:05Z', caller_number: '+1 305 555 0100', lines: [{ speaker: 'agent', text: 'Hello' }] }, null, 2);
    await d.getByLabel('Transcript file (.txt, .vtt, .srt or .json)').setInputFiles({ name: 'call.json', mimeType: 'application/json', buffer: Buffer.from(text) });
    await d.getByText('Or paste the transcript (loaded from call.json)').waitFor();
    await page.waitForFunction(() => document.querySelector('input[type="tel"]').value !== '');
    assertEqual(await d.getByLabel('When the call came in').inputValue(), localMinute('2026-03-02T22:14:05Z'), 'local time to the minute');
    assertEqual(await d.getByLabel("Caller's number").inputValue(), '+1 305 555 0100', 'number');
    assertEqual(await d.locator('textarea').inputValue(), text, 'the whole file text');
    // A plain-text file changes only the transcript.
    await d.getByLabel('Transcript file (.txt, .vtt, .srt or .json)').setInputFiles({ name: 'call.txt', mimeType: 'text/plain', buffer: Buffer.from(CRASH_CALL) });
    await d.getByText('Or paste the transcript (loaded from call.txt)').waitFor();
    assertEqual(await d.locator('textarea').inputValue(), CRASH_CALL, 'replaced');
    assertEqual(await d.getByLabel("Caller's number").inputValue(), '+1 305 555 0100', 'number unchanged');
  })],

  ['building plays the six steps, then selects the new matter at the top of the rail, marked New', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    await addCall(page, CRASH_CALL.replace('Owen Tillery', 'Maria Gonzalez'), '2026-03-01T09:00');
    await openDialog(page, server);
    const d = dialog(page);
    await d.getByLabel('Call recording (audio)').setInputFiles({ name: 'call.m4a', mimeType: 'audio/mp4', buffer: Buffer.alloc(3355443) });
    await d.getByLabel('Or paste the transcript').fill(CRASH_CALL);
    await d.getByLabel('When the call came in').fill('2026-03-02T21:07');
    // Every count of drawn steps is recorded in the page as it changes, so a slow test machine
    // that looks late still sees whether they came one at a time.
    await page.evaluate(() => {
      window.__stepCounts = [];
      new MutationObserver(() => window.__stepCounts.push(document.querySelectorAll('ol.build-steps li').length))
        .observe(document.body, { childList: true, subtree: true });
    });
    await d.getByRole('button', { name: 'Build the matter file' }).click();
    const steps = d.locator('ol.build-steps li');
    await steps.first().waitFor();
    // A press on the backdrop while the steps play does not close the dialog.
    await page.mouse.click(5, 5);
    await steps.nth(5).waitFor();
    const counts = await page.evaluate(() => window.__stepCounts);
    assert(counts.some((n) => n > 0 && n < 6), `the steps appear one at a time (seen ${[...new Set(counts)]})`);
    const texts = await steps.allTextContents();
    assertEqual(texts[0], `Read ${CRASH_CALL.split('\n').length} transcript lines and kept the recording (3.2 MB)`, 'first step');
    assert(/^Paired \d+ questions? with the caller's answers$/.test(texts[1]), texts[1]);
    assert(/^Found \d+ (party|parties) — \d+ on the other side, \d+ insurers?$/.test(texts[2]), texts[2]);
    assert(/^Checked every party against 1 matter — (\d+ flags?|no matches)$/.test(texts[3]), texts[3]);
    assert(/^\d+ candidate deadlines? from \d+ dates? in the call$/.test(texts[4]), texts[4]);
    assertEqual(texts[5], 'Next action set', 'last step');
    await dialog(page).waitFor({ state: 'detached' });

    const first = page.locator('.rail-item').first();
    // The rail is redrawn from the list that follows the build; wait for it rather than race it.
    await page.waitForFunction(() => document.querySelector('.rail-item')?.getAttribute('aria-current') === 'true', null, { timeout: 5000 }).catch(() => {});
    assertEqual(await first.getAttribute('aria-current'), 'true', 'the new matter is selected');
    assertEqual(await first.locator('.badge.new').textContent(), 'New', 'marked New');
    const list = await api(page, 'list');
    assertEqual(list.rail.count, 2, 'two matters');
    await page.locator('.matter h1', { hasText: list.rail.items[0].title }).waitFor();
    await page.locator('figure.recording audio').waitFor();
  })],

  ['the dialog keeps focus inside, Esc and Cancel give it back to the opener, Esc waits for a build', withServer(ordovan, NOW, async (page, server) => {
    // Without the first-start tour, whose own Escape would come first.
    await gotoReady(page, server.url);
    await api(page, 'tourDone');
    await page.reload();
    await page.locator('.rail-head .count', { hasText: '0' }).waitFor();
    const opener = page.getByRole('button', { name: 'Add a call' });
    const focusedInDialog = () => page.evaluate(() => Boolean(document.activeElement?.closest('[role="dialog"]')));
    const focusedIsOpener = () => page.evaluate(() => document.activeElement?.textContent === 'Add a call' && document.activeElement.closest('.header') !== null);
    for (const close of ['Escape', 'Cancel']) {
      await focusOn(opener, '"Add a call"');
      await page.keyboard.press('Enter');
      await dialog(page).waitFor();
      // Focus moves in once the dialog is drawn; a loaded machine draws it a little later.
      await waitForFocusWithin(page, '[role="dialog"]', 'the dialog');
      for (const key of [...Array(14).fill('Tab'), ...Array(14).fill('Shift+Tab')]) {
        await page.keyboard.press(key);
        assert(await focusedInDialog(), `focus left the dialog after ${key}`);
      }
      if (close === 'Escape') await page.keyboard.press('Escape');
      else await dialog(page).getByRole('button', { name: 'Cancel' }).click();
      await dialog(page).waitFor({ state: 'detached' });
      await page.waitForFunction(() => document.activeElement?.closest('.header') !== null);
      assert(await focusedIsOpener(), `focus returns to "Add a call" after ${close}`);
    }
    // While the matter is being built, Esc leaves the dialog open; it closes once the steps end.
    await opener.click();
    await dialog(page).getByLabel('Or paste the transcript').fill(CRASH_CALL);
    await dialog(page).getByRole('button', { name: 'Build the matter file' }).click();
    await dialog(page).locator('ol.build-steps li').first().waitFor();
    await page.keyboard.press('Escape');
    await dialog(page).locator('ol.build-steps li').nth(5).waitFor();
    await dialog(page).waitFor({ state: 'detached' });
    assertEqual((await api(page, 'list')).rail.count, 1, 'the call was built');
  })],
];

await runSuite(cases, artifacts);

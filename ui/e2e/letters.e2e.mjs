// End-to-end: letters from the matter inspector in real Chromium against browser mode on a fixed
// clock: the button follows the matter (engagement for a call qualified In, non-engagement once
// declined), writing saves the PDF beside the bundle, records who signed it, and the bundle then
// carries the letter and verifies.
// Usage: node letters.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { assert, assertEqual, option, runSuite, skip } from './harness.mjs';
import { CRASH_CALL, addCall, api, checkAccessibility, gotoReady, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
const NOW = '2026-03-03T15:00:00Z';

const inspector = (page) => page.locator('aside.inspector');
const statusCard = (page) => inspector(page).locator('[data-tour="complete"]');

const cases = [
  ['the inspector writes the letter that fits the matter, and the bundle carries it', withServer(ordovan, NOW, async (page, server, root) => {
    await gotoReady(page, server.url);
    const id = await addCall(page, CRASH_CALL, '2026-03-03T02:07:00Z');
    await gotoReady(page, server.url); // the rail shows the call added behind its back
    await page.locator(`.rail-item[data-id="${id}"]`).click();
    await inspector(page).locator('.next-action').waitFor();
    const m = (await api(page, 'matter', { id })).document;

    // Qualified In: the engagement letter is offered.
    await statusCard(page).getByRole('button', { name: 'Write engagement letter' }).waitFor();
    await checkAccessibility(page, 'inspector with the letter button');

    // Declined: the non-engagement letter instead.
    await statusCard(page).getByLabel('Matter status').selectOption('declined');
    const button = statusCard(page).getByRole('button', { name: 'Write non-engagement letter' });
    await button.waitFor();
    await button.click();
    const file = `${m.no} ${m.title.split(' — ')[0]} — non-engagement letter.pdf`;
    await page.locator('.toast', { hasText: `Saved ${file}` }).waitFor();
    await inspector(page).locator('.small-timeline li', { hasText: 'Non-engagement letter written · by Attorney' }).waitFor();
    assertEqual(readdirSync(join(root.deliverables, m.no)), [file], 'saved in the matter folder');
    assert(await button.isEnabled(), 'usable again afterwards');

    await statusCard(page).getByRole('button', { name: 'Export matter bundle' }).click();
    const bundle = `${m.no} ${m.title.split(' — ')[0]} — matter bundle.zip`;
    await page.locator('.toast', { hasText: `Saved ${bundle}` }).waitFor();
    const verified = execFileSync(ordovan, ['verify', join(root.deliverables, m.no, bundle)], { encoding: 'utf8' });
    // The bundle carries the matter's changes as audit.jsonl beside its files.
    assert(verified.includes('INTACT: 6 of 6 files'), verified);
    assert(verified.includes('audit   audit.jsonl — 3 entries hold together'), verified);
    assert(verified.includes(`documents/${file}`), verified);
  })],

  ['Settings › Letters saves the contact block and wording the next letter prints', withServer(ordovan, NOW, async (page, server, root) => {
    await gotoReady(page, server.url);
    const id = await addCall(page, CRASH_CALL, '2026-03-03T02:07:00Z');
    await page.getByRole('button', { name: 'Settings' }).click();
    const letters = page.locator('article.settings section[aria-labelledby="settings-letters"]');
    await letters.waitFor();
    const telephone = letters.getByLabel('Telephone');
    await telephone.focus();
    await page.waitForFunction(() => document.activeElement?.closest('label')?.textContent?.startsWith('Telephone'));
    await telephone.fill('(305) 555-0100');
    await letters.getByLabel('Signed by (when nobody is named)').fill('Dana Vale');
    await letters.getByRole('group', { name: 'Engagement letter', exact: true }).getByLabel("Before the letter's body").fill('Dear {callerName}: welcome to {firmName}.');
    await letters.getByRole('button', { name: 'Save letters' }).click();
    await letters.locator('.save-note', { hasText: 'Saved.' }).waitFor();
    await checkAccessibility(page, 'settings with the letters');

    const stored = (await api(page, 'letterSettings')).settings;
    assertEqual([stored.telephone, stored.signedBy], ['(305) 555-0100', 'Dana Vale'], 'saved');
    assertEqual(stored.engagement.opening, 'Dear {callerName}: welcome to {firmName}.', 'wording saved');
    const written = await api(page, 'writeLetter', { matterId: id, kind: 'engagement' });
    assert(typeof written.path === 'string', `writeLetter answered ${written.error}`);
    const text = execFileSync('pdftotext', ['-raw', written.path, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    assert(text.includes('Telephone (305) 555-0100'), text);
    assert(text.includes('Dear Owen Tillery: welcome to Your firm.'), text);
    assert(existsSync(join(root.deliverables, written.path.split('/').slice(-2)[0])), 'saved under the deliverables folder');
  })],
];

await runSuite(cases, artifacts);

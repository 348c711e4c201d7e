// End-to-end: the settings screen in real Chromium against browser mode on a fixed clock.
// Usage: node screens_settings.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { existsSync, readdirSync } from 'node:fs';
import { assert, assertEqual, option, runSuite, skip } from './harness.mjs';
import { api, checkAccessibility, gotoReady, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
const NOW = '2026-03-03T15:00:00Z';

const screen = (page) => page.locator('article.settings');

async function openSettings(page, url) {
  await gotoReady(page, url);
  await page.getByRole('button', { name: 'Settings' }).click();
  await screen(page).waitFor();
}

const cases = [
  ['the firm profile round trip', withServer(ordovan, NOW, async (page, server) => {
    await openSettings(page, server.url);
    const s = screen(page);
    assertEqual(await s.locator('h2').allTextContents(), ['The firm', 'Intake line', 'Export'], 'sections');
    assertEqual(
      await s.locator('.areas label').allTextContents(),
      ['Personal injury', 'Family law', 'Criminal defense', 'Immigration', 'Employment', 'Estates & probate', 'Bankruptcy', 'Real estate'],
      'area boxes',
    );
    assertEqual(await s.locator('legend').textContent(), 'Practice areas — calls outside these are marked Refer', 'caption');

    await s.getByLabel('Firm name').fill('Reyes & Park');
    assertEqual(await s.locator('> p.meta').textContent(), 'Reyes & Park', 'the meta line follows the name');
    const state = s.getByLabel('Home state');
    await state.fill('');
    await state.pressSequentially('flx');
    assertEqual(await state.inputValue(), 'FL', 'upper-cased, two characters');
    await s.getByLabel('Time zone').fill('America/Chicago');
    const before = (await api(page, 'list')).firm.areas;
    assert(before.includes('family'), `family among ${before}`);
    await s.getByLabel('Family law').uncheck();
    await s.getByLabel('Family law').check();

    // The intake line: trimmed fields, the encoded post-call address, the check button's rule.
    const check = s.getByRole('button', { name: 'Save and check for new calls' });
    await s.getByLabel('Firm key').pressSequentially(' harbor&vale ');
    assertEqual(await s.getByLabel('Firm key').inputValue(), 'harbor&vale', 'trimmed at both ends');
    const address = await s.locator('code.address').textContent();
    assert(address.endsWith('/api/intake?firm=harbor%26vale'), address);
    assert(await check.isDisabled(), 'no secret yet');
    const secret = s.getByLabel('Signing secret');
    assertEqual(await secret.getAttribute('type'), 'password', 'a password field');
    assertEqual(await secret.getAttribute('autocomplete'), 'off', 'not offered for autocompletion');
    await secret.fill('  s3cret-value  ');
    assert(await check.isEnabled(), 'enabled with a secret');
    await checkAccessibility(page, 'settings');

    await s.getByRole('button', { name: 'Save', exact: true }).click();
    await s.locator('.save-note', { hasText: 'Saved.' }).waitFor();
    const firm = (await api(page, 'list')).firm;
    assertEqual([firm.name, firm.state, firm.serviceStates, firm.timezone], ['Reyes & Park', 'FL', ['FL'], 'America/Chicago'], 'saved fields');
    assertEqual(firm.areas, [...before.filter((a) => a !== 'family'), 'family'], 'family moved to the end');
    assertEqual([firm.intakeLine.firmKey, firm.intakeLine.secret, firm.secretSet], ['harbor&vale', '', true], 'key kept, secret never shown back');
    await page.locator('.workspace-card h2', { hasText: 'Reyes & Park' }).waitFor();
    assert((await page.locator('.workspace-card .meta').textContent()).endsWith(' · intake line connected'), 'the card sees the secret');
    assertEqual(await page.getByRole('combobox', { name: 'Workspace' }).locator('option').first().textContent(), 'Reyes & Park', 'the selector names the firm');

    // Back again: a fresh copy, the password field empty, the check still possible with the kept secret.
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'Settings' }).click();
    await screen(page).waitFor();
    assertEqual(await s.locator('.save-note').count(), 0, 'the note is gone');
    assertEqual(await s.getByLabel('Signing secret').inputValue(), '', 'the secret is not shown');
    assertEqual(await s.getByLabel('Firm name').inputValue(), 'Reyes & Park', 'saved name');
    assert(await s.getByRole('button', { name: 'Save and check for new calls' }).isEnabled(), 'the stored secret counts');
  })],

  ['an unknown time zone is refused and nothing is saved', withServer(ordovan, NOW, async (page, server) => {
    await openSettings(page, server.url);
    const s = screen(page);
    const before = (await api(page, 'list')).firm;
    await s.getByLabel('Firm name').fill('Changed name');
    await s.getByLabel('Time zone').fill('Mars/Olympus');
    await s.getByRole('button', { name: 'Save', exact: true }).click();
    await s.locator('.form-error', { hasText: 'Unknown time zone: Mars/Olympus' }).waitFor();
    assertEqual(await s.locator('.save-note').count(), 0, 'no "Saved."');
    const after = (await api(page, 'list')).firm;
    assertEqual([after.name, after.timezone], [before.name, before.timezone], 'nothing saved');
  })],

  ['the sample workspace has no intake-line fields and exports every matter', withServer(ordovan, NOW, async (page, server, root) => {
    await openSettings(page, server.url + '#sample');
    const s = screen(page);
    await page.waitForFunction(() => document.querySelector('article.settings > p.meta')?.textContent === 'Sample workspace · Synthetic records');
    assertEqual(await s.getByLabel('Firm key').count(), 0, 'no firm key');
    assertEqual(await s.getByRole('button', { name: 'Save and check for new calls' }).count(), 0, 'no check');
    assertEqual(await s.locator('code.address').count(), 0, 'no address');
    await s.getByText('The sample workspace is not connected to a phone line.').waitFor();
    assertEqual(
      await s.locator('h2:has-text("Export") + p').textContent(),
      "Every matter in this workspace — matter files, transcripts, documents and a manifest — in one bundle. Only this workspace's records are included.",
      'export paragraph',
    );
    await s.getByRole('button', { name: 'Export every matter' }).click();
    await page.locator('.toast', { hasText: 'Exported 5 matters' }).waitFor();
    const files = readdirSync(root.deliverables);
    assert(files.length === 1 && files[0].endsWith(' — all matters.zip'), `saved ${files}`);
  })],
];

await runSuite(cases, artifacts);

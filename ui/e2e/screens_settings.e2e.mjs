// End-to-end: the settings screen in real Chromium against browser mode on a fixed clock.
// Usage: node screens_settings.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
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
    assertEqual(await s.locator('h2').allTextContents(), ['The firm', 'Intake line', 'Firm store', 'Letters', 'Office hours', 'Backups', 'Export'], 'sections');
    assertEqual(
      await s.locator('.areas label').allTextContents(),
      ['Personal injury', 'Family law', 'Criminal defense', 'Immigration', 'Employment', 'Estates & probate', 'Bankruptcy', 'Real estate'],
      'area boxes',
    );
    assertEqual(await s.locator('.areas legend').textContent(), 'Practice areas — calls outside these are marked Refer', 'caption');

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
    // The selector's names come with the list the save asks for again, a moment after the card.
    await page.getByRole('combobox', { name: 'Workspace' }).locator('option').first().filter({ hasText: 'Reyes & Park' }).waitFor({ state: 'attached' });

    // Back again: a fresh copy, the password field empty, the check still possible with the kept secret.
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'Settings' }).click();
    await screen(page).waitFor();
    assertEqual(await s.locator('.save-note').count(), 0, 'the note is gone');
    assertEqual(await s.getByLabel('Signing secret').inputValue(), '', 'the secret is not shown');
    assertEqual(await s.getByLabel('Firm name').inputValue(), 'Reyes & Park', 'saved name');
    assert(await s.getByRole('button', { name: 'Save and check for new calls' }).isEnabled(), 'the stored secret counts');
  })],

  ['the service address: refused with the reason, saved, followed by the post-call address, reset', withServer(ordovan, NOW, async (page, server) => {
    await openSettings(page, server.url);
    const s = screen(page);
    const address = s.locator('code.address');
    const built = (await address.textContent()).replace(/\/api\/intake\?firm=$/, '');
    const field = s.getByLabel('Service address');
    assert(!(await field.isVisible()), 'advanced: folded away at first');
    await s.locator('details.line-address summary').click();
    assertEqual(await field.getAttribute('placeholder'), built, 'the built-in address as the placeholder');

    await field.fill('http://line.firm.test');
    await s.getByRole('button', { name: 'Save address' }).click();
    await s.locator('.line-address .form-error', { hasText: 'must be an https address' }).waitFor();
    assertEqual((await api(page, 'lineAddress')).saved, '', 'nothing saved');

    await field.fill('https://line.firm.test/');
    await s.getByRole('button', { name: 'Save address' }).click();
    await s.locator('.line-address [role="status"]', { hasText: 'Saved.' }).waitFor();
    assertEqual(await field.inputValue(), 'https://line.firm.test', 'as saved');
    assertEqual(await address.textContent(), 'https://line.firm.test/api/intake?firm=', 'the post-call address follows');
    await checkAccessibility(page, 'settings with the service address');

    await s.getByRole('button', { name: 'Use the built-in address' }).click();
    await page.waitForFunction(() => document.querySelector('.line-address input')?.value === '');
    assertEqual(await address.textContent(), `${built}/api/intake?firm=`, 'back to the built-in address');
    assertEqual((await api(page, 'lineAddress')).url, built, 'saved as none');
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

  // The run's throwaway cluster (ORDOVAN_TEST_PG) is tested, never saved: opening the firm
  // workspace there would write into its maintenance database.
  ['the firm store: this computer, an address refused, a server out of reach, the run\'s cluster', withServer(ordovan, NOW, async (page, server, root) => {
    await openSettings(page, server.url);
    const s = screen(page).locator('section.firm-store');
    const report = s.locator('.store-report');
    assert(await s.getByLabel('This computer').isChecked(), 'this computer by default');
    assertEqual(await s.getByLabel('Address').count(), 0, 'no address field for this computer');
    assert((await s.textContent()).includes('ordovan store migrate --to ADDRESS'), 'the help names the migration command');

    await s.getByLabel('A PostgreSQL database').check();
    const test = s.getByRole('button', { name: 'Test connection' });
    assert(await test.isDisabled(), 'nothing to test yet');
    const password = s.getByLabel('Password');
    assertEqual([await password.getAttribute('type'), await password.getAttribute('autocomplete')], ['password', 'off'], 'a password field');

    await s.getByLabel('Address').fill('postgresql://ordovan:hunter2@localhost/firm');
    await test.click();
    await report.filter({ hasText: 'must not hold the password' }).waitFor();
    assertEqual(await report.getAttribute('role'), 'alert', 'a refusal is an alert');

    const away = 'postgresql://ordovan@127.0.0.1:1/firm';
    await s.getByLabel('Address').fill(away);
    await password.fill('e2e-secret-word');
    await test.click();
    await report.filter({ hasText: `Cannot reach the firm store ${away}` }).waitFor();
    await s.getByRole('button', { name: 'Save firm store' }).click();
    await report.filter({ hasText: 'Nothing was saved.' }).waitFor();
    assertEqual((await api(page, 'storeChoice')).source, 'computer', 'still this computer');

    const clusterFile = process.env.ORDOVAN_TEST_PG;
    if (clusterFile && existsSync(clusterFile)) {
      await s.getByLabel('Address').fill(readFileSync(clusterFile, 'utf8').trim());
      await password.fill('');
      await test.click();
      await report.filter({ hasText: 'Connected to postgresql://' }).waitFor();
      assertEqual(await report.getAttribute('role'), 'status', 'a success is a status');
    } else {
      console.log('  (no PostgreSQL cluster for this run: the connection test against a server is not run)');
    }
    await checkAccessibility(page, 'settings with the firm store');

    await s.getByLabel('This computer').check();
    await s.getByRole('button', { name: 'Save firm store' }).click();
    await report.filter({ hasText: 'Saved: the firm workspace opens from this computer the next time it is opened.' }).waitFor();
    const config = join(root.root, 'data', 'config');
    for (const name of existsSync(config) ? readdirSync(config) : [])
      assert(!readFileSync(join(config, name), 'utf8').includes('e2e-secret-word'), `the password is not in ${name}`);
  })],

  // A firm store of an older version: the window says why it does not open it and upgrades it
  // only when asked; until then the store keeps its version.
  ['an older firm store is upgraded only once the window asked', withServer(ordovan, NOW, async (page, server, root) => {
    const clusterFile = process.env.ORDOVAN_TEST_PG;
    if (!clusterFile || !existsSync(clusterFile)) {
      console.log('  (no PostgreSQL cluster for this run: the upgrade of an older store is not run)');
      return;
    }
    const cluster = readFileSync(clusterFile, 'utf8').trim();
    const name = `e2e_upgrade_${process.pid}`;
    const psql = (address, sql) => execFileSync('psql', ['-X', '-q', '-tA', '-v', 'ON_ERROR_STOP=1', '-d', address, '-c', sql], { encoding: 'utf8', env: { ...process.env, PGOPTIONS: '-c client_min_messages=warning' } }).trim();
    psql(cluster, `DROP DATABASE IF EXISTS ${name}`);
    psql(cluster, `CREATE DATABASE ${name}`);
    const address = cluster.replace('/postgres?', `/${name}?`);
    try {
      const env = { ...process.env, HOME: join(root.root, 'home'), XDG_CONFIG_HOME: join(root.root, 'config') };
      execFileSync(ordovan, ['--data-dir', join(root.root, 'data'), '--store', address, 'list'], { env });
      psql(address, 'DROP INDEX matters_by_status; DROP INDEX matters_by_area; DROP INDEX matters_flagged; DROP INDEX matters_urgent; UPDATE ordovan_store SET version = 7');

      await gotoReady(page, server.url);
      assertEqual((await api(page, 'saveStore', { address })).status, 200, 'the older store is saved as the choice');
      await page.reload();
      const asked = page.locator('section.store-upgrade');
      await asked.getByRole('heading', { name: 'The firm store is from an older version' }).waitFor();
      assert((await asked.textContent()).includes('`ordovan store upgrade`'), 'the prompt names the command too');
      assertEqual(psql(address, 'SELECT version FROM ordovan_store'), '7', 'opening left the store as it was');
      await checkAccessibility(page, 'the upgrade prompt');

      await asked.getByRole('button', { name: 'Upgrade the firm store' }).click();
      await page.getByRole('button', { name: 'Start your first matter.' }).waitFor();
      assertEqual(await asked.count(), 0, 'the prompt is gone');
      assert(Number(psql(address, 'SELECT version FROM ordovan_store')) > 7, 'the store was upgraded');
    } finally {
      await server.stop();
      psql(cluster, `DROP DATABASE IF EXISTS ${name} WITH (FORCE)`);
    }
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

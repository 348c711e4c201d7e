// End-to-end: Settings › Backups in real Chromium against browser mode on a fixed clock. "Back up
// now" shows the backup as the last one; "Restore…" lists it and brings the workspace back as it
// was (a call added after it is gone, the workspace as it stood kept beside it); an automatic
// backup that fails is a toast while the page is open and a line in the rail at the next opening.
// Usage: node backups.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { assert, assertEqual, option, runSuite, skip } from './harness.mjs';
import { CRASH_CALL, addCall, checkAccessibility, gotoReady, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
// Noon UTC: March 3 in every zone a desk in the Americas or Europe runs in.
const NOW = '2026-03-03T12:00:00Z';
const BY_HAND = 'ordovan-firm-2026-03-03T120000Z.sqlite3';

const section = (page) => page.locator('article.settings section[aria-labelledby="settings-backups"]');
const railCount = (page) => page.locator('.rail-head .count');

const cases = [
  ['"Back up now" and "Restore…" bring the workspace back as it was', withServer(ordovan, NOW, async (page, server, root) => {
    await gotoReady(page, server.url);
    await page.getByRole('button', { name: 'Settings' }).click();
    const backups = section(page);
    await backups.locator('.backup-last', { hasText: 'None yet' }).waitFor();
    assertEqual(await backups.locator('.backup-folder').textContent(), join(root.root, 'data', 'backups'), 'the folder shown');

    await backups.getByRole('button', { name: 'Back up now' }).click();
    await backups.getByRole('status').filter({ hasText: `Backed up to ${BY_HAND}` }).waitFor();
    const last = await backups.locator('.backup-last').textContent();
    assert(/^March 3, 2026 at \d{1,2}:\d\d [AP]M — /.test(last) && last.endsWith(BY_HAND), `last backup: ${last}`);
    await checkAccessibility(page, 'settings with the backups');

    // A call added after the backup; the restore takes the workspace back to before it.
    await addCall(page, CRASH_CALL, '2026-03-03T02:07:00Z');
    await gotoReady(page, server.url);
    await railCount(page).filter({ hasText: /^1$/ }).waitFor();
    await page.getByRole('button', { name: 'Settings' }).click();
    await backups.getByRole('button', { name: 'Restore…' }).click();
    const choice = backups.getByRole('group', { name: 'Restore this workspace from' });
    await choice.getByLabel(`March 3, 2026 · by hand — ${BY_HAND}`).check();
    await checkAccessibility(page, 'settings choosing a backup');
    await choice.getByRole('button', { name: 'Restore this backup' }).click();
    const kept = 'ordovan-firm.sqlite3.before-restore-2026-03-03T120000Z';
    await page.locator('.toast', { hasText: `Restored ${BY_HAND}; the workspace as it was is kept as ${kept}` }).waitFor();
    await railCount(page).filter({ hasText: /^0$/ }).waitFor();
    assert(existsSync(join(root.root, 'data', kept)), 'the workspace as it was is kept beside it');
  })],

  ['a failed automatic backup is a toast, then a line at the next opening', withServer(ordovan, NOW, async (page, server, root) => {
    await gotoReady(page, server.url);
    // A file where the backups folder goes: the day's backup cannot be written.
    writeFileSync(join(root.root, 'data', 'backups'), 'not a folder');
    await addCall(page, CRASH_CALL, '2026-03-03T02:07:00Z');
    await page.locator('.toast', { hasText: 'The automatic backup of the firm workspace failed: ' }).waitFor();
    await gotoReady(page, server.url);
    await page.locator('.rail .backup-problem', { hasText: 'The automatic backup of March 3, 2026 failed: ' }).waitFor();
    await page.getByRole('button', { name: 'Settings' }).click();
    await section(page).getByRole('alert').filter({ hasText: 'The automatic backup of March 3, 2026 failed: ' }).waitFor();
  })],
];

await runSuite(cases, artifacts);

// End-to-end: the matter inspector in real Chromium against browser mode on a fixed clock:
// conflict review, intake completion, status, deadline day counts and the bundle export.
// Usage: node screens_inspector.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { assert, assertEqual, option, runSuite, skip, waitForFocus } from './harness.mjs';
import { CRASH_CALL, addCall, api, checkAccessibility, gotoReady, makeRoot, serveAt, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
const NOW = '2026-03-03T15:00:00Z';

// A first call whose other side (a driver and her company) the later calls name again.
const FIRST_CALL = [
  'Agent: Thank you for calling. Can I get your full name?',
  'Caller: Dana Whitfield.',
  "Agent: What's the best number to reach you?",
  'Caller: (407) 555-0188.',
  'Agent: What happened?',
  'Caller: A box truck from Blue Heron Trucking, Inc. hit my car on Route 9.',
  'Agent: Who was the other driver?',
  'Caller: The driver was Iris Kessler.',
].join('\n');
// No name, no phone or e-mail, no account of what happened: only the two parties again.
const BARE_CALL = [
  'Agent: Who was the other driver?',
  'Caller: The driver was Iris Kessler.',
  'Agent: Which company was it?',
  'Caller: It was Blue Heron Trucking, Inc.',
].join('\n');

const inspector = (page) => page.locator('aside.inspector');
const conflicts = (page) => inspector(page).locator('[data-tour="conflicts"]');
const statusCard = (page) => inspector(page).locator('[data-tour="complete"]');

async function openMatter(page, server, id) {
  await gotoReady(page, server.url);
  await page.locator(`.rail-item[data-id="${id}"]`).click();
  await inspector(page).locator('.next-action').waitFor();
}

const cases = [
  ['two flags resolved with notes show "clear"; completion lists what is missing', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    const firstId = await addCall(page, FIRST_CALL, '2026-02-20T15:00:00Z');
    const id = await addCall(page, BARE_CALL, '2026-03-03T02:07:00Z');
    await openMatter(page, server, id);
    const view = (await api(page, 'matter', { id })).inspector;
    assertEqual(view.conflicts.flags.length, 2, 'two flags');

    assertEqual(
      await inspector(page).locator('h2').allTextContents(),
      ['Next action', 'Conflict check 2 to review', 'Candidate deadlines', 'Qualification', 'Status', 'Contact timeline', 'History'],
      'cards in order',
    );
    assertEqual(await conflicts(page).locator('.badge.danger').textContent(), '2 to review', 'badge');
    assertEqual(
      await statusCard(page).locator('.missing').textContent(),
      'Before intake is complete: Client name; A phone number or email; What happened; 2 conflict flags to clear or confirm.',
      'what is missing',
    );
    const complete = statusCard(page).getByRole('button', { name: 'Mark intake complete' });
    assert(await complete.isDisabled(), 'completion disabled while something is missing');
    assertEqual(
      await statusCard(page).locator('option[disabled]').allTextContents(),
      ['Intake complete'],
      'only "Intake complete" is disabled in the select',
    );

    const [one, two] = view.conflicts.flags;
    const first = conflicts(page).locator('.flag').nth(0);
    assertEqual(await first.locator('.flag-head').textContent(), `${one.head} · ${one.matterNo}`, 'head line');
    assertEqual(await first.locator('.flag-names').textContent(), `${one.newParty} ${one.newRole} ~ ${one.matchedName} ${one.matchedRole}`, 'names line');
    await first.getByRole('button', { name: 'Clear', exact: true }).click();
    const note = first.getByLabel('Why this is not a conflict');
    assertEqual(await note.getAttribute('id'), one.noteId, 'the text box id');
    assert(/^note-[A-Za-z0-9-]+$/.test(one.noteId), one.noteId);
    const primary = first.getByRole('button', { name: 'Clear flag' });
    assert(await primary.isDisabled(), 'disabled on an empty note');
    await note.fill('   ');
    assert(await primary.isDisabled(), 'disabled on a note of blanks');
    await note.fill('  Another Iris Kessler; different birth date.  ');
    assert(await primary.isEnabled(), 'enabled with a note');
    await checkAccessibility(page, 'inspector with an open flag form');
    // Cancel keeps the note; the other decision shows it again.
    await first.getByRole('button', { name: 'Cancel' }).click();
    await first.getByRole('button', { name: 'Confirm conflict' }).click();
    assertEqual(await first.getByLabel('What the firm will do').inputValue(), '  Another Iris Kessler; different birth date.  ', 'note kept');
    await first.getByRole('button', { name: 'Cancel' }).click();
    await first.getByRole('button', { name: 'Clear', exact: true }).click();
    await first.getByRole('button', { name: 'Clear flag' }).click();
    await page.locator('.toast', { hasText: 'Flag cleared' }).waitFor();
    await first.locator('.flag-form').waitFor({ state: 'detached' });
    assertEqual(await first.locator('p.meta').last().textContent(), 'Cleared by Attorney: Another Iris Kessler; different birth date.', 'resolved line, trimmed');
    assert(await first.evaluate((el) => el.classList.contains('resolved')), 'dimmed');
    assertEqual(await first.getByRole('button').count(), 0, 'no way back');
    assertEqual(await conflicts(page).locator('.badge').textContent(), '1 to review', 'one left');

    const second = conflicts(page).locator('.flag').nth(1);
    await second.getByRole('button', { name: 'Confirm conflict' }).click();
    await second.getByLabel('What the firm will do').fill('We act for Blue Heron; refer the caller.');
    await second.getByRole('button', { name: 'Confirm conflict' }).click();
    await page.locator('.toast', { hasText: 'Conflict confirmed' }).waitFor();
    await conflicts(page).locator('.badge.ok', { hasText: 'clear' }).waitFor();
    assertEqual(await second.locator('p.meta').last().textContent(), 'Conflict confirmed by Attorney: We act for Blue Heron; refer the caller.', 'confirmed line');
    assertEqual(
      await conflicts(page).locator(':scope > p.meta').allTextContents(),
      ['Ordovan flags; it never declines a matter. An attorney clears or confirms each flag.'],
      'closing line only, no "No matches" line',
    );
    // The rail row is redrawn from the answer of the change; wait for it rather than race it.
    await page
      .waitForFunction((sel) => !document.querySelector(sel)?.textContent.includes('conflict flag'), `.rail-item[data-id="${id}"] .rail-meta`, { timeout: 5000 })
      .catch(() => {});
    assert(!(await page.locator(`.rail-item[data-id="${id}"] .rail-meta`).textContent()).includes('conflict flag'), 'rail meta without flags');
    assertEqual(
      await statusCard(page).locator('.missing').textContent(),
      'Before intake is complete: Client name; A phone number or email; What happened.',
      'flags no longer missing',
    );
    // Newest first in the computer's own zone.
    const timeline = await inspector(page).locator('.small-timeline li').allTextContents();
    assert(timeline[0].endsWith(`— Conflict flag confirmed: ${two.matchedName} (${two.matterNo})`), timeline[0]);
    assert(timeline[1].endsWith(`— Conflict flag cleared: ${one.matchedName} (${one.matterNo})`), timeline[1]);

    // The flag's matter number opens that matter.
    await first.getByRole('link', { name: one.matterNo }).click();
    await page.locator(`.rail-item[data-id="${one.matterId}"][aria-current="true"]`).waitFor();
    assertEqual(one.matterId, firstId, 'the flag names the first matter');
  })],

  ['focus follows each flag action: into the note, back to its button, on to the next open flag', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    await addCall(page, FIRST_CALL, '2026-02-20T15:00:00Z');
    const id = await addCall(page, BARE_CALL, '2026-03-03T02:07:00Z');
    await openMatter(page, server, id);
    const active = () =>
      page.evaluate(() => {
        const el = document.activeElement;
        const flags = [...document.querySelectorAll('[data-tour="conflicts"] .flag')];
        return { tag: el?.tagName, text: el?.tagName === 'BUTTON' ? el.textContent : null, id: el?.id ?? '', flag: flags.findIndex((f) => f.contains(el)) };
      });
    const first = conflicts(page).locator('.flag').nth(0);
    const second = conflicts(page).locator('.flag').nth(1);
    // Focus moves once the form is drawn (and back once it is gone); a loaded machine draws it
    // a little later, so each place is waited for before it is checked or typed into.
    for (const [open, label] of [['Clear', 'Why this is not a conflict'], ['Confirm conflict', 'What the firm will do']]) {
      const opener = first.getByRole('button', { name: open, exact: true });
      await opener.click();
      await waitForFocus(first.getByLabel(label), `the note after "${open}"`);
      assertEqual(await active(), { tag: 'TEXTAREA', text: null, id: await first.getByLabel(label).getAttribute('id'), flag: 0 }, `focus after "${open}"`);
      await first.getByRole('button', { name: 'Cancel' }).click();
      // The form's own "Confirm conflict" goes with it; then the opener is the only button so named.
      await first.locator('.flag-form').waitFor({ state: 'detached' });
      await waitForFocus(opener, `"${open}" after cancelling`);
      assertEqual(await active(), { tag: 'BUTTON', text: open, id: '', flag: 0 }, `focus after cancelling "${open}"`);
    }
    await first.getByRole('button', { name: 'Clear', exact: true }).click();
    await waitForFocus(first.getByLabel('Why this is not a conflict'), 'the first flag\'s note');
    await page.keyboard.type('A different Iris Kessler.');
    await first.getByRole('button', { name: 'Clear flag' }).click();
    await first.locator('.flag-form').waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.tagName === 'BUTTON');
    assertEqual(await active(), { tag: 'BUTTON', text: 'Clear', id: '', flag: 1 }, 'focus on the next open flag');
    await second.getByRole('button', { name: 'Confirm conflict' }).click();
    await waitForFocus(second.getByLabel('What the firm will do'), 'the second flag\'s note');
    await page.keyboard.type('We act for Blue Heron.');
    await second.getByRole('button', { name: 'Confirm conflict' }).click();
    await page.waitForFunction(() => document.activeElement?.id === 'card-conflicts');
    assertEqual((await active()).id, 'card-conflicts', 'focus on the card once no flag is open');
  })],

  ['marking intake complete, then moving the status', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    const id = await addCall(page, FIRST_CALL, '2026-03-03T02:07:00Z');
    await openMatter(page, server, id);
    assertEqual(await conflicts(page).locator('.badge.ok').textContent(), 'clear', 'no flags');
    assert((await conflicts(page).locator('p.meta').first().textContent()).startsWith("No matches against the firm's other matters. Checked March 3, 2026."), 'no-matches line');
    assertEqual(await statusCard(page).locator('.missing').count(), 0, 'nothing missing');
    await statusCard(page).getByRole('button', { name: 'Mark intake complete' }).click();
    await page.locator('.toast', { hasText: 'Intake complete' }).waitFor();
    await statusCard(page).getByRole('button', { name: 'Mark intake complete' }).waitFor({ state: 'detached' });
    assertEqual(await page.locator('ol.steps li.reached').allTextContents(), ['New', 'Intake complete'], 'two steps reached');
    assertEqual(await statusCard(page).getByLabel('Matter status').inputValue(), 'intake-complete', 'select follows');
    assertEqual(await statusCard(page).locator('option[disabled]').count(), 0, '"Intake complete" is current, so enabled');
    assertEqual(await inspector(page).locator('.small-timeline li').first().textContent().then((t) => t.endsWith('— Intake complete')), true, 'timeline');

    await statusCard(page).getByLabel('Matter status').selectOption('consult-scheduled');
    await page.waitForFunction(() => document.querySelectorAll('ol.steps li.reached').length === 3);
    assertEqual(await inspector(page).locator('.small-timeline li').first().textContent().then((t) => t.split(' — ')[1]), 'Status: consult scheduled', 'status entry');
    assertEqual(await statusCard(page).locator('option[disabled]').allTextContents(), ['Intake complete'], 'disabled again once moved on');
  })],

  ['exporting the matter saves the bundle, records it and toasts the file name', withServer(ordovan, NOW, async (page, server, root) => {
    await gotoReady(page, server.url);
    const id = await addCall(page, CRASH_CALL, '2026-03-03T02:07:00Z');
    await openMatter(page, server, id);
    const m = (await api(page, 'matter', { id })).document;
    const button = statusCard(page).getByRole('button', { name: 'Export matter bundle' });
    await button.click();
    const head = m.title.split(' — ')[0];
    const file = `${m.no} ${head} — matter bundle.zip`;
    await page.locator('.toast', { hasText: `Saved ${file}` }).waitFor();
    await inspector(page).locator('.small-timeline li', { hasText: 'Matter bundle exported' }).waitFor();
    await page.locator('.doc-timeline li', { hasText: 'Matter bundle exported' }).waitFor();
    assertEqual(readdirSync(join(root.deliverables, m.no)), [file], 'saved in the matter folder');
    assert(await button.isEnabled(), 'usable again afterwards');
  })],

  ['deadline day counts at 0, 1, 60 and 61 days, and its source line links', async (page) => {
    const root = makeRoot();
    try {
      let server = await serveAt(ordovan, root, NOW);
      await gotoReady(page, server.url);
      const id = await addCall(page, CRASH_CALL, '2026-03-03T02:07:00Z');
      const pip = (await api(page, 'matter', { id })).inspector.deadlines.items[0];
      await server.stop();
      const due = new Date(`${pip.due.split(', ').slice(1).join(', ')} 12:00 UTC`);
      for (const [days, count] of [[0, ' · 0 days'], [1, ' · 1 day'], [60, ' · 60 days'], [61, null], [-1, null]]) {
        const now = new Date(due.getTime() - days * 86400000 + 5 * 3600000).toISOString();
        server = await serveAt(ordovan, root, now);
        try {
          await openMatter(page, server, id);
          const row = inspector(page).locator('.deadline').first();
          assertEqual(await row.locator('.deadline-due').textContent(), `${pip.due} Verify this date`, 'due line');
          const title = row.locator('p').nth(1);
          assertEqual(await title.locator('.meta').count(), count ? 1 : 0, `count shown ${days} days before`);
          if (count) assertEqual(await title.textContent(), `${pip.title}${count}`, `${days} days`);
        } finally {
          await server.stop();
        }
      }
      server = await serveAt(ordovan, root, NOW);
      try {
        await openMatter(page, server, id);
        const link = inspector(page).locator('.deadline').first().locator('a.source-link').first();
        const anchor = (await link.getAttribute('href')).slice(1);
        await page.locator('.document').evaluate((el) => el.scrollTo({ top: 0 }));
        await link.click();
        await page.waitForFunction(() => document.querySelector('.document').scrollTop > 0);
        assertEqual(await page.locator('.transcript li.highlighted').count(), 0, 'scrolled without highlighting');
        assert(await page.locator(`#${anchor}`).isVisible(), 'the line is in view');
        assertEqual(await inspector(page).locator('[data-tour="deadlines"] > p.meta').last().textContent(), 'Calendar prompts for attorney verification — not legal advice.', 'closing line');
      } finally {
        await server.stop();
      }
    } finally {
      root.remove();
    }
  }],
];

await runSuite(cases, artifacts);

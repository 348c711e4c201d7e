// End-to-end: finding matters in real Chromium against browser mode. The rail's search field
// (/ and Ctrl+F reach it, Esc clears it), its filters with the "12 of 1,204 matters" head, the
// line for no hit, hits that show where they matched, and the "Check a name" dialog.
// Usage: node search.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { existsSync } from 'node:fs';
import { assert, assertEqual, focusOn, option, runSuite, skip, waitForFocus } from './harness.mjs';
import { api, checkAccessibility, gotoReady, withFilledServer, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
const NOW = '2026-03-03T15:00:00Z';

const field = (page) => page.getByRole('searchbox', { name: 'Search matters' });
const count = (page) => page.locator('.rail-head .count');
const railIds = (page) => page.locator('.rail-item').evaluateAll((els) => els.map((e) => e.dataset.id));

// The filler workspace: matter i has status number i mod 7 (in the status table's order), area
// i mod 4 of these four, an open flag when 7 divides i and is urgent when 11 does.
const STATUSES = ['new', 'intake-complete', 'consult-scheduled', 'engaged', 'referred', 'declined', 'closed'];
const AREAS = ['personal-injury', 'family', 'criminal', 'immigration'];
const FILLED = 10000;
function filledCount(q) {
  let n = 0;
  for (let i = 1; i <= FILLED; i++) {
    if (q.status && STATUSES[i % 7] !== q.status) continue;
    if (q.area && AREAS[i % 4] !== q.area) continue;
    if (q.flagged && i % 7 !== 0) continue;
    if (q.urgent && i % 11 !== 0) continue;
    n++;
  }
  return n;
}

async function setFilters(page, q) {
  await page.getByRole('combobox', { name: 'Filter by status' }).selectOption(q.status ?? '');
  await page.getByRole('combobox', { name: 'Filter by practice area' }).selectOption(q.area ?? '');
  await page.getByRole('checkbox', { name: 'Flags to review' }).setChecked(Boolean(q.flagged));
  await page.getByRole('checkbox', { name: 'Urgent' }).setChecked(Boolean(q.urgent));
}

const cases = [
  ['filters narrow a 10,000-matter rail and the head counts what is left', withFilledServer(ordovan, FILLED, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    await count(page).filter({ hasText: /^10000$/ }).waitFor();
    const filters = [
      { urgent: true },
      { flagged: true },
      { status: 'new' },
      { area: 'family' },
      { urgent: true, flagged: true },
      { status: 'closed', area: 'family' },
      { status: 'closed', flagged: true }, // none: every flagged matter is new
      {},
    ];
    for (const q of filters) {
      await setFilters(page, q);
      const n = filledCount(q);
      const head = Object.keys(q).length === 0 ? '10000' : `${n.toLocaleString('en-US')} of 10,000 matters`;
      await count(page).filter({ hasText: new RegExp(`^${head}$`) }).waitFor({ timeout: 5000 });
      const noHit = page.locator('.rail-none');
      if (n === 0) assertEqual(await noHit.textContent(), 'No matter matches these filters.', `${JSON.stringify(q)}: no-hit line`);
      else assertEqual(await noHit.count(), 0, `${JSON.stringify(q)}: no no-hit line`);
      const elements = await page.evaluate(() => document.querySelectorAll('nav.rail *').length);
      assert(elements < 2000, `${JSON.stringify(q)}: the rail holds ${elements} elements`);
    }
  })],

  ['/ and Ctrl+F reach the field, an unmatched text says so, Esc brings the whole list back', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url + '#sample');
    await page.locator('.matter h1').waitFor();
    await focusOn(page.locator('main.document'), 'the document');
    await page.keyboard.press('/');
    await waitForFocus(field(page), 'the search field after /');
    assertEqual(await field(page).inputValue(), '', 'the / is not typed');
    await focusOn(page.locator('main.document'), 'the document');
    await page.keyboard.press('Control+f');
    await waitForFocus(field(page), 'the search field after Ctrl+F');

    // Quotes, stars, parentheses and operators are words like any other.
    for (const typed of ['zzqx', '"zzqx*', 'zzqx) AND (qqq']) {
      await field(page).fill(typed);
      await page.locator('.rail-none', { hasText: `No matter matches “${typed}”.` }).waitFor({ timeout: 5000 });
      assertEqual(await count(page).textContent(), '0 of 5 matters', `${typed}: head`);
      assertEqual(await page.locator('.rail-item').count(), 0, `${typed}: no rows`);
    }
    await page.keyboard.press('Escape');
    assertEqual(await field(page).inputValue(), '', 'Esc clears');
    await page.locator('.rail-item').nth(4).waitFor();
    assertEqual(await count(page).textContent(), '5', 'the plain count again');
    assertEqual(await page.locator('.rail-none').count(), 0, 'no no-hit line');

    // "N" typed in the field is the field's, not the add-a-call shortcut.
    await field(page).press('n');
    assertEqual(await page.getByRole('dialog').count(), 0, 'no dialog from typing');
    await checkAccessibility(page, 'rail with its search field');
  })],

  ['a search shows its hits best first with the matched words marked; arrows and Enter open one', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url + '#sample');
    await page.locator('.matter h1').waitFor();
    // The first opening shows the tour, which would take the keys below.
    await page.locator('.tour-card').waitFor();
    await page.keyboard.press('Escape');
    await page.locator('.tour-card').waitFor({ state: 'detached' });

    await field(page).fill('quiroga');
    await count(page).filter({ hasText: /^1 of 5 matters$/ }).waitFor({ timeout: 5000 });
    assertEqual(await railIds(page), ['seed_OV20260019'], 'one matter left');
    const hit = page.locator('.rail-item .rail-hit').first();
    assert(/quiroga/i.test(await hit.locator('mark').first().textContent()), 'the term is marked');

    // A phone number in another written form.
    await field(page).fill('305 555 0100');
    // The head reads "1 of 5" for the last text too: wait for this answer's row.
    await page.locator('.rail-item .title-text', { hasText: 'Quillmoor' }).waitFor({ timeout: 5000 });
    assertEqual(await count(page).textContent(), '1 of 5 matters', 'phone: head');
    const marked = await page.locator('.rail-hit').first().locator('mark').allTextContents();
    assert(marked.some((m) => /555/.test(m)), `the number is marked: ${JSON.stringify(marked)}`);

    // From the field into the hits and open the first.
    await field(page).fill('ellison');
    // The head read "1 of 5" for the phone search too: wait for this answer's row.
    await page.locator('.rail-item .title-text', { hasText: 'Ellison' }).waitFor({ timeout: 5000 });
    await count(page).filter({ hasText: /^1 of 5 matters$/ }).waitFor({ timeout: 5000 });
    await field(page).press('ArrowDown');
    await waitForFocus(page.locator('.rail-list'), 'the hits after ArrowDown');
    await page.keyboard.press('Enter');
    await page.locator('.matter h1', { hasText: 'Ellison' }).waitFor();
  })],

  // The page against the agreed shape of the answers, whatever the service's own matching: the
  // answers are given here.
  ['hits are drawn in the order answered with their place and marks; bad marks are left unmarked', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url + '#sample');
    await page.locator('.matter h1').waitFor();
    const rows = (await api(page, 'list')).rail.items;
    const quillmoor = rows.find((r) => r.no === 'OV-2025-0142');
    const quiroga = rows.find((r) => r.no === 'OV-2026-0019');
    // An emoji (two UTF-16 units) before the match: offsets count units, as JavaScript strings do.
    const line = '…it’s 😀 305-555-0199, call me…';
    const at = line.indexOf('305-555-0199');
    const answer = {
      total: 5,
      count: 2,
      items: [
        { ...quillmoor, hits: [{ field: 'transcript', label: 'Line 6', text: line, marks: [[at, at + 12]] }] },
        // Overlapping, reversed and out-of-range stretches are not trusted.
        { ...quiroga, hits: [{ field: 'party', label: 'Party', text: 'Rosalind Quiroga', marks: [[9, 16], [10, 12], [5, 3], [14, 99]] }] },
      ],
    };
    const asked = [];
    await page.route('**/api/search', (route) => {
      asked.push(route.request().postDataJSON());
      return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) });
    });
    await page.getByRole('combobox', { name: 'Filter by status' }).selectOption('engaged');
    await page.getByRole('checkbox', { name: 'Urgent' }).setChecked(false);
    await field(page).fill('305 555 0199');
    await count(page).filter({ hasText: /^2 of 5 matters$/ }).waitFor({ timeout: 5000 });
    assertEqual(asked.at(-1), { text: '305 555 0199', status: 'engaged' }, 'the question asked');
    assertEqual(await railIds(page), [quillmoor.id, quiroga.id], 'best first, as answered');
    const hits = page.locator('.rail-item .rail-hit');
    assertEqual(await hits.allTextContents(), [`Line 6: ${line}`, 'Party: Rosalind Quiroga'], 'hit lines');
    assertEqual(await hits.nth(0).locator('mark').allTextContents(), ['305-555-0199'], 'marked number');
    assertEqual(await hits.nth(1).locator('mark').allTextContents(), ['Quiroga'], 'only the sound stretch marked');
    const heights = await page.locator('.rail-item').evaluateAll((els) => els.map((e) => e.getBoundingClientRect().height));
    assertEqual(heights, [76, 76], 'rows with a hit line');
    await checkAccessibility(page, 'search hits');

    await field(page).press('ArrowDown');
    await waitForFocus(page.locator('.rail-list'), 'the hits after ArrowDown');
    await page.keyboard.press('Enter');
    await page.locator('.matter h1', { hasText: 'Quillmoor' }).waitFor();
  })],

  ['name check hits are listed as answered and open their matter; no hit counts the matters', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url + '#sample');
    await page.locator('.matter h1').waitFor();
    await page.keyboard.press('Escape'); // the tour
    await page.locator('.tour-card').waitFor({ state: 'detached' });
    const rows = (await api(page, 'list')).rail.items;
    const quiroga = rows.find((r) => r.no === 'OV-2026-0019');
    let answer = {
      matters: 5,
      hits: [
        { matterId: quiroga.id, matterNo: 'OV-2026-0019', title: quiroga.title, status: 'engaged', party: 'Pemberlane Grocers, Inc.', role: 'opposing business', side: 'adverse', basis: 'same name', score: 1 },
        { matterId: 'seed_elsewhere', matterNo: 'OV-2025-0142', title: 'Quillmoor Freight', status: 'closed', party: 'Wendell Crane', role: 'other', side: 'client side', basis: 'similar name', score: 0.87 },
      ],
    };
    const asked = [];
    await page.route('**/api/checkName', (route) => {
      asked.push(route.request().postDataJSON());
      return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) });
    });
    await page.getByRole('button', { name: 'Check a name' }).click();
    const dialog = page.getByRole('dialog', { name: 'Check a name' });
    await dialog.getByRole('button', { name: 'Check' }).click();
    assertEqual(await dialog.getByRole('alert').textContent(), 'Type a name to check.', 'a name is needed');
    assertEqual(asked.length, 0, 'nothing asked without a name');
    await dialog.getByLabel('Person or business name').fill('  Pemberlane  ');
    await dialog.getByLabel('E-mail (optional)').fill('ap@pemberlane.example');
    await dialog.getByLabel('Person or business name').press('Enter');
    await dialog.locator('.name-hit').nth(1).waitFor();
    assertEqual(asked, [{ name: 'Pemberlane', email: 'ap@pemberlane.example' }], 'trimmed, no empty phone');
    assertEqual(
      await dialog.locator('.name-hit').allTextContents(),
      [
        'OV-2026-0019 Quiroga — slip and fall, DoralEngagedPemberlane Grocers, Inc. · opposing business · adverse' + 'same name · score 100%',
        'OV-2025-0142 Quillmoor FreightClosedWendell Crane · other · client side' + 'similar name · score 87%',
      ],
      'hits as answered, status by its label',
    );
    assertEqual(await dialog.locator('.side.adverse').count(), 1, 'the adverse side stands out');
    await checkAccessibility(page, 'name check hits');

    answer = { matters: 1204, hits: [] };
    await dialog.getByRole('button', { name: 'Check' }).click();
    await dialog.locator('.name-hits', { hasText: 'No matches against 1,204 matters.' }).waitFor();

    answer = {
      matters: 5,
      hits: [{ matterId: quiroga.id, matterNo: 'OV-2026-0019', title: quiroga.title, status: 'engaged', party: 'Rosalind Quiroga', role: 'client', side: 'client side', basis: 'same phone', score: 1 }],
    };
    await dialog.getByRole('button', { name: 'Check' }).click();
    await dialog.locator('.name-hit').first().click();
    await dialog.waitFor({ state: 'detached' });
    await page.locator('.matter h1', { hasText: 'Quiroga' }).waitFor();
    await page.locator(`.rail-item[data-id="${quiroga.id}"][aria-current="true"]`).waitFor();
  })],

  ['Check a name lists the matching parties and opens a hit; no match names the matters checked', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url + '#sample');
    await page.locator('.matter h1').waitFor();
    // The first opening shows the tour, which takes the first Esc.
    await page.locator('.tour-card').waitFor();
    await page.keyboard.press('Escape');
    await page.locator('.tour-card').waitFor({ state: 'detached' });
    const opener = page.getByRole('button', { name: 'Check a name' });
    await opener.click();
    const dialog = page.getByRole('dialog', { name: 'Check a name' });
    await dialog.waitFor();
    await waitForFocus(dialog.getByLabel('Person or business name'), 'the name field');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    // Focus goes back once the dialog has left the page.
    await waitForFocus(opener, 'the "Check a name" button after Escape');

    const run = async (name, phone = '') => {
      await opener.click();
      await dialog.getByLabel('Person or business name').fill(name);
      await dialog.getByLabel('Phone number (optional)').fill(phone);
      await dialog.getByRole('button', { name: 'Check' }).click();
      await dialog.locator('.name-hits').waitFor({ timeout: 5000 });
    };
    await run('Zebediah Pennyworth-Oyelaran');
    assertEqual(await dialog.locator('.name-hits').textContent(), 'No matches against 5 matters.', 'no match');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    await run('Rosalind Q. Nobody', '786.555.0112');
    await dialog.locator('.name-hit', { hasText: 'OV-2026-0019' }).first().waitFor();

    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await run('Quillmoor');
    const hit = dialog.locator('.name-hit', { hasText: 'OV-2025-0142' }).first();
    await hit.waitFor();
    assert((await hit.textContent()).includes('client side'), 'the client side');
    await hit.click();
    await dialog.waitFor({ state: 'detached' });
    await page.locator('.matter h1', { hasText: 'Quillmoor' }).waitFor();
  })],
];

await runSuite(cases, artifacts);

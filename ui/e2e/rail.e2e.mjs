// End-to-end: the matter rail in real Chromium against browser mode. A workspace of ten thousand
// matters is fetched a page and drawn a window of rows at a time; the list box takes one tab stop and answers the
// arrow keys, Home, End and Enter; a change to one matter redraws its row from the change's answer
// without asking for the list or the matter again.
// Usage: node rail.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { existsSync } from 'node:fs';
import { assert, assertEqual, focusOn, option, runSuite, skip, waitForFocus } from './harness.mjs';
import { api, checkAccessibility, gotoReady, withFilledServer as withFilled, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
const NOW = '2026-03-03T15:00:00Z';

const rail = (page) => page.locator('nav.rail');
const list = (page) => page.locator('.rail-list');
const railElements = (page) => page.evaluate(() => document.querySelectorAll('nav.rail *').length);
const activeId = (page) =>
  list(page).evaluate((el) => {
    const option = document.getElementById(el.getAttribute('aria-activedescendant') ?? '');
    return option?.getAttribute('aria-selected') === 'true' ? option.dataset.id : null;
  });
// Whether the row lies wholly inside the rail's scrolling part.
const rowInView = (page, id) =>
  page.evaluate((rowId) => {
    const row = document.querySelector(`.rail-item[data-id="${rowId}"]`);
    const box = document.querySelector('.rail-scroll')?.getBoundingClientRect();
    if (!row || !box) return false;
    const r = row.getBoundingClientRect();
    return r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5;
  }, id);

const withFilledServer = (count, body) => withFilled(ordovan, count, NOW, body);

const cases = [
  ['a rail of 10,000 matters holds a window of rows, End fetches and reaches the oldest and Enter opens it', withFilledServer(10000, async (page, server) => {
    const pages = [];
    page.on('request', (r) => {
      if (new URL(r.url()).pathname === '/api/railPage') pages.push(JSON.parse(r.postData() ?? '{}'));
    });
    await gotoReady(page, server.url);
    await page.locator('.rail-head .count', { hasText: /^10000$/ }).waitFor();
    const listed = (await api(page, 'list')).rail;
    assert(listed.count === 10000 && listed.items.length < 10000, `the list carries ${listed.items.length} of its ${listed.count} rows`);
    assertEqual(await page.locator('.rail-item[data-id="m-fill-00001"]').count(), 0, 'the oldest row is not on the page yet');
    const newest = page.locator('.rail-item[data-id="m-fill-10000"]');
    await newest.waitFor();
    assertEqual(await newest.getAttribute('aria-current'), 'true', 'the newest matter is opened');
    let drawn = await railElements(page);
    assert(drawn < 2000, `the rail holds ${drawn} elements`);
    const listHeight = await list(page).evaluate((el) => el.getBoundingClientRect().height);
    assertEqual(listHeight, 10000 * 56, 'the list is as tall as all its rows');

    await focusOn(list(page), 'the rail');
    await page.keyboard.press('End');
    await page.locator('.rail-item[data-id="m-fill-00001"]').waitFor();
    assert(pages.some((p) => p.offset <= 9999 && p.offset + p.limit > 9999), `End asked for the last page: ${JSON.stringify(pages)}`);
    assertEqual(await activeId(page), 'm-fill-00001', 'End moves to the last row');
    assert(await rowInView(page, 'm-fill-00001'), 'the last row is scrolled into view');
    drawn = await railElements(page);
    assert(drawn < 2000, `after End the rail holds ${drawn} elements`);
    assertEqual(await page.locator('.rail-item[data-id="m-fill-10000"]').count(), 1, 'the opened row stays on the page');

    await page.keyboard.press('Enter');
    await page.locator('.matter h1', { hasText: 'Filler 1 — generated matter' }).waitFor();
    await page.locator('.rail-item[data-id="m-fill-00001"][aria-current="true"]').waitFor();
    assertEqual(await page.locator('.rail-item[aria-current="true"]').count(), 1, 'one opened row');

    await waitForFocus(list(page), 'the rail after Enter');
    await page.keyboard.press('Home');
    assertEqual(await activeId(page), 'm-fill-10000', 'Home moves to the first row');
    assert(await rowInView(page, 'm-fill-10000'), 'the first row is scrolled back into view');

    // A place in the middle of the list: its rows arrive in list order where the placeholders were.
    await page.locator('.rail-scroll').evaluate((el) => (el.scrollTop = 5000 * 56));
    await page.locator('.rail-item[data-id="m-fill-05000"]').waitFor();
    await page.waitForFunction(() => !document.querySelector('.rail-item.placeholder'));
    const shown = await page.locator('.rail-item[data-id]').evaluateAll((els) =>
      els.map((e) => [Number(e.style.top.replace('px', '')) / 56, e.dataset.id]),
    );
    for (const [at, id] of shown) assertEqual(id, `m-fill-${String(10000 - at).padStart(5, '0')}`, `row at ${at}`);
  })],

  ['the list box is one tab stop that the arrow keys, Home, End and Enter drive', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url + '#sample');
    await page.locator('.matter h1').waitFor();
    const ids = await page.locator('.rail-item').evaluateAll((els) => els.map((e) => e.dataset.id));
    assertEqual(ids.length, 5, 'five rows');
    assertEqual(
      await rail(page).evaluate((nav) => [...nav.querySelectorAll('.rail-list, .rail-list *')].filter((e) => e.tabIndex >= 0).length),
      1,
      'one tab stop among the rows',
    );
    assertEqual(await list(page).getAttribute('role'), 'listbox', 'a list box');

    await focusOn(list(page), 'the rail');
    assertEqual(await activeId(page), ids[0], 'focus starts on the opened matter');
    const moves = [
      ['ArrowDown', 1],
      ['ArrowDown', 2],
      ['End', 4],
      ['ArrowDown', 4],
      ['ArrowUp', 3],
      ['Home', 0],
      ['ArrowUp', 0],
      ['ArrowDown', 1],
    ];
    for (const [key, at] of moves) {
      await page.keyboard.press(key);
      assertEqual(await activeId(page), ids[at], `${key} → row ${at}`);
    }
    // Moving is not opening: the opened matter stays until Enter.
    assertEqual(await page.locator('.rail-item[aria-current="true"]').getAttribute('data-id'), ids[0], 'still the first matter');
    const title = await page.locator(`.rail-item[data-id="${ids[1]}"] .title-text`).textContent();
    await page.keyboard.press('Enter');
    await page.locator('.matter h1', { hasText: title }).waitFor();
    assertEqual(await page.locator('.rail-item[aria-current="true"]').getAttribute('data-id'), ids[1], 'Enter opened the row');
    assert(await list(page).evaluate((el) => el === document.activeElement), 'focus stays in the rail');

    await page.keyboard.press('Tab');
    assert(
      await page.evaluate(() => !document.querySelector('.rail-scroll').contains(document.activeElement)),
      'one Tab leaves the rows',
    );
    await checkAccessibility(page, 'rail as a list box');
  })],

  ['a status change redraws its row from the answer and asks for neither the list nor the matter', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url + '#sample');
    const id = 'seed_OV20260019';
    await page.locator(`.rail-item[data-id="${id}"]`).click();
    await page.locator('.matter h1', { hasText: 'Quiroga' }).waitFor();
    const select = page.locator('aside.inspector').getByLabel('Matter status');
    await select.waitFor();
    // Every row element is tagged; a row drawn anew would come without the tag.
    await page.evaluate(() => document.querySelectorAll('.rail-item').forEach((el) => (el.dataset.kept = 'yes')));
    const asked = [];
    page.on('request', (r) => {
      const path = new URL(r.url()).pathname;
      // The poll for other processes' changes runs on its own clock, whatever the page does.
      if (path.startsWith('/api/') && path !== '/api/changes') asked.push(path);
    });
    await select.selectOption('closed');
    await page.locator('aside.inspector .small-timeline li', { hasText: 'Status: closed' }).waitFor();
    assertEqual(await select.inputValue(), 'closed', 'the inspector shows the answer');
    assertEqual(asked, ['/api/status'], 'requests after the change');
    assertEqual(
      await page.locator('.rail-item').evaluateAll((els) => els.filter((e) => e.dataset.kept !== 'yes').length),
      0,
      'every row element kept',
    );
    // The list agrees with the patched row.
    const listed = (await api(page, 'list')).rail.items.find((i) => i.id === id);
    assertEqual(listed.status, 'closed', 'stored');
    assertEqual(await page.locator(`.rail-item[data-id="${id}"] .rail-meta`).textContent(), listed.meta, 'row meta');
  })],
];

await runSuite(cases, artifacts);

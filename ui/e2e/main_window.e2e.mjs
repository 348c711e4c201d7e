// End-to-end: the main window in real Chromium against browser mode, each case on a fresh data
// folder. Usage: node main_window.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { assert, assertEqual, launchChromium, option, runCases, skip, startServer, within } from './harness.mjs';
import { existsSync } from 'node:fs';
import { createServer } from 'node:http';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');

const SAMPLE_META = /^OV-\d{4}-\d{4} · [A-Z][a-z]{2} \d{1,2}, \d{4}( · \d+ conflict flags?)?( · urgent)?$/;

async function api(page, command, body = {}) {
  return page.evaluate(
    async ([c, b]) => {
      const r = await fetch(`/api/${c}`, { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Ordovan-Token': sessionStorage.getItem('ordovan.token') }, body: JSON.stringify(b) });
      return r.json();
    },
    [command, body],
  );
}

const railTitles = (page) => page.locator('.rail-item .title-text').allTextContents();
const railMetas = (page) => page.locator('.rail-item .rail-meta').allTextContents();
const box = async (page, selector) => page.locator(selector).first().boundingBox();

async function expectSampleWorkspace(page) {
  await page.locator('.rail-item').nth(4).waitFor();
  assertEqual(await page.locator('.rail-item').count(), 5, 'rail items');
  assertEqual(await page.locator('.rail-head .count').textContent(), '5', 'rail count');
  const listed = await api(page, 'list');
  assertEqual(await railTitles(page), listed.rail.items.map((i) => i.title), 'rail titles');
  const metas = await railMetas(page);
  assertEqual(metas, listed.rail.items.map((i) => i.meta), 'rail meta lines');
  for (const m of metas) assert(SAMPLE_META.test(m), `meta line "${m}" has the wrong shape`);
  // The newest matter is selected and its document shown.
  await page.locator('.rail-item[aria-current="true"]').waitFor();
  assertEqual(await page.locator('.rail-item').first().getAttribute('aria-current'), 'true', 'newest selected');
  await page.locator('.matter h1').waitFor();
  assertEqual(await page.locator('.matter h1').textContent(), listed.rail.items[0].title, 'document title');
  assertEqual(await page.locator('.workspace-select').inputValue(), 'sample', 'selector value');
  assertEqual(
    await page.locator('.workspace-select option').allTextContents(),
    ['Your firm', 'Sample workspace'],
    'selector labels in the sample workspace',
  );
  assert(await page.locator('.header .tag').isVisible(), 'synthetic tag in the header');
  assertEqual(await page.locator('.footer .tag').textContent(), 'Synthetic records', 'footer tag');
}

// Another program's page on another port of 127.0.0.1: what it is sent, and what it may do.
function startNeighbour(target) {
  const seen = [];
  const page = `<!doctype html><title>neighbour</title><iframe src="${target}/"></iframe><script>
    fetch('${target}/api/list', { method: 'POST', credentials: 'include', body: '{}' }).then(
      (r) => (document.title = 'answered ' + r.status), () => (document.title = 'refused'));
  </script>`;
  const server = createServer((req, res) => {
    seen.push({ url: req.url, cookie: req.headers.cookie ?? null });
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(page);
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        seen,
        // Chromium keeps its connection open for a minute; close() alone would wait for it.
        stop: () => new Promise((r) => (server.close(r), server.closeAllConnections())),
      }),
    ),
  );
}

const cases = [
  ['a page on another local port gets no credential and its calls are refused', async (page, server) => {
    await page.goto(server.url);
    await page.locator('.empty h1').waitFor();
    const token = new URL(server.url).searchParams.get('token');
    assertEqual(new URL(page.url()).search, '', 'the token left the address bar');
    assertEqual(await page.evaluate(() => document.cookie), '', 'no cookie');
    // A reload keeps working from the tab's own storage.
    await page.reload();
    await page.locator('.empty h1').waitFor();
    assertEqual(await page.locator('.workspace-card .meta').count(), 1, 'the workspace opened after a reload');

    const neighbour = await startNeighbour(server.origin);
    const other = await page.context().newPage();
    try {
      // The browser hides a refused cross-origin answer from the page (and from Playwright's
      // response events); the debugging protocol still reports its status.
      const answers = [];
      const urls = new Map();
      const statuses = new Map();
      const cdp = await page.context().newCDPSession(other);
      await cdp.send('Network.enable');
      // The events of one request arrive in any order on a loaded machine (the status may come
      // before the request's address): each request counts once, when both are known.
      const answered = new Set();
      let bothAnswered;
      const both = new Promise((resolve) => (bothAnswered = resolve));
      const record = (requestId) => {
        const url = urls.get(requestId);
        const status = statuses.get(requestId);
        if (url === undefined || status === undefined || answered.has(requestId)) return;
        answered.add(requestId);
        if (url.startsWith(server.origin)) answers.push([new URL(url).pathname, status]);
        if (answers.length >= 2) bothAnswered();
      };
      cdp.on('Network.requestWillBeSent', (e) => { urls.set(e.requestId, e.request.url); record(e.requestId); });
      cdp.on('Network.responseReceivedExtraInfo', (e) => { statuses.set(e.requestId, e.statusCode); record(e.requestId); });
      cdp.on('Network.responseReceived', (e) => {
        urls.set(e.requestId, e.response.url);
        statuses.set(e.requestId, e.response.status);
        record(e.requestId);
      });
      await other.goto(neighbour.url);
      await other.waitForFunction(() => document.title !== 'neighbour');
      assertEqual(await other.title(), 'refused', "the neighbour's call");
      await within(both, "browser mode's two answers to the neighbour's page", 15000).catch(() => {}); // the comparison below says what came
      assert(neighbour.seen.length > 0, 'the neighbour was visited');
      for (const r of neighbour.seen) assert(!(r.cookie ?? '').includes(token), `the neighbour was sent the token: ${r.cookie}`);
      assertEqual(
        answers.sort(),
        [['/', 403], ['/api/list', 403]],
        'the frame and the call, answered by browser mode',
      );
    } finally {
      await other.close();
      await neighbour.stop();
    }
  }],

  ['first start shows the empty state and the workspace card', async (page, server) => {
    await page.goto(server.url);
    await page.locator('.empty h1').waitFor();
    assertEqual(await page.locator('.empty h1').textContent(), 'Every call, a matter file.', 'heading');
    assertEqual(
      await page.locator('.empty p').textContent(),
      'Calls the intake line answers arrive here by morning. You can also add a call yourself.',
      'empty line',
    );
    assertEqual(await page.locator('.empty .start').textContent(), 'Start your first matter.', 'start button');
    assertEqual(await page.locator('.empty a').getAttribute('href'), '#sample', 'sample link');
    assertEqual(await page.locator('.workspace-card .meta').textContent(), '0 matters · 4 practice areas · intake line not connected', 'card');
    assertEqual(await page.locator('.rail-head').textContent(), 'Matters0', 'head line');
    assertEqual(await page.locator('.rail-item').count(), 0, 'rail items');
    assertEqual(await page.locator('.header .tag').count(), 0, 'no synthetic tag in the firm workspace');
    assertEqual(await page.locator('.footer .powered').textContent(), 'Powered by Tarrow', 'footer');
    assertEqual(await page.title(), 'Ordovan', 'title');
    // The faces come from the executable, not from a web-font service.
    // (document.fonts.check answers true when no face of the name is declared at all, so the
    // loaded faces are listed instead.)
    const loaded = await page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/"/g, ''));
    });
    for (const face of ['Newsreader', 'Geist']) assert(loaded.includes(face), `${face} loaded (${loaded})`);
  }],

  ['the selector switches to the sample workspace', async (page, server) => {
    await page.goto(server.url);
    await page.locator('.empty h1').waitFor();
    await page.locator('.workspace-select').selectOption('sample');
    await expectSampleWorkspace(page);
    assertEqual(await page.locator('.workspace-card h2').count(), 0, 'inspector replaces the card');
    // Back to the firm: the selection is cleared and the empty state returns.
    await page.locator('.workspace-select').selectOption('firm');
    await page.locator('.rail-head .count', { hasText: /^0$/ }).waitFor();
    await page.locator('.empty h1').waitFor();
    assertEqual(await page.locator('.rail-item').count(), 0, 'firm rail');
    assertEqual(await page.locator('.workspace-select option').first().textContent(), 'Your firm', 'firm label');
  }],

  ['the #sample link switches to the sample workspace', async (page, server) => {
    await page.goto(server.url);
    await page.locator('.empty h1').waitFor();
    await page.locator('.empty a', { hasText: 'See a sample workspace' }).click();
    await expectSampleWorkspace(page);
    // The link works again after the selector went back to the firm.
    await page.locator('.workspace-select').selectOption('firm');
    await page.locator('.rail-head .count', { hasText: /^0$/ }).waitFor();
    await page.locator('.empty a', { hasText: 'See a sample workspace' }).click();
    await expectSampleWorkspace(page);
    // The choice is remembered: a reload without the fragment opens the sample again.
    await page.goto(server.origin + '/');
    await expectSampleWorkspace(page);
  }],

  ['views toggle and the brand link returns to the matter', async (page, server) => {
    await page.goto(server.url + '#sample');
    await page.locator('.matter h1').waitFor();
    const help = page.getByRole('button', { name: 'Help' });
    const settings = page.getByRole('button', { name: 'Settings' });
    await help.click();
    assertEqual(await help.getAttribute('aria-pressed'), 'true', 'help pressed');
    assertEqual(await page.locator('.rail-item[aria-current="true"]').count(), 0, 'no current item outside the matter view');
    await settings.click();
    assertEqual([await help.getAttribute('aria-pressed'), await settings.getAttribute('aria-pressed')], ['false', 'true'], 'help → settings');
    await settings.click();
    await page.locator('.matter h1').waitFor();
    await help.click();
    await page.getByRole('link', { name: 'Ordovan' }).click();
    await page.locator('.matter h1').waitFor();
    // A rail item selects its matter.
    const second = page.locator('.rail-item').nth(1);
    await second.click();
    assertEqual(await second.getAttribute('aria-current'), 'true', 'second item current');
    await page.locator('.matter h1', { hasText: await second.locator('.title-text').textContent() }).waitFor();
    // The dialog opens and closes with its Cancel button (it answers no key of its own).
    await page.getByRole('button', { name: 'Add a call' }).click();
    await page.getByRole('dialog').waitFor();
    await page.getByRole('dialog').getByRole('button', { name: 'Cancel' }).click();
    assertEqual(await page.getByRole('dialog').count(), 0, 'dialog closed');
  }],

  ['a call added since the last opening is marked New once', async (page, server) => {
    await page.goto(server.url);
    await page.locator('.empty h1').waitFor();
    const built = await api(page, 'addCall', {
      transcript: 'Agent: Who am I speaking with?\nCaller: Hi, my name is Maria Gonzalez. A truck rear-ended me on Route 9.\n',
      when: '2026-03-02T21:07',
    });
    assert(built.matterId, `addCall answered ${JSON.stringify(built)}`);
    await page.reload();
    const item = page.locator('.rail-item').first();
    await item.waitFor();
    assertEqual(await item.locator('.badge.new').textContent(), 'New', 'New badge after the reopen');
    await page.reload();
    await item.waitFor();
    assertEqual(await item.locator('.badge.new').count(), 0, 'no badge at the next opening');
  }],

  ['layouts at 1,024, 1,023 and 699 pixels', async (page, server) => {
    await page.goto(server.url + '#sample');
    await page.locator('.matter h1').waitFor();

    await page.setViewportSize({ width: 1024, height: 800 });
    let rail = await box(page, '.rail');
    let doc = await box(page, '.document');
    let insp = await box(page, '.inspector');
    assertEqual([rail.x, rail.width], [0, 248], '1024: rail column');
    assertEqual([insp.width, insp.x + insp.width], [360, 1024], '1024: inspector column');
    assertEqual([doc.x, doc.y], [248, rail.y], '1024: document beside the rail');
    assertEqual((await box(page, '.window')).height, 800, '1024: grid fills the height');

    await page.setViewportSize({ width: 1023, height: 800 });
    // The rail lays its rows out again for the new width after its resize observer has run:
    // wait for the strip to be drawn, then measure.
    await page
      .waitForFunction(() => {
        const rows = [...document.querySelectorAll('.rail-item')].map((e) => e.getBoundingClientRect().top);
        const strip = document.querySelector('.rail').getBoundingClientRect();
        return rows.every((t) => t === rows[0]) && document.querySelector('.document').getBoundingClientRect().top >= strip.bottom;
      }, null, { timeout: 10000 })
      .catch(() => {}); // the checks below say what is wrong
    rail = await box(page, '.rail');
    doc = await box(page, '.document');
    insp = await box(page, '.inspector');
    assertEqual([rail.x, rail.width], [0, 1023], '1023: rail strip across');
    assert(doc.y >= rail.y + rail.height, '1023: document under the strip');
    assertEqual([doc.x, insp.width, insp.y], [0, 320, doc.y], '1023: document and 320 px inspector share a row');
    const items = await page.locator('.rail-item').evaluateAll((els) => els.map((e) => e.getBoundingClientRect().top));
    assert(items.every((t) => t === items[0]), '1023: rail items side by side');

    await page.setViewportSize({ width: 699, height: 800 });
    const order = [];
    for (const s of ['.header', '.rail', '.document', '.inspector', '.footer']) {
      const b = await box(page, s);
      assertEqual([b.x, b.width], [0, 699], `699: ${s} spans the column`);
      order.push(b.y);
    }
    assert(order.every((y, i) => i === 0 || y > order[i - 1]), `699: regions stacked in order (${order})`);
    assert(!(await page.locator('.header .tag').isVisible()), '699: header tag hidden');
  }],
];

const browser = await launchChromium();
let failed = 0;
try {
  failed = await runCases(
    cases.map(([name, body]) => [
      name,
      async (page) => {
        const server = await startServer(ordovan);
        try {
          await body(page, server);
        } finally {
          await server.stop();
        }
      },
    ]),
    { context: browser.context, artifacts },
  );
} finally {
  await browser.close();
}
console.log(failed ? `${failed} case(s) failed` : 'all cases passed');
process.exit(failed ? 1 : 0);

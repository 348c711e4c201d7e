// End-to-end: what the screens say about the workspace's own state, in real Chromium against
// browser mode on a fixed clock and a scripted intake line on the loopback interface: the rail
// after a pull of a hundred calls (rows kept in sight, conflict counts never cut), the search
// after a workspace change, where the firm workspace is kept, and how the last check ended.
// With the run's PostgreSQL cluster (ORDOVAN_TEST_PG), also the first opening of an empty shared
// store. Usage: node screens_workspace_state.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { assert, assertEqual, option, runSuite, skip } from './harness.mjs';
import { CRASH_CALL, addCall, api, checkAccessibility, gotoReady, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
const NOW = '2026-03-03T15:00:00Z';
const ROW = 56;

// A line that answers every inbox request with `status` and `body`.
function withLine(status, body, run) {
  return async (page) => {
    const server = createServer((req, res) => {
      res.writeHead(status, { 'Content-Type': 'application/json' });
      res.end(body);
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    process.env.ORDOVAN_APP_URL = `http://127.0.0.1:${server.address().port}`;
    try {
      await withServer(ordovan, NOW, run)(page);
    } finally {
      delete process.env.ORDOVAN_APP_URL;
      await new Promise((r) => (server.close(r), server.closeAllConnections()));
    }
  };
}

// One caller calling again and again, a minute apart: each call after the first is flagged
// against the ones before it, and the since message lists a hundred times.
function hundredCalls() {
  const lines = CRASH_CALL.split('\n').map((l, i) => ({
    n: i + 1,
    speaker: l.startsWith('Agent: ') ? 'agent' : 'caller',
    text: l.replace(/^(Agent|Caller): /, ''),
  }));
  const intakes = [];
  for (let i = 0; i < 100; i++) {
    const at = new Date(Date.UTC(2026, 2, 2, 7, i)).toISOString();
    intakes.push({ intake: { id: `in-${i}`, firmId: 'line', source: 'voice-line', startedAt: at, receivedAt: at, lines } });
  }
  return JSON.stringify({ intakes, now: '2026-03-03T12:00:00.000Z' });
}

// Connects the firm workspace to the line and opens the page again, as at the next start; the
// check at opening then runs.
async function connectAndReopen(page, url) {
  await gotoReady(page, url);
  const saved = await api(page, 'saveFirm', {
    firm: {
      id: 'firm', name: 'Smith Law', state: 'FL', areas: ['personal-injury'], serviceStates: ['FL'],
      timezone: 'America/New_York', intakeLine: { endpoint: '', firmKey: 'smith-law', secret: 'e2e-secret-31' },
    },
  });
  assert(saved.settings.connected, 'the profile is connected');
  await gotoReady(page, url);
}

// A case given an empty database of the run's cluster, dropped again afterwards; without a
// cluster the case says so and passes.
function withEmptyDatabase(run) {
  return async (page) => {
    const file = process.env.ORDOVAN_TEST_PG;
    if (!file || !existsSync(file)) {
      console.log('  (no PostgreSQL cluster for this run: the empty shared store is not opened)');
      return;
    }
    const cluster = readFileSync(file, 'utf8').trim();
    const name = `e2e_copy_${process.pid}`;
    const psql = (sql) => execFileSync('psql', [cluster, '-v', 'ON_ERROR_STOP=1', '-qc', sql]);
    psql(`DROP DATABASE IF EXISTS ${name}`);
    psql(`CREATE DATABASE ${name}`);
    const address = cluster.replace('/postgres?', `/${name}?`);
    try {
      await run(page, address, (sql) => execFileSync('psql', [address, '-v', 'ON_ERROR_STOP=1', '-qc', sql]));
    } finally {
      psql(`DROP DATABASE IF EXISTS ${name} WITH (FORCE)`);
    }
  };
}

const cases = [
  ['a hundred calls pulled: five rows stay in sight and no conflict count is cut', withLine(200, hundredCalls(), async (page, server) => {
    // The narrowest window that still has the rail as a column.
    await page.setViewportSize({ width: 1024, height: 720 });
    await connectAndReopen(page, server.url);
    await page.locator('.since').waitFor();
    await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent === '100');
    await page.locator('.pulling').waitFor({ state: 'detached' });
    const seen = await page.evaluate(() => {
      const scroller = document.querySelector('.rail-scroll').getBoundingClientRect();
      const since = document.querySelector('.since');
      const rows = [...document.querySelectorAll('.rail-item')];
      return {
        sinceClipped: since.scrollHeight > since.clientHeight,
        sinceLength: since.textContent.length,
        inSight: rows.filter((r) => {
          const b = r.getBoundingClientRect();
          return b.top >= scroller.top - 0.5 && b.bottom <= scroller.bottom + 0.5;
        }).length,
        metas: rows.map((r) => {
          const meta = r.querySelector('.rail-meta');
          const lead = meta.querySelector('.meta-lead');
          const tail = meta.querySelector('.meta-tail');
          return {
            text: meta.textContent,
            tail: tail?.textContent ?? null,
            leadCut: lead.scrollWidth > lead.clientWidth,
            tailInside: !tail || (tail.scrollWidth <= tail.clientWidth && tail.getBoundingClientRect().right <= meta.getBoundingClientRect().right + 0.5),
          };
        }),
      };
    });
    assert(seen.sinceLength > 900, `the message lists every call (${seen.sinceLength} characters)`);
    assert(seen.sinceClipped, 'the message is longer than the room it is given, and scrolls');
    assert(seen.inSight >= 5, `${seen.inSight} rows in sight`);
    const flagged = seen.metas.filter((m) => / · \d+ conflict flags?/.test(m.text));
    assert(flagged.length >= 5, `${flagged.length} flagged rows drawn`);
    for (const m of seen.metas.filter((m) => / · (\d+ conflict flags?|urgent)/.test(m.text))) {
      assertEqual(m.tail, m.text.slice(m.text.indexOf(' · ', m.text.indexOf(' · ') + 3)), `the uncut part of "${m.text}"`);
      assert(m.tailInside, `"${m.tail}" is drawn whole`);
    }
    assert(flagged.some((m) => m.leadCut), `the rail is narrow enough that some line gives way: ${JSON.stringify(flagged.slice(0, 2))}`);
    await checkAccessibility(page, 'the rail after a hundred calls');
  })],

  ['the search is cleared when another workspace opens', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    await addCall(page, CRASH_CALL, '2026-03-02T13:00:00.000Z');
    await gotoReady(page, server.url);
    const field = page.getByRole('searchbox', { name: 'Search matters' });
    const count = page.locator('.rail-head .count');
    await field.fill('Tillery');
    await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent === '1 of 1 matter');
    await page.getByLabel('Workspace').selectOption('sample');
    await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent === '5');
    assertEqual(await field.inputValue(), '', 'the search field in the sample workspace');
    assertEqual(await page.locator('.rail-item').count(), 5, 'the whole sample list');
    await field.fill('Kessler');
    await page.waitForFunction(() => /^1 of 5/.test(document.querySelector('.rail-head .count')?.textContent ?? ''));
    await page.getByLabel('Workspace').selectOption('firm');
    await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent === '1');
    assertEqual(await field.inputValue(), '', 'the search field back in the firm workspace');
    assertEqual(await count.textContent(), '1', 'the firm list unfiltered');
  })],

  ['a refused key is not "connected": Settings and the card say so; both say where the workspace is kept', withLine(401, '{}', async (page, server, root) => {
    await connectAndReopen(page, server.url);
    await page.locator('.toast').waitFor();
    assertEqual(await page.locator('.header .store-tag').textContent(), 'Kept on this computer', 'the header');
    await page.getByRole('button', { name: 'Settings' }).click();
    const settings = page.locator('article.settings');
    assertEqual(
      await settings.locator('.last-check').textContent(),
      'Not connected: The intake line refused this firm key or secret.',
      'the last check',
    );
    assertEqual(await page.locator('.workspace-card .meta').textContent(), '0 matters · 1 practice area · intake line not connected', 'the card');
    assertEqual(
      await settings.locator('.store-open').textContent(),
      `The firm workspace open now is kept on this computer, in ${join(root.root, 'data', 'ordovan-firm.sqlite3')}.`,
      'the firm store section',
    );
    await checkAccessibility(page, 'settings after a refused check');
    await page.getByLabel('Workspace').selectOption('sample');
    await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent === '5');
    assertEqual(await page.locator('.header .store-tag').count(), 0, 'the sample workspace names no firm store');
    assertEqual(await settings.locator('.store-open').count(), 0, 'nor does its Settings');
  })],

  ['an empty shared store is offered this computer\'s matters instead of opening an empty firm', withEmptyDatabase((page, address) =>
    withServer(ordovan, NOW, async (page, server) => {
      await gotoReady(page, server.url);
      await addCall(page, CRASH_CALL, '2026-03-02T13:00:00.000Z');
      assertEqual((await api(page, 'saveStore', { address })).status, 200, 'the empty database saved as the firm store');
      await page.goto(server.url);
      const offer = page.locator('article.store-copy-offer');
      await offer.waitFor();
      assertEqual(await offer.locator('h1').textContent(), 'The firm store is empty', 'the heading');
      assert((await offer.textContent()).includes('This computer holds 1 matter of the firm'), await offer.textContent());
      assertEqual(await page.locator('.rail-item').count(), 0, 'no empty firm is shown');
      await checkAccessibility(page, 'the copy offer');
      await offer.getByRole('button', { name: 'Copy 1 matter there' }).click();
      await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent === '1');
      assertEqual(await page.locator('article.store-copy-offer').count(), 0, 'the offer is gone');
      const tag = await page.locator('.header .store-tag').textContent();
      assert(tag.startsWith('Kept in PostgreSQL: ordovan@') && tag.endsWith(`/${address.match(/\/(e2e_copy_\d+)\?/)[1]}`), tag);
      assert(!tag.includes('password'), tag);
      assertEqual(await page.locator('.rail-item .title-text').textContent(), 'Tillery — commercial truck collision, Golden Glades exit in Miami', 'the copied matter');
    })(page),
  )],

  // The shared store refuses one call (a trigger stands in for whatever a server may refuse):
  // Settings lists it with its reason, and once the refusal is gone the retry stores it.
  ['a call the store refused is shown in Settings with its reason and stored by the retry', withEmptyDatabase((page, address, psql) => {
    const twoCalls = JSON.parse(hundredCalls());
    twoCalls.intakes = twoCalls.intakes.slice(0, 2);
    twoCalls.intakes[1].intake.id = 'in-refused';
    return withLine(200, JSON.stringify(twoCalls), async (page, server) => {
      await gotoReady(page, server.url);
      assertEqual((await api(page, 'saveStore', { address })).status, 200, 'the database saved as the firm store');
      await gotoReady(page, server.url);
      psql(`CREATE FUNCTION refuse_one() RETURNS trigger AS $$ BEGIN
              IF NEW.intake_id = 'in-refused' THEN RAISE EXCEPTION 'refused for the test'; END IF; RETURN NEW;
            END $$ LANGUAGE plpgsql;
            CREATE TRIGGER refuse_one BEFORE INSERT ON matter_intakes FOR EACH ROW EXECUTE FUNCTION refuse_one();`);
      await connectAndReopen(page, server.url);
      await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent === '1');
      await page.locator('.pulling').waitFor({ state: 'detached' });
      await page.getByRole('button', { name: 'Settings' }).click();
      const aside = page.locator('article.settings .set-aside');
      await aside.waitFor();
      assertEqual(await aside.locator('h3').textContent(), '1 call could not be stored', 'the heading');
      assertEqual(await aside.locator('.set-aside-call').textContent(), 'in-refused (started 2026-03-02T07:01:00.000Z)', 'the call');
      const reason = await aside.locator('li .meta').textContent();
      assert(reason.startsWith('the workspace refused it: ') && reason.includes('refused for the test'), reason);
      await checkAccessibility(page, 'settings with a call kept aside');

      psql('DROP TRIGGER refuse_one ON matter_intakes');
      await aside.getByRole('button', { name: 'Try these calls again' }).click();
      await page.locator('.toast', { hasText: 'Stored 1 call that was kept aside.' }).waitFor();
      await aside.waitFor({ state: 'detached' });
      await page.waitForFunction(() => document.querySelector('.rail-head .count')?.textContent === '2');
    })(page);
  })],
];

await runSuite(cases, artifacts);

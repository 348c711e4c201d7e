// End-to-end: the matter document in real Chromium against browser mode on a fixed clock.
// Usage: node screens_matter.e2e.mjs --ordovan <path> [--artifacts <dir>]. Exit 77 = skipped.
import { existsSync } from 'node:fs';
import { assert, assertEqual, option, runSuite, skip } from './harness.mjs';
import { CRASH_CALL, addCall, api, checkAccessibility, gotoReady, withServer } from './screens_support.mjs';

const ordovan = option('ordovan');
if (!ordovan || !existsSync(ordovan)) skip('no ordovan executable given');
const artifacts = option('artifacts');
const NOW = '2026-03-03T15:00:00Z';

async function openMatter(page, server, id) {
  await gotoReady(page, server.url);
  await page.locator(`.rail-item[data-id="${id}"]`).click();
  await page.locator('.matter h1').waitFor();
}

// How far the element's middle is from the middle of the document region, in pixels.
async function offCentre(page, selector) {
  return page.evaluate((sel) => {
    const el = document.querySelector(sel).getBoundingClientRect();
    const region = document.querySelector('.document');
    const box = region.getBoundingClientRect();
    const atEnd = region.scrollTop + region.clientHeight >= region.scrollHeight - 1;
    return { delta: Math.abs(el.top + el.height / 2 - (box.top + box.height / 2)), atEnd, scrolled: region.scrollTop };
  }, selector);
}

const cases = [
  ['a citation scrolls its transcript line to the middle and highlights it', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    const id = await addCall(page, CRASH_CALL, '2026-03-03T02:07:00Z', '(305) 555-0112');
    await openMatter(page, server, id);
    const view = (await api(page, 'matter', { id })).document;

    assertEqual(await page.locator('.matter > .meta').first().textContent(), view.metaLine, 'meta line');
    assertEqual(await page.locator('.matter .from').textContent(), view.fromLine, 'from line');
    assert(view.fromLine.startsWith('From the call recording at 9:07 PM, Monday, March 2, 2026'), view.fromLine);
    assertEqual(await page.locator('ol.steps li').allTextContents(), ['New', 'Intake complete', 'Consultation scheduled', 'Engaged'], 'steps');
    assertEqual(await page.locator('ol.steps li.reached').count(), 1, 'only "New" reached');
    assertEqual(await page.getByRole('list', { name: 'Status' }).count(), 1, 'the steps are labelled Status');
    assertEqual(await page.getByRole('article', { name: view.title }).count(), 1, 'the view is labelled by its title');

    // Sections in their order.
    assertEqual(
      await page.locator('.matter h2').allTextContents(),
      ['Summary', 'Parties', 'What the caller told us', 'Contact timeline', 'Documents', 'Notes', 'Transcript'],
      'section headings',
    );
    assertEqual(await page.locator('.parties thead th').allTextContents(), ['Name', 'Role', 'Contact'], 'party columns');
    assertEqual(
      await page.locator('.facts dt').allTextContents(),
      view.callerTold.map((r) => r.label),
      'fact labels',
    );

    // Every superscript link carries its note number, its tooltip and its anchor.
    const first = page.locator('.summary sup a').first();
    const link = view.summary.find((p) => p.cite.length > 0).cite[0];
    assertEqual(await first.textContent(), String(link.note), 'note number');
    assertEqual(await first.getAttribute('title'), `Transcript line ${link.line}`, 'tooltip');
    assertEqual(await first.getAttribute('href'), `#L${link.line}`, 'anchor');

    // The last cited line lies far down the page; its citation brings it to the middle.
    const notes = view.notes;
    const target = notes[notes.length - 1];
    const before = page.url();
    await page.locator(`sup a[href="#${target.anchor}"]`).first().click();
    await page.waitForFunction((a) => document.getElementById(a)?.classList.contains('highlighted'), target.anchor);
    assertEqual(page.url(), before, 'a citation does not navigate');
    const place = await offCentre(page, `#${target.anchor}`);
    assert(place.scrolled > 0, 'the document region scrolled');
    assert(place.delta <= 2 || place.atEnd, `line centred (off by ${place.delta}px)`);
    assertEqual(await page.locator('.transcript li.highlighted').count(), 1, 'one highlighted line');

    // A note's line link behaves the same, moving the highlight.
    const other = notes[0];
    await page.locator('.notes a', { hasText: other.link }).first().click();
    await page.waitForFunction((a) => document.getElementById(a)?.classList.contains('highlighted'), other.anchor);
    assertEqual(await page.locator('.transcript li.highlighted').count(), 1, 'the highlight moved');

    // Notes read as the view model writes them.
    assertEqual(
      await page.locator('.notes li').allTextContents(),
      notes.map((n) => n.link + (n.rest ?? '')),
      'notes',
    );
    assertEqual(await page.locator('.transcript li').count(), CRASH_CALL.split('\n').length, 'every line');
    assertEqual(await page.locator('.transcript li').first().getAttribute('id'), 'L1', 'anchors');
    assertEqual(await page.locator('.running-foot').textContent(), view.foot, 'running foot');
    await checkAccessibility(page, 'matter document');
  })],

  ['the same file chosen twice attaches twice', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    const id = await addCall(page, CRASH_CALL, '2026-03-03T02:07:00Z');
    await openMatter(page, server, id);
    const file = { name: 'scan.pdf', mimeType: 'application/pdf', buffer: Buffer.alloc(1536, 1) };
    const chooser = page.locator('.attach input[type="file"]');
    await chooser.setInputFiles(file);
    await page.locator('.toast', { hasText: 'Attached scan.pdf' }).waitFor();
    await page.locator('.documents li', { hasText: 'scan.pdf' }).waitFor();
    assertEqual(await chooser.evaluate((el) => el.value), '', 'the chooser is cleared');
    await chooser.setInputFiles(file);
    await page.waitForFunction(() => document.querySelectorAll('.documents li').length === 3);
    assertEqual(
      await page.locator('.documents li').allTextContents(),
      ['scan.pdf · document · 2 KB', 'scan.pdf · document · 2 KB', `Call transcript · ${CRASH_CALL.split('\n').length} lines`],
      'documents',
    );
    const timeline = await page.locator('.doc-timeline li').allTextContents();
    assertEqual(timeline.filter((t) => t.endsWith('— Document added: scan.pdf')).length, 2, 'two timeline entries');
  })],

  ['a failed attach says why in a toast and lists nothing', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    const id = await addCall(page, CRASH_CALL, '2026-03-03T02:07:00Z');
    await openMatter(page, server, id);
    const before = await page.locator('.documents li').allTextContents();
    // The service's refusal as it would come from a full disk.
    await page.route('**/api/attach', (route) =>
      route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ error: 'No space left on device' }) }));
    await page.locator('.attach input[type="file"]').setInputFiles({ name: 'scan.pdf', mimeType: 'application/pdf', buffer: Buffer.alloc(64, 1) });
    await page.locator('.toast', { hasText: 'No space left on device' }).waitFor();
    assertEqual(await page.locator('.documents li').allTextContents(), before, 'nothing listed');
  })],

  ['a call with its recording gets a player fed from the store', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    const id = await page.evaluate(async (transcript) => {
      const form = new FormData();
      form.append('json', new Blob([JSON.stringify({ transcript, when: '2026-03-03T02:07:00Z', fileType: 'audio/wav' })], { type: 'application/json' }));
      form.append('file', new File([new Uint8Array(4096)], 'call.wav', { type: 'audio/wav' }));
      const r = await fetch('/api/addCall', { method: 'POST', body: form, headers: { 'X-Ordovan-Token': sessionStorage.getItem('ordovan.token') } });
      return (await r.json()).matterId;
    }, CRASH_CALL);
    await openMatter(page, server, id);
    const audio = page.locator('figure.recording audio');
    await audio.waitFor();
    assertEqual(await page.locator('figure.recording figcaption').textContent(), 'Call recording', 'caption');
    assertEqual(await audio.getAttribute('preload'), 'metadata', 'only metadata until played');
    assert(await audio.evaluate((el) => el.controls), 'controls shown');
    await page.waitForFunction(() => document.querySelector('figure.recording audio')?.getAttribute('src')?.startsWith('blob:'));
    // The player is fed a blob: address made from the stored file, which the page fetched with
    // its token (an element's own request could not carry it).
    const source = await audio.getAttribute('data-source');
    const fetched = await page.evaluate(async (s) => {
      const bare = await fetch(s);
      const r = await fetch(s, { headers: { 'X-Ordovan-Token': sessionStorage.getItem('ordovan.token') } });
      return [bare.status, r.status, r.headers.get('Content-Type'), (await r.arrayBuffer()).byteLength];
    }, source);
    assertEqual(fetched, [401, 200, 'audio/wav', 4096], 'the recording from the store, only with the token');
  })],

  ['a status outside the pipeline shows a fifth step; a sample matter has no call sections', withServer(ordovan, NOW, async (page, server) => {
    await page.goto(server.url + '#sample');
    await page.locator('.matter h1').waitFor();
    const id = await page.locator('.rail-item').first().getAttribute('data-id');
    assertEqual(await page.locator('.matter .from').textContent().then((t) => t.startsWith('Opened ')), true, 'Opened line');
    const headings = await page.locator('.matter h2').allTextContents();
    for (const absent of ['What the caller told us', 'Transcript']) assert(!headings.includes(absent), `no ${absent}`);
    assert(await page.locator('.matter > .meta .tag', { hasText: 'Synthetic records' }).isVisible(), 'synthetic tag');
    await page.getByLabel('Matter status').selectOption('closed');
    await page.waitForFunction(() => document.querySelectorAll('ol.steps li').length === 5);
    assertEqual(await page.locator('ol.steps li').nth(4).textContent(), 'Closed', 'fifth step');
    assertEqual(await page.locator('ol.steps li.reached').allTextContents(), ['Closed'], 'only the fifth reached');
    assertEqual((await api(page, 'matter', { id })).document.statusSteps.length, 5, 'stored');
  })],

  ['transcript text, names and notes with markup render as text', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    const hostile = [
      'Agent: Thank you for calling. Can I get your full name?',
      'Caller: <script>window.__owned = 1</script> my name is <img src=x onerror="window.__owned=2">Dana Reyes.',
      "Agent: What's the best number to reach you?",
      'Caller: (305) 555-0171 <b onmouseover="window.__owned=3">bold</b>',
      'Agent: What happened?',
      'Caller: A truck hit me <iframe src="javascript:window.__owned=4"></iframe> on Route 9.',
    ].join('\n');
    const id = await addCall(page, hostile, '2026-03-03T02:07:00Z', '<svg onload="window.__owned=5">');
    await openMatter(page, server, id);
    await page.locator('#L2').waitFor();
    assert((await page.locator('#L2 .t-text').textContent()).includes('<script>window.__owned = 1</script>'), 'script shown as text');
    assert((await page.locator('#L2 .t-text').textContent()).includes('<img src=x onerror="window.__owned=2">'), 'img shown as text');
    assert((await page.locator('.matter .from').textContent()).includes('<svg onload="window.__owned=5">'), 'caller number as text');
    for (const tag of ['script', 'img', 'iframe', 'svg', 'b']) {
      assertEqual(await page.locator(`.matter ${tag}, .inspector ${tag}`).count(), 0, `no ${tag} element made from the call`);
    }
    await page.locator('.notes a').first().click();
    assertEqual(await page.evaluate(() => window.__owned), undefined, 'nothing ran');
  })],

  ['narrow windows put the facts in one column and keep number and text of each line', withServer(ordovan, NOW, async (page, server) => {
    await gotoReady(page, server.url);
    const id = await addCall(page, CRASH_CALL, '2026-03-03T02:07:00Z');
    await openMatter(page, server, id);
    const columns = () => page.locator('.fact').first().evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(' ').length);
    const shown = () => page.locator('#L1 > span').evaluateAll((els) => els.filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.className));
    assertEqual(await columns(), 2, 'two fact columns');
    assertEqual(await shown(), ['t-n', 't-time', 't-speaker', 't-text'], 'four transcript cells');
    await page.setViewportSize({ width: 699, height: 800 });
    assertEqual(await columns(), 1, 'one fact column');
    assertEqual(await shown(), ['t-n', 't-text'], 'number and text only');
    assertEqual(await page.locator('#L1').evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(' ')[0]), '24px', 'number column');
  })],
];

await runSuite(cases, artifacts);

// A long session in the Mic List and the Input List: the page builds only the
// cards and rows near the view, and the user still meets every one of them,
// in channel order, with the same clicks, keys, highlight, printout, export
// and app file as in a short list.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const { startSession } = require('../support/browser');
const { openStagePage } = require('../support/stage-page');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const N = 600;
// Channels in an order unlike the ids' (7 and 600 share no factor), cards of
// three heights (with notes, a long note that wraps, none).
const LONG = Array.from({ length: N }, (_, i) => ({
  id: 'm' + i, ch: ((i * 7) % N) + 1, name: 'Source ' + i, model: i % 2 ? 'Schoeps MK4' : 'DPA 4006A',
  preamp: 'Neve 1073', gain: 30 + (i % 10), stand: i % 3 ? 'Regular Boom' : 'Suspended / Flown', height: 8,
  x: (i % 50) - 25, z: (i % 30) - 10, color: '#5599dd',
  notes: i % 5 ? '' : i % 10 ? 'note ' + i : 'a note long enough to wrap onto a second line of the card, at least in the side panel',
}));
const ORDER = [...LONG].sort((a, b) => a.ch - b.ch).map((m) => m.id);

async function openLong(options) {
  const opened = await openStagePage(session, options);
  await opened.page.evaluate((list) => applySessionData({ session: 'Long', mics: list, venue: 'hall' }), LONG);
  await frames(opened.page);
  return opened;
}

function frames(page) {
  return page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0)))));
}

// Scrolls `scroller` from top to bottom in steps of most of its height and
// records the items the user sees at each step: their ids in order of first
// sight, the most items built at once, and any step where part of the view
// over the list showed no item (more than the few pixels between two cards).
function walk(page, listSel, scrollerSel, regionSel) {
  return page.evaluate(async ([listSel, scrollerSel, regionSel]) => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0))));
    const list = document.querySelector(listSel);
    const region = document.querySelector(regionSel);
    const sc = document.querySelector(scrollerSel);
    const blank = (el) => !!el && (el === region || (region.contains(el) && !el.closest('thead') && !el.closest('[data-mic-id]')));
    const seen = [];
    const known = new Set();
    const problems = [];
    let most = 0;
    sc.scrollTop = 0;
    await frame();
    for (let step = 0; step < 1000; step++) {
      const view = sc.getBoundingClientRect();
      const items = [...list.querySelectorAll('[data-mic-id]')];
      most = Math.max(most, items.length);
      const shown = items.map((el) => [el.dataset.micId, el.getBoundingClientRect()]).filter(([, r]) => r.bottom > view.top && r.top < view.bottom);
      if (!shown.length) problems.push(`step ${step}: nothing in view at ${sc.scrollTop}`);
      for (let k = 1; k < shown.length; k++) {
        if (shown[k][1].top - shown[k - 1][1].bottom > 8) problems.push(`step ${step}: a gap after ${shown[k - 1][0]}`);
      }
      let run = 0;
      for (let y = view.top + 1; y < view.bottom; y += 5) {
        run = blank(document.elementFromPoint(view.left + 40, y)) ? run + 1 : 0;
        if (run === 4) problems.push(`step ${step}: blank at ${Math.round(y - view.top)} px of the view, scrolled to ${sc.scrollTop}`);
      }
      for (const [id] of shown) {
        if (!known.has(id)) {
          known.add(id);
          seen.push(id);
        }
      }
      if (sc.scrollTop + sc.clientHeight >= sc.scrollHeight - 1) break;
      sc.scrollTop += Math.floor(sc.clientHeight * 0.8);
      await frame();
    }
    return { seen, most, problems };
  }, [listSel, scrollerSel, regionSel]);
}

test('a long mic list builds the cards near the view; scrolling through it shows every card once, in channel order, without blanks', async () => {
  const { page, errors } = await openLong();
  assert.ok(await page.locator('#micList .mic-card').count() < 60, 'only the cards near the view are built');
  const heightAtStart = await page.evaluate(() => document.getElementById('tab-mics').scrollHeight);
  const { seen, most, problems } = await walk(page, '#micList', '#tab-mics', '#micList');
  assert.deepStrictEqual(problems, []);
  assert.deepStrictEqual(seen, ORDER);
  assert.ok(most < 80, `at most ${most} cards at once`);
  // At the end the last card closes the list as in a short one; the scroll
  // bar's length was right from the start, give or take a few cards.
  const end = await page.evaluate(() => {
    const list = document.getElementById('micList');
    const last = list.lastElementChild.getBoundingClientRect();
    return { gap: list.getBoundingClientRect().bottom - last.bottom, height: document.getElementById('tab-mics').scrollHeight };
  });
  assert.strictEqual(Math.round(end.gap), 12);
  assert.ok(Math.abs(end.height - heightAtStart) / end.height < 0.15, `${heightAtStart} px at first, ${end.height} px when all were seen`);
  // Filtered: still long (every other mic), short, long again.
  const schoeps = ORDER.filter((id) => Number(id.slice(1)) % 2);
  await page.fill('#micFilterInput', 'schoeps');
  assert.strictEqual(await page.textContent('#micFilterCount'), `${N / 2}/${N}`);
  const filtered = await walk(page, '#micList', '#tab-mics', '#micList');
  assert.deepStrictEqual(filtered.problems, []);
  assert.deepStrictEqual(filtered.seen, schoeps);
  await page.fill('#micFilterInput', 'source 1');
  assert.deepStrictEqual(await page.locator('#micList .mic-card').evaluateAll((els) => els.map((e) => e.dataset.micId)),
    ORDER.filter((id) => id.startsWith('m1')), 'a short list is built whole');
  await page.fill('#micFilterInput', '');
  assert.deepStrictEqual((await walk(page, '#micList', '#tab-mics', '#micList')).seen, ORDER);
  assert.deepStrictEqual(errors, []);
});

test('what is in view stays in place while a long list is scrolled and rebuilt', async () => {
  const { page, errors } = await openLong();
  const moved = await page.evaluate(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0))));
    const sc = document.getElementById('tab-mics');
    const out = [];
    for (const y of [9000, 9400, 9100, 30000, 29000]) {
      sc.scrollTop = y;
      await frame();
      const card = document.elementFromPoint(sc.getBoundingClientRect().left + 40, sc.getBoundingClientRect().top + 100).closest('.mic-card');
      const id = card.dataset.micId;
      const before = card.getBoundingClientRect().top;
      const top0 = sc.scrollTop;
      sc.scrollTop += 700;
      await frame();
      const after = document.querySelector(`#micList [data-mic-id="${id}"]`);
      out.push({ id, moved: Math.round(before - after.getBoundingClientRect().top), scrolled: sc.scrollTop - top0 });
    }
    // An edit rebuilds the list: the card in view does not move.
    const card = document.elementFromPoint(sc.getBoundingClientRect().left + 40, sc.getBoundingClientRect().top + 100).closest('.mic-card');
    const id = card.dataset.micId;
    const before = card.getBoundingClientRect().top;
    mics.find((m) => m.id === id).notes = 'edited';
    sessionChanged({ mics: true });
    await frame();
    const after = document.querySelector(`#micList [data-mic-id="${id}"]`);
    return { out, edit: Math.round(after.getBoundingClientRect().top - before), text: after.textContent };
  });
  for (const m of moved.out) assert.ok(Math.abs(m.moved - 700) <= 1, JSON.stringify(m));
  assert.strictEqual(moved.edit, 0);
  assert.match(moved.text, /Note: edited/);
  assert.deepStrictEqual(errors, []);
});

test('a card of a long list is the card of a short one', async () => {
  const { page, errors } = await openLong();
  const html = (id) => page.locator(`#micList .mic-card[data-mic-id="${id}"]`).evaluate((el) => el.outerHTML);
  await page.evaluate(() => { document.getElementById('tab-mics').scrollTop = 20000; });
  await frames(page);
  const id = await page.evaluate(() => {
    const sc = document.getElementById('tab-mics').getBoundingClientRect();
    return document.elementFromPoint(sc.left + 40, sc.top + 200).closest('.mic-card').dataset.micId;
  });
  const inLong = await html(id);
  await page.fill('#micFilterInput', 'source ' + id.slice(1));
  assert.ok(await page.locator('#micList .mic-card').count() < 20);
  assert.strictEqual(await html(id), inLong);
  await page.fill('#micFilterInput', '');
  assert.deepStrictEqual(errors, []);
});

test('a long list: a click opens the card, ⧉ duplicates it, the highlight follows a selection made elsewhere', async () => {
  const { page, errors } = await openLong();
  await page.evaluate(() => { document.getElementById('tab-mics').scrollTop = 15000; });
  await frames(page);
  const box = await page.locator('#tab-mics').boundingBox();
  await page.mouse.click(box.x + 60, box.y + 150);
  const opened = await page.evaluate(() => editingId);
  assert.ok(opened, 'a card was clicked');
  assert.ok(await page.isVisible('#editForm'));
  // The editor, under the list, was brought into view; back up at the card.
  await page.evaluate(() => { document.getElementById('tab-mics').scrollTop = 15000; });
  await frames(page);
  assert.deepStrictEqual(await page.locator('#micList .mic-card.selected').evaluateAll((els) => els.map((e) => e.dataset.micId)), [opened]);
  // Chosen on the stage: a card far down the list.
  const far = ORDER[N - 2];
  await page.evaluate((id) => selectMic(id), far);
  const selected = () => page.locator('#micList .mic-card.selected').evaluateAll((els) => els.map((e) => e.dataset.micId));
  assert.ok(!(await selected()).includes(opened), 'the old highlight goes');
  await page.evaluate(() => { const sc = document.getElementById('tab-mics'); sc.scrollTop = sc.scrollHeight; });
  await frames(page);
  assert.deepStrictEqual(await selected(), [far]);
  await page.evaluate(() => { document.getElementById('tab-mics').scrollTop = 15000; });
  await frames(page);
  assert.deepStrictEqual(await selected(), []);
  await page.evaluate(() => cancelEdit());
  await page.evaluate(() => { const sc = document.getElementById('tab-mics'); sc.scrollTop = sc.scrollHeight; });
  await frames(page);
  // ⧉ on a card duplicates it and selects the copy, not the card.
  const source = ORDER[N - 3];
  await page.locator(`#micList .mic-card[data-mic-id="${source}"] .mic-dup`).click();
  const after = await page.evaluate(() => ({ n: mics.length, editing: editingId, copyOf: mics[mics.length - 1].id }));
  assert.deepStrictEqual(after, { n: N + 1, editing: after.copyOf, copyOf: after.copyOf });
  assert.notStrictEqual(after.editing, source);
  assert.deepStrictEqual(errors, []);
});

test('Tab walks a long list card by card from its first, wherever it is scrolled; Shift+Tab comes back in at its last', async () => {
  const { page, errors } = await openLong();
  await page.evaluate(() => { document.getElementById('tab-mics').scrollTop = 25000; });
  await frames(page);
  const active = () => page.evaluate(() => {
    const el = document.activeElement;
    const card = el && el.closest('.mic-card');
    return card ? (el === card ? card.dataset.micId : card.dataset.micId + ' ⧉') : (el && (el.id || el.tagName));
  });
  await page.focus('#micFilterInput');
  const stops = [];
  for (let i = 0; i < 60; i++) {
    await page.keyboard.press('Tab');
    stops.push(await active());
  }
  assert.deepStrictEqual(stops, ORDER.slice(0, 30).flatMap((id) => [id, id + ' ⧉']));
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  assert.strictEqual(await page.evaluate(() => editingId), ORDER[30]);
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'f_name');
  await page.evaluate(() => cancelEdit());

  // From the first stop after the list, back into it.
  await page.evaluate(() => { document.getElementById('tab-mics').scrollTop = 0; });
  await frames(page);
  await page.evaluate(() => {
    const list = document.getElementById('micList');
    const after = [...document.querySelectorAll('a[href], button, input, select, [tabindex]')].find((el) =>
      (list.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) && !list.contains(el) && el.tabIndex >= 0 && el.getClientRects().length);
    after.focus();
  });
  const back = [];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('Shift+Tab');
    back.push(await active());
  }
  const last = ORDER.slice(-2);
  assert.deepStrictEqual(back, [last[1] + ' ⧉', last[1], last[0] + ' ⧉', last[0]]);
  assert.ok(await page.locator(`#micList .mic-card[data-mic-id="${last[1]}"]`).isVisible());
  assert.deepStrictEqual(errors, []);
});

test('a long input list: every row in channel order, a click opens its mic, the reference menu lists every mic, print and CSV hold them all', async () => {
  const { page, errors } = await openLong({ init: () => { window.print = () => { window.__printed = document.getElementById('_printContent').innerHTML; }; } });
  await page.click('#tab-btn-export');
  await frames(page);
  assert.ok(await page.locator('#inputTableBody tr').count() < 150);
  const { seen, most, problems } = await walk(page, '#inputTableBody', '#tab-export', '#inputTable');
  assert.deepStrictEqual(problems, []);
  assert.deepStrictEqual(seen, ORDER);
  assert.ok(most < 200, `at most ${most} rows at once`);
  const lastRow = await page.locator('#inputTableBody tr').last().evaluate((tr) => [...tr.cells].map((c) => c.textContent).slice(0, 2));
  assert.deepStrictEqual(lastRow, [String(N), 'Source ' + ORDER[N - 1].slice(1)]);

  // The reference menu: every mic once it is used, the choice kept.
  await page.focus('#delayRef');
  assert.strictEqual(await page.locator('#delayRef option').count(), N + 1);
  const ref = ORDER[N - 1];
  await page.selectOption('#delayRef', ref);
  assert.deepStrictEqual(await page.evaluate(() => DELAY.ref), [ref]);
  await page.focus('#delayTemp');
  assert.strictEqual(await page.evaluate(() => document.getElementById('delayRef').selectedOptions[0].textContent), `${N} Source ${ref.slice(1)}`);
  await page.evaluate(() => { const sc = document.getElementById('tab-export'); sc.scrollTop = sc.scrollHeight; });
  await frames(page);
  assert.strictEqual(await page.locator(`#inputTableBody tr[data-mic-id="${ref}"] td.delay-cell`).textContent(), 'ref');

  await page.locator(`#inputTableBody tr[data-mic-id="${ORDER[N - 5]}"]`).click();
  assert.strictEqual(await page.evaluate(() => selectedId), ORDER[N - 5]);
  assert.ok(await page.isVisible('#tab-mics'));

  await page.evaluate(() => printChecked('list'));
  const printed = await page.evaluate(() => window.__printed || '');
  for (const m of LONG) assert.ok(printed.includes('>Source ' + m.id.slice(1) + '<'), 'printed: ' + m.id);
  const [dl] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => exportCSV())]);
  const csv = fs.readFileSync(await dl.path(), 'utf8').trim().split('\n');
  assert.strictEqual(csv.length, N + 1);
  assert.deepStrictEqual(csv.slice(1).map((line) => line.split(',')[1]), ORDER.map((id) => `"Source ${id.slice(1)}"`));
  assert.deepStrictEqual(errors, []);
});

test('the app file of a long session carries no list markup and starts with its lists built from the top', async () => {
  const { page, errors } = await openLong();
  await page.evaluate(() => { document.getElementById('tab-mics').scrollTop = 30000; });
  await frames(page);
  const html = await page.evaluate(() => _appFileText(_appFileRecord(_liveSession(), Date.now())));
  for (const left of ['data-mic-id="m', 'class="input-pad', 'style="--list-before']) {
    assert.ok(!html.includes(left), `the copy carries ${left}`);
  }
  const context = await session.browser.newContext({ viewport: { width: 1300, height: 800 } });
  await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.fulfill({ status: 204, body: '' }));
  await context.route(`${session.origin}/long.html`, (route) => route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: html }));
  const started = await context.newPage();
  const startErrors = [];
  started.on('pageerror', (e) => startErrors.push(e));
  await started.goto(`${session.origin}/long.html`);
  await started.waitForFunction((n) => typeof mics !== 'undefined' && mics.length === n, N);
  await frames(started);
  const cards = await started.locator('#micList .mic-card').evaluateAll((els) => els.map((e) => e.dataset.micId));
  assert.ok(cards.length > 3 && cards.length < 60, `${cards.length} cards built`);
  assert.deepStrictEqual(cards, ORDER.slice(0, cards.length));
  const { seen, problems } = await walk(started, '#micList', '#tab-mics', '#micList');
  assert.deepStrictEqual(problems, []);
  assert.deepStrictEqual(seen, ORDER);
  assert.deepStrictEqual(startErrors, []);
  await context.close();
  assert.deepStrictEqual(errors, []);
});

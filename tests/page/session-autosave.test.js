'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const toastTexts = (page) => page.$$eval('#toast-container .toast', (els) => els.map((e) => e.textContent));

// The start-up autosave has been written and no write is pending.
async function settled(page) {
  await page.waitForFunction(() => localStorage.getItem('orvane_autosave') && _autosaveTimer === null);
}

async function countWrites(page) {
  await page.evaluate(() => {
    window.__writes = 0;
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k === 'orvane_autosave') window.__writes++;
      return set.call(this, k, v);
    };
  });
}

// A page whose timers run on Playwright's clock from its first script on, so
// no start-up timer is left running on real time; paused once started.
async function openWithClock() {
  const context = await session.browser.newContext({ viewport: { width: 1300, height: 800 } });
  await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.fulfill({ status: 204, body: '' }));
  await context.clock.install();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err));
  await page.goto(session.origin + '/index.html');
  await page.clock.runFor(3000);
  await settled(page);
  // From here on time moves only when the test says so.
  // Well ahead: pausing at a moment a slow machine has already passed fails.
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 60000);
  return { page, errors };
}

test('a burst of changes is written once, 800 ms after the last; leaving the page writes at once', async () => {
  const { page, errors } = await openWithClock();
  await countWrites(page);
  for (let i = 0; i < 10; i++) {
    await page.evaluate((n) => { mics[0].name = 'Burst ' + n; autosave(); }, i);
    if (i < 9) await page.clock.runFor(50);
  }
  await page.clock.runFor(799);
  assert.strictEqual(await page.evaluate(() => window.__writes), 0);
  await page.clock.runFor(1);
  assert.strictEqual(await page.evaluate(() => window.__writes), 1);
  assert.strictEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('orvane_autosave')).mics[0].name), 'Burst 9');

  const flushes = [
    () => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
      delete document.visibilityState;
    },
    () => window.dispatchEvent(new PageTransitionEvent('pagehide')),
    () => window.dispatchEvent(new Event('beforeunload')),
  ];
  for (const [i, flush] of flushes.entries()) {
    await page.evaluate((n) => { mics[0].name = 'Pending ' + n; autosave(); }, i);
    await page.evaluate(flush);
    assert.strictEqual(await page.evaluate(() => window.__writes), 2 + i, `flush ${i}`);
    assert.strictEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('orvane_autosave')).mics[0].name), 'Pending ' + i);
    // Nothing pending: leaving again writes nothing more.
    await page.evaluate(flush);
    await page.clock.runFor(2000);
    assert.strictEqual(await page.evaluate(() => window.__writes), 2 + i);
  }
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

test('in view-only mode nothing is scheduled or written', async () => {
  const { page } = await openWithClock();
  await countWrites(page);
  await page.evaluate(() => { autosave(); _viewOnly = true; autosave(); mics[0].name = 'shared'; });
  await page.clock.runFor(5000);
  await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  assert.strictEqual(await page.evaluate(() => [window.__writes, _autosaveNow()]).then(([w, r]) => w + (r ? 1 : 0)), 0);
  await page.context().close();
});

// Storage that refuses writes the way a full browser storage does.
function refuseWrites(rule) {
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (k, v) {
    if (k.startsWith('orvane_') && (rule === 'all' || String(v).includes('"instruments"'))) {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    return set.call(this, k, v);
  };
}

test('a full storage warns once and never raises an error', async () => {
  const cases = [
    ['seating', 'Storage is nearly full — autosaving mics only (seating not saved). Use ⬇ Save to keep everything.'],
    ['all', 'Autosave unavailable (storage full or blocked). Use ⬇ Save to protect your session.'],
  ];
  for (const [rule, message] of cases) {
    const { page, errors } = await session.openPage('/index.html', { init: `(${refuseWrites})(${JSON.stringify(rule)})` });
    await page.waitForFunction((m) => [...document.querySelectorAll('#toast-container .toast')].some((e) => e.textContent.includes(m)), message);
    await page.evaluate(() => { autosave(); _autosaveNow(); _autosaveNow(); });
    const shown = (await toastTexts(page)).filter((text) => text.includes('Storage') || text.includes('Autosave'));
    assert.strictEqual(shown.length, 1, rule);
    if (rule === 'seating') {
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('orvane_autosave')));
      assert.strictEqual(stored.mics.length, 9);
      assert.ok(!('instruments' in stored));
    }
    assert.deepStrictEqual(errors, [], rule);
    await page.context().close();
  }
});

test('corrupt stored texts start the page with the samples and an empty history', async () => {
  const { page, errors } = await session.openPage('/index.html', {
    storage: { orvane_autosave: '{"session":"x","mics":[{"id":', orvane_history: 'not json at all' },
  });
  await page.waitForFunction(() => mics.length === 9);
  await page.evaluate(() => openHistory());
  await page.waitForSelector('#historyModal.active');
  assert.strictEqual(await page.textContent('#historyList'), 'No earlier versions yet. They appear here as you work.');
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

function historyEntry(i, fields) {
  const data = JSON.stringify({ session: fields.name, mics: fields.mics, camera: { azimuth: 0, elevation: 50, zoom: 5, vw: 900, vh: 600 }, venue: 'hall', panels: [], delay: { ref: [], tempC: 20, rate: 48000 }, _savedAt: fields.t, _v: 4, instruments: [] });
  return { t: fields.t, at: fields.t, name: fields.name, n: fields.mics.length, why: fields.why || '', data };
}

test('the Earlier versions dialog restores a version, keeps the current one, and undoes', async () => {
  const now = Date.now();
  const list = [
    historyEntry(0, { name: '<b>Bold</b> & "quoted"', mics: [{ id: 'h1', name: 'One' }], t: now - 60000, why: 'load' }),
    historyEntry(1, { name: '', mics: [{ id: 'h2' }, { id: 'h3' }], t: now - 2 * 86400000 }),
  ];
  const { page, errors } = await session.openPage('/index.html', { storage: { orvane_history: JSON.stringify(list) } });
  await settled(page);
  await page.evaluate(() => openHistory());
  await page.waitForSelector('#historyModal.active');
  const rows = await page.$$eval('.history-item', (els) => els.map((e) => [...e.querySelectorAll('.history-name, .history-meta, button')].map((p) => p.textContent)));
  assert.strictEqual(rows.length, 2);
  assert.strictEqual(rows[0][0], '<b>Bold</b> & "quoted"');
  assert.match(rows[0][1], /^Today .+ · 1 mic · before opening a file$/);
  assert.strictEqual(rows[0][2], 'Restore');
  assert.strictEqual(rows[1][0], 'Untitled Session');
  assert.match(rows[1][1], /^[A-Z][a-z]{2} \d{1,2} .+ · 2 mics$/);
  assert.strictEqual(await page.evaluate(() => document.activeElement.textContent), 'Restore');
  const label = await page.getAttribute('.history-item .history-restore', 'aria-label');
  assert.match(label, /^Restore <b>Bold<\/b> & "quoted" from Today /);

  const before = await page.evaluate(() => mics.map((m) => m.id));
  await page.click('.history-item:nth-child(2) .history-restore');
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => m.id)), ['h2', 'h3']);
  assert.strictEqual(await page.evaluate(() => document.getElementById('historyModal').classList.contains('active')), false);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('orvane_autosave')).mics.map((m) => m.id));
  assert.deepStrictEqual(stored, ['h2', 'h3'], 'written at once');
  const kept = await page.evaluate(() => _historyList()[0]);
  assert.strictEqual(kept.why, 'restore');
  assert.deepStrictEqual(JSON.parse(kept.data).mics.map((m) => m.id), before);
  const toast = page.locator('#toast-container .toast', { hasText: 'Restored the session from' });
  assert.match(await toast.innerText(), /· 2 mics/);
  await toast.getByRole('button', { name: 'Undo' }).click();
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => m.id)), before);
  await page.waitForSelector('#toast-container .toast:has-text("Back to where you were")');
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

test('a restore that cannot keep the current session first changes nothing', async () => {
  const list = [historyEntry(0, { name: 'Old', mics: [{ id: 'h1' }], t: Date.now() - 60000 })];
  const { page, errors } = await session.openPage('/index.html', { storage: { orvane_history: JSON.stringify(list) } });
  await settled(page);
  await page.evaluate(() => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k === 'orvane_history') throw new DOMException('full', 'QuotaExceededError');
      return set.call(this, k, v);
    };
  });
  const before = await page.evaluate(() => ({ mics: JSON.stringify(mics), history: localStorage.getItem('orvane_history') }));
  await page.evaluate(() => openHistory());
  await page.click('.history-restore');
  const after = await page.evaluate(() => ({ mics: JSON.stringify(mics), history: localStorage.getItem('orvane_history') }));
  assert.deepStrictEqual(after, before);
  const texts = await toastTexts(page);
  assert.ok(texts.some((text) => text.includes('Nothing was restored')), texts.join(' | '));
  assert.ok(!texts.some((text) => text.includes('Restored ')));
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

test('a stored session without microphones comes back instead of the samples', async () => {
  const rec = { session: 'Seating plan', mics: [], camera: { azimuth: 0, elevation: 50, zoom: 5, vw: 900, vh: 600 }, venue: 'studio', panels: [{ x: 1, z: 2, w: 4, d: 0.5, a: 0, h: 6.5, label: 'g' }], delay: { ref: [], tempC: 20, rate: 48000 }, _savedAt: Date.now(), _v: 4, instruments: [{ id: 'only', label: 'Solo', section: 'strings', x: 0, z: 5, ww: 2, wd: 2 }] };
  const { page, errors } = await session.openPage('/index.html', { storage: { orvane_autosave: JSON.stringify(rec) } });
  await page.waitForFunction(() => typeof _sessionWasRestored !== 'undefined');
  const state = await page.evaluate(() => ({
    mics: mics.length, seats: INSTRUMENTS.map((c) => c.id), panels: PANELS.length, venue: VENUE,
    name: document.getElementById('sessionName').value,
  }));
  assert.deepStrictEqual(state, { mics: 0, seats: ['only'], panels: 1, venue: 'studio', name: 'Seating plan' });
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

// Runs in the page before its own scripts: a desktop host whose autosave
// write never answers (a disk that hangs), holding a stored session.
function hostThatNeverAnswers() {
  window.__ORVANE_HOST__ = {
    dialog: { open: async () => null, save: async () => null },
    fs: { readTextFile: async () => '', writeFile: async () => {} },
    shell: { open: async () => {} },
    event: { listen: () => Promise.resolve(() => {}) },
    autosave: {
      stored: JSON.stringify({ _v: 4, session: 'Gala', mics: [{ id: 'g1', ch: 1, name: 'Spot', x: 0, z: 5 }], _savedAt: Date.now() - 60000 }),
      unreadable: null,
      write: () => new Promise(() => {}),
    },
  };
}

test('at phone width, a save in the mic editor whose autosave never answers says so before its notice goes', async () => {
  const { page, context, errors } = await session.openPage('/index.html', {
    init: hostThatNeverAnswers, clockAt: new Date('2026-03-02T09:00:00Z').getTime(), viewport: { width: 390, height: 844 },
  });
  try {
    await page.clock.runFor(2000);
    await page.click('#micList .mic-card[data-mic-id="g1"]');
    await page.fill('#f_name', 'Spot L');
    await page.click('#editForm .btn.primary');
    const said = () => page.$$eval('#toast-container .toast', (els) => els.map((e) => [e.querySelector('.toast-text').textContent, e.className]));
    assert.deepStrictEqual(await said(), [['CH1 · Spot L saved', 'toast toast-ok']]);
    await page.clock.runFor(14000);
    assert.deepStrictEqual(await said(), [['CH1 · Spot L saved', 'toast toast-ok']], 'waiting for the write');
    await page.clock.runFor(1000);
    assert.deepStrictEqual(await said(), [['CH1 · Spot L changed — not confirmed as saved: the disk has not answered the autosave yet. Use ⬇ Save to be sure it is kept.', 'toast toast-err']]);
    assert.ok(await page.locator('#toast-container .toast').isVisible());
    await page.clock.runFor(11000);
    assert.deepStrictEqual(await said(), []);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

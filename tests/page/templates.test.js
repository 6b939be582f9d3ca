'use strict';
// The Templates dialog in Chromium: its three grids worked with the mouse,
// one undo step per template, halls saved, replaced, refused, removed and
// brought back, and a hall link carried from one browser profile to another
// that keeps a hall of the same name.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const START = new Date('2026-03-02T09:00:00Z').getTime();

// A clipboard that keeps what the page copies (the browser's own needs a
// permission prompt headless Chromium cannot answer).
const RECORD_CLIPBOARD = () => {
  window.__copied = [];
  Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (t) => { window.__copied.push(t); } } });
};

async function open(options = {}) {
  const opened = await session.openPage('/index.html' + (options.hash || ''), { clockAt: START, init: RECORD_CLIPBOARD, ...options });
  await opened.page.clock.runFor(1500);
  return opened;
}

const toastTexts = (page) => page.$$eval('#toast-container .toast-text', (els) => els.map((e) => e.textContent));
const lastToast = async (page) => (await toastTexts(page)).at(-1);
const halls = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('orvane_halls') || '[]').map((h) => h.name));

async function openDialog(page) {
  if (await page.isVisible('#templatesModal')) return;
  await page.click('#btnTemplates');
  await page.waitForSelector('#templatesModal.active');
}

async function saveHall(page, name) {
  await openDialog(page);
  if (!(await page.isVisible('#hallForm'))) await page.click('#hallFormToggle');
  await page.fill('#hallName', name);
  await page.click('#hallForm .btn.primary');
}

test('every card applies from the dialog in one undo step, and closes it', async () => {
  const { page, context, errors } = await open();
  try {
    assert.strictEqual(await page.locator('#tplEnsembleGrid .tpl-card').count(), 4);
    assert.strictEqual(await page.locator('#tplMicGrid .tpl-card').count(), 6);
    const ensembles = [['Symphony — Antiphonal', 89], ['Chamber Orchestra (~33)', 34], ['String Orchestra (~29)', 29], ['Symphony — American seating (default)', 89]];
    for (const [name, chairs] of ensembles) {
      const undoBefore = await page.evaluate(() => undoStack.length);
      await openDialog(page);
      await page.locator('#tplEnsembleGrid .tpl-card', { hasText: name }).getByRole('button', { name: 'Apply seating' }).click();
      assert.strictEqual(await page.isVisible('#templatesModal'), false);
      assert.strictEqual(await page.evaluate(() => INSTRUMENTS.length), chairs);
      assert.strictEqual(await page.evaluate(() => undoStack.length), undoBefore + 1, name);
      assert.strictEqual(await lastToast(page), `Seating applied: ${name} (${chairs} positions)`);
    }
    const setups = [
      ['Decca Tree + Outriggers', 'Load fresh', 5], ['ORTF Pair', 'Add to existing', 7], ['Spaced AB Pair + C', 'Load fresh', 3],
      ['Surround / Atmos Bed (9)', 'Add to existing', 12], ['+ Orchestral Spot Package', 'Add to plot', 19],
      ['HLS Standard — Mains + Outriggers (30)', 'Load fresh', 30],
    ];
    for (const [name, button, count] of setups) {
      const undoBefore = await page.evaluate(() => undoStack.length);
      await openDialog(page);
      await page.locator('#tplMicGrid .tpl-card', { hasText: name }).getByRole('button', { name: button, exact: true }).click();
      assert.strictEqual(await page.evaluate(() => mics.length), count, name);
      assert.strictEqual(await page.evaluate(() => undoStack.length), undoBefore + 1, name);
    }
    // One press of the toolbar's Undo takes back exactly the last set-up.
    await page.click('#btnUndo');
    assert.strictEqual(await page.evaluate(() => mics.length), 19);
    // Esc closes the dialog.
    await openDialog(page);
    await page.keyboard.press('Escape');
    assert.strictEqual(await page.isVisible('#templatesModal'), false);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('halls: saved, replaced by name in any case, refused at 25, removed and brought back; they survive a reload', async () => {
  const many = Array.from({ length: 23 }, (_, i) => ({ id: 'h' + i, name: 'Hall ' + i, savedAt: START - i }));
  const { page, context, errors } = await open({ storage: { orvane_halls: JSON.stringify(many) } });
  try {
    await saveHall(page, 'Brennick Hall');
    assert.match(await lastToast(page), /^Hall saved: Brennick Hall — 89 seats, 9 house mics$/);
    assert.strictEqual((await halls(page)).length, 24);
    await saveHall(page, 'BRENNICK HALL');
    assert.deepStrictEqual((await halls(page)).slice(0, 2), ['BRENNICK HALL', 'Hall 0']);
    assert.strictEqual((await halls(page)).length, 24);

    const stored = await page.evaluate(() => localStorage.getItem('orvane_halls'));
    await saveHall(page, 'Twenty-fifth');
    assert.strictEqual(await lastToast(page), 'You can keep 24 halls — delete one first.');
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('orvane_halls')), stored);
    await page.click('#hallForm button:has-text("Cancel")');

    await page.getByRole('button', { name: 'Remove Hall 3', exact: true }).click();
    assert.strictEqual(await lastToast(page), 'Hall removed: Hall 3');
    assert.strictEqual(await page.locator('#tplHallGrid .tpl-card').count(), 23);
    await page.locator('#toast-container .toast', { hasText: 'Hall removed: Hall 3' }).getByRole('button', { name: 'Undo' }).click();
    assert.strictEqual(await page.locator('#tplHallGrid .tpl-card').count(), 24);
    assert.strictEqual((await halls(page))[0], 'Hall 3');

    await page.reload();
    await page.clock.runFor(1500);
    await openDialog(page);
    assert.strictEqual(await page.locator('#tplHallGrid .tpl-card').count(), 24);
    await page.locator('#tplHallGrid .tpl-card', { hasText: 'BRENNICK HALL' }).getByRole('button', { name: 'Load' }).click();
    assert.strictEqual(await lastToast(page), 'BRENNICK HALL loaded · 89 seats · house mics already on the plot');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a hall link goes from one browser profile to another that keeps a hall of the same name, and a hostile name stays text', async () => {
  const evil = 'Brennick <img src=x onerror="window.__pwned=1">';
  const sender = await open();
  let link;
  try {
    await sender.page.evaluate(() => { PANELS = [{ x: 2, z: 10, w: 4, d: 0.5, a: 0, h: 6.5, label: '' }]; });
    await saveHall(sender.page, evil);
    await sender.page.getByRole('button', { name: 'Share link' }).click();
    await sender.page.waitForFunction(() => window.__copied.length === 1);
    link = await sender.page.evaluate(() => window.__copied[0]);
    assert.strictEqual(await lastToast(sender.page), `Link to “${evil}” copied — whoever opens it can add the hall to their Orvane.`);
    assert.ok(link.startsWith(`${session.origin}/index.html#hall=`), link);
  } finally {
    await sender.context.close();
  }

  // The receiver keeps a hall of the same name, in other letters' case, with
  // its own seating and notes: it must come through untouched.
  const mine = { id: 'hMine', name: evil.toUpperCase(), savedAt: START - 1000, notes: 'rig from the catwalk', instruments: [{ id: 'c1', label: 'Vln I', section: 'strings', x: 1, z: 10 }] };
  const receiver = await open({ hash: link.slice(link.indexOf('#')), storage: { orvane_halls: JSON.stringify([mine]) } });
  const { page } = receiver;
  try {
    const mineStored = await page.evaluate(() => JSON.stringify(loadHalls()));
    await page.clock.runFor(600);
    await page.waitForSelector('#toast-container .toast:has-text("Hall shared with you")');
    assert.strictEqual(await lastToast(page), `Hall shared with you: ${evil} (concert hall · 66 × 46 ft · 89 seats · 1 panel · 9 house mics).`
      + ` Adding it keeps your “${mine.name}” as it is and names this one “${evil} (2)”.`);
    assert.strictEqual(await page.evaluate(() => location.hash), link.slice(link.indexOf('#')));
    assert.deepStrictEqual(await halls(page), [mine.name], 'nothing stored before the user asks');
    assert.strictEqual(await page.evaluate(() => PANELS.length), 0, 'nothing applied before the user asks');

    await page.getByRole('button', { name: 'Add to my halls' }).click();
    assert.deepStrictEqual(await halls(page), [`${evil} (2)`, mine.name]);
    assert.strictEqual(await page.evaluate(() => JSON.stringify(loadHalls().slice(1))), mineStored, 'the own hall is intact');
    assert.strictEqual(await page.evaluate(() => location.hash), '');
    await page.getByRole('button', { name: 'Load it now' }).click();
    assert.strictEqual(await page.evaluate(() => PANELS.length), 1);

    await openDialog(page);
    assert.deepStrictEqual(await page.locator('#tplHallGrid .tpl-name').allTextContents(), [`${evil} (2)`, mine.name]);
    assert.strictEqual(await page.getByRole('button', { name: `Remove ${evil} (2)`, exact: true }).count(), 1);
    assert.strictEqual(await page.locator('#tplHallGrid img, #toast-container img').count(), 0);
    assert.strictEqual(await page.evaluate(() => window.__pwned), undefined);
    assert.deepStrictEqual(receiver.errors, []);
  } finally {
    await receiver.context.close();
  }
});

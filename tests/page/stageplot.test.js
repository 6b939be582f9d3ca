'use strict';
// What a user does in the Stage Plot tab: add, remove (and undo), clear,
// reset, and pick chairs from the list.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const START = new Date('2026-03-02T09:00:00Z').getTime();

async function openTab(options = {}) {
  const opened = await session.openPage('/index.html', options);
  await opened.page.click('#tab-btn-stageplot');
  return opened;
}

const footer = (page) => page.textContent('#spFooter');
const chairs = (page) => page.evaluate(() => INSTRUMENTS.map((c) => ({ ...c })));
const headers = (page) => page.$$eval('#spList .sp-group-header', (els) => els.map((e) => e.textContent));

test('the list shows the default seating and quick add puts a chair beside the last of its label', async () => {
  const { page, errors, context } = await openTab();
  assert.strictEqual(await footer(page), '89 positions · Drag squares on stage to reposition');
  assert.deepStrictEqual(await headers(page),
    ['Strings (54)', 'Woodwinds (12)', 'Brass (13)', 'Percussion (6)', 'Harp (2)', 'Keyboard (2)']);
  const vln1 = page.locator('#spList .sp-row', { hasText: 'Vln I' }).first();
  assert.match(await vln1.textContent(), /Vln I×15 ?7'–25' from L edge/);

  await page.selectOption('#addInstSelect', { label: 'Violin I' });
  await page.click('#addInstPanel button');
  const added = (await chairs(page)).pop();
  assert.deepStrictEqual([added.label, added.section, added.x, added.z, added.ww, added.wd], ['Vln I', 'strings', -21.5, 14, 2.2, 2.2]);
  assert.match(added.id, /^inst_\d+_[0-9a-z]{4}$/);
  assert.strictEqual(await footer(page), '90 positions · Drag squares on stage to reposition');
  assert.match(await vln1.textContent(), /×16/);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('the add form creates a custom section, lays out rows of eight and shows names as text', async () => {
  const { page, errors, context } = await openTab();
  await page.click('button[title="Add instrument"]');
  assert.ok(await page.isVisible('#addInstForm'));
  const name = '<img src=x onerror="window.__hit=1">';
  await page.fill('#addInstLabel', name);
  await page.selectOption('#addInstSection', '__custom__');
  assert.ok(await page.isVisible('#addInstCustomRow'));
  await page.fill('#addInstCustomSection', 'Backing Vocals');
  await page.fill('#addInstCount', '10');
  await page.press('#addInstCount', 'Enter');

  const all = await chairs(page);
  const mine = all.slice(89);
  assert.strictEqual(mine.length, 10);
  assert.ok(mine.every((c) => c.label === name && c.section === 'backing_vocals'));
  assert.deepStrictEqual(mine.map((c) => c.z), [20, 20, 20, 20, 20, 20, 20, 20, 22.5, 22.5]);
  assert.strictEqual(await page.evaluate(() => INST_SECTIONS.backing_vocals.label), 'Backing Vocals');
  const legend = await page.$$eval('#spLegend .sp-legend-item', (els) => els.map((e) => e.textContent));
  assert.strictEqual(legend[legend.length - 1], 'Backing Vocals');
  const hs = await headers(page);
  assert.strictEqual(hs[hs.length - 1], 'Backing Vocals (10)');
  assert.strictEqual(await page.locator('#spList .sp-label', { hasText: name }).count(), 1, 'the name is shown as text');
  assert.strictEqual(await page.evaluate(() => window.__hit), undefined);
  // the form closed and reset itself
  assert.ok(!(await page.isVisible('#addInstForm')));
  assert.deepStrictEqual(await page.evaluate(() => [addInstLabel.value, addInstCount.value, addInstSection.value]), ['', '1', 'strings']);

  // an empty name adds nothing and keeps the form open
  await page.click('button[title="Add instrument"]');
  await page.click('text=＋ Add to Stage');
  assert.strictEqual((await chairs(page)).length, 99);
  assert.ok(await page.isVisible('#addInstForm'));
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('"✕" on a grouped row removes its last chair, and Undo puts it back in place', async () => {
  const { page, errors, context } = await openTab();
  const before = await chairs(page);
  const lastVln1 = before.filter((c) => c.label === 'Vln I').pop();
  await page.locator('#spList .sp-row', { hasText: 'Vln I' }).first().locator('.sp-row-del').click();
  const after = await chairs(page);
  assert.strictEqual(after.length, 88);
  assert.ok(!after.some((c) => c.id === lastVln1.id));
  assert.strictEqual(await page.evaluate(() => selectedInstId), null, 'the click did not reach the row');
  const toast = page.locator('.toast', { hasText: 'Instrument removed' });
  await toast.locator('button', { hasText: 'Undo' }).click();
  assert.deepStrictEqual(await chairs(page), before);
  assert.strictEqual(await footer(page), '89 positions · Drag squares on stage to reposition');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('clear needs a second press within 3 s; reset brings the default seating back', async () => {
  const { page, errors, context } = await openTab({ clockAt: START });
  const clear = page.locator('#spClearBtn');
  await clear.click();
  assert.strictEqual(await clear.textContent(), '⚠ Confirm?');
  await page.clock.runFor(3000);
  assert.strictEqual(await clear.textContent(), '✕ Clear');
  assert.strictEqual((await chairs(page)).length, 89);

  await clear.click();
  await page.clock.runFor(2900);
  await clear.click();
  assert.strictEqual((await chairs(page)).length, 0);
  assert.strictEqual(await clear.textContent(), '✕ Clear');
  assert.strictEqual(await footer(page), '0 positions · Drag squares on stage to reposition');
  // with nothing on stage the button does not arm
  await clear.click();
  assert.strictEqual(await clear.textContent(), '✕ Clear');

  await page.click('button[title="Reset to standard layout"]');
  const seats = await chairs(page);
  assert.strictEqual(seats.length, 89);
  assert.deepStrictEqual(seats, await page.evaluate(() => _instrumentsOriginal.map((c) => ({ ...c }))));
  assert.ok(await page.locator('.toast', { hasText: 'Layout reset to default' }).isVisible());
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('reset, clear, quick add and the add form are each one undoable step', async () => {
  const { page, errors, context } = await openTab();
  const snap = () => page.evaluate(() => JSON.stringify([INSTRUMENTS, INST_SECTIONS]));
  const undoDepth = () => page.evaluate(() => undoStack.length);
  // A custom seating: one chair dragged away from the default.
  await page.evaluate(() => { const c = INSTRUMENTS.find((k) => k.id === 'vca'); c.x += 3; sessionChanged({ seating: true }); });
  const steps = [
    ['reset', async () => page.click('button[title="Reset to standard layout"]')],
    ['clear', async () => { await page.click('#spClearBtn'); await page.click('#spClearBtn'); }],
    ['quick add', async () => { await page.selectOption('#addInstSelect', { label: 'Violin I' }); await page.click('#addInstPanel button'); }],
    ['add form', async () => {
      await page.click('button[title="Add instrument"]');
      await page.fill('#addInstLabel', 'Choir');
      await page.selectOption('#addInstSection', '__custom__');
      await page.fill('#addInstCustomSection', 'Voices');
      await page.fill('#addInstCount', '3');
      await page.click('text=＋ Add to Stage');
    }],
  ];
  for (const [name, act] of steps) {
    const before = await snap();
    const depth = await undoDepth();
    await act();
    const after = await snap();
    assert.notStrictEqual(after, before, name + ' changed the seating');
    assert.strictEqual(await undoDepth(), depth + 1, name + ' records one step');
    await page.click('#btnUndo');
    assert.strictEqual(await snap(), before, name + ' undone');
    await page.click('#btnRedo');
    assert.strictEqual(await snap(), after, name + ' redone');
  }
  // The notification of a reset offers its own Undo.
  await page.evaluate(() => { INSTRUMENTS[0].x += 2; sessionChanged({ seating: true }); });
  const custom = await snap();
  await page.click('button[title="Reset to standard layout"]');
  await page.locator('.toast', { hasText: 'Layout reset to default' }).locator('button', { hasText: 'Undo' }).click();
  assert.strictEqual(await snap(), custom);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('clicking rows selects chairs; Shift adds rows to a group', async () => {
  const { page, errors, context } = await openTab();
  const picc = page.locator('#spList .sp-row', { hasText: 'Picc' });
  await picc.click();
  assert.strictEqual(await page.evaluate(() => selectedInstId), 'pic');
  assert.strictEqual(await page.textContent('#selBarName'), 'Picc — Woodwinds');
  assert.ok(await picc.evaluate((el) => el.classList.contains('sp-selected')));

  await page.locator('#spList .sp-row', { hasText: 'Vla' }).first().click({ modifiers: ['Shift'] });
  const group = await page.evaluate(() => [selectedInstId, [...multiInstIds]]);
  assert.strictEqual(group[0], null);
  assert.strictEqual(group[1].length, 1 + 10, 'the single chair joined, then every Vla');
  assert.ok(group[1].includes('pic'));
  const marked = await page.$$eval('#spList .sp-row.sp-selected', (els) => els.map((e) => e.querySelector('.sp-label').textContent));
  assert.deepStrictEqual(marked.sort(), ['Picc', 'Vla']);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('gobo rows follow the unit setting, chair rows stay in feet, and gobos are not counted', async () => {
  const { page, errors, context } = await openTab();
  await page.evaluate(() => {
    useMetric = true;
    PANELS = [{ x: 0, z: 10, a: 14.6, label: 'Screen <b>1</b>' }, { x: 5, z: 12, a: 0 }];
    buildStagePlotPanel();
  });
  const gobo = await page.$$eval('#spList .sp-panel-row', (els) => els.map((e) => [e.querySelector('.sp-label').textContent, e.querySelector('.sp-pos').textContent]));
  const expected = await page.evaluate(() => [posLabelShort(0, 10) + ' · 15°', posLabelShort(5, 12)]);
  assert.deepStrictEqual(gobo, [['Screen <b>1</b>', expected[0]], ['gobo', expected[1]]]);
  assert.match(expected[0], /m /, 'the fixture really reads in metres');
  const hs = await headers(page);
  assert.strictEqual(hs[hs.length - 1], 'Gobos / diffusers (2)');
  assert.match(await page.locator('#spList .sp-row', { hasText: 'Vln I' }).first().textContent(), /7'–25' from L edge/);
  assert.strictEqual(await footer(page), '89 positions · Drag squares on stage to reposition');
  assert.strictEqual(await page.locator('#spList .sp-panel-row.sp-selected').count(), 0);
  if (await page.evaluate(() => typeof removePanel === 'function')) {
    await page.locator('#spList .sp-panel-row').first().locator('[aria-label="Remove gobo"]').click();
    assert.deepStrictEqual(await page.evaluate(() => PANELS.map((p) => p.label || 'gobo')), ['gobo']);
  }
  assert.deepStrictEqual(errors, []);
  await context.close();
});

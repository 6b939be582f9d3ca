'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');
const { openStagePage, clientAt, micHead, micById, toastTexts } = require('../support/stage-page');

// A mouse lands on whole pixels, about a tenth of a foot at the default zoom.
function nearOnGrid(v, want) {
  assert.ok(Math.abs(v - want) <= 0.2, `${v} is not near ${want}`);
  assert.ok(Math.abs(v * 10 - Math.round(v * 10)) < 1e-9, `${v} is not on the 0.1 ft grid`);
}

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

test('Add Mic places a microphone where the stage is clicked, and undo takes it away', async () => {
  const { page, errors } = await openStagePage(session);
  await page.click('#btnAddMicHdr');
  assert.strictEqual(await page.evaluate(() => placingMode), true);
  assert.ok(await page.isVisible('#placingIndicator'));
  const p = await clientAt(page, 5, 0, 12);
  await page.mouse.click(p.x, p.y);
  const added = await page.evaluate(() => mics[mics.length - 1]);
  assert.deepStrictEqual([added.ch, added.name, added.height], [10, 'Mic 10', 6]);
  nearOnGrid(added.x, 5);
  nearOnGrid(added.z, 12);
  assert.strictEqual(await page.evaluate(() => placingMode), false);
  assert.ok(!(await page.isVisible('#placingIndicator')));
  assert.strictEqual(await page.textContent('#editFormTitle'), 'Edit — Mic 10');
  assert.strictEqual(await page.locator('#micList .mic-card').count(), 10);
  assert.strictEqual(await page.locator('#micList .mic-card.selected .mic-name').textContent(), 'Mic 10');
  assert.strictEqual(await page.getAttribute('#btnUndo', 'title'), 'Undo: add Mic 10 (1)');
  await page.click('#btnUndo');
  assert.strictEqual(await page.evaluate(() => mics.length), 9);
  assert.strictEqual(await page.locator('#micList .mic-card').count(), 9);
  assert.ok((await toastTexts(page)).some((t) => t.includes('Undo: removed Mic 10')));
  assert.strictEqual(await page.getAttribute('#btnRedo', 'title'), 'Redo: add Mic 10 (1)');
  await page.click('#btnRedo');
  assert.strictEqual(await page.evaluate(() => mics.length), 10);
  assert.deepStrictEqual(errors, []);
});

test('double-click adds a microphone on the empty floor but not on a microphone', async () => {
  const { page, errors } = await openStagePage(session);
  const head = await micHead(page, 's2');
  await page.mouse.dblclick(head.x, head.y);
  assert.strictEqual(await page.evaluate(() => mics.length), 9);
  const floor = await clientAt(page, -8, 0, -20);
  await page.mouse.dblclick(floor.x, floor.y);
  const added = await page.evaluate(() => ({ ...mics[mics.length - 1], count: mics.length }));
  assert.strictEqual(added.count, 10);
  nearOnGrid(added.x, -8);
  nearOnGrid(added.z, -20);
  assert.deepStrictEqual(errors, []);
});

test('editing a microphone: texts stay text, notes explain kept values, undo reverts', async () => {
  const { page, errors } = await openStagePage(session);
  await page.click('#micList .mic-card[data-mic-id="s4"]');
  assert.strictEqual(await page.inputValue('#f_name'), 'Out L');
  assert.strictEqual(await page.inputValue('#f_x'), '-22.0');
  assert.strictEqual(await page.inputValue('#f_model'), 'SCHOEPS|MK4|29.98');
  await page.fill('#f_name', '<img src=x onerror="window.__pwned=1">Vln');
  await page.fill('#f_ch', '0');
  await page.selectOption('#f_model', 'NEUMANN|KM184|29.98');
  assert.strictEqual(await page.inputValue('#f_gain'), '30.0');
  await page.fill('#f_x', '40');
  await page.press('#f_x', 'Enter');
  const m = await micById(page, 's4');
  assert.deepStrictEqual([m.ch, m.model, m.gain, m.x], [4, 'Neumann KM184', 30, 33]);
  assert.strictEqual(m.name, '<img src=x onerror="window.__pwned=1">Vln');
  const card = page.locator('#micList .mic-card[data-mic-id="s4"] .mic-name');
  assert.strictEqual(await card.textContent(), '<img src=x onerror="window.__pwned=1">Vln');
  assert.strictEqual(await page.locator('#micList img, #inputTableBody img, #legend img').count(), 0);
  assert.strictEqual(await page.textContent('#editFormTitle'), 'Edit — <img src=x onerror="window.__pwned=1">Vln');
  await page.click('#micList .mic-card[data-mic-id="s4"]');
  assert.strictEqual(await page.textContent('#selBarName'), 'CH4 — <img src=x onerror="window.__pwned=1">Vln');
  const toast = (await toastTexts(page)).find((t) => t.includes('saved'));
  assert.ok(toast.includes('"0" isn’t a channel number — kept 4; kept on the stage (left/right)'), toast);
  assert.strictEqual(await page.evaluate(() => window.__pwned), undefined);
  await page.click('#btnUndo');
  const back = await micById(page, 's4');
  assert.deepStrictEqual([back.name, back.model, back.x], ['Out L', 'Schoeps MK4', -22]);
  assert.strictEqual(await page.inputValue('#f_name'), 'Out L', 'the open editor follows the undo');
  assert.deepStrictEqual(errors, []);
});

test('the position note under X and Z says what Save will do with the typed text', async () => {
  const { page, errors } = await openStagePage(session);
  await page.click('#micList .mic-card[data-mic-id="s4"]');
  const SEP = '  \u00b7  ';
  const typed = async (id, text) => {
    await page.fill(id, text);
    return page.textContent('#posFromEdgeNote');
  };
  assert.deepStrictEqual([
    await typed('#f_x', '-2,5'),
    // Half typed, not yet a number: Save would keep the mic where it is.
    await typed('#f_x', '-2,'),
    await typed('#f_x', '40'),
    await typed('#f_z', 'deep'),
    await typed('#f_z', '3,5'),
    await typed('#f_x', '-2,5'),
  ], [
    `2.5' left of centre (30.5' from the left edge)${SEP}9' upstage`,
    `22' left of centre (11' from the left edge)${SEP}9' upstage`,
    `33' right of centre (0' from the right edge)${SEP}9' upstage`,
    `33' right of centre (0' from the right edge)${SEP}9' upstage`,
    `33' right of centre (0' from the right edge)${SEP}3.5' upstage`,
    `2.5' left of centre (30.5' from the left edge)${SEP}3.5' upstage`,
  ]);
  await page.press('#f_x', 'Enter');
  const m = await micById(page, 's4');
  assert.deepStrictEqual([m.x, m.z], [-2.5, 3.5]);
  assert.strictEqual(await page.textContent('#posFromEdgeNote'), `2.5' left of centre (30.5' from the left edge)${SEP}3.5' upstage`);
  assert.deepStrictEqual(errors, []);
});

test('duplicating mirrors L/R names to the other side', async () => {
  const { page, errors } = await openStagePage(session);
  await page.click('#micList .mic-card[data-mic-id="s4"] .mic-dup');
  const copy = await page.evaluate(() => mics[mics.length - 1]);
  assert.deepStrictEqual([copy.name, copy.x, copy.z, copy.ch], ['Out R', 22, 9, 10]);
  assert.ok((await toastTexts(page)).includes('✓Mirrored Out L → Out R (CH 10)') ||
    (await toastTexts(page)).some((t) => t.endsWith('Mirrored Out L → Out R (CH 10)')));
  assert.strictEqual(await page.evaluate(() => selectedId), copy.id);
  await page.click('.edit-actions >> text=⧉ Duplicate');
  const again = await page.evaluate(() => mics[mics.length - 1]);
  assert.deepStrictEqual([again.name, again.x, again.ch], ['Out L', -22, 11]);
  assert.notStrictEqual(again.id, copy.id);
  assert.deepStrictEqual(errors, []);
});

test('the editor Delete asks first, and the notification brings the microphone back', async () => {
  const { page, errors } = await openStagePage(session);
  await page.click('#micList .mic-card[data-mic-id="s6"]');
  const del = page.locator('.edit-actions .btn.danger');
  await del.click();
  assert.strictEqual(await del.textContent(), '⚠ Confirm?');
  assert.strictEqual(await page.evaluate(() => mics.length), 9);
  await del.click();
  assert.strictEqual(await page.evaluate(() => mics.length), 8);
  assert.strictEqual(await del.textContent(), 'Delete');
  assert.ok(!(await page.isVisible('#editForm')));
  await page.click('.toast button:has-text("Undo")');
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => m.id)), ['s1', 's2', 's3', 's4', 's5', 's6', 's7', 's8', 's9']);
  assert.deepStrictEqual(errors, []);
});

test('the delete confirmation falls back after 2.5 s', async () => {
  const { page, errors } = await openStagePage(session);
  await page.clock.install();
  await page.click('#micList .mic-card[data-mic-id="s6"]');
  const del = page.locator('.edit-actions .btn.danger');
  await del.click();
  await page.clock.runFor(2600);
  assert.strictEqual(await del.textContent(), 'Delete');
  await del.click();
  assert.strictEqual(await page.evaluate(() => mics.length), 9, 'a click after the fall-back only arms again');
  assert.deepStrictEqual(errors, []);
});

test('clear all takes two clicks and one Undo brings every microphone back', async () => {
  const { page, errors } = await openStagePage(session);
  await page.click('#clearBtn');
  assert.strictEqual(await page.textContent('#clearBtn'), '⚠ Confirm Clear?');
  await page.click('#clearBtn');
  assert.strictEqual(await page.evaluate(() => mics.length), 0);
  assert.ok((await page.textContent('#micList')).includes('No microphones yet'));
  assert.ok(await page.isVisible('#inputEmpty') || (await page.evaluate(() => document.getElementById('inputEmpty').style.display)) === '');
  assert.strictEqual(await page.getAttribute('#btnUndo', 'title'), 'Undo: clear all mics (1)');
  await page.click('.toast button:has-text("Undo")');
  assert.strictEqual(await page.evaluate(() => mics.length), 9);
  assert.strictEqual(await page.locator('#micList .mic-card').count(), 9);
  assert.deepStrictEqual(errors, []);
});

test('the right-click menu edits, duplicates and deletes the microphone under the pointer', async () => {
  const { page, errors } = await openStagePage(session);
  const head = await micHead(page, 's5');
  await page.mouse.click(head.x, head.y, { button: 'right' });
  assert.ok(await page.isVisible('#micCtxMenu'));
  await page.click('#micCtxMenu >> text=⧉ Duplicate / Mirror');
  assert.ok(!(await page.isVisible('#micCtxMenu')));
  assert.strictEqual(await page.evaluate(() => mics[mics.length - 1].name), 'Out L');
  const again = await micHead(page, 's5');
  await page.mouse.click(again.x, again.y, { button: 'right' });
  await page.click('#micCtxMenu >> text=✕ Delete');
  assert.strictEqual(await page.evaluate(() => mics.some((m) => m.id === 's5')), false);
  assert.ok((await toastTexts(page)).some((t) => t.includes('Out R deleted')));
  // Near the window corner the menu stays 8 px inside.
  await page.evaluate(() => showMicCtxMenu('s1', innerWidth - 2, innerHeight - 2));
  const box = await page.locator('#micCtxMenu').boundingBox();
  const vp = page.viewportSize();
  assert.ok(box.x + box.width <= vp.width - 8 + 0.5 && box.y + box.height <= vp.height - 8 + 0.5, JSON.stringify(box));
  await page.mouse.click(5, 5);
  assert.ok(!(await page.isVisible('#micCtxMenu')), 'a click elsewhere closes the menu');
  assert.deepStrictEqual(errors, []);
});

test('the filter narrows the list, says when nothing matches, and edits are still saved', async () => {
  const { page, errors } = await openStagePage(session);
  await page.fill('#micFilterInput', 'main');
  assert.strictEqual(await page.locator('#micList .mic-card').count(), 3);
  assert.strictEqual(await page.textContent('#micFilterCount'), '3/9');
  await page.fill('#micFilterInput', '4');
  assert.deepStrictEqual(await page.locator('#micList .mic-card').evaluateAll((els) => els.map((e) => e.dataset.micId)),
    ['s4', 's5', 's6', 's7'], 'CH 4 and the MK4 models');
  await page.fill('#micFilterInput', 'zzz');
  assert.strictEqual(await page.textContent('#micList'), 'No mics match “zzz”');
  await page.clock.install();
  // An edit committed while the filter hides every card is saved all the same.
  await page.evaluate(() => { mics[0].name = 'Tree L'; sessionChanged({ mics: true }); });
  await page.clock.runFor(1500);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('orvane_autosave') || 'null'));
  assert.ok(stored && stored.mics.some((m) => m.name === 'Tree L'), 'the edit reached the autosave');
  assert.deepStrictEqual(errors, []);
});

test('the input list shows channels, references and delays, and follows the delay settings', async () => {
  const { page, errors } = await openStagePage(session);
  await page.click('#tab-btn-export');
  const rows = () => page.locator('#inputTableBody tr').evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  let table = await rows();
  assert.strictEqual(table.length, 9);
  assert.deepStrictEqual(table[0].slice(0, 4), ['1', 'Main L', 'Schoeps MK2H', 'Flown']);
  assert.deepStrictEqual(table.slice(0, 3).map((r) => r[7]), ['ref', 'ref', 'ref']);
  assert.strictEqual(table[3][7], '19.5 ms · 938', 'Out L: 22 ft across, 1 ft lower than the tree');
  assert.strictEqual(await page.inputValue('#delayTemp'), '68');
  assert.ok((await page.textContent('#delayRef option[value=""]')).startsWith('Auto — Main L + Main C + Main R'));
  await page.fill('#delayTemp', '32');
  await page.press('#delayTemp', 'Tab');
  table = await rows();
  assert.strictEqual(table[3][7], '20.3 ms · 973', 'slower sound at 0 °C');
  await page.selectOption('#delayRate', '96000');
  table = await rows();
  assert.strictEqual(table[3][7], '20.3 ms · 1945');
  const title = await page.locator('#inputTableBody tr:nth-child(4) td.delay-cell').getAttribute('title');
  assert.ok(title.endsWith('samples at 96 kHz') && title.startsWith('22.0′ from the reference'), title);
  await page.selectOption('#delayRef', 's4');
  table = await rows();
  assert.strictEqual(table[3][7], 'ref');
  assert.notStrictEqual(table[0][7], 'ref');
  assert.ok((await page.textContent('#delayNote')).includes('(1087 ft/s at 32 °F)'));
  assert.deepStrictEqual(await page.evaluate(() => ({ ...DELAY })), { ref: ['s4'], tempC: 0, rate: 96000 });
  // A unit typed with the number is its unit, and the field and the note show
  // the temperature kept, decimals and all.
  await page.fill('#delayTemp', '21,5 C');
  await page.press('#delayTemp', 'Tab');
  assert.deepStrictEqual([await page.inputValue('#delayTemp'), await page.evaluate(() => DELAY.tempC)], ['70.7', 21.5]);
  assert.ok((await page.textContent('#delayNote')).includes('(1130 ft/s at 70.7 °F)'));
  await page.click('#inputTableBody tr:nth-child(5)');
  assert.strictEqual(await page.evaluate(() => selectedId), 's5');
  assert.ok(await page.isVisible('#tab-mics'));
  assert.deepStrictEqual(errors, []);
});

test('typing in the editor is never lost: another card, the stage and ✕ apply it, Cancel drops it', async () => {
  const { page, errors } = await openStagePage(session);
  const card = (id) => page.locator(`#micList .mic-card[data-mic-id="${id}"]`);
  const emptyFloor = await clientAt(page, 0, 0, -25);
  const leaveBy = [
    ['another card', () => card('s2').click({ position: { x: 8, y: 8 } }), true],
    ['the stage', () => page.mouse.click(emptyFloor.x, emptyFloor.y), true],
    ['✕', () => page.click('#editForm .edit-close'), true],
    ['Cancel', () => page.click('#editForm button:has-text("Cancel")'), false],
  ];
  for (const [how, leave, kept] of leaveBy) {
    await card('s1').click({ position: { x: 8, y: 8 } });
    await page.fill('#f_name', 'Tree L ' + how);
    await page.fill('#f_height', '11');
    const depth = await page.evaluate(() => undoStack.length);
    await leave();
    const m = await micById(page, 's1');
    if (kept) {
      assert.deepStrictEqual([m.name, m.height], ['Tree L ' + how, 11], how);
      assert.strictEqual(await page.evaluate(() => undoStack.length), depth + 1, how + ': one step');
      assert.ok((await toastTexts(page)).some((t) => t.includes('Tree L ' + how + ' saved')), how + ': said so');
      await page.click('#btnUndo');
    } else {
      assert.deepStrictEqual([m.name, m.height], ['Main L', 14], how);
      assert.strictEqual(await page.evaluate(() => undoStack.length), depth, how);
    }
  }
  // Nothing typed: leaving records nothing.
  await card('s1').click({ position: { x: 8, y: 8 } });
  await card('s3').click({ position: { x: 8, y: 8 } });
  assert.strictEqual(await page.evaluate(() => undoStack.length), 0);
  assert.deepStrictEqual(errors, []);
});

test('the height field reads spelt-out feet and metres in feet mode, and refuses text around a number', async () => {
  const { page, errors } = await openStagePage(session);
  await page.locator('#micList .mic-card[data-mic-id="s2"]').click({ position: { x: 8, y: 8 } });
  const cases = [['7ft 6in', 7.5, null], ['2.3m', 2.3 / 0.3048, null], ['230cm', 2.3 / 0.3048, null],
    ['9 ft tall', 2.3 / 0.3048, 'height "9 ft tall" not understood — kept 7.55']];
  for (const [typed, want, note] of cases) {
    await page.fill('#f_height', typed);
    await page.click('#editForm .btn.primary');
    const h = (await micById(page, 's2')).height;
    assert.ok(Math.abs(h - want) < 1e-9, `${typed} stored as ${h}`);
    const last = (await toastTexts(page)).pop();
    if (note) assert.ok(last.includes(note), last);
    else assert.ok(!last.includes('not understood'), last);
  }
  assert.strictEqual(await page.inputValue('#f_height'), '7.55', 'the field shows the kept height');
  await page.click('#tab-btn-export');
  await page.fill('#delayTemp', 'abc');
  await page.press('#delayTemp', 'Tab');
  assert.strictEqual(await page.inputValue('#delayTemp'), '68', 'the field shows the kept temperature');
  assert.deepStrictEqual(errors, []);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');
const { openStagePage, micById } = require('../support/stage-page');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const undoDepth = (page) => page.evaluate(() => undoStack.length);
const isOpen = (page, id) => page.evaluate((i) => document.getElementById(i).classList.contains('active'), id);

// Focus on the page itself, as after a click on an empty part of it.
async function focusBody(page) {
  await page.evaluate(() => { if (document.activeElement) document.activeElement.blur(); });
}

// Two stage edits, so an undo that takes more than one step shows.
async function twoMoves(page) {
  await page.evaluate(() => {
    const m = mics.find((k) => k.id === 's1');
    pushUndo(m.id, m.x, m.z, 'mic'); m.x = -5;
    pushUndo(m.id, m.x, m.z, 'mic'); m.x = -6;
  });
}

test('Ctrl+Z in a text field undoes the typing and leaves the stage alone; Ctrl+S there still saves', async () => {
  const { page, errors } = await openStagePage(session);
  await page.evaluate(() => {
    window.__saves = 0;
    saveSessionHtml = () => { window.__saves++; return Promise.resolve(); };
    selectMic('s2');
  });
  await twoMoves(page);
  for (const field of ['#sessionName', '#f_notes']) {
    await page.fill(field, '');
    await page.click(field);
    await page.keyboard.type('Winter gala');
    await page.keyboard.press('Control+z');
    assert.notStrictEqual(await page.inputValue(field), 'Winter gala', `${field}: the field undid its typing`);
    await page.keyboard.press('Control+Shift+z');
    await page.keyboard.press('Control+y');
    assert.strictEqual(await undoDepth(page), 2, `${field}: the stage history is untouched`);
    assert.strictEqual(await page.evaluate(() => redoStack.length), 0);
  }
  await page.keyboard.press('Control+s');
  assert.strictEqual(await page.evaluate(() => window.__saves), 1, 'Ctrl+S saves from inside a text field');
  assert.deepStrictEqual(errors, []);
});

test('Ctrl+Z on the page undoes exactly one step; Shift+Ctrl+Z and Ctrl+Y redo one each', async () => {
  const { page, errors } = await openStagePage(session);
  await twoMoves(page);
  await focusBody(page);
  await page.keyboard.press('Control+z');
  assert.strictEqual(await undoDepth(page), 1);
  assert.strictEqual((await micById(page, 's1')).x, -5);
  await page.keyboard.press('Control+z');
  assert.strictEqual((await micById(page, 's1')).x, -3.5);
  await page.keyboard.press('Control+Shift+Z');
  assert.strictEqual((await micById(page, 's1')).x, -5);
  await page.keyboard.press('Control+y');
  assert.strictEqual((await micById(page, 's1')).x, -6);
  assert.strictEqual(await undoDepth(page), 2);
  // A focused toolbar button is not a text field: the stage keys still apply.
  await page.focus('#btnResetView');
  await page.keyboard.press('Control+z');
  assert.strictEqual(await undoDepth(page), 1);
  assert.deepStrictEqual(errors, []);
});

test('Esc closes the topmost layer first, then the expanded view, then the group or placing', async () => {
  const { page, errors } = await openStagePage(session);
  await focusBody(page);
  await page.evaluate(() => { toggleFullscreen(); toggleSaveMenu(); });
  await page.keyboard.press('?');
  assert.ok(await isOpen(page, 'shortcutsModal'));
  await page.keyboard.press('Escape');
  assert.ok(!(await isOpen(page, 'shortcutsModal')), 'the dialog closes first');
  assert.strictEqual(await page.evaluate(() => document.getElementById('saveMenu').hidden), false, 'the menu stays');
  await page.keyboard.press('Escape');
  assert.strictEqual(await page.evaluate(() => document.getElementById('saveMenu').hidden), true);
  assert.strictEqual(await page.evaluate(() => _isFullscreen()), true, 'the expanded view waits its turn');
  await page.keyboard.press('Escape');
  assert.strictEqual(await page.evaluate(() => _isFullscreen()), false);

  await page.evaluate(() => { multiMicIds.add('s1'); multiMicIds.add('s2'); updateMultiSelectionBar(); });
  await page.keyboard.press('Escape');
  assert.strictEqual(await page.evaluate(() => multiCount()), 0);
  assert.ok(!(await page.isVisible('#selectionBar')));

  await page.evaluate(() => selectMic('s3'));
  await focusBody(page);
  await page.keyboard.press('Escape');
  assert.strictEqual(await page.evaluate(() => selectedId), 's3', 'a single selection stays');

  await page.evaluate(() => addMic());
  await page.keyboard.press('Escape');
  assert.strictEqual(await page.evaluate(() => placingMode), false);

  await page.evaluate(() => { multiMicIds.add('s1'); showMicCtxMenu('s2', 100, 100); });
  await page.keyboard.press('Escape');
  assert.strictEqual(await page.evaluate(() => document.getElementById('micCtxMenu').style.display), 'none');
  assert.strictEqual(await page.evaluate(() => multiCount()), 1, 'closing the menu was all that Esc did');
  assert.deepStrictEqual(errors, []);
});

test('Tab keeps the focus inside the open dialog, both ways round', async () => {
  const { page, errors } = await openStagePage(session);
  await page.evaluate(() => openSettings());
  const ends = await page.evaluate(() => {
    const items = _focusables(document.getElementById('settingsModal'));
    items.forEach((el, i) => { el.dataset.trapIndex = String(i); });
    return items.length;
  });
  assert.ok(ends > 2);
  const focused = () => page.evaluate(() => {
    const el = document.activeElement;
    return el && el.dataset ? el.dataset.trapIndex : undefined;
  });
  await page.focus('#sessionName');
  await page.keyboard.press('Tab');
  assert.strictEqual(await focused(), '0', 'from outside, Tab enters at the first control');
  await page.keyboard.press('Shift+Tab');
  assert.strictEqual(await focused(), String(ends - 1), 'Shift+Tab on the first goes to the last');
  await page.keyboard.press('Tab');
  assert.strictEqual(await focused(), '0', 'Tab on the last goes to the first');
  await page.keyboard.press('Tab');
  assert.strictEqual(await focused(), '1', 'in between, the browser moves the focus');
  await page.focus('#sessionName');
  await page.keyboard.press('Shift+Tab');
  assert.strictEqual(await focused(), String(ends - 1), 'from outside, Shift+Tab enters at the last');
  assert.deepStrictEqual(errors, []);
});

test('the shortcuts dialog opens from the "?" button and key, and closes by its button and backdrop', async () => {
  const { page, errors } = await openStagePage(session);
  await page.click('#btnShortcuts');
  assert.ok(await isOpen(page, 'shortcutsModal'));
  assert.strictEqual(await page.textContent('#shortcutsTitle'), '⌨ Shortcuts & gestures');
  const rows = await page.$$eval('#shortcutsModal dt', (dts) => dts.map((d) => d.textContent));
  assert.strictEqual(rows[0], 'O / P / M');
  assert.strictEqual(rows.at(-1), '?');
  assert.strictEqual(rows.length, 10);
  await page.click('#shortcutsModal button:has-text("Close")');
  assert.ok(!(await isOpen(page, 'shortcutsModal')));
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'btnShortcuts', 'the focus goes back');
  await page.keyboard.press('?');
  assert.ok(await isOpen(page, 'shortcutsModal'));
  await page.mouse.click(5, 5);
  assert.ok(!(await isOpen(page, 'shortcutsModal')), 'a click on the backdrop closes it');
  await page.focus('#sessionName');
  await page.keyboard.press('?');
  assert.ok(!(await isOpen(page, 'shortcutsModal')), '"?" typed in a field is text');
  assert.deepStrictEqual(errors, []);
});

test('arrow presses within a second on one microphone make one undo step; a pause starts another', async () => {
  const { page, errors } = await openStagePage(session);
  // Time stands still between presses unless the test moves it, however slow the machine.
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 60_000);
  await page.evaluate(() => selectMic('s2'));
  await focusBody(page);
  for (let i = 0; i < 5; i++) {
    await page.keyboard.press('ArrowUp');
    await page.clock.runFor(200);
  }
  assert.deepStrictEqual([(await micById(page, 's2')).z], [11.5]);
  assert.strictEqual(await undoDepth(page), 1);
  assert.strictEqual(await page.inputValue('#f_z'), '11.5', 'the editor follows');
  await page.clock.runFor(1100);
  await page.keyboard.press('Shift+ArrowLeft');
  assert.strictEqual((await micById(page, 's2')).x, -0.1);
  assert.strictEqual(await undoDepth(page), 2);
  await page.keyboard.press('Control+z');
  assert.deepStrictEqual([(await micById(page, 's2')).x, (await micById(page, 's2')).z], [0, 11.5]);
  await page.keyboard.press('Control+z');
  assert.strictEqual((await micById(page, 's2')).z, 9, 'the whole first run goes in one step');
  assert.deepStrictEqual(errors, []);
});

test('arrow keys in a text field and on the panel tabs never nudge', async () => {
  const { page, errors } = await openStagePage(session);
  await page.evaluate(() => selectMic('s2'));
  await page.fill('#f_notes', '');
  await page.focus('#f_notes');
  await page.keyboard.type('abc');
  await page.keyboard.press('ArrowLeft');
  assert.strictEqual(await page.evaluate(() => document.getElementById('f_notes').selectionStart), 2, 'the caret moved');
  await page.focus('#tab-btn-mics');
  await page.keyboard.press('ArrowRight');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'tab-btn-export');
  assert.ok(await page.evaluate(() => document.getElementById('tab-export').classList.contains('active')));
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'tab-btn-stageplot', 'Left wraps round');
  await page.keyboard.press('Home');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'tab-btn-mics');
  await page.keyboard.press('End');
  assert.ok(await page.evaluate(() => document.getElementById('tab-stageplot').classList.contains('active')));
  const m = await micById(page, 's2');
  assert.deepStrictEqual([m.x, m.z], [0, 9]);
  assert.strictEqual(await undoDepth(page), 0);
  assert.deepStrictEqual(errors, []);
});

test('tool keys, duplicate and delete act on the stage from outside a text field', async () => {
  const { page, errors } = await openStagePage(session);
  await focusBody(page);
  const tool = () => page.evaluate(() => activeTool);
  for (const [key, want] of [['p', 'pan'], ['M', 'multi'], ['m', 'orbit'], ['Control+Shift+P', 'pan'], ['o', 'orbit']]) {
    await page.keyboard.press(key);
    assert.strictEqual(await tool(), want, key);
  }
  await page.evaluate(() => { window.__prints = []; printChecked = (kind) => { window.__prints.push(kind); }; });
  await page.keyboard.press('Control+p');
  assert.deepStrictEqual(await page.evaluate(() => window.__prints), ['plot']);
  assert.strictEqual(await tool(), 'orbit', 'Ctrl+P prints and leaves the tool');
  await page.evaluate(() => selectMic('s1'));
  await focusBody(page);
  await page.keyboard.press('Control+d');
  assert.strictEqual(await page.evaluate(() => mics.length), 10);
  assert.ok(await page.evaluate(() => mics.some((m) => m.name === 'Main R' && m.id !== 's3')), 'the L name mirrors');
  await page.keyboard.press('Delete');
  assert.strictEqual(await page.evaluate(() => mics.length), 9, 'the selected copy is removed');
  await page.keyboard.press('Backspace');
  assert.strictEqual(await page.evaluate(() => mics.length), 9, 'with nothing selected nothing goes');
  assert.deepStrictEqual(errors, []);
});

test('mic cards, input-list rows and Stage Plot rows are reached with Tab and opened with Enter or Space', async () => {
  const { page, errors } = await openStagePage(session);
  // Tab from the card before reaches the next card (its duplicate button sits between).
  await page.focus('#micList .mic-card[data-mic-id="s2"]');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.dataset.micId), 's3');
  await page.keyboard.press('Enter');
  assert.strictEqual(await page.evaluate(() => editingId), 's3');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'f_name', 'the focus moved into the editor');
  await page.evaluate(() => cancelEdit());

  await page.click('#tab-btn-export');
  await page.focus('#inputTableBody tr[data-mic-id="s6"]');
  await page.keyboard.press(' ');
  assert.strictEqual(await page.evaluate(() => editingId), 's6');
  await page.evaluate(() => cancelEdit());

  await page.click('#tab-btn-stageplot');
  const harp = page.locator('#spList .sp-row', { hasText: 'Harp' }).first();
  await harp.focus();
  await page.keyboard.press('Enter');
  assert.ok(await page.evaluate(() => selectedInstId !== null || multiInstIds.size > 0), 'a chair is selected');
  // The row's own ✕ keeps its own keys: Enter there removes, it does not select.
  const n = await page.evaluate(() => INSTRUMENTS.length);
  await harp.locator('.sp-row-del').focus();
  await page.keyboard.press('Enter');
  assert.strictEqual(await page.evaluate(() => INSTRUMENTS.length), n - 1);
  assert.deepStrictEqual(errors, []);
});

test('opening a dialog moves the focus into it, and closing it gives the focus back', async () => {
  const { page, errors } = await openStagePage(session);
  const gear = page.locator('.btn-gear');
  await gear.focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('settingsModal').classList.contains('open'));
  await page.waitForFunction(() => document.getElementById('settingsModal').contains(document.activeElement));
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('settingsModal').classList.contains('open'));
  await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('btn-gear'));
  const help = page.locator('#btnShortcuts');
  await help.focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('shortcutsModal').contains(document.activeElement));
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'btnShortcuts');
  assert.deepStrictEqual(errors, []);
});

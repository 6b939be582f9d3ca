'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');
const { openStagePage, clientAt, micHead, micById, dragMouse, toastTexts } = require('../support/stage-page');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

function near(v, want, tol = 0.2) {
  assert.ok(Math.abs(v - want) <= tol, `${v} is not near ${want}`);
}

const undoDepth = (page) => page.evaluate(() => undoStack.length);

test('dragging a microphone moves it on the grid, records one step and stops auto-rotation', async () => {
  const { page, errors } = await openStagePage(session);
  // Marked as rotating without its timer, so the view holds still under the mouse.
  await page.evaluate(() => { autoRotate = true; });
  const from = await clientAt(page, 22, 0, 9);
  const to = await clientAt(page, 18, 0, 15);
  await dragMouse(page, from, to);
  assert.strictEqual(await page.evaluate(() => autoRotate), false, 'pressing on a microphone stops the rotation');
  const m = await micById(page, 's5');
  near(m.x, 18);
  near(m.z, 15);
  assert.strictEqual(Math.round(m.x * 10) / 10, m.x);
  assert.strictEqual(await undoDepth(page), 1);
  assert.strictEqual(await page.getAttribute('#btnUndo', 'title'), 'Undo: move mic (1)');
  assert.strictEqual(await page.evaluate(() => selectedId), 's5');
  assert.strictEqual(await page.inputValue('#f_x'), m.x.toFixed(1), 'the open editor follows the drag');
  await page.click('#btnUndo');
  const back = await micById(page, 's5');
  assert.deepStrictEqual([back.x, back.z], [22, 9]);
  // A press without movement records nothing.
  const head = await micHead(page, 's5');
  await page.mouse.click(head.x, head.y);
  assert.strictEqual(await undoDepth(page), 0);
  assert.deepStrictEqual(errors, []);
});

test('a raised microphone grabbed by its head stays under the pointer, and a tiny press moves nothing', async () => {
  const { page, errors } = await openStagePage(session);
  const head = await micHead(page, 's2');
  // A wobble under the drag threshold: nothing moves, nothing is recorded.
  await dragMouse(page, head, { x: head.x + 2, y: head.y + 1 }, { steps: 2 });
  assert.deepStrictEqual([(await micById(page, 's2')).x, (await micById(page, 's2')).z], [0, 9]);
  assert.strictEqual(await undoDepth(page), 0);
  assert.strictEqual(await page.evaluate(() => selectedId), 's2', 'the press still selects');
  for (const [dx, dy] of [[30, 25], [-45, -20]]) {
    const from = await micHead(page, 's2');
    const to = { x: from.x + dx, y: from.y + dy };
    await dragMouse(page, from, to);
    const now = await micHead(page, 's2');
    assert.ok(Math.hypot(now.x - to.x, now.y - to.y) < 4, `head at ${JSON.stringify(now)}, pointer at ${JSON.stringify(to)}`);
  }
  assert.strictEqual(await undoDepth(page), 2);
  assert.deepStrictEqual(errors, []);
});

test('a drag never takes a microphone off the stage area', async () => {
  const { page, errors } = await openStagePage(session);
  const from = await clientAt(page, -22, 0, -10);
  const to = await clientAt(page, -60, 0, -80);
  await page.evaluate(() => { zoom = 2.5; draw(); });
  const from2 = await clientAt(page, -22, 0, -10);
  const to2 = await clientAt(page, -60, 0, -80);
  assert.ok(from && to);
  await dragMouse(page, from2, { x: Math.max(2, to2.x), y: Math.min(page.viewportSize().height - 2, to2.y) });
  const m = await micById(page, 's8');
  assert.ok(m.x >= -33 && m.z >= -44, JSON.stringify(m));
  assert.strictEqual(await undoDepth(page), 1);
  assert.deepStrictEqual(errors, []);
});

test('a shift-drag marquee selects by floor point, and the group drags as one undoable step', async () => {
  const { page, errors } = await openStagePage(session);
  // The audience side holds only the surround and ambient pairs on the left.
  const a = await clientAt(page, -27, 0, -2);
  const b = await clientAt(page, -9, 0, -14);
  await dragMouse(page, a, b, { shift: true });
  assert.deepStrictEqual(await page.evaluate(() => [...multiMicIds].sort()), ['s6', 's8']);
  assert.ok((await toastTexts(page)).some((t) => t.includes('2 items selected')));
  assert.strictEqual(await page.textContent('#selBarLabel'), 'Group selection');
  assert.strictEqual(await page.textContent('#selBarName'), '2 mics — drag any to move all');
  const from = await clientAt(page, -13, 0, -5);
  const to = await clientAt(page, -10, 0, -3);
  await dragMouse(page, from, to);
  const [surr, amb] = [await micById(page, 's6'), await micById(page, 's8')];
  near(surr.x, -10);
  near(surr.z, -3);
  assert.ok(Math.abs((amb.x - -22) - (surr.x - -13)) < 1e-9 && Math.abs((amb.z - -10) - (surr.z - -5)) < 1e-9, 'both moved by the same offset');
  assert.strictEqual(await undoDepth(page), 1);
  assert.strictEqual(await page.getAttribute('#btnUndo', 'title'), 'Undo: move 2 items (1)');
  await page.click('#btnUndo');
  const after = await page.evaluate(() => mics.filter((m) => m.id === 's6' || m.id === 's8').map((m) => [m.x, m.z]));
  assert.deepStrictEqual(after, [[-13, -5], [-22, -10]]);
  assert.deepStrictEqual(errors, []);
});

test('a group drag stops at the edge of the stage for every member', async () => {
  const { page, errors } = await openStagePage(session);
  await page.evaluate(() => { multiMicIds.add('s4'); multiMicIds.add('s5'); snapshotGroupDragStart(); updateMultiSelectionBar(); });
  const from = await clientAt(page, 22, 0, 9);
  const to = await clientAt(page, 40, 0, 9);
  await dragMouse(page, from, to);
  const [outL, outR] = [await micById(page, 's4'), await micById(page, 's5')];
  assert.strictEqual(outR.x, 33);
  assert.strictEqual(outL.x, -11, 'the other member moved by the same limited offset');
  assert.deepStrictEqual(errors, []);
});

test('shift-click builds a group, removes a member again, and Delete on the bar deletes the group', async () => {
  const { page, errors } = await openStagePage(session);
  const h1 = await micHead(page, 's4');
  await page.mouse.click(h1.x, h1.y);
  assert.strictEqual(await page.evaluate(() => selectedId), 's4');
  const h2 = await micHead(page, 's8');
  await page.keyboard.down('Shift');
  await page.mouse.click(h2.x, h2.y);
  const h3 = await micHead(page, 's9');
  await page.mouse.click(h3.x, h3.y);
  await page.mouse.click(h2.x, h2.y);
  await page.keyboard.up('Shift');
  assert.deepStrictEqual(await page.evaluate(() => [...multiMicIds].sort()), ['s4', 's9']);
  assert.strictEqual(await page.evaluate(() => selectedId), null);
  assert.ok(!(await page.isVisible('#editForm')));
  await page.click('#selBarDelete');
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => m.id)), ['s1', 's2', 's3', 's5', 's6', 's7', 's8']);
  assert.ok(!(await page.isVisible('#selectionBar')));
  assert.ok((await toastTexts(page)).some((t) => t.includes('2 items deleted')));
  await page.click('.toast button:has-text("Undo")');
  assert.strictEqual(await page.evaluate(() => mics.length), 9);
  assert.deepStrictEqual(errors, []);
});

test('a press on the empty floor clears the selection with the orbit tool but keeps the group with the multi tool', async () => {
  const { page, errors } = await openStagePage(session);
  const floor = await clientAt(page, 0, 0, -25);
  await page.evaluate(() => { multiMicIds.add('s1'); multiMicIds.add('s2'); setTool('multi'); });
  await page.mouse.click(floor.x, floor.y);
  assert.strictEqual(await page.evaluate(() => multiMicIds.size), 2, 'a marquee under 4 px changes nothing');
  await page.evaluate(() => setTool('orbit'));
  await page.evaluate(() => { multiMicIds.add('s1'); });
  await page.mouse.click(floor.x, floor.y);
  assert.strictEqual(await page.evaluate(() => multiMicIds.size), 0);
  assert.deepStrictEqual(errors, []);
});

test('dragging the empty floor orbits the camera within its limits and moves no microphone', async () => {
  const { page, errors } = await openStagePage(session);
  const before = await page.evaluate(() => JSON.stringify(mics));
  const from = await clientAt(page, 0, 0, -25);
  await dragMouse(page, from, { x: from.x + 100, y: from.y - 400 });
  const cam = await page.evaluate(() => ({ azimuth, elevation }));
  assert.ok(Math.abs(cam.azimuth - 40) < 1, JSON.stringify(cam));
  assert.strictEqual(cam.elevation, 85, 'upward drags tilt the view up to 85° and no further');
  assert.strictEqual(await page.evaluate(() => JSON.stringify(mics)), before);
  assert.strictEqual(await undoDepth(page), 0);
  assert.deepStrictEqual(errors, []);
});

test('a chair drags on its half-foot grid, turns with the bar, and both steps undo', async () => {
  const { page, errors } = await openStagePage(session);
  const chair = await page.evaluate(() => INSTRUMENTS.find((c) => c.id === 'vca'));
  const from = await clientAt(page, chair.x, 0, chair.z);
  const to = await clientAt(page, chair.x + 3, 0, chair.z + 2);
  await dragMouse(page, from, to);
  const moved = await page.evaluate(() => INSTRUMENTS.find((c) => c.id === 'vca'));
  assert.strictEqual(await page.evaluate(() => selectedInstId), 'vca');
  assert.strictEqual(await page.textContent('#selBarLabel'), 'Instrument');
  assert.ok((await page.textContent('#selBarName')).endsWith(' — Strings'));
  assert.strictEqual(moved.x * 2, Math.round(moved.x * 2));
  assert.strictEqual(moved.z * 2, Math.round(moved.z * 2));
  near(moved.x, chair.x + 3, 0.5);
  near(moved.z, chair.z + 2, 0.5);
  assert.ok(await page.isVisible('#selBarRot'));
  const deg = await page.textContent('#selBarRotVal');
  await page.click('#selBarRot button:first-child');
  const turned = await page.textContent('#selBarRotVal');
  assert.notStrictEqual(turned, deg);
  assert.strictEqual(await undoDepth(page), 2);
  await page.click('#btnUndo');
  await page.click('#btnUndo');
  const back = await page.evaluate(() => INSTRUMENTS.find((c) => c.id === 'vca'));
  assert.deepStrictEqual([back.x, back.z, back.facing], [chair.x, chair.z, chair.facing]);
  assert.deepStrictEqual(errors, []);
});

test('a single selected microphone is deleted from the bar with an Undo on the notification', async () => {
  const { page, errors } = await openStagePage(session);
  const head = await micHead(page, 's7');
  await page.mouse.click(head.x, head.y);
  assert.strictEqual(await page.textContent('#selBarName'), 'CH7 — Surr R');
  await page.click('#selBarDelete');
  assert.strictEqual(await page.evaluate(() => mics.some((m) => m.id === 's7')), false);
  assert.ok((await toastTexts(page)).some((t) => t.includes('Surr R deleted')));
  await page.click('#btnUndo');
  assert.strictEqual(await page.evaluate(() => mics.map((m) => m.id).join()), 's1,s2,s3,s4,s5,s6,s7,s8,s9');
  await page.click('#btnRedo');
  assert.strictEqual(await page.evaluate(() => mics.length), 8);
  assert.deepStrictEqual(errors, []);
});

test("an older notification's Undo is withdrawn once a newer step came after it", async () => {
  const { page, errors } = await openStagePage(session);
  const del = async (id) => {
    const head = await micHead(page, id);
    await page.mouse.click(head.x, head.y);
    await page.click('#selBarDelete');
  };
  const undoIn = (text) => page.locator('.toast', { hasText: text }).locator('button', { hasText: 'Undo' });
  await del('s7');
  assert.strictEqual(await undoIn('Surr R deleted').count(), 1);
  await del('s6');
  assert.strictEqual(await undoIn('Surr R deleted').count(), 0, 'the older offer is gone');
  await undoIn('Surr L deleted').click();
  const ids = await page.evaluate(() => mics.map((m) => m.id));
  assert.ok(ids.includes('s6') && !ids.includes('s7'), ids.join());
  // An undo from the toolbar withdraws the offer too: it would undo something else.
  await del('s1');
  await page.click('#btnUndo');
  assert.strictEqual(await undoIn('Main L deleted').count(), 0);
  assert.strictEqual(await page.evaluate(() => mics.length), 8);
  assert.deepStrictEqual(errors, []);
});

test('the wheel zooms once per event, and hovering shows "grab" over a microphone', async () => {
  const { page, errors } = await openStagePage(session);
  const floor = await clientAt(page, 0, 0, -25);
  await page.mouse.move(floor.x, floor.y);
  const z0 = await page.evaluate(() => zoom);
  await page.mouse.wheel(0, 100);
  await page.waitForFunction((before) => zoom !== before, z0);
  assert.ok(Math.abs((await page.evaluate(() => zoom)) - (z0 - 0.8)) < 1e-9, 'one zoom step, not two');
  const slider = Number(await page.evaluate(() => document.getElementById('zoomSlider').value));
  assert.ok(Math.abs(slider - (z0 - 0.8)) <= 0.125, 'the slider follows, on its own 0.25 steps');
  const head = await micHead(page, 's2');
  await page.mouse.move(head.x, head.y);
  assert.strictEqual(await page.evaluate(() => canvas.style.cursor), 'grab');
  assert.deepStrictEqual(errors, []);
});

test('a drag that began outside the stage still reaches the page while it passes over the canvas', async () => {
  const { page, errors } = await openStagePage(session);
  const seen = await page.evaluate(() => {
    const got = [];
    const note = (e) => got.push(e.type);
    document.addEventListener('mousemove', note);
    document.addEventListener('mouseup', note);
    const r = canvas.getBoundingClientRect();
    const at = { clientX: r.left + 20, clientY: r.top + 20, bubbles: true };
    canvas.dispatchEvent(new MouseEvent('mousemove', { ...at, buttons: 1 }));
    canvas.dispatchEvent(new MouseEvent('mouseup', { ...at, buttons: 0 }));
    canvas.dispatchEvent(new MouseEvent('mousemove', { ...at, buttons: 0 }));
    return got;
  });
  assert.deepStrictEqual(seen, ['mousemove', 'mouseup'], 'hover moves over the stage stay with the stage');
  assert.deepStrictEqual(errors, []);
});

// The selection bar as the user sees it: [kind, text], or null when hidden.
const selectionBar = (page) => page.evaluate(() => (document.getElementById('selectionBar').classList.contains('visible')
  ? [document.getElementById('selBarLabel').textContent, document.getElementById('selBarName').textContent] : null));

for (const viewport of [null, { width: 390, height: 844 }]) {
  const where = viewport ? ' at phone width' : '';
  test(`after Undo and Redo by keys the selection bar names what is selected now, or goes${where}`, async () => {
    const { page, errors } = await openStagePage(session, viewport ? { viewport } : {});
    const count = () => page.evaluate(() => mics.length);
    // A spot copied with Ctrl+D, and the copy undone: the bar does not keep
    // naming the copy, and Delete has nothing to act on.
    const head = await micHead(page, 's7');
    await page.mouse.click(head.x, head.y);
    await page.keyboard.press('Control+d');
    const copy = await page.evaluate(() => ({ ...mics.find((m) => m.id === selectedId) }));
    assert.notStrictEqual(copy.id, 's7');
    assert.deepStrictEqual(await selectionBar(page), ['Microphone', `CH${copy.ch} — ${copy.name}`]);
    await page.keyboard.press('Control+z');
    assert.ok((await toastTexts(page)).some((t) => t.includes('Undo: removed ' + copy.name)));
    assert.deepStrictEqual(await selectionBar(page), null);
    assert.ok(await page.isHidden('#editForm'), 'the editor of the removed copy closed');
    await page.keyboard.press('Delete');
    assert.strictEqual(await count(), 9, 'Delete after the undo removes nothing');
    await page.keyboard.press('Control+Shift+z');
    assert.strictEqual(await count(), 10);
    assert.ok((await toastTexts(page)).some((t) => t.endsWith('Redo: added ' + copy.name)), 'redo says what it did, as undo does');
    assert.deepStrictEqual(await selectionBar(page), null, 'the copy is back, not selected');

    // A group of the copy and another spot: undoing the copy leaves the other
    // one selected, and the bar names it.
    await page.mouse.click(head.x, head.y);
    await page.keyboard.press('Control+d');
    const other = await micHead(page, 's5');
    await page.keyboard.down('Shift');
    await page.mouse.click(other.x, other.y);
    await page.keyboard.up('Shift');
    assert.deepStrictEqual(await selectionBar(page), ['Group selection', '2 mics — drag any to move all']);
    await page.keyboard.press('Control+z');
    assert.deepStrictEqual(await selectionBar(page), ['Microphone', 'CH5 — Out R']);
    await page.keyboard.press('Control+Shift+z');
    assert.deepStrictEqual(await selectionBar(page), ['Microphone', 'CH5 — Out R']);
    await page.keyboard.press('Delete');
    assert.deepStrictEqual(await page.evaluate(() => mics.some((m) => m.id === 's5')), false, 'Delete removes what the bar named');

    // A chair turned from the bar, the turn undone: the undo clears the
    // chair's selection, so the bar with its turn and Delete buttons goes.
    const chair = await page.evaluate(() => ({ ...INSTRUMENTS.find((c) => c.id === 'vca') }));
    const seat = await clientAt(page, chair.x, 0, chair.z);
    await page.mouse.click(seat.x, seat.y);
    assert.strictEqual((await selectionBar(page))[0], 'Instrument');
    await page.click('#selBarRot button:first-child');
    await page.keyboard.press('Control+z');
    assert.deepStrictEqual(await selectionBar(page), null);
    const chairs = await page.evaluate(() => INSTRUMENTS.length);
    await page.keyboard.press('Delete');
    assert.strictEqual(await page.evaluate(() => INSTRUMENTS.length), chairs);

    // A panel added (and so selected), the addition undone: the bar goes.
    await page.evaluate(() => addPanel());
    assert.strictEqual((await selectionBar(page))[0], 'Gobo / diffuser');
    await page.keyboard.press('Control+z');
    assert.deepStrictEqual(await selectionBar(page), null);
    assert.deepStrictEqual(errors, []);
  });
}

'use strict';
// Picking on the stage, group limits and turning: the geometry behind the
// mouse gestures. The camera looks straight up the stage (azimuth 0) with the
// stage origin at the canvas point (0, 0), 10 px per foot across, so
// positions in feet give exact screen points.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument, toastTexts } = require('../support/document');
const { loadWeb } = require('../support/load-web');
const { plain, mic: micRecord } = require('../support/records');

const mic = (id, x, z, height = 6) => micRecord({ id, name: id, x, z, height });

// The given microphones, chairs and panels on stage, in `doc`, with the camera
// described above.
function place(t, doc, micsList, chairs, panels) {
  t.after(() => doc.close());
  doc.run(`azimuth = 0; elevation = 45; zoom = 5; _cameraUserSet = true;
    panX = -_vw() / 2; panY = -0.42 * _vh();
    mics = ${JSON.stringify(micsList)};
    INSTRUMENTS.length = 0; INSTRUMENTS.push(...${JSON.stringify(chairs)});
    PANELS = ${JSON.stringify(panels)};
    undoStack = []; redoStack = []; _syncHistoryBtns();`);
  const page = new Proxy({}, { get: (_, name) => doc.run(name) });
  const at = (x, h, z) => page.project(x, h, z);
  return { doc, page, at };
}

// The geometry: the stage's and the gestures' scripts on their markup.
async function onStage(t, micsList = [], chairs = [], panels = []) {
  return place(t, await loadWeb({ features: ['stage', 'interaction'] }), micsList, chairs, panels);
}

// What the gestures do to the page: the whole page.
async function setup(t, micsList = [], chairs = [], panels = []) {
  return place(t, await openDocument(), micsList, chairs, panels);
}

const idOf = (hit) => (hit ? hit.id : null);
const el = (doc, id) => doc.document.getElementById(id);
const undoTitle = (doc) => el(doc, 'btnUndo').title;

test('a microphone is hit near its head or its foot, strictly within the radius', async (t) => {
  const { page, at } = await onStage(t, [mic('a', 0, 10, 6)]);
  const head = at(0, 6, 10);
  const foot = at(0, 0, 10);
  const cases = [
    [head.sx, head.sy, 'a'],
    [foot.sx + 13.9, foot.sy, 'a'],
    [head.sx, head.sy - 14, null],
    [foot.sx + 14, foot.sy, null],
    [head.sx + 9, head.sy + 9, 'a'],
  ];
  for (const [sx, sy, want] of cases) assert.strictEqual(idOf(page.hitTestMic(sx, sy)), want, `${sx},${sy}`);
  assert.strictEqual(page.hitTestMic(head.sx + 20, head.sy, 30).id, 'a', 'a wider radius reaches further');
});

test('a microphone without a height is picked at 8 ft', async (t) => {
  const { page, at } = await onStage(t, [mic('a', 0, 10, 0)]);
  const p = at(0, 8, 10);
  assert.strictEqual(page.hitTestMic(p.sx, p.sy).id, 'a');
});

test('the nearest microphone wins; at equal distance the one nearer the audience', async (t) => {
  const { doc, page, at } = await onStage(t, [mic('back', 1, 0, 0), mic('front', -1, 0, 0), mic('far', 0, 30, 0)]);
  const p = at(0, 0, 0);
  assert.strictEqual(page.hitTestMic(p.sx, p.sy).id, 'back', 'equal distance, equal z: the first stays');
  const q = at(1, 0, 0);
  assert.strictEqual(page.hitTestMic(q.sx + 2, q.sy).id, 'back');
  doc.run(`mics = ${JSON.stringify([mic('up', 0.5, 0.5, 0), mic('down', -0.5, -0.5, 0)])}`);
  assert.strictEqual(page.hitTestMic(p.sx, p.sy).id, 'down');
});

test('chairs are picked at the floor and at the top of a riser', async (t) => {
  const chairs = [{ id: 'c', label: 'Vc', x: 5, z: 10 }, { id: 'r', label: 'Timp', x: -5, z: 20, riser: { h: 2, w: 4, d: 4, a: 0 } }];
  const { page, at } = await onStage(t, [], chairs);
  const f = at(5, 0, 10);
  assert.strictEqual(page.hitTestInstrument(f.sx + 15.9, f.sy).id, 'c');
  assert.strictEqual(page.hitTestInstrument(f.sx + 16, f.sy), null);
  const floor = at(-5, 0, 20);
  const top = at(-5, 2, 20);
  assert.ok(floor.sy - (top.sy - 10) > 16, 'the point is out of reach of the floor point');
  assert.strictEqual(page.hitTestInstrument(top.sx, top.sy - 10).id, 'r', 'near the riser top');
});

test('panels: inside the footprint or a side face; the last drawn wins', async (t) => {
  const panels = [
    { x: 0, z: 10, w: 4, d: 1, a: 0, h: 6.5, label: 'first' },
    { x: 1, z: 10, w: 4, d: 1, a: 0, h: 0, label: 'second' },
  ];
  const { doc, page, at } = await onStage(t, [], [], panels);
  const mid = at(0.5, 0, 10);
  assert.strictEqual(page.hitTestPanel(mid.sx, mid.sy).label, 'second');
  const face = at(-1.5, 3, 9.5);
  assert.strictEqual(page.hitTestPanel(face.sx, face.sy).label, 'first', 'up the front face of the tall panel');
  const over = at(2.5, 3, 9.5);
  assert.strictEqual(page.hitTestPanel(over.sx, over.sy), null, 'the flat panel has no faces');
  const origin = at(0, 0, 0);
  assert.strictEqual(page.hitTestPanel(origin.sx, origin.sy), null);
  doc.run("PANELS = [{ x: 0, z: 0, w: 10, d: 0.5, a: 90, h: 0, label: 't' }]");
  const along = at(0, 0, 4);
  assert.strictEqual(page.hitTestPanel(along.sx, along.sy).label, 't', 'a panel turned 90° runs up and down stage');
});

test('point in polygon by the even-odd rule', async (t) => {
  const { page } = await onStage(t);
  const sq = [{ sx: 0, sy: 0 }, { sx: 10, sy: 0 }, { sx: 10, sy: 10 }, { sx: 0, sy: 10 }];
  assert.strictEqual(page._pointInPoly(5, 5, sq), true);
  assert.strictEqual(page._pointInPoly(15, 5, sq), false);
  assert.strictEqual(page._pointInPoly(-1, 5, sq), false);
  const flat = [{ sx: 0, sy: 5 }, { sx: 10, sy: 5 }, { sx: 10, sy: 5 }];
  assert.strictEqual(page._pointInPoly(5, 5, flat), false, 'a degenerate polygon holds nothing');
});

test('a group offset stops where the first member reaches the edge of its area', async (t) => {
  const { page } = await onStage(t);
  const cases = [
    // dx, dz, members [kind, x, z] -> limited dx, dz
    [10, 0, [['mic', 30, 0], ['mic', 0, 0]], 3, 0],
    [-10, 0, [['inst', -28, 5]], -5, 0],
    [0, -10, [['mic', 0, -40], ['inst', 0, 4]], 0, -4],
    [0, -10, [['mic', 0, -40]], 0, -4],
    [0, 10, [['inst', 0, 40]], 0, 6],
    [0, -1, [['inst', 0, -5]], 0, 5],
    [2, 3, [['mic', 0, 0]], 2, 3],
  ];
  for (const [dx, dz, members, wx, wz] of cases) {
    const r = page._limitGroupOffset(dx, dz, members.map(([kind, x, z]) => ({ kind, x, z })));
    assert.deepStrictEqual([r.dx, r.dz], [wx, wz], JSON.stringify(members));
  }
});

test('dragged items snap to their grid inside their area', async (t) => {
  const { doc, page } = await onStage(t);
  const cases = [
    ['mic', 12.34, -50, 12.3, -44],
    ['inst', 12.3, -3, 12.5, 0],
    ['studioInst', 12.3, -50, 12.5, -40],
    ['panel', 40, 10.13, 33, 10.25],
    ['panel', 1.1, -41, 1, -40],
  ];
  for (const [kind, x, z, wx, wz] of cases) {
    const p = page._placeIn(doc.run(`STAGE_AREAS.${kind}`), x, z);
    assert.deepStrictEqual([p.x, p.z], [wx, wz], kind);
  }
});

test('turning wraps angles into -180..180 on a 0.1° grid', async (t) => {
  const { page } = await onStage(t);
  for (const [v, want] of [[185, -175], [-195, 165], [180, -180], [-180, -180], [540, -180], [12.34, 12.3], [-0.01, 0]]) {
    assert.strictEqual(page._wrapAngle(v), want, String(v));
  }
});

test('turning a chair records one step and turns its riser along', async (t) => {
  const chairs = [{ id: 'c', label: '', x: 0, z: 10, facing: -180, riser: { h: 1, w: 4, d: 4, a: 170 } }];
  const { doc } = await setup(t, [], chairs, [{ x: 0, z: 0, w: 4, d: 1, a: 170, h: 6, label: 'g' }]);
  const panel = doc.run('PANELS[0]');
  doc.run("selectedInstId = 'c'; rotateSelectedInst(-15)");
  assert.deepStrictEqual([doc.run('INSTRUMENTS[0].facing'), doc.run('INSTRUMENTS[0].riser.a')], [165, 155]);
  assert.strictEqual(el(doc, 'selBarRotVal').textContent, '165°');
  assert.strictEqual(undoTitle(doc), 'Undo: turn player (1)');
  doc.run('undo()');
  assert.deepStrictEqual([doc.run('INSTRUMENTS[0].facing'), doc.run('INSTRUMENTS[0].riser.a')], [-180, 170]);
  assert.strictEqual(doc.run('PANELS[0]'), panel, 'turning a chair leaves the panels out of the step');
  doc.run('redo()');
  assert.strictEqual(doc.run('INSTRUMENTS[0].facing'), 165);
});

test('turning a panel replaces it with a turned copy', async (t) => {
  const { doc } = await setup(t, [], [], [{ x: 0, z: 0, w: 4, d: 1, a: 170, h: 6, label: 'g' }]);
  const panel = doc.run('PANELS[0]');
  doc.run('selectPanel(PANELS[0]); rotateSelectedInst(15)');
  assert.strictEqual(doc.run('PANELS[0].a'), -175);
  assert.strictEqual(doc.run('selectedPanel === PANELS[0]'), true);
  assert.strictEqual(panel.a, 170, 'the old record is left as it was');
  assert.strictEqual(undoTitle(doc), 'Undo: turn gobo (1)');
  doc.run('undo()');
  assert.strictEqual(doc.run('PANELS[0].a'), 170);
});

test('the group bar names its parts; one member shows as a single item', async (t) => {
  const { doc } = await setup(t, [mic('a', 0, 0), mic('b', 1, 1)], [{ id: 'c', label: 'Vc', section: 'brass', x: 0, z: 5 }]);
  const bar = () => [el(doc, 'selBarLabel').textContent, el(doc, 'selBarName').textContent];
  const shown = [];
  for (const step of [
    "multiMicIds.add('a'); multiMicIds.add('b'); multiInstIds.add('c')",
    "multiMicIds.delete('b')",
    "multiMicIds.delete('a')",
    "multiInstIds.clear(); multiMicIds.add('a')",
  ]) {
    doc.run(step + '; updateMultiSelectionBar()');
    assert.ok(el(doc, 'selectionBar').classList.contains('visible'));
    shown.push(bar());
  }
  assert.deepStrictEqual(shown, [
    ['Group selection', '2 mics + 1 instrument — drag any to move all'],
    ['Group selection', '1 mic + 1 instrument — drag any to move all'],
    ['Instrument', 'Vc — Brass'],
    ['Microphone', 'CH1 — a'],
  ]);
  doc.run('multiMicIds.clear(); updateMultiSelectionBar()');
  assert.ok(!el(doc, 'selectionBar').classList.contains('visible'), 'an empty group hides the bar');
});

test('a marquee catches microphones by their floor point and chairs only while the layer is shown', async (t) => {
  const chairs = [{ id: 'c', label: 'Vc', section: 'strings', x: 2, z: 2 }];
  // Heads far above the box: only the floor points lie inside it.
  const { doc, at } = await setup(t, [mic('in', 0, 0, 30), mic('out', 20, 20, 0)], chairs);
  const box = (x0, z0, x1, z1) => {
    const a = at(x0, 0, z0);
    const b = at(x1, 0, z1);
    doc.run(`marqueeActive = true; marqueeStartSX = ${a.sx}; marqueeStartSY = ${a.sy}; marqueeEndSX = ${b.sx}; marqueeEndSY = ${b.sy}`);
    doc.run('finishMarquee()');
  };
  box(-3, -3, 3, 3);
  assert.deepStrictEqual([...doc.run('multiMicIds')], ['in']);
  assert.deepStrictEqual([...doc.run('multiInstIds')], ['c']);
  assert.strictEqual(toastTexts(doc).at(-1), '2 items selected');
  assert.strictEqual(doc.run('marqueeActive'), false);
  assert.strictEqual(doc.run('multiDragStartPositions.size'), 2);
  doc.run('clearMultiSelect(); showInstruments = false');
  box(3, 3, -3, -3);
  assert.deepStrictEqual([...doc.run('multiInstIds')], [], 'hidden chairs are not caught');
  assert.strictEqual(toastTexts(doc).at(-1), '1 item selected');
});

test('a marquee under 4 px changes nothing; a real one adds the single selection to the group', async (t) => {
  const { doc, at } = await setup(t, [mic('a', 0, 0), mic('b', 10, 10)]);
  const o = at(0, 0, 0);
  doc.run(`multiMicIds.add('b'); marqueeActive = true; marqueeStartSX = ${o.sx}; marqueeStartSY = ${o.sy};
    marqueeEndSX = ${o.sx + 3}; marqueeEndSY = ${o.sy + 3.9}; finishMarquee()`);
  assert.deepStrictEqual([...doc.run('multiMicIds')], ['b']);
  assert.deepStrictEqual(toastTexts(doc), []);
  // A box off to the side of the stage, away from both microphones.
  const p = at(25, 0, -30);
  doc.run(`clearMultiSelect(); selectedId = 'a'; marqueeActive = true; marqueeStartSX = ${p.sx}; marqueeStartSY = ${p.sy};
    marqueeEndSX = ${p.sx + 10}; marqueeEndSY = ${p.sy + 10}; finishMarquee()`);
  assert.deepStrictEqual([...doc.run('multiMicIds')], ['a'], 'the selected microphone joins though the box missed it');
  assert.strictEqual(doc.run('selectedId'), null);
  assert.deepStrictEqual(toastTexts(doc), [], 'nothing was hit, so no notification');
});

test('the context menu acts on the remembered microphone; Delete takes the whole group', async (t) => {
  const { doc } = await setup(t, [mic('a', 0, 0), mic('b', 1, 1), mic('c', 2, 2)]);
  const menu = el(doc, 'micCtxMenu');
  const choose = (label) => [...menu.querySelectorAll('button')].find((b) => b.textContent.includes(label)).click();
  const ids = () => plain(doc.run('mics')).map((m) => m.id);
  doc.run("showMicCtxMenu('a', 100, 100); multiMicIds.add('b'); multiMicIds.add('c')");
  assert.strictEqual(menu.style.display, 'block');
  choose('Delete');
  assert.strictEqual(menu.style.display, 'none');
  assert.deepStrictEqual(ids(), ['a']);
  assert.strictEqual(toastTexts(doc).at(-1), '2 items deleted');
  doc.run("showMicCtxMenu('a', 100, 100)");
  choose('Delete');
  assert.deepStrictEqual(ids(), []);
  assert.strictEqual(toastTexts(doc).at(-1), 'a deleted');
  const shown = toastTexts(doc).length;
  choose('Duplicate');
  doc.run("showMicCtxMenu('gone', 100, 100)");
  choose('Edit');
  assert.deepStrictEqual(ids(), []);
  assert.strictEqual(toastTexts(doc).length, shown, 'nothing remembered, or a microphone that is gone: nothing happens');
});

test('deleting a chair goes through the seating code and ends the chair selection', async (t) => {
  const { doc } = await setup(t, [], [{ id: 'c', label: 'Vc', section: 'strings', x: 0, z: 5 }, { id: 'd', label: 'Db', section: 'strings', x: 4, z: 5 }]);
  doc.run("selectedInstId = 'c'; deleteSelected()");
  assert.deepStrictEqual(plain(doc.run('INSTRUMENTS')).map((c) => c.id), ['d']);
  assert.strictEqual(doc.run('selectedInstId'), null);
  assert.strictEqual(toastTexts(doc).at(-1), 'Instrument removed');
  assert.strictEqual(undoTitle(doc), 'Undo: delete Vc (1)');
  assert.match(el(doc, 'spFooter').textContent, /^1 positions/);
});

'use strict';
// Picking on the stage, group limits and turning: the geometry behind the
// mouse gestures, with a simple stand-in projection (10 px per foot, upstage
// and up both toward the top of the canvas).
const test = require('node:test');
const assert = require('node:assert');
const { loadMics } = require('../support/mics-load');

const project = (x, h, z) => ({ sx: 400 + 10 * x, sy: 300 - 10 * z - 10 * h, depth: z });
const at = (x, h, z) => project(x, h, z);
const mic = (id, x, z, height = 6) => ({ id, ch: 1, name: id, x, z, height });

function setup(micsList = [], chairs = [], panels = []) {
  const ctx = loadMics({ project, INSTRUMENTS: chairs });
  ctx.setMics(micsList);
  ctx.__panels = panels;
  ctx.run('PANELS = __panels');
  return ctx;
}

test('a microphone is hit near its head or its foot, strictly within the radius', () => {
  const ctx = setup([mic('a', 0, 10, 6)]);
  const head = at(0, 6, 10);
  const foot = at(0, 0, 10);
  const cases = [
    [head.sx, head.sy, 'a'],
    [foot.sx + 13.9, foot.sy, 'a'],
    [head.sx, head.sy - 14, null],
    [foot.sx + 14, foot.sy, null],
    [head.sx + 9, head.sy + 9, 'a'],
  ];
  for (const [sx, sy, want] of cases) {
    const hit = ctx.hitTestMic(sx, sy);
    assert.strictEqual(hit ? hit.id : null, want, `${sx},${sy}`);
  }
  assert.strictEqual(ctx.hitTestMic(head.sx + 20, head.sy, 30).id, 'a', 'a wider radius reaches further');
});

test('a microphone without a height is picked at 8 ft', () => {
  const ctx = setup([mic('a', 0, 10, 0)]);
  const p = at(0, 8, 10);
  assert.strictEqual(ctx.hitTestMic(p.sx, p.sy).id, 'a');
});

test('the nearest microphone wins; at equal distance the one nearer the audience', () => {
  const ctx = setup([mic('back', 1, 0, 0), mic('front', -1, 0, 0), mic('far', 0, 30, 0)]);
  const p = at(0, 0, 0);
  assert.strictEqual(ctx.hitTestMic(p.sx, p.sy).id, 'back', 'equal distance, equal z: the first stays');
  const ctx2 = setup([mic('up', 0.5, 0.5, 0), mic('down', -0.5, -0.5, 0)]);
  assert.strictEqual(ctx2.hitTestMic(p.sx, p.sy).id, 'down');
  const q = at(1, 0, 0);
  assert.strictEqual(ctx.hitTestMic(q.sx + 2, q.sy).id, 'back');
});

test('chairs are picked at the floor and at the top of a riser', () => {
  const chairs = [{ id: 'c', label: 'Vc', x: 5, z: 10 }, { id: 'r', label: 'Timp', x: -5, z: 20, riser: { h: 2, w: 4, d: 4, a: 0 } }];
  const ctx = setup([], chairs);
  const f = at(5, 0, 10);
  assert.strictEqual(ctx.hitTestInstrument(f.sx + 15.9, f.sy).id, 'c');
  assert.strictEqual(ctx.hitTestInstrument(f.sx + 16, f.sy), null);
  const top = at(-5, 2, 20);
  assert.strictEqual(ctx.hitTestInstrument(top.sx, top.sy - 10).id, 'r', 'near the riser top, 30 px above the floor point');
});

test('panels: inside the footprint or a side face; the last drawn wins', () => {
  const panels = [
    { x: 0, z: 10, w: 4, d: 1, a: 0, h: 6.5, label: 'first' },
    { x: 1, z: 10, w: 4, d: 1, a: 0, h: 0, label: 'second' },
  ];
  const ctx = setup([], [], panels);
  const mid = at(0.5, 0, 10);
  assert.strictEqual(ctx.hitTestPanel(mid.sx, mid.sy).label, 'second');
  const face = at(-1.5, 3, 9.5);
  assert.strictEqual(ctx.hitTestPanel(face.sx, face.sy).label, 'first', 'up the front face of the tall panel');
  const over = at(2.5, 3, 9.5);
  assert.strictEqual(ctx.hitTestPanel(over.sx, over.sy), null, 'the flat panel has no faces');
  assert.strictEqual(ctx.hitTestPanel(0, 0), null);
  const turned = setup([], [], [{ x: 0, z: 0, w: 10, d: 0.5, a: 90, h: 0, label: 't' }]);
  const along = at(0, 0, 4);
  assert.strictEqual(turned.hitTestPanel(along.sx, along.sy).label, 't', 'a panel turned 90° runs up and down stage');
});

test('point in polygon by the even-odd rule', () => {
  const ctx = setup();
  const sq = [{ sx: 0, sy: 0 }, { sx: 10, sy: 0 }, { sx: 10, sy: 10 }, { sx: 0, sy: 10 }];
  assert.strictEqual(ctx._pointInPoly(5, 5, sq), true);
  assert.strictEqual(ctx._pointInPoly(15, 5, sq), false);
  assert.strictEqual(ctx._pointInPoly(-1, 5, sq), false);
  const flat = [{ sx: 0, sy: 5 }, { sx: 10, sy: 5 }, { sx: 10, sy: 5 }];
  assert.strictEqual(ctx._pointInPoly(5, 5, flat), false, 'a degenerate polygon holds nothing');
});

test('a group offset stops where the first member reaches the edge of its area', () => {
  const ctx = setup();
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
    const r = ctx._limitGroupOffset(dx, dz, members.map(([kind, x, z]) => ({ kind, x, z })));
    assert.deepStrictEqual([r.dx, r.dz], [wx, wz], JSON.stringify(members));
  }
});

test('dragged items snap to their grid inside their area', () => {
  const ctx = setup();
  const area = (k) => ctx.run(`_AREA.${k}`);
  const cases = [
    ['mic', 12.34, -50, 12.3, -44],
    ['inst', 12.3, -3, 12.5, 0],
    ['studioInst', 12.3, -50, 12.5, -40],
    ['panel', 40, 10.13, 33, 10.25],
    ['panel', 1.1, -41, 1, -40],
  ];
  for (const [kind, x, z, wx, wz] of cases) {
    const p = ctx._placeIn(area(kind), x, z);
    assert.deepStrictEqual([p.x, p.z], [wx, wz], kind);
  }
});

test('turning wraps angles into -180..180 on a 0.1° grid', () => {
  const ctx = setup();
  for (const [v, want] of [[185, -175], [-195, 165], [180, -180], [-180, -180], [540, -180], [12.34, 12.3], [-0.01, 0]]) {
    assert.strictEqual(ctx._wrapAngle(v), want, String(v));
  }
});

test('turning a chair records one step and turns its riser along', () => {
  const chairs = [{ id: 'c', label: '', x: 0, z: 10, facing: -180, riser: { h: 1, w: 4, d: 4, a: 170 } }];
  const ctx = setup([], chairs, [{ x: 0, z: 0, w: 4, d: 1, a: 170, h: 6, label: 'g' }]);
  ctx._chairFacing = (c) => (c.facing == null ? 0 : c.facing) * Math.PI / 180;
  ctx.run("selectedInstId = 'c'");
  ctx.rotateSelectedInst(-15);
  const c = ctx.run('INSTRUMENTS[0]');
  assert.deepStrictEqual([c.facing, c.riser.a], [165, 155]);
  const e = ctx.run('undoStack[0]');
  assert.deepStrictEqual([e.type, e.label, e.before[0].facing, e.after[0].facing], ['layout-set', 'turn player', -180, 165]);
  assert.strictEqual(e.panelsBefore, undefined, 'turning a chair leaves the panels out of the step');
  ctx.undo();
  assert.strictEqual(ctx.run('INSTRUMENTS[0].facing'), -180);
  assert.strictEqual(ctx.run('PANELS[0].a'), 170);
});

test('turning a panel replaces it with a turned copy', () => {
  const panel = { x: 0, z: 0, w: 4, d: 1, a: 170, h: 6, label: 'g' };
  const ctx = setup([], [], [panel]);
  const recorded = [];
  ctx._panelsUndo = (label, before) => recorded.push([label, before[0].a]);
  ctx.__p = panel;
  ctx.run('selectedPanel = __p');
  ctx.rotateSelectedInst(15);
  assert.strictEqual(ctx.run('PANELS[0].a'), -175);
  assert.strictEqual(ctx.run('selectedPanel === PANELS[0]'), true);
  assert.strictEqual(panel.a, 170, 'the old record is left as it was');
  assert.deepStrictEqual(recorded, [['turn gobo', 170]]);
});

test('the group bar names its parts; one member shows as a single item', () => {
  const ctx = setup([mic('a', 0, 0), mic('b', 1, 1)], [{ id: 'c', label: 'Vc', section: 'brass', x: 0, z: 5 }]);
  const shown = [];
  ctx.showSelectionBar = (kind, text) => shown.push([kind, text]);
  ctx.run("multiMicIds.add('a'); multiMicIds.add('b'); multiInstIds.add('c')");
  ctx.updateMultiSelectionBar();
  ctx.run("multiMicIds.delete('b')");
  ctx.updateMultiSelectionBar();
  ctx.run("multiMicIds.delete('a')");
  ctx.updateMultiSelectionBar();
  ctx.run("multiInstIds.clear(); multiMicIds.add('a')");
  ctx.updateMultiSelectionBar();
  assert.deepStrictEqual(shown, [
    ['Group selection', '2 mics + 1 instrument — drag any to move all'],
    ['Group selection', '1 mic + 1 instrument — drag any to move all'],
    ['Instrument', 'Vc — Brass'],
    ['Microphone', 'CH1 — a'],
  ]);
});

test('a marquee catches microphones by their floor point and chairs only while the layer is shown', () => {
  const chairs = [{ id: 'c', label: 'Vc', section: 'strings', x: 2, z: 2 }];
  // Heads far above the box: only the floor points lie inside it.
  const ctx = setup([mic('in', 0, 0, 30), mic('out', 20, 20, 0)], chairs);
  const box = (x0, z0, x1, z1) => {
    const a = project(x0, 0, z0);
    const b = project(x1, 0, z1);
    ctx.run(`marqueeActive = true; marqueeStartSX = ${a.sx}; marqueeStartSY = ${a.sy}; marqueeEndSX = ${b.sx}; marqueeEndSY = ${b.sy}`);
    ctx.finishMarquee();
  };
  box(-3, -3, 3, 3);
  assert.deepStrictEqual([...ctx.run('multiMicIds')], ['in']);
  assert.deepStrictEqual([...ctx.run('multiInstIds')], ['c']);
  assert.strictEqual(ctx.toasts.pop().text, '2 items selected');
  assert.strictEqual(ctx.run('marqueeActive'), false);
  assert.strictEqual(ctx.run('multiDragStartPositions.size'), 2);
  ctx.run('clearMultiSelect(); showInstruments = false');
  box(3, 3, -3, -3);
  assert.deepStrictEqual([...ctx.run('multiInstIds')], [], 'hidden chairs are not caught');
  assert.strictEqual(ctx.toasts.pop().text, '1 item selected');
});

test('a marquee under 4 px changes nothing; a real one adds the single selection to the group', () => {
  const ctx = setup([mic('a', 0, 0), mic('b', 10, 10)]);
  ctx.run("multiMicIds.add('b'); marqueeActive = true; marqueeStartSX = 100; marqueeStartSY = 100; marqueeEndSX = 103; marqueeEndSY = 103.9");
  ctx.finishMarquee();
  assert.deepStrictEqual([...ctx.run('multiMicIds')], ['b']);
  assert.strictEqual(ctx.toasts.length, 0);
  ctx.run("clearMultiSelect(); selectedId = 'a'; marqueeActive = true; marqueeStartSX = 0; marqueeStartSY = 0; marqueeEndSX = 10; marqueeEndSY = 10");
  ctx.finishMarquee();
  assert.deepStrictEqual([...ctx.run('multiMicIds')], ['a'], 'the selected microphone joins though the box missed it');
  assert.strictEqual(ctx.run('selectedId'), null);
  assert.strictEqual(ctx.toasts.length, 0, 'nothing was hit, so no notification');
});

test('the context menu acts on the remembered microphone; Delete takes the whole group', () => {
  const ctx = setup([mic('a', 0, 0), mic('b', 1, 1), mic('c', 2, 2)]);
  ctx.run("_ctxMicId = 'a'; multiMicIds.add('b'); multiMicIds.add('c')");
  ctx.ctxMenuAct('delete');
  assert.deepStrictEqual(ctx.mics().map((m) => m.id), ['a']);
  assert.strictEqual(ctx.toasts.pop().text, '2 items deleted');
  ctx.run("_ctxMicId = 'a'");
  ctx.ctxMenuAct('delete');
  assert.deepStrictEqual(ctx.mics().map((m) => m.id), []);
  assert.strictEqual(ctx.toasts.pop().text, 'a deleted');
  ctx.ctxMenuAct('dup');
  ctx.run("_ctxMicId = 'gone'");
  ctx.ctxMenuAct('edit');
  assert.strictEqual(ctx.toasts.length, 0, 'nothing remembered, or a microphone that is gone: nothing happens');
});

test('deleting a chair goes through the seating code and ends the chair selection', () => {
  const removed = [];
  const ctx = loadMics({ project, INSTRUMENTS: [{ id: 'c', label: 'Vc', x: 0, z: 5 }], removeInstrument: (id) => removed.push(id) });
  ctx.run("selectedInstId = 'c'");
  ctx.deleteSelected();
  assert.deepStrictEqual(removed, ['c']);
  assert.strictEqual(ctx.run('selectedInstId'), null);
});

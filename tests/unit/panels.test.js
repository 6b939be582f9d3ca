'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { loadMics, fakeDocument, EDITOR_IDS } = require('../support/mics-load');

const BAR_IDS = ['selectionBar', 'selBarLabel', 'selBarName', 'selBarRot', 'selBarRotVal'];
const chair = (id, z, x = 0) => ({ id, label: id, section: 'strings', x, z, ww: 2, wd: 2 });
const plain = (v) => JSON.parse(JSON.stringify(v));

function setup(chairs = [], panels = []) {
  const doc = fakeDocument([...EDITOR_IDS, ...BAR_IDS]);
  const ctx = loadMics({ document: doc, INSTRUMENTS: chairs });
  ctx.run(fs.readFileSync(path.join(__dirname, '..', '..', 'web', 'interaction', 'panels.js'), 'utf8'));
  ctx.__panels = panels;
  ctx.run('PANELS = __panels');
  ctx.doc = doc;
  ctx.panels = () => ctx.run('PANELS');
  ctx.selected = () => ctx.run('selectedPanel');
  ctx.bar = () => ({
    visible: doc.els.get('selectionBar').classList.contains('visible'),
    kind: doc.els.get('selBarLabel').textContent,
    text: doc.els.get('selBarName').textContent,
  });
  ctx.top = () => { const s = ctx.run('undoStack'); return s[s.length - 1]; };
  return ctx;
}

test('a new panel stands behind the back row, inside the stage, centred', () => {
  const cases = [
    { chairs: [chair('a', 10), chair('b', 20, -6)], z: 24 },
    { chairs: [chair('a', 42)], z: 44 },
    { chairs: [chair('a', 43.5), chair('b', 5)], z: 44 },
    { chairs: [], z: 8 },
  ];
  for (const { chairs, z } of cases) {
    const ctx = setup(chairs);
    const panel = ctx.addPanel();
    assert.deepStrictEqual(plain(panel), { x: 0, z, w: 4, d: 0.8, a: 0, h: 6.5, label: 'gobo' }, `chairs ${chairs.map((c) => c.z)}`);
  }
});

test('lengths read as feet and inches', () => {
  const cases = [[4, "4'"], [4.5, "4'6\""], [0.8, "0'10\""], [0, "0'"], [4.99, "5'"], [4.9999999, "5'"], [2.25, "2'3\""], [12.0833333, "12'1\""]];
  const ctx = setup();
  for (const [feet, text] of cases) assert.strictEqual(ctx.fmtFtIn(feet), text, String(feet));
});

test('adding selects the new panel, drops other selections and records the seating unchanged', () => {
  const chairs = [chair('vn1', 12)];
  const ctx = setup(chairs, [{ x: 5, z: 5, w: 2, d: 0.5, a: 0, h: 6, label: 'old' }]);
  ctx.run("selectedId = 'm1'; selectedInstId = 'vn1'; editingId = 'm1'; multiMicIds.add('m2')");
  const panel = ctx.addPanel();
  assert.strictEqual(ctx.selected(), panel);
  assert.deepStrictEqual(ctx.bar(), { visible: true, kind: 'Gobo / diffuser', text: "gobo — 4' wide" });
  assert.deepStrictEqual(plain(ctx.run('[selectedId, selectedInstId, editingId, multiCount()]')), [null, null, null, 0]);
  assert.ok(ctx.calls.autosave > 0 && ctx.calls.buildStagePlotPanel > 0);
  const e = plain(ctx.top());
  assert.strictEqual(e.type, 'layout-set');
  assert.strictEqual(e.label, 'add gobo');
  assert.deepStrictEqual(e.before, plain(chairs));
  assert.deepStrictEqual(e.after, plain(chairs));
  assert.deepStrictEqual(e.panelsBefore.map((p) => p.label), ['old']);
  assert.deepStrictEqual(e.panelsAfter.map((p) => p.label), ['old', 'gobo']);
  // The entry keeps copies: later edits of the live panels must not rewrite history.
  panel.x = 9;
  assert.strictEqual(ctx.top().panelsAfter[1].x, 0);
});

test('the bar names an unlabelled panel "panel"', () => {
  const ctx = setup([], [{ x: 0, z: 0, w: 4.5, d: 0.5, a: 0, h: 6, label: '' }]);
  ctx.selectPanel(ctx.panels()[0]);
  assert.strictEqual(ctx.bar().text, "panel — 4'6\" wide");
});

test('undoing an add removes the panel and hides the bar; redo brings it back unselected', () => {
  const ctx = setup([chair('a', 20)]);
  ctx.addPanel();
  ctx.undo();
  assert.strictEqual(ctx.panels().length, 0);
  assert.strictEqual(ctx.selected(), null);
  assert.strictEqual(ctx.bar().visible, false);
  ctx.redo();
  assert.deepStrictEqual(plain(ctx.panels()).map((p) => p.z), [24]);
  assert.strictEqual(ctx.selected(), null);
  assert.strictEqual(ctx.bar().visible, false);
});

test('undoing a panel edit also puts the seating back as it was at that edit', () => {
  const chairs = [chair('a', 10)];
  const ctx = setup(chairs);
  ctx.addPanel();
  chairs.push(chair('late', 15)); // added by a step that records no undo entry
  ctx.undo();
  assert.deepStrictEqual(plain(ctx.run('INSTRUMENTS')).map((c) => c.id), ['a']);
});

test('removing goes by identity; a look-alike or a panel already gone does nothing', () => {
  const ctx = setup([], [{ x: 1, z: 1, w: 4, d: 0.8, a: 0, h: 6.5, label: 'A' }, { x: 2, z: 2, w: 4, d: 0.8, a: 0, h: 6.5, label: 'B' }]);
  const [a, b] = ctx.panels();
  ctx.removePanel({ ...a });
  ctx.removePanel(null);
  assert.strictEqual(ctx.panels().length, 2);
  assert.strictEqual(ctx.run('undoStack').length, 0);

  ctx.selectPanel(b);
  ctx.removePanel(a);
  assert.strictEqual(ctx.selected(), b, 'removing another panel keeps the selection');
  assert.strictEqual(ctx.bar().visible, true);
  assert.strictEqual(ctx.top().label, 'remove gobo');
  ctx.removePanel(a);
  assert.strictEqual(ctx.run('undoStack').length, 1);

  ctx.removePanel(b);
  assert.strictEqual(ctx.panels().length, 0);
  assert.strictEqual(ctx.selected(), null);
  assert.strictEqual(ctx.bar().visible, false);
  ctx.undo();
  ctx.undo();
  assert.deepStrictEqual(plain(ctx.panels()).map((p) => p.label), ['A', 'B']);
});

test('a drag records a move only when the panel moved, and always ends the drag', () => {
  const ctx = setup([], [{ x: 1, z: 1, w: 4, d: 0.8, a: 0, h: 6.5, label: 'A' }]);
  const start = (p) => ctx.run('(p) => { draggingPanel = p; panelDragStart = { x: p.x, z: p.z }; _panelsBeforeDrag = _copyAll(PANELS); }')(p);
  const state = () => plain(ctx.run('[draggingPanel, panelDragStart, _panelsBeforeDrag]'));

  start(ctx.panels()[0]);
  ctx._endPanelDrag();
  assert.deepStrictEqual(state(), [null, null, null]);
  assert.strictEqual(ctx.run('undoStack').length, 0, 'a drag that ends where it began records nothing');

  const p = ctx.panels()[0];
  start(p);
  p.x = 3.5;
  p.z = 6.25;
  const saves = ctx.calls.autosave;
  ctx._endPanelDrag();
  assert.deepStrictEqual(state(), [null, null, null]);
  assert.strictEqual(ctx.top().label, 'move gobo');
  assert.ok(ctx.calls.autosave > saves);
  ctx.undo();
  assert.deepStrictEqual(plain(ctx.panels()).map((q) => [q.x, q.z]), [[1, 1]]);
  ctx.redo();
  assert.deepStrictEqual(plain(ctx.panels()).map((q) => [q.x, q.z]), [[3.5, 6.25]]);
});

test('turning the selected panel wraps the angle and is undone as one step', () => {
  const cases = [[170, 15, -175], [-175, -15, 170], [0, 15, 15], [-180, -15, 165], [175, 15, -170]];
  for (const [from, by, to] of cases) {
    const ctx = setup([], [{ x: 0, z: 0, w: 4, d: 0.8, a: from, h: 6.5, label: 'g' }]);
    ctx.selectPanel(ctx.panels()[0]);
    ctx.rotateSelectedInst(by);
    assert.strictEqual(ctx.panels()[0].a, to, `${from} by ${by}`);
    assert.strictEqual(ctx.selected(), ctx.panels()[0], 'the selection follows the turned copy');
    assert.strictEqual(ctx.top().label, 'turn gobo');
    ctx.undo();
    assert.strictEqual(ctx.panels()[0].a, from);
  }
});

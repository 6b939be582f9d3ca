'use strict';
// Gobo and diffuser panels in the page: adding, selecting, removing, turning,
// the end of a drag, and their undo steps.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');
const { loadModel } = require('../support/load-web');
const { chair, panel, plain } = require('../support/records');

// The page with the given chairs and panels (the live records) and nothing
// selected or recorded.
async function openStage() {
  const doc = await openDocument();
  const place = doc.run(`(chairs, panels) => {
    INSTRUMENTS.length = 0;
    INSTRUMENTS.push(...chairs);
    PANELS = panels;
    selectedId = null; selectedInstId = null; editingId = null; clearMultiSelect(); hideSelectionBar();
    undoStack.length = 0; redoStack.length = 0;
  }`);
  const el = (id) => doc.document.getElementById(id);
  return Object.assign(doc, {
    place: (chairs = [], panels = []) => place(chairs, panels),
    panels: () => doc.run('PANELS'),
    selected: () => doc.run('selectedPanel'),
    top: () => doc.run('undoStack.at(-1)'),
    bar: () => ({
      visible: el('selectionBar').classList.contains('visible'),
      kind: el('selBarLabel').textContent,
      text: el('selBarName').textContent,
    }),
    // Leaving the page writes a pending autosave at once; nothing pending, nothing written.
    savedOnLeaving() {
      doc.window.dispatchEvent(new doc.window.Event('pagehide'));
      const text = doc.window.localStorage.getItem('orvane_autosave');
      doc.window.localStorage.removeItem('orvane_autosave');
      return text && JSON.parse(text);
    },
  });
}

const seat = (id, z, x = 0) => chair({ id, label: id, x, z });

test('a new panel stands behind the back row, inside the stage, centred', async () => {
  const doc = await openStage();
  const cases = [
    { chairs: [seat('a', 10), seat('b', 20, -6)], z: 24 },
    { chairs: [seat('a', 42)], z: 44 },
    { chairs: [seat('a', 43.5), seat('b', 5)], z: 44 },
    { chairs: [], z: 8 },
  ];
  for (const { chairs, z } of cases) {
    doc.place(chairs);
    const added = doc.run('addPanel()');
    assert.deepStrictEqual(plain(added), { x: 0, z, w: 4, d: 0.8, a: 0, h: 6.5, label: 'gobo' }, `chairs ${chairs.map((c) => c.z)}`);
  }
  doc.close();
});

test('lengths read as feet and inches', async () => {
  const model = await loadModel();
  const cases = [[4, "4'"], [4.5, "4'6\""], [0.8, "0'10\""], [0, "0'"], [4.99, "5'"], [4.9999999, "5'"], [2.25, "2'3\""], [12.0833333, "12'1\""]];
  for (const [feet, text] of cases) assert.strictEqual(model.fmtFtIn(feet), text, String(feet));
});

test('adding selects the new panel, drops other selections and records the seating unchanged', async () => {
  const doc = await openStage();
  const chairs = [seat('vn1', 12)];
  doc.place(chairs, [panel({ x: 5, z: 5, w: 2, h: 6, label: 'old' })]);
  doc.run("selectedId = 's1'; selectedInstId = 'vn1'; editingId = 's1'; multiMicIds.add('s2')");
  doc.savedOnLeaving();
  const added = doc.run('addPanel()');
  assert.strictEqual(doc.selected(), added);
  assert.deepStrictEqual(doc.bar(), { visible: true, kind: 'Gobo / diffuser', text: "gobo — 4' wide" });
  assert.deepStrictEqual(plain(doc.run('[selectedId, selectedInstId, editingId, multiCount()]')), [null, null, null, 0]);
  // The seating list shows the panels, and the change is saved.
  assert.match(doc.document.getElementById('spList').textContent, /Gobos \/ diffusers \(2\)/);
  assert.deepStrictEqual(doc.savedOnLeaving().panels.map((p) => p.label), ['old', 'gobo']);
  const e = plain(doc.top());
  assert.strictEqual(e.type, 'layout-set');
  assert.strictEqual(e.label, 'add gobo');
  assert.deepStrictEqual(e.before, plain(chairs));
  assert.deepStrictEqual(e.after, plain(chairs));
  assert.deepStrictEqual(e.panelsBefore.map((p) => p.label), ['old']);
  assert.deepStrictEqual(e.panelsAfter.map((p) => p.label), ['old', 'gobo']);
  // The entry keeps copies: later edits of the live panels must not rewrite history.
  added.x = 9;
  assert.strictEqual(doc.top().panelsAfter[1].x, 0);
  doc.close();
});

test('the bar names an unlabelled panel "panel"', async () => {
  const doc = await openStage();
  doc.place([], [panel({ w: 4.5, label: '' })]);
  doc.window.selectPanel(doc.panels()[0]);
  assert.strictEqual(doc.bar().text, "panel — 4'6\" wide");
  doc.close();
});

test('undoing an add removes the panel and hides the bar; redo brings it back unselected', async () => {
  const doc = await openStage();
  doc.place([seat('a', 20)]);
  doc.run('addPanel()');
  doc.run('undo()');
  assert.strictEqual(doc.panels().length, 0);
  assert.strictEqual(doc.selected(), null);
  assert.strictEqual(doc.bar().visible, false);
  doc.run('redo()');
  assert.deepStrictEqual(plain(doc.panels()).map((p) => p.z), [24]);
  assert.strictEqual(doc.selected(), null);
  assert.strictEqual(doc.bar().visible, false);
  doc.close();
});

test('undoing a panel edit also puts the seating back as it was at that edit', async () => {
  const doc = await openStage();
  doc.place([seat('a', 10)]);
  doc.run('addPanel()');
  doc.run('INSTRUMENTS').push(seat('late', 15)); // added by a step that records no undo entry
  doc.run('undo()');
  assert.deepStrictEqual(plain(doc.run('INSTRUMENTS')).map((c) => c.id), ['a']);
  doc.close();
});

test('removing goes by identity; a look-alike or a panel already gone does nothing', async () => {
  const doc = await openStage();
  doc.place([], [panel({ x: 1, z: 1, d: 0.8, label: 'A' }), panel({ x: 2, z: 2, d: 0.8, label: 'B' })]);
  const [a, b] = doc.panels();
  const remove = (p) => doc.window.removePanel(p);
  const undoCount = () => doc.run('undoStack.length');
  remove({ ...a });
  remove(null);
  assert.strictEqual(doc.panels().length, 2);
  assert.strictEqual(undoCount(), 0);

  doc.window.selectPanel(b);
  remove(a);
  assert.strictEqual(doc.selected(), b, 'removing another panel keeps the selection');
  assert.strictEqual(doc.bar().visible, true);
  assert.strictEqual(doc.top().label, 'remove gobo');
  remove(a);
  assert.strictEqual(undoCount(), 1);

  remove(b);
  assert.strictEqual(doc.panels().length, 0);
  assert.strictEqual(doc.selected(), null);
  assert.strictEqual(doc.bar().visible, false);
  doc.run('undo()');
  doc.run('undo()');
  assert.deepStrictEqual(plain(doc.panels()).map((p) => p.label), ['A', 'B']);
  doc.close();
});

test('a drag records a move only when the panel moved, and always ends the drag', async () => {
  const doc = await openStage();
  doc.place([], [panel({ x: 1, z: 1, d: 0.8, label: 'A' })]);
  // What the stage's mouse-down on a panel leaves behind.
  const start = doc.run('(p) => { draggingPanel = p; panelDragStart = { x: p.x, z: p.z }; _panelsBeforeDrag = _copyAll(PANELS); }');
  const state = () => plain(doc.run('[draggingPanel, panelDragStart, _panelsBeforeDrag]'));
  doc.savedOnLeaving();

  start(doc.panels()[0]);
  doc.run('_endPanelDrag()');
  assert.deepStrictEqual(state(), [null, null, null]);
  assert.strictEqual(doc.run('undoStack.length'), 0, 'a drag that ends where it began records nothing');
  assert.strictEqual(doc.savedOnLeaving(), null, 'and saves nothing');

  const p = doc.panels()[0];
  start(p);
  p.x = 3.5;
  p.z = 6.25;
  doc.run('_endPanelDrag()');
  assert.deepStrictEqual(state(), [null, null, null]);
  assert.strictEqual(doc.top().label, 'move gobo');
  assert.deepStrictEqual(doc.savedOnLeaving().panels.map((q) => [q.x, q.z]), [[3.5, 6.25]]);
  doc.run('undo()');
  assert.deepStrictEqual(plain(doc.panels()).map((q) => [q.x, q.z]), [[1, 1]]);
  doc.run('redo()');
  assert.deepStrictEqual(plain(doc.panels()).map((q) => [q.x, q.z]), [[3.5, 6.25]]);
  doc.close();
});

test('turning the selected panel with the bar\'s buttons wraps the angle and is undone as one step', async () => {
  const doc = await openStage();
  const [left, right] = doc.document.querySelectorAll('#selBarRot button');
  const cases = [[170, left, -175], [-175, right, 170], [0, left, 15], [-180, right, 165], [175, left, -170]];
  for (const [from, button, to] of cases) {
    doc.place([], [panel({ d: 0.8, a: from, label: 'g' })]);
    doc.window.selectPanel(doc.panels()[0]);
    button.click();
    assert.strictEqual(doc.panels()[0].a, to, `${from} by ${button.textContent}`);
    assert.strictEqual(doc.selected(), doc.panels()[0], 'the selection follows the turned copy');
    assert.strictEqual(doc.top().label, 'turn gobo');
    doc.run('undo()');
    assert.strictEqual(doc.panels()[0].a, from);
  }
  doc.close();
});

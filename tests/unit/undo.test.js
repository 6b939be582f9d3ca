'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadMics, fakeDocument } = require('../support/mics-load');

const mic = (id, ch, x = 0, z = 0, name = 'M' + id) => ({ id, ch, name, x, z, height: 6, color: '#c8a96e' });
const chair = (id, x = 0, z = 10, label = id) => ({ id, label, section: 'strings', x, z, ww: 2, wd: 2 });

function setup(micsList = [], chairs = []) {
  const doc = fakeDocument(['btnUndo', 'btnRedo']);
  const ctx = loadMics({ document: doc, INSTRUMENTS: chairs });
  ctx.setMics(micsList);
  ctx.doc = doc;
  ctx.stacks = () => ({ undo: ctx.run('undoStack').length, redo: ctx.run('redoStack').length });
  return ctx;
}

test('the undo stack keeps the newest 50 entries and the button counts them', () => {
  const ctx = setup([mic('a', 1)]);
  for (let i = 0; i < 51; i++) ctx.pushUndo({ type: 'move', kind: 'mic', id: 'a', x: i, z: 0 });
  const stack = ctx.run('undoStack');
  assert.strictEqual(stack.length, 50);
  assert.strictEqual(stack[0].x, 1, 'the oldest (x 0) was dropped');
  const undoBtn = ctx.doc.els.get('btnUndo');
  assert.strictEqual(undoBtn.title, 'Undo: move mic (50)');
  assert.strictEqual(undoBtn.disabled, false);
  assert.strictEqual(undoBtn.style.opacity, '1');
  // Undo and redo move entries across without ever exceeding the limit together.
  for (let i = 0; i < 10; i++) ctx.undo();
  for (let i = 0; i < 10; i++) ctx.redo();
  assert.deepStrictEqual(ctx.stacks(), { undo: 50, redo: 0 });
});

test('a new edit empties the redo stack and disables redo', () => {
  const ctx = setup([mic('a', 1, 0, 0)]);
  ctx.pushUndo('a', 5, 5);
  ctx.pushUndo('a', 6, 6);
  ctx.undo();
  const redoBtn = ctx.doc.els.get('btnRedo');
  assert.strictEqual(redoBtn.disabled, false);
  assert.strictEqual(redoBtn.title, 'Redo: move mic (1)');
  ctx.pushUndo('a', 7, 7);
  assert.strictEqual(ctx.stacks().redo, 0);
  assert.strictEqual(redoBtn.disabled, true);
  assert.strictEqual(redoBtn.style.opacity, '0.4');
  assert.strictEqual(redoBtn.title, 'Nothing to redo');
});

test('the short form records a move, of a microphone unless a kind is given', () => {
  const ctx = setup();
  ctx.pushUndo('m1', 1, 2);
  ctx.pushUndo('c1', 3, 4, 'inst');
  ctx.pushUndo(['not', 'an', 'entry'], 5, 6);
  const [a, b, c] = JSON.parse(JSON.stringify(ctx.run('undoStack')));
  assert.deepStrictEqual(a, { type: 'move', kind: 'mic', id: 'm1', x: 1, z: 2 });
  assert.deepStrictEqual(b, { type: 'move', kind: 'inst', id: 'c1', x: 3, z: 4 });
  assert.strictEqual(c.type, 'move');
});

test('a move swaps positions back and forth; one whose item is gone is dropped', () => {
  const ctx = setup([mic('a', 1, 10, 20)], [chair('c', 1, 5)]);
  ctx.pushUndo('a', 1, 2);
  ctx.pushUndo('c', 3, 4, 'inst');
  ctx.undo();
  assert.deepStrictEqual([ctx.run('INSTRUMENTS[0].x'), ctx.run('INSTRUMENTS[0].z')], [3, 4]);
  assert.strictEqual(ctx.calls.buildStagePlotPanel, 1, 'a chair move rebuilds the seating panel');
  ctx.undo();
  assert.deepStrictEqual([ctx.mics()[0].x, ctx.mics()[0].z], [1, 2]);
  ctx.redo();
  assert.deepStrictEqual([ctx.mics()[0].x, ctx.mics()[0].z], [10, 20]);
  assert.strictEqual(ctx.toasts.length, 0, 'moves show no notification');
  // The microphone disappears: its entry is dropped rather than moved across
  // (the chair's entry stays on the redo stack).
  assert.deepStrictEqual(ctx.stacks(), { undo: 1, redo: 1 });
  ctx.setMics([]);
  ctx.undo();
  assert.deepStrictEqual(ctx.stacks(), { undo: 0, redo: 1 });
});

test('a group move skips missing members and is moved across even when empty', () => {
  const ctx = setup([mic('a', 1, 0, 0)], [chair('c', 2, 2)]);
  ctx.pushUndo({ type: 'move-group', moves: [
    { kind: 'mic', id: 'a', x: -5, z: -5 }, { kind: 'inst', id: 'c', x: 8, z: 8 }, { kind: 'mic', id: 'gone', x: 1, z: 1 }] });
  ctx.undo();
  assert.deepStrictEqual([ctx.mics()[0].x, ctx.run('INSTRUMENTS[0].x')], [-5, 8]);
  const back = ctx.run('redoStack[0]');
  assert.deepStrictEqual(JSON.parse(JSON.stringify(back.moves)),
    [{ kind: 'mic', id: 'a', x: 0, z: 0 }, { kind: 'inst', id: 'c', x: 2, z: 2 }]);
  ctx.redo();
  assert.deepStrictEqual([ctx.mics()[0].x, ctx.run('INSTRUMENTS[0].x')], [0, 2]);
  ctx.setMics([]);
  ctx.run('INSTRUMENTS.length = 0');
  ctx.undo();
  assert.deepStrictEqual(ctx.stacks(), { undo: 0, redo: 1 });
  assert.deepStrictEqual(JSON.parse(JSON.stringify(ctx.run('redoStack[0].moves'))), []);
});

test('undoing a microphone delete restores it in channel order; redo deletes it again', () => {
  const ctx = setup([mic('a', 1), mic('c', 3), mic('n', '')]);
  const deleted = mic('b', 2, 4, 4, 'Vla spot');
  ctx.pushUndo({ type: 'delete-mic', mic: deleted });
  deleted.x = 99; // a later edit of the caller's object must not leak into the restored record
  ctx.undo();
  assert.deepStrictEqual(ctx.mics().map((m) => m.id), ['n', 'a', 'b', 'c']);
  assert.deepStrictEqual(ctx.toasts.pop(), { text: 'Undo: restored Vla spot', kind: 'info', ms: 2000, action: undefined });
  ctx.redo();
  assert.deepStrictEqual(ctx.mics().map((m) => m.id), ['n', 'a', 'c']);
  assert.strictEqual(ctx.toasts.pop().text, 'Redo: deleted Vla spot');
});

test('undoing an add removes the microphone and closes the editor only when it was selected', () => {
  const doc = fakeDocument(['btnUndo', 'btnRedo', 'editForm']);
  const ctx = loadMics({ document: doc });
  ctx.setMics([mic('a', 1), mic('b', 2, 0, 0, '')]);
  ctx.run("selectedId = 'a'; editingId = 'a'");
  doc.els.get('editForm').style.display = 'block';
  ctx.pushUndo({ type: 'add-mic', mic: mic('b', 2, 0, 0, '') });
  ctx.undo();
  assert.deepStrictEqual(ctx.mics().map((m) => m.id), ['a']);
  assert.strictEqual(ctx.run('selectedId'), 'a');
  assert.strictEqual(doc.els.get('editForm').style.display, 'block');
  assert.strictEqual(ctx.toasts.pop().text, 'Undo: removed mic');
  ctx.redo();
  ctx.run("selectedId = 'b'");
  ctx.undo();
  assert.strictEqual(ctx.run('selectedId'), null);
  assert.strictEqual(doc.els.get('editForm').style.display, 'none');
  assert.strictEqual(ctx.run('editingId'), 'a', 'the editor keeps its microphone id');
});

test('undoing a group delete puts chairs back at their old indexes', () => {
  const chairs = ['c0', 'c1', 'c2', 'c3', 'c4'].map((id) => chair(id));
  const ctx = setup([mic('a', 1), mic('b', 2), mic('c', 3)], chairs);
  ctx.run("multiMicIds.add('b'); multiInstIds.add('c1'); multiInstIds.add('c3')");
  ctx.deleteSelected();
  assert.deepStrictEqual(ctx.run('INSTRUMENTS').map((c) => c.id), ['c0', 'c2', 'c4']);
  assert.deepStrictEqual(ctx.mics().map((m) => m.id), ['a', 'c']);
  const t = ctx.toasts.pop();
  assert.strictEqual(t.text, '3 items deleted');
  assert.strictEqual(t.action.label, 'Undo');
  assert.deepStrictEqual(ctx.run('undoStack[0].insts.map((i) => i.index).join()'), '3,1', 'highest index first');
  t.action.onClick();
  assert.deepStrictEqual(ctx.run('INSTRUMENTS').map((c) => c.id), ['c0', 'c1', 'c2', 'c3', 'c4']);
  assert.deepStrictEqual(ctx.mics().map((m) => m.id), ['a', 'b', 'c']);
  assert.strictEqual(ctx.toasts.pop().text, 'Undo: restored 3 items');
  ctx.redo();
  assert.deepStrictEqual(ctx.run('INSTRUMENTS').map((c) => c.id), ['c0', 'c2', 'c4']);
  assert.strictEqual(ctx.toasts.pop().text, 'Redo: deleted 3 items');
});

test('a group whose members are all gone deletes nothing, says nothing and records nothing', () => {
  const ctx = setup([mic('a', 1)]);
  ctx.run("multiMicIds.add('zz')");
  ctx.deleteSelected();
  assert.strictEqual(ctx.toasts.length, 0);
  assert.strictEqual(ctx.stacks().undo, 0);
  assert.deepStrictEqual(ctx.mics().map((m) => m.id), ['a']);
});

test('a chair delete comes back at its index, or last when the list got shorter', () => {
  const ctx = setup([], [chair('a'), chair('b'), chair('c')]);
  ctx.pushUndo({ type: 'delete-inst', inst: chair('x', 0, 10, 'Timp'), index: 1 });
  ctx.undo();
  assert.deepStrictEqual(ctx.run('INSTRUMENTS').map((c) => c.id), ['a', 'x', 'b', 'c']);
  assert.strictEqual(ctx.toasts.pop().text, 'Undo: restored Timp');
  ctx.redo();
  assert.deepStrictEqual(ctx.run('INSTRUMENTS').map((c) => c.id), ['a', 'b', 'c']);
  assert.strictEqual(ctx.toasts.pop().text, 'Redo: removed Timp');
  ctx.run('INSTRUMENTS.length = 0');
  ctx.undo();
  assert.deepStrictEqual(ctx.run('INSTRUMENTS').map((c) => c.id), ['x']);
});

test('whole-list entries put back their stored lists, by type', () => {
  const cases = [
    {
      name: 'mics-set',
      entry: { type: 'mics-set', label: 'clear all mics', before: [mic('a', 1), mic('b', 2)], after: [] },
      check: (ctx, phase) => assert.strictEqual(ctx.mics().length, phase === 'undo' ? 2 : 0),
      toast: 'Undo: mic setup restored',
    },
    {
      name: 'layout-set with panels',
      entry: { type: 'layout-set', label: 'add gobo', before: [chair('a')], after: [chair('a')],
        panelsBefore: [], panelsAfter: [{ x: 0, z: 8, w: 4, d: 0.8, a: 0, h: 6.5, label: 'gobo' }] },
      check: (ctx, phase) => {
        assert.strictEqual(ctx.run('PANELS').length, phase === 'undo' ? 0 : 1);
        assert.strictEqual(ctx.run('selectedPanel'), null);
      },
      toast: 'Undo: seating restored',
    },
    {
      name: 'layout-set without panels leaves the panels alone',
      entry: { type: 'layout-set', label: 'turn Vc', before: [chair('a', 0, 1)], after: [chair('a', 0, 2)] },
      check: (ctx, phase) => {
        assert.strictEqual(ctx.run('INSTRUMENTS[0].z'), phase === 'undo' ? 1 : 2);
        assert.strictEqual(ctx.run('PANELS').length, 1);
      },
      toast: 'Undo: seating restored',
    },
    {
      name: 'sketch-import touching only the microphones',
      entry: { type: 'sketch-import', touchedMics: true, touchedInst: false, micsBefore: [mic('a', 1)],
        micsAfter: [mic('s', 1), mic('t', 2)], instBefore: [], instAfter: [] },
      check: (ctx, phase) => {
        assert.strictEqual(ctx.mics().length, phase === 'undo' ? 1 : 2);
        assert.strictEqual(ctx.run('INSTRUMENTS').length, 1, 'the seating was not touched');
      },
      toast: 'Undo: sketch import reverted',
    },
    {
      name: 'view-reset',
      entry: { type: 'view-reset', micsBefore: [mic('p', 1)], micsAfter: [mic('a', 1), mic('b', 2)],
        instBefore: [chair('x'), chair('y')], instAfter: [chair('a')] },
      check: (ctx, phase) => {
        assert.deepStrictEqual(ctx.mics().map((m) => m.id), phase === 'undo' ? ['p'] : ['a', 'b']);
        assert.deepStrictEqual(ctx.run('INSTRUMENTS').map((c) => c.id), phase === 'undo' ? ['x', 'y'] : ['a']);
      },
      toast: 'Undo: reset reverted',
    },
  ];
  for (const c of cases) {
    const chairs = [chair('a')];
    const ctx = setup([mic('a', 1)], chairs);
    ctx.run("PANELS = [{ x: 1, z: 1, w: 4, d: 0.8, a: 0, h: 6.5, label: 'g' }]");
    ctx.run("selectedId = 'a'");
    ctx.pushUndo(c.entry);
    ctx.undo();
    c.check(ctx, 'undo');
    assert.strictEqual(ctx.run('INSTRUMENTS'), chairs, c.name + ': the seating list is refilled in place');
    assert.deepStrictEqual(ctx.toasts.pop(), { text: c.toast, kind: 'info', ms: 1800, action: undefined }, c.name);
    ctx.redo();
    c.check(ctx, 'redo');
    assert.strictEqual(ctx.toasts.length, 0, c.name + ': redo of a whole-list entry is silent');
  }
});

test('restored lists are copies: editing them does not change the entry', () => {
  const before = [mic('a', 1, 1, 1)];
  const ctx = setup([]);
  ctx.pushUndo({ type: 'mics-set', before, after: [] });
  ctx.undo();
  ctx.mics()[0].x = 30;
  ctx.redo();
  ctx.undo();
  assert.strictEqual(ctx.mics()[0].x, 1);
  assert.strictEqual(before[0].x, 1);
});

test('an edit is reverted and re-applied, with the names in the notifications', () => {
  const ctx = setup([mic('a', 1, 0, 0, 'Old')]);
  ctx.pushUndo({ type: 'edit-mic', before: mic('a', 1, 0, 0, 'Old'), after: mic('a', 7, 3, 3, 'New') });
  ctx.mics()[0] = mic('a', 7, 3, 3, 'New');
  ctx.undo();
  assert.strictEqual(ctx.mics()[0].name, 'Old');
  assert.strictEqual(ctx.toasts.pop().text, 'Undo: edit Old reverted');
  ctx.redo();
  assert.deepStrictEqual([ctx.mics()[0].name, ctx.mics()[0].ch], ['New', 7]);
  assert.strictEqual(ctx.toasts.pop().text, 'Redo: edit New re-applied');
});

test('a room change is undone silently through setVenue with the right wording', () => {
  const ctx = setup();
  ctx.run("VENUE = 'studio'");
  ctx.pushUndo({ type: 'venue', before: 'hall', after: 'studio' });
  ctx.undo();
  assert.deepStrictEqual(ctx.calls.setVenue.pop(), ['hall', true]);
  assert.deepStrictEqual(ctx.toasts.pop(), { text: 'Undo: room back to concert hall', kind: 'info', ms: 1800, action: undefined });
  ctx.redo();
  assert.deepStrictEqual(ctx.calls.setVenue.pop(), ['studio', true]);
  assert.strictEqual(ctx.toasts.pop().text, 'Redo: room set to studio');
});

test('every undo and redo redraws and autosaves; unknown entries are dropped', () => {
  const ctx = setup();
  ctx.pushUndo({ type: 'mystery' });
  const before = { ...ctx.calls };
  ctx.undo();
  assert.deepStrictEqual(ctx.stacks(), { undo: 0, redo: 0 });
  assert.strictEqual(ctx.calls.draw, before.draw + 1);
  assert.strictEqual(ctx.calls.autosave, before.autosave + 1);
  ctx.undo();
  ctx.redo();
  assert.strictEqual(ctx.calls.draw, before.draw + 1, 'empty stacks do nothing');
});

test('entry descriptions for the history tooltips', () => {
  const ctx = setup();
  const cases = [
    [{ type: 'move', kind: 'inst', label: 'my step' }, 'my step'],
    [{ type: 'delete-mic', mic: { name: 'Vc spot' } }, 'delete Vc spot'],
    [{ type: 'delete-mic', mic: {} }, 'delete mic'],
    [{ type: 'delete-inst', inst: { label: 'Timp' } }, 'delete Timp'],
    [{ type: 'delete-inst', inst: {} }, 'delete inst'],
    [{ type: 'move-group', moves: [{}, {}, {}] }, 'move 3 items'],
    [{ type: 'add-mic', mic: { name: '' } }, 'add mic'],
    [{ type: 'edit-mic', before: { name: 'a' }, after: { name: 'b' } }, 'edit b'],
    [{ type: 'layout-set' }, 'seating template'],
    [{ type: 'mics-set' }, 'mic template'],
    [{ type: 'venue' }, 'room change'],
    [{ type: 'sketch-import' }, 'sketch import'],
    [{ type: 'view-reset' }, 'view reset'],
    [{ type: 'move', kind: 'inst' }, 'move inst'],
    [{ type: 'move' }, 'move item'],
    [{ type: 'other', kind: 'panel' }, 'move panel'],
    [{ type: 'other' }, 'other'],
    [{}, 'change'],
    [undefined, ''],
  ];
  for (const [entry, want] of cases) assert.strictEqual(ctx._undoDesc(entry), want, JSON.stringify(entry));
});

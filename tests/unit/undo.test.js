'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openDocument, toastTexts, pastStartup, paintsDone } = require('../support/document');
const { mic, chair, panel, plain } = require('../support/records');
const { recordWrites, recordTimers, notices, useCanvasRecorder } = require('../support/browser-fakes');
const { useFakeClock } = require('../support/ai-fakes');

const AUTOSAVE_KEY = 'orvane_autosave';
// Past the autosave's delay after the last change.
const AUTOSAVE_WAIT = 1000;
// Past the list refresh that ends a run of arrow-key nudges.
const NUDGE_WAIT = 400;

// The page with recorders on browser APIs: every write of the autosave
// record, the stage's canvas calls, and how long each notification is set
// to stay (its leave timer is the first one set while it is the newest). Its
// timers run on a pinned clock, which only the test moves.
async function openPage() {
  let saves;
  let recorded;
  let paint;
  let clock;
  const doc = await openDocument({
    before(window) {
      saves = recordWrites(window, AUTOSAVE_KEY);
      clock = useFakeClock(window);
      recorded = recordTimers(window);
      paint = useCanvasRecorder(window);
    },
  });
  return Object.assign(doc, { saves, paint, clock, toastMs: recorded.toastMs });
}

function done(doc) {
  assert.deepStrictEqual(doc.errors.map(String), []);
  doc.close();
}

const $ = (doc, id) => doc.document.getElementById(id);

// The notifications on screen, oldest first, as the user sees them.
function toasts(doc) {
  return notices(doc, doc.toastMs).map(({ text, kind, ms, action }) => ({ text, kind, ms, action: action ?? undefined }));
}

function clearToasts(doc) {
  $(doc, 'toast-container').replaceChildren();
}

function clickToastAction(doc) {
  const all = doc.document.querySelectorAll('#toast-container .toast');
  all[all.length - 1].querySelector('button').click();
}

const undo = (doc) => $(doc, 'btnUndo').click();
const redo = (doc) => $(doc, 'btnRedo').click();

function press(doc, key) {
  doc.document.body.dispatchEvent(new doc.window.KeyboardEvent('keydown', { key, bubbles: true }));
}

// Puts a session on stage the way a load does: records, then one change.
function seed(doc, { mics = [], chairs = [], panels = [] }) {
  doc.run(`mics = ${JSON.stringify(mics)};
    INSTRUMENTS.length = 0; INSTRUMENTS.push(...${JSON.stringify(chairs)});
    PANELS = ${JSON.stringify(panels)};
    sessionChanged({ mics: true, seating: true });`);
}

function push(doc, entry) {
  doc.run(`pushUndo(${JSON.stringify(entry)})`);
}

const micsNow = (doc) => plain(doc.run('mics'));
const micIds = (doc) => micsNow(doc).map((m) => m.id);
const chairIds = (doc) => plain(doc.run('INSTRUMENTS.map((c) => c.id)'));
const stacks = (doc) => ({ undo: doc.run('undoStack.length'), redo: doc.run('redoStack.length') });
const records = (doc) => plain(doc.run('({ mics, chairs: INSTRUMENTS, panels: PANELS, venue: VENUE })'));
// What the lists and the Stage Plot tab show.
const views = (doc) => ({
  micList: $(doc, 'micList').textContent,
  inputs: $(doc, 'inputTableBody').textContent,
  plot: $(doc, 'spList').textContent,
});

test('the undo stack keeps the newest 50 entries and the button counts them', async () => {
  const doc = await openPage();
  seed(doc, { mics: [mic({ id: 'a', ch: 1 })] });
  for (let i = 0; i < 51; i++) push(doc, { type: 'move', kind: 'mic', id: 'a', x: i, z: 0 });
  assert.strictEqual(doc.run('undoStack.length'), 50);
  assert.strictEqual(doc.run('undoStack[0].x'), 1, 'the oldest (x 0) was dropped');
  const undoBtn = $(doc, 'btnUndo');
  assert.strictEqual(undoBtn.title, 'Undo: move mic (50)');
  assert.strictEqual(undoBtn.disabled, false);
  assert.strictEqual(undoBtn.style.opacity, '1');
  // Undo and redo move entries across without ever exceeding the limit together.
  for (let i = 0; i < 10; i++) undo(doc);
  assert.deepStrictEqual(stacks(doc), { undo: 40, redo: 10 });
  assert.strictEqual($(doc, 'btnRedo').title, 'Redo: move mic (10)');
  for (let i = 0; i < 10; i++) redo(doc);
  assert.deepStrictEqual(stacks(doc), { undo: 50, redo: 0 });
  done(doc);
});

test('a new edit empties the redo stack and disables redo', async () => {
  const doc = await openPage();
  seed(doc, { mics: [mic({ id: 'a', ch: 1 })] });
  doc.run("pushUndo('a', 5, 5); pushUndo('a', 6, 6)");
  undo(doc);
  const redoBtn = $(doc, 'btnRedo');
  assert.strictEqual(redoBtn.disabled, false);
  assert.strictEqual(redoBtn.title, 'Redo: move mic (1)');
  doc.run("pushUndo('a', 7, 7)");
  assert.strictEqual(stacks(doc).redo, 0);
  assert.strictEqual(redoBtn.disabled, true);
  assert.strictEqual(redoBtn.style.opacity, '0.4');
  assert.strictEqual(redoBtn.title, 'Nothing to redo');
  done(doc);
});

test('the short form records a move, of a microphone unless a kind is given', async () => {
  const doc = await openPage();
  doc.run("pushUndo('m1', 1, 2); pushUndo('c1', 3, 4, 'inst'); pushUndo(['not', 'an', 'entry'], 5, 6)");
  const [a, b, c] = plain(doc.run('undoStack'));
  assert.deepStrictEqual(a, { type: 'move', kind: 'mic', id: 'm1', x: 1, z: 2 });
  assert.deepStrictEqual(b, { type: 'move', kind: 'inst', id: 'c1', x: 3, z: 4 });
  assert.strictEqual(c.type, 'move');
  done(doc);
});

test('a move swaps positions back and forth; one whose item is gone is dropped', async () => {
  const doc = await openPage();
  seed(doc, { mics: [mic({ id: 'a', ch: 1, x: 10, z: 20 })], chairs: [chair({ id: 'c', label: 'Harp', section: 'harp', x: 1, z: 5 })] });
  doc.run("pushUndo('a', 1, 2); pushUndo('c', 3, 4, 'inst')");
  clearToasts(doc);
  const plotBefore = views(doc).plot;
  undo(doc);
  assert.deepStrictEqual(plain(doc.run('[INSTRUMENTS[0].x, INSTRUMENTS[0].z]')), [3, 4]);
  assert.notStrictEqual(views(doc).plot, plotBefore, 'a chair move rebuilds the Stage Plot tab');
  const listBefore = views(doc).micList;
  undo(doc);
  assert.deepStrictEqual([micsNow(doc)[0].x, micsNow(doc)[0].z], [1, 2]);
  assert.notStrictEqual(views(doc).micList, listBefore, 'a microphone move rebuilds the mic list');
  redo(doc);
  assert.deepStrictEqual([micsNow(doc)[0].x, micsNow(doc)[0].z], [10, 20]);
  assert.deepStrictEqual(toastTexts(doc), [], 'moves show no notification');
  // The microphone disappears: its entry is dropped rather than moved across
  // (the chair's entry stays on the redo stack).
  assert.deepStrictEqual(stacks(doc), { undo: 1, redo: 1 });
  seed(doc, { chairs: plain(doc.run('INSTRUMENTS')) });
  undo(doc);
  assert.deepStrictEqual(stacks(doc), { undo: 0, redo: 1 });
  assert.strictEqual($(doc, 'btnUndo').title, 'Nothing to undo');
  done(doc);
});

test('a group move skips missing members and is moved across even when empty', async () => {
  const doc = await openPage();
  seed(doc, { mics: [mic({ id: 'a', ch: 1 })], chairs: [chair({ id: 'c', x: 2, z: 2 })] });
  push(doc, { type: 'move-group', moves: [
    { kind: 'mic', id: 'a', x: -5, z: -5 }, { kind: 'inst', id: 'c', x: 8, z: 8 }, { kind: 'mic', id: 'gone', x: 1, z: 1 }] });
  undo(doc);
  assert.deepStrictEqual([micsNow(doc)[0].x, doc.run('INSTRUMENTS[0].x')], [-5, 8]);
  assert.deepStrictEqual(plain(doc.run('redoStack[0].moves')),
    [{ kind: 'mic', id: 'a', x: 0, z: 0 }, { kind: 'inst', id: 'c', x: 2, z: 2 }]);
  assert.strictEqual($(doc, 'btnRedo').title, 'Redo: move 2 items (1)');
  redo(doc);
  assert.deepStrictEqual([micsNow(doc)[0].x, doc.run('INSTRUMENTS[0].x')], [0, 2]);
  seed(doc, {});
  undo(doc);
  assert.deepStrictEqual(stacks(doc), { undo: 0, redo: 1 });
  assert.deepStrictEqual(plain(doc.run('redoStack[0].moves')), []);
  done(doc);
});

test('undoing a microphone delete restores it in channel order; redo deletes it again', async () => {
  const doc = await openPage();
  seed(doc, { mics: [mic({ id: 'a', ch: 1 }), mic({ id: 'c', ch: 3 }), mic({ id: 'n', ch: '' })] });
  push(doc, { type: 'delete-mic', mic: mic({ id: 'b', ch: 2, x: 4, z: 4, name: 'Vla spot' }) });
  clearToasts(doc);
  undo(doc);
  assert.deepStrictEqual(micIds(doc), ['n', 'a', 'b', 'c']);
  assert.deepStrictEqual(toasts(doc), [{ text: 'Undo: restored Vla spot', kind: 'info', ms: 2000, action: undefined }]);
  clearToasts(doc);
  redo(doc);
  assert.deepStrictEqual(micIds(doc), ['n', 'a', 'c']);
  assert.deepStrictEqual(toastTexts(doc), ['Redo: deleted Vla spot']);
  // The restored record is a copy: moving it does not change the entry.
  undo(doc);
  doc.run("_micById('b').x = 99");
  redo(doc);
  undo(doc);
  assert.strictEqual(micsNow(doc)[2].x, 4);
  done(doc);
});

test('undoing an add removes the microphone and closes the editor only when it was selected', async () => {
  const doc = await openPage();
  seed(doc, { mics: [mic({ id: 'a', ch: 1 }), mic({ id: 'b', ch: 2, name: '' })] });
  doc.run("selectMic('a')");
  push(doc, { type: 'add-mic', mic: mic({ id: 'b', ch: 2, name: '' }) });
  clearToasts(doc);
  undo(doc);
  assert.deepStrictEqual(micIds(doc), ['a']);
  assert.strictEqual(doc.run('selectedId'), 'a');
  assert.strictEqual($(doc, 'editForm').style.display, 'block');
  assert.deepStrictEqual(toastTexts(doc), ['Undo: removed mic']);
  clearToasts(doc);
  redo(doc);
  assert.deepStrictEqual(toasts(doc), [{ text: 'Redo: added mic', kind: 'info', ms: 2000, action: undefined }]);
  assert.deepStrictEqual(micIds(doc), ['a', 'b']);
  doc.run("selectedId = 'b'");
  undo(doc);
  assert.strictEqual(doc.run('selectedId'), null);
  assert.strictEqual($(doc, 'editForm').style.display, 'none');
  assert.strictEqual(doc.run('editingId'), 'a', 'the editor keeps its microphone id');
  done(doc);
});

test('undoing a group delete puts chairs back at their old indexes', async () => {
  const doc = await openPage();
  seed(doc, {
    mics: [mic({ id: 'a', ch: 1 }), mic({ id: 'b', ch: 2 }), mic({ id: 'c', ch: 3 })],
    chairs: ['c0', 'c1', 'c2', 'c3', 'c4'].map((id) => chair({ id, label: id })),
  });
  doc.run("multiMicIds.add('b'); multiInstIds.add('c1'); multiInstIds.add('c3'); updateMultiSelectionBar()");
  clearToasts(doc);
  $(doc, 'selBarDelete').click();
  assert.deepStrictEqual(chairIds(doc), ['c0', 'c2', 'c4']);
  assert.deepStrictEqual(micIds(doc), ['a', 'c']);
  assert.deepStrictEqual(toasts(doc), [{ text: '3 items deleted', kind: 'info', ms: 5000, action: 'Undo' }]);
  assert.strictEqual(doc.run("undoStack[0].insts.map((i) => i.index).join()"), '3,1', 'highest index first');
  clickToastAction(doc);
  assert.deepStrictEqual(chairIds(doc), ['c0', 'c1', 'c2', 'c3', 'c4']);
  assert.deepStrictEqual(micIds(doc), ['a', 'b', 'c']);
  assert.deepStrictEqual(toastTexts(doc), ['Undo: restored 3 items'], 'the offer goes, the undo says what it did');
  clearToasts(doc);
  redo(doc);
  assert.deepStrictEqual(chairIds(doc), ['c0', 'c2', 'c4']);
  assert.deepStrictEqual(toastTexts(doc), ['Redo: deleted 3 items']);
  done(doc);
});

test('a group whose members are all gone deletes nothing, says nothing and records nothing', async () => {
  const doc = await openPage();
  seed(doc, { mics: [mic({ id: 'a', ch: 1 })] });
  doc.run("multiMicIds.add('zz')");
  clearToasts(doc);
  $(doc, 'selBarDelete').click();
  assert.deepStrictEqual(toastTexts(doc), []);
  assert.strictEqual(stacks(doc).undo, 0);
  assert.deepStrictEqual(micIds(doc), ['a']);
  done(doc);
});

test('a chair delete comes back at its index, or last when the list got shorter', async () => {
  const doc = await openPage();
  seed(doc, { chairs: [chair({ id: 'a' }), chair({ id: 'b' }), chair({ id: 'c' })] });
  push(doc, { type: 'delete-inst', inst: chair({ id: 'x', label: 'Timp', section: 'percussion' }), index: 1 });
  clearToasts(doc);
  undo(doc);
  assert.deepStrictEqual(chairIds(doc), ['a', 'x', 'b', 'c']);
  assert.ok(views(doc).plot.includes('Timp'), 'the Stage Plot tab lists it again');
  assert.deepStrictEqual(toasts(doc), [{ text: 'Undo: restored Timp', kind: 'info', ms: 2000, action: undefined }]);
  clearToasts(doc);
  redo(doc);
  assert.deepStrictEqual(chairIds(doc), ['a', 'b', 'c']);
  assert.ok(!views(doc).plot.includes('Timp'));
  assert.deepStrictEqual(toastTexts(doc), ['Redo: removed Timp']);
  seed(doc, {});
  undo(doc);
  assert.deepStrictEqual(chairIds(doc), ['x']);
  done(doc);
});

test('whole-list entries put back their stored lists, by type', async () => {
  const cases = [
    {
      name: 'mics-set',
      entry: { type: 'mics-set', label: 'clear all mics', before: [mic({ id: 'a', ch: 1 }), mic({ id: 'b', ch: 2 })], after: [] },
      check: (doc, phase) => assert.strictEqual(micsNow(doc).length, phase === 'undo' ? 2 : 0),
      toast: 'Undo: mic setup restored',
      redone: 'Redo: mic setup re-applied',
    },
    {
      name: 'layout-set with panels',
      entry: { type: 'layout-set', label: 'add gobo', before: [chair({ id: 'a' })], after: [chair({ id: 'a' })],
        panelsBefore: [], panelsAfter: [panel({ z: 8, d: 0.8, label: 'gobo' })] },
      check: (doc, phase) => {
        assert.strictEqual(doc.run('PANELS.length'), phase === 'undo' ? 0 : 1);
        assert.strictEqual(doc.run('selectedPanel'), null);
      },
      toast: 'Undo: seating restored',
      redone: 'Redo: seating re-applied',
    },
    {
      name: 'layout-set without panels leaves the panels alone',
      entry: { type: 'layout-set', label: 'turn Vc', before: [chair({ id: 'a', z: 1 })], after: [chair({ id: 'a', z: 2 })] },
      check: (doc, phase) => {
        assert.strictEqual(doc.run('INSTRUMENTS[0].z'), phase === 'undo' ? 1 : 2);
        assert.strictEqual(doc.run('PANELS.length'), 1);
      },
      toast: 'Undo: seating restored',
      redone: 'Redo: seating re-applied',
    },
    {
      name: 'sketch-import touching only the microphones',
      entry: { type: 'sketch-import', touchedMics: true, touchedInst: false, micsBefore: [mic({ id: 'a', ch: 1 })],
        micsAfter: [mic({ id: 's', ch: 1 }), mic({ id: 't', ch: 2 })], instBefore: [], instAfter: [] },
      check: (doc, phase) => {
        assert.strictEqual(micsNow(doc).length, phase === 'undo' ? 1 : 2);
        assert.strictEqual(doc.run('INSTRUMENTS.length'), 1, 'the seating was not touched');
      },
      toast: 'Undo: sketch import reverted',
      redone: 'Redo: sketch import re-applied',
    },
    {
      name: 'view-reset',
      entry: { type: 'view-reset', micsBefore: [mic({ id: 'p', ch: 1 })], micsAfter: [mic({ id: 'a', ch: 1 }), mic({ id: 'b', ch: 2 })],
        instBefore: [chair({ id: 'x' }), chair({ id: 'y' })], instAfter: [chair({ id: 'a' })] },
      check: (doc, phase) => {
        assert.deepStrictEqual(micIds(doc), phase === 'undo' ? ['p'] : ['a', 'b']);
        assert.deepStrictEqual(chairIds(doc), phase === 'undo' ? ['x', 'y'] : ['a']);
      },
      toast: 'Undo: reset reverted',
      redone: 'Redo: reset re-applied',
    },
  ];
  for (const c of cases) {
    const doc = await openPage();
    seed(doc, { mics: [mic({ id: 'a', ch: 1 })], chairs: [chair({ id: 'a' })], panels: [panel({ x: 1, z: 1, d: 0.8, label: 'g' })] });
    doc.run("selectedId = 'a'");
    push(doc, c.entry);
    clearToasts(doc);
    undo(doc);
    c.check(doc, 'undo');
    assert.deepStrictEqual(toasts(doc), [{ text: c.toast, kind: 'info', ms: 1800, action: undefined }], c.name);
    clearToasts(doc);
    redo(doc);
    c.check(doc, 'redo');
    assert.deepStrictEqual(toasts(doc), [{ text: c.redone, kind: 'info', ms: 1800, action: undefined }], c.name + ': redo says what it did');
    done(doc);
  }
});

test('restored lists are copies: editing them does not change the entry', async () => {
  const doc = await openPage();
  seed(doc, {});
  push(doc, { type: 'mics-set', before: [mic({ id: 'a', ch: 1, x: 1, z: 1 })], after: [mic({ id: 'a', ch: 1, x: 2, z: 1 })] });
  undo(doc);
  doc.run('mics[0].x = 30');
  redo(doc);
  assert.strictEqual(micsNow(doc)[0].x, 2);
  doc.run('mics[0].x = 40');
  undo(doc);
  assert.strictEqual(micsNow(doc)[0].x, 1);
  redo(doc);
  assert.strictEqual(micsNow(doc)[0].x, 2);
  assert.deepStrictEqual(plain(doc.run('[undoStack[0].before[0].x, undoStack[0].after[0].x]')), [1, 2]);
  done(doc);
});

test('an edit is reverted and re-applied, with the names in the notifications and the open editor', async () => {
  const doc = await openPage();
  seed(doc, { mics: [mic({ id: 'a', ch: 7, x: 3, z: 3, name: 'New' })] });
  doc.run("selectMic('a')");
  push(doc, { type: 'edit-mic', before: mic({ id: 'a', ch: 1, name: 'Old' }), after: mic({ id: 'a', ch: 7, x: 3, z: 3, name: 'New' }) });
  clearToasts(doc);
  undo(doc);
  assert.strictEqual(micsNow(doc)[0].name, 'Old');
  assert.deepStrictEqual([$(doc, 'f_name').value, $(doc, 'f_ch').value], ['Old', '1'], 'the editor shows the record again');
  assert.deepStrictEqual(toasts(doc), [{ text: 'Undo: edit Old reverted', kind: 'info', ms: 2000, action: undefined }]);
  clearToasts(doc);
  redo(doc);
  assert.deepStrictEqual([micsNow(doc)[0].name, micsNow(doc)[0].ch], ['New', 7]);
  assert.deepStrictEqual([$(doc, 'f_name').value, $(doc, 'f_ch').value], ['New', '7']);
  assert.deepStrictEqual(toastTexts(doc), ['Redo: edit New re-applied']);
  done(doc);
});

test('a room change is undone and redone without recording a new step', async () => {
  const doc = await openPage();
  const select = $(doc, 'settingsVenue');
  select.value = 'studio';
  select.dispatchEvent(new doc.window.Event('change'));
  assert.deepStrictEqual(plain(doc.run('undoStack')), [{ type: 'venue', before: 'hall', after: 'studio' }]);
  assert.strictEqual($(doc, 'btnUndo').title, 'Undo: room change (1)');
  clearToasts(doc);
  undo(doc);
  assert.deepStrictEqual([doc.run('VENUE'), select.value], ['hall', 'hall']);
  assert.deepStrictEqual(stacks(doc), { undo: 0, redo: 1 });
  assert.deepStrictEqual(toasts(doc), [{ text: 'Undo: room back to concert hall', kind: 'info', ms: 1800, action: undefined }]);
  clearToasts(doc);
  redo(doc);
  assert.deepStrictEqual([doc.run('VENUE'), select.value], ['studio', 'studio']);
  assert.deepStrictEqual(stacks(doc), { undo: 1, redo: 0 });
  assert.deepStrictEqual(toastTexts(doc), ['Redo: room set to studio']);
  done(doc);
});

test('every undo and redo paints and autosaves; unknown entries are dropped; empty stacks do nothing', async () => {
  const doc = await openPage();
  await pastStartup(doc, doc.clock); // start-up's own repaints
  doc.window.dispatchEvent(new doc.window.Event('pagehide'));
  doc.saves.length = 0;
  push(doc, { type: 'mystery' });
  await doc.clock.advance(0);
  await paintsDone(doc);
  let calls = doc.paint.calls.length;
  press(doc, 'z'); // no modifier: not a command
  assert.deepStrictEqual(stacks(doc), { undo: 1, redo: 0 });
  doc.document.body.dispatchEvent(new doc.window.KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true }));
  assert.deepStrictEqual(stacks(doc), { undo: 0, redo: 0 });
  assert.strictEqual($(doc, 'btnUndo').title, 'Nothing to undo');
  await doc.clock.advance(AUTOSAVE_WAIT);
  await paintsDone(doc);
  assert.ok(doc.paint.calls.length > calls, 'the stage painted');
  assert.strictEqual(doc.saves.length, 1, 'the session was saved once');
  calls = doc.paint.calls.length;
  doc.run('undo(); redo()');
  await doc.clock.advance(AUTOSAVE_WAIT);
  await paintsDone(doc);
  assert.strictEqual(doc.paint.calls.length, calls, 'empty stacks do nothing');
  assert.strictEqual(doc.saves.length, 1);
  done(doc);
});

test('entry descriptions for the history tooltips', async () => {
  const doc = await openPage();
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
  for (const [entry, want] of cases) {
    assert.strictEqual(doc.run(`_undoDesc(${entry === undefined ? 'undefined' : JSON.stringify(entry)})`), want, JSON.stringify(entry));
  }
  // The description is what the button shows.
  push(doc, cases[1][0]);
  assert.strictEqual($(doc, 'btnUndo').title, 'Undo: delete Vc spot (1)');
  done(doc);
});

// One session for the round trips below: three microphones (channel order),
// three chairs and a gobo, in the concert hall. Every field the editor writes
// is set, so a save changes only what the test types.
const SESSION = {
  mics: [
    mic({ id: 'a', ch: 1, name: 'Vln spot', x: -8, z: 12, model: '', preamp: '', gain: '', stand: '', notes: '' }),
    mic({ id: 'b', ch: 2, name: 'Vla spot', x: 6, z: 14 }),
    mic({ id: 'c', ch: 3, name: 'Out L', x: -22, z: 9 }),
  ],
  chairs: [
    chair({ id: 'c1', label: 'Vln I', x: -6, z: 8 }),
    chair({ id: 'c2', label: 'Vc', x: 4, z: 9 }),
    chair({ id: 'c3', label: 'Timp', section: 'percussion', x: 0, z: 30 }),
  ],
  panels: [panel({ x: -10, z: 20, label: 'g1' })],
};

function plotRow(doc, label) {
  return [...$(doc, 'spList').querySelectorAll('.sp-row')].find((r) => r.querySelector('.sp-label').textContent === label);
}

// Each kind of step, made the way the user makes it where the page has a way.
const ROUND_TRIPS = [
  { type: 'move', name: 'a microphone nudged', wait: NUDGE_WAIT, act: (doc) => {
    doc.run("selectMic('a')");
    press(doc, 'ArrowRight');
  } },
  { type: 'move', name: 'a chair nudged', wait: NUDGE_WAIT, act: (doc) => {
    plotRow(doc, 'Vc').click();
    press(doc, 'ArrowUp');
  } },
  { type: 'move-group', name: 'a group nudged', wait: NUDGE_WAIT, act: (doc) => {
    doc.run("multiMicIds.add('a'); multiInstIds.add('c2')");
    press(doc, 'ArrowLeft');
  } },
  { type: 'add-mic', name: 'a microphone placed', act: (doc) => doc.run('placeMicAt(1.5, 20)'),
    undone: 'Undo: removed Mic 4', redone: 'Redo: added Mic 4' },
  { type: 'delete-mic', name: 'a microphone deleted in the editor', act: (doc) => {
    doc.run("selectMic('b')");
    doc.document.querySelector('#editForm .btn.danger').click();
    doc.document.querySelector('#editForm .btn.danger').click();
  }, undone: 'Undo: restored Vla spot', redone: 'Redo: deleted Vla spot' },
  { type: 'delete-inst', name: 'a chair removed in the Stage Plot tab', act: (doc) => plotRow(doc, 'Timp').querySelector('.sp-row-del').click(),
    undone: 'Undo: restored Timp', redone: 'Redo: removed Timp' },
  { type: 'delete-group', name: 'a group deleted', act: (doc) => {
    doc.run("multiMicIds.add('a'); multiInstIds.add('c1')");
    $(doc, 'selBarDelete').click();
  }, undone: 'Undo: restored 2 items', redone: 'Redo: deleted 2 items' },
  { type: 'edit-mic', name: 'a microphone edited', act: (doc) => {
    doc.run("selectMic('a')");
    $(doc, 'f_name').value = 'Vln I spot';
    $(doc, 'f_ch').value = '7';
    doc.document.querySelector('#editForm .btn.primary').click();
  }, undone: 'Undo: edit Vln spot reverted', redone: 'Redo: edit Vln I spot re-applied' },
  { type: 'mics-set', name: 'all microphones cleared', act: (doc) => {
    $(doc, 'clearBtn').click();
    $(doc, 'clearBtn').click();
  }, undone: 'Undo: mic setup restored', redone: 'Redo: mic setup re-applied' },
  { type: 'layout-set', name: 'a gobo added', act: (doc) => $(doc, 'spGoboBtn').click(), undone: 'Undo: seating restored', redone: 'Redo: seating re-applied' },
  { type: 'layout-set', name: 'a chair turned', act: (doc) => {
    plotRow(doc, 'Vc').click();
    $(doc, 'selBarRot').querySelector('button').click();
  }, undone: 'Undo: seating restored', redone: 'Redo: seating re-applied' },
  { type: 'seating-edit', name: 'the seating reset in the Stage Plot tab', act: (doc) => {
    doc.document.querySelector('#tab-stageplot button[title="Reset to standard layout"]').click();
  }, undone: 'Undo: reset seating reverted', redone: 'Redo: reset seating' },
  { type: 'seating-edit', name: 'chairs added with a new section in the Stage Plot tab', act: (doc) => {
    $(doc, 'addInstLabel').value = 'Choir';
    $(doc, 'addInstSection').value = '__custom__';
    $(doc, 'addInstCustomSection').value = 'Voices';
    $(doc, 'addInstCount').value = '2';
    doc.run('confirmAddInstrument()');
  }, undone: 'Undo: add Choir reverted', redone: 'Redo: add Choir' },
  { type: 'venue', name: 'the room changed', act: (doc) => {
    $(doc, 'settingsVenue').value = 'studio';
    $(doc, 'settingsVenue').dispatchEvent(new doc.window.Event('change'));
  }, undone: 'Undo: room back to concert hall', redone: 'Redo: room set to studio' },
  // Nothing in the page records an import yet; the step is built as one would be.
  { type: 'sketch-import', name: 'a sketch imported', act: (doc) => doc.run(`(() => {
    const micsBefore = _copyAll(mics);
    const instBefore = _copyAll(INSTRUMENTS);
    mics = ${JSON.stringify([mic({ id: 's1', ch: 1, name: 'Sketch L' }), mic({ id: 's2', ch: 2, name: 'Sketch R' })])};
    INSTRUMENTS.length = 1;
    commitChange({ type: 'sketch-import', touchedMics: true, touchedInst: true, micsBefore, micsAfter: _copyAll(mics),
      instBefore, instAfter: _copyAll(INSTRUMENTS) }, { mics: true, seating: true });
  })()`), undone: 'Undo: sketch import reverted', redone: 'Redo: sketch import re-applied' },
  { type: 'view-reset', name: 'the view reset', act: (doc) => $(doc, 'btnResetView').click(), undone: 'Undo: reset reverted', redone: 'Redo: reset re-applied' },
];

test('every kind of step is undone and redone exactly, with its notifications', async () => {
  const first = await openPage();
  const kinds = plain(first.run('Object.keys(UNDO_COMMANDS)'));
  done(first);
  assert.deepStrictEqual([...new Set(ROUND_TRIPS.map((c) => c.type))].sort(), kinds.sort(), 'a case for every kind');
  for (const c of ROUND_TRIPS) {
    const doc = await openPage();
    seed(doc, SESSION);
    const before = records(doc);
    const shownBefore = views(doc);
    c.act(doc);
    if (c.wait) await doc.clock.advance(c.wait);
    assert.deepStrictEqual(plain(doc.run('undoStack.map((e) => e.type)')), [c.type], c.name);
    const after = records(doc);
    assert.notDeepStrictEqual(after, before, c.name + ': the step changed the session');
    const shownAfter = views(doc);
    const title = $(doc, 'btnUndo').title;
    clearToasts(doc);
    undo(doc);
    assert.deepStrictEqual(records(doc), before, c.name + ': undo');
    assert.deepStrictEqual(views(doc), shownBefore, c.name + ': the views after undo');
    assert.deepStrictEqual(toastTexts(doc), c.undone ? [c.undone] : [], c.name + ': undo notification');
    assert.deepStrictEqual(stacks(doc), { undo: 0, redo: 1 }, c.name);
    clearToasts(doc);
    redo(doc);
    assert.deepStrictEqual(records(doc), after, c.name + ': redo');
    assert.deepStrictEqual(views(doc), shownAfter, c.name + ': the views after redo');
    assert.deepStrictEqual(toastTexts(doc), c.redone ? [c.redone] : [], c.name + ': redo notification');
    assert.deepStrictEqual(stacks(doc), { undo: 1, redo: 0 }, c.name);
    assert.strictEqual($(doc, 'btnUndo').title, title, c.name);
    // The entry that went across and back still undoes.
    undo(doc);
    assert.deepStrictEqual(records(doc), before, c.name + ': a second undo');
    done(doc);
  }
});

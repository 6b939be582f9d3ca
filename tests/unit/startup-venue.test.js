'use strict';
// The room switch: one undo step for a real change by the user, none for
// silent changes; the camera goes back to the default view either way.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');
const { plain } = require('../support/records');

// The page with the room set to `start`, the camera moved by the user,
// nothing recorded for undo and no save pending.
function setRoom(doc, start) {
  doc.run(`(start) => {
    VENUE = start;
    azimuth = 33; elevation = 20; _cameraUserSet = true;
    undoStack.length = 0; redoStack.length = 0;
  }`)(start);
  savedOnLeaving(doc);
}

// Leaving the page writes a pending autosave at once; nothing pending, nothing written.
function savedOnLeaving(doc) {
  doc.window.dispatchEvent(new doc.window.Event('pagehide'));
  const text = doc.window.localStorage.getItem('orvane_autosave');
  doc.window.localStorage.removeItem('orvane_autosave');
  return text && JSON.parse(text);
}

test('setVenue: undo entry, stored type and saving by case', async (t) => {
  const doc = await openDocument();
  const cases = [
    { name: 'hall to studio by the user', start: 'hall', value: 'studio', silent: false, venue: 'studio', undo: { type: 'venue', before: 'hall', after: 'studio' } },
    { name: 'studio back to hall by the user', start: 'studio', value: 'hall', silent: false, venue: 'hall', undo: { type: 'venue', before: 'studio', after: 'hall' } },
    { name: 'the same room again', start: 'studio', value: 'studio', silent: false, venue: 'studio', undo: null },
    { name: 'silent change (import, undo)', start: 'hall', value: 'studio', silent: true, venue: 'studio', undo: null },
    { name: 'anything but "studio" is a hall', start: 'studio', value: 'Studio', silent: false, venue: 'hall', undo: { type: 'venue', before: 'studio', after: 'hall' } },
    { name: 'a missing value is a hall', start: 'hall', value: undefined, silent: false, venue: 'hall', undo: null },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      setRoom(doc, c.start);
      doc.window.setVenue(c.value, c.silent);
      assert.strictEqual(doc.run('VENUE'), c.venue);
      assert.deepStrictEqual(plain(doc.run('undoStack')), c.undo ? [c.undo] : []);
      // A change by the user is saved; a silent one is saved by its caller
      // (the import or the undo step), not by setVenue.
      const saved = savedOnLeaving(doc);
      assert.strictEqual(saved && saved.venue, c.silent ? null : c.venue);
      // The labels and the settings dialog show the new type.
      const zLabel = doc.document.getElementById('label_z').textContent;
      assert.match(zLabel, c.venue === 'studio' ? /from the front line/ : /from the stage edge/);
      assert.strictEqual(doc.document.getElementById('settingsVenue').value, c.venue);
      // The default view is applied.
      assert.deepStrictEqual(plain(doc.run('[azimuth, elevation, _cameraUserSet]')), [0, 50, false]);
    });
  }
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

// A failing relabel or camera does not stop the change nor its save: a
// user's change has one, a silent one none.
test('setVenue keeps going when relabelling or the camera fail', async () => {
  const doc = await openDocument();
  const { document } = doc;
  const canvas = doc.run('canvas');
  for (const silent of [false, true]) {
    setRoom(doc, 'hall');
    const failed = [];
    // The browser fails under both: the labels' query and the canvas size.
    document.querySelectorAll = () => { failed.push('labels'); throw new Error('no document'); };
    Object.defineProperty(canvas, 'height', { configurable: true, get() { failed.push('camera'); throw new Error('no canvas'); } });
    try {
      doc.window.setVenue('studio', silent);
    } finally {
      delete document.querySelectorAll;
      delete canvas.height;
    }
    assert.ok(failed.includes('labels') && failed.includes('camera'), String(failed));
    assert.strictEqual(doc.run('VENUE'), 'studio');
    assert.strictEqual(document.getElementById('settingsVenue').value, 'studio');
    const saved = savedOnLeaving(doc);
    if (silent) assert.strictEqual(saved, null, 'a silent change saves nothing of its own');
    else assert.strictEqual(saved.venue, 'studio');
  }
  doc.close();
});

// The Stage Plot tab words chair positions for the room: from the stage
// edges in a hall, from the centre line in a studio. A change by the user and
// its undo and redo all reword it at once.
test('the Stage Plot list follows the room through a change, its undo and its redo', async () => {
  const doc = await openDocument();
  const firstPos = () => doc.document.querySelector('#spList .sp-pos').textContent;
  const hall = firstPos();
  assert.match(hall, /edge/);
  doc.window.setVenue('studio');
  const studio = firstPos();
  assert.doesNotMatch(studio, /edge/);
  doc.run('undo()');
  assert.strictEqual(firstPos(), hall);
  doc.run('redo()');
  assert.strictEqual(firstPos(), studio);
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

'use strict';
// The side-panel dock's arithmetic and the sample session's table.
const test = require('node:test');
const assert = require('node:assert');
const { sharedDocument } = require('../support/document');

// One page, as a first start shows it (nothing stored), for every test.
let doc;
let page;
sharedDocument(test, (d) => { doc = d; page = d.window; });

test('dragged panel height follows the finger within 26 px and 80 % of the window', () => {
  const rows = [
    // startH, startY, currentY, windowH, expected
    [354, 500, 500, 844, 354],
    [354, 500, 446, 844, 408], // finger up 54 px: taller
    [354, 500, 794, 844, 60], // down to 60 px
    [354, 500, 900, 844, 26], // never below the handle
    [354, 500, -400, 844, 675.2], // never above 80 %
  ];
  for (const [startH, startY, currentY, windowH, expected] of rows) {
    assert.strictEqual(page._dockDragHeight(startH, startY, currentY, windowH), expected, JSON.stringify([startH, startY, currentY]));
  }
});

test('end of a touch on the handle: tap toggles, low panel docks, otherwise the height stays', () => {
  const rows = [[0, 354, 'toggle'], [5.9, 26, 'toggle'], [6, 300, 'keep'], [6, 90, 'dock'], [250, 91, 'keep'], [300, 60, 'dock']];
  for (const [travel, height, outcome] of rows) {
    assert.strictEqual(page._dockTouchOutcome(travel, height), outcome, JSON.stringify([travel, height]));
  }
});

test('undocking goes back to the remembered height, else 42 % of the window', () => {
  assert.strictEqual(page._dockTargetHeight(true, 300, 844), 26);
  assert.strictEqual(page._dockTargetHeight(false, 300, 844), 300);
  assert.strictEqual(page._dockTargetHeight(false, null, 844), 354);
});

test('the sample session: nine flown mics, channels 1 to 9, mirrored left and right', () => {
  const samples = doc.run('sampleMics');
  assert.deepStrictEqual([...samples.map((m) => m.ch)], [1, 2, 3, 4, 5, 6, 7, 8, 9]);
  assert.strictEqual(new Set(samples.map((m) => m.id)).size, 9);
  assert.ok(samples.every((m) => m.stand === 'Suspended / Flown'));
  const byName = Object.fromEntries(samples.map((m) => [m.name, m]));
  for (const [left, right] of [['Main L', 'Main R'], ['Out L', 'Out R'], ['Surr L', 'Surr R'], ['Big AB L', 'Big AB R']]) {
    const l = byName[left];
    const r = byName[right];
    assert.deepStrictEqual([l.x, l.z, l.height, l.model, l.gain], [-r.x, r.z, r.height, r.model, r.gain], left);
  }
  // The first start shows them as editable copies, independent of the table.
  const live = doc.run('mics');
  assert.deepStrictEqual(live.map((m) => m.id), samples.map((m) => m.id));
  assert.ok(live.every((m, i) => m !== samples[i] && !Object.isFrozen(m)));
  const copies = page._sampleMicCopies();
  copies[0].x = 10;
  live[1].x = 10;
  assert.strictEqual(samples[0].x, -3.5);
  assert.strictEqual(samples[1].x, 0);
  assert.strictEqual(Object.isFrozen(copies[0]), false);
});

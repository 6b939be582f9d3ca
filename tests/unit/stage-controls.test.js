'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadStage } = require('../support/stage-load');

const ids = (list) => Array.from(list, (x) => x.id);

function resetStage(extra = {}) {
  const pushed = [];
  const calls = [];
  const c = loadStage({
    pushUndo: (e) => pushed.push(e),
    renderMicList: () => calls.push('renderMicList'),
    renderInputTable: () => calls.push('renderInputTable'),
    buildStagePlotPanel: () => calls.push('buildStagePlotPanel'),
    draw: () => calls.push('draw'),
    ...extra,
  });
  c.setView(1300, 760);
  return { c, pushed, calls };
}

test('reset in a hall: built-in seating, microphones as loaded, default view, one undo entry of copies', () => {
  const { c, pushed, calls } = resetStage();
  c.run(`
    var _micsLoadedSnapshot = [{ id: 'a', x: 1, z: 2 }];
    mics = [{ id: 'a', x: 5, z: 5 }, { id: 'b', x: 9, z: 9 }];
    INSTRUMENTS.length = 0; INSTRUMENTS.push({ id: 'solo', label: 'Solo', section: 'strings', x: 0, z: 5 });
    _instrumentsSnapshot = [{ id: 'snap', x: 0, z: 0 }];
    azimuth = 80; zoom = 20; _cameraUserSet = true;`);
  const live = c.run('INSTRUMENTS');
  c.resetCamera();
  assert.strictEqual(c.run('INSTRUMENTS'), live, 'the seating list is refilled in place');
  assert.strictEqual(live.length, 89);
  assert.strictEqual(live[0].id, 'v1a');
  assert.notStrictEqual(live[0], c.run('_instrumentsOriginal[0]'), 'copies, not the built-in records');
  assert.deepStrictEqual(ids(c.run('mics')), ['a']);
  assert.strictEqual(c.run('mics[0].x'), 1);
  assert.notStrictEqual(c.run('mics[0]'), c.run('_micsLoadedSnapshot[0]'));
  assert.deepStrictEqual({ ...c.run('({ azimuth, zoom, _cameraUserSet })') }, { azimuth: 0, zoom: 5, _cameraUserSet: false });
  assert.strictEqual(pushed.length, 1);
  const e = pushed[0];
  assert.strictEqual(e.type, 'view-reset');
  assert.deepStrictEqual([ids(e.micsBefore), ids(e.micsAfter), ids(e.instBefore), e.instAfter.length], [['a', 'b'], ['a'], ['solo'], 89]);
  // The entry holds copies: later edits of the live records leave it alone.
  c.run('mics[0].x = 77; INSTRUMENTS[0].x = 77');
  assert.deepStrictEqual([e.micsAfter[0].x, e.instAfter[0].x], [1, -8.92]);
  assert.deepStrictEqual(calls, ['renderMicList', 'renderInputTable', 'buildStagePlotPanel', 'draw']);
});

test('reset in a studio uses the seating snapshot; an empty loaded list keeps the microphones', () => {
  const { c } = resetStage();
  c.run(`
    var _micsLoadedSnapshot = [];
    VENUE = 'studio';
    mics = [{ id: 'placed', x: 3, z: -6 }];
    _instrumentsSnapshot = [{ id: 'snap1', label: 'Vc', section: 'strings', x: 1, z: 2, riser: { h: 1, w: 4, d: 4, a: 0 } }];
    INSTRUMENTS.length = 0;`);
  c.resetCamera();
  assert.deepStrictEqual(ids(c.run('INSTRUMENTS')), ['snap1']);
  assert.notStrictEqual(c.run('INSTRUMENTS[0].riser'), c.run('_instrumentsSnapshot[0].riser'), 'risers are copied too');
  assert.deepStrictEqual(ids(c.run('mics')), ['placed']);
  // With an empty snapshot the studio falls back to the built-in seating.
  c.run('_instrumentsSnapshot = []');
  c.resetCamera();
  assert.strictEqual(c.run('INSTRUMENTS.length'), 89);
});

test('reset works without an undo stack or list renderers', () => {
  const c = loadStage();
  c.setView(900, 600);
  c.run("mics = [{ id: 'a' }]");
  assert.doesNotThrow(() => c.resetCamera());
  assert.strictEqual(c.run('INSTRUMENTS.length'), 89);
});

test('tools: buttons, cursor, and leaving multi-select clears the group', () => {
  const el = (id) => ({ id, classList: { on: new Set(), toggle(cls, v) { if (v) this.on.add(cls); else this.on.delete(cls); } }, style: {} });
  const els = { btnToolOrbit: el('o'), btnToolPan: el('p'), btnToolMulti: el('m') };
  let cleared = 0;
  let hidden = 0;
  const c = loadStage({
    document: { getElementById: (id) => els[id] || null },
    clearMultiSelect: () => cleared++, hideSelectionBar: () => hidden++,
  });
  c.__cv = { style: {}, width: 100, height: 100 };
  c.run('canvas = __cv');
  const active = () => Object.entries(els).filter(([, e]) => e.classList.on.has('tool-active')).map(([k]) => k);
  const cases = [
    ['pan', ['btnToolPan'], 'move', 0],
    ['multi', ['btnToolMulti'], 'cell', 0],
    ['orbit', ['btnToolOrbit'], 'grab', 1],
    ['bogus', ['btnToolOrbit'], 'grab', 1],
  ];
  for (const [tool, buttons, cursor, clears] of cases) {
    c.setTool(tool);
    assert.deepStrictEqual([active(), c.__cv.style.cursor, cleared, hidden], [buttons, cursor, clears, clears], tool);
  }
  assert.strictEqual(c.run('activeTool'), 'orbit');
});

test('colours: short, long and odd microphone colours become six hex digits', () => {
  const c = loadStage({}, ['stage/renderer.js']);
  const cases = [['#abc', '#aabbcc'], ['#ABCD', '#AABBCC'], ['#123456', '#123456'], ['#12345678', '#123456'],
    ['#12345', '#c8a96e'], ['red', '#c8a96e'], [null, '#c8a96e'], ['#abc;x', '#c8a96e']];
  for (const [input, want] of cases) assert.strictEqual(c._hex6(input), want, String(input));
  assert.strictEqual(c.lighten('#102030', 0.5), 'rgb(144,160,176)');
  assert.strictEqual(c.lighten('#f0f0f0', 0.32), 'rgb(255,255,255)');
  assert.strictEqual(c.lighten('#abc', 0), 'rgb(170,187,204)');
});

'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');
const { MIC_FILES, fakeDocument } = require('../support/mics-load');

const FILES = [...MIC_FILES, 'stage/readout.js', 'interaction/nudge.js'];

// Values made inside the page's context, compared as plain data.
const plain = (v) => JSON.parse(JSON.stringify(v));

const mic = (id, x, z) => ({ id, ch: 1, name: 'M' + id, x, z, height: 6, color: '#5599dd' });
const chair = (id, x, z) => ({ id, label: 'Vln ' + id, section: 'strings', x, z, ww: 2, wd: 2 });

// A page with a controllable clock and timers, the given microphones and
// chairs, and counters for the list rebuilds the nudge schedules.
function setup({ micsList = [], chairs = [], venue = 'hall' } = {}) {
  const timers = [];
  const calls = { renderMicList: 0, renderInputTable: 0, buildStagePlotPanel: 0, autosave: 0, readouts: [] };
  const ctx = loadWeb(FILES, {
    document: fakeDocument(['btnUndo', 'btnRedo']),
    INSTRUMENTS: chairs,
    INST_SECTIONS: { strings: { color: '#d4894a', label: 'Strings' } },
    draw: () => {},
    instColor: (c) => (c.section === 'strings' ? '#d4894a' : '#888888'),
    toast: () => {},
    buildStagePlotPanel: () => { calls.buildStagePlotPanel++; },
    autosave: () => { calls.autosave++; },
    setTimeout: (fn, ms) => { const t = { fn, ms, live: true }; timers.push(t); return t; },
    clearTimeout: (t) => { if (t) t.live = false; },
  });
  // The list renderers and the read-out of the loaded scripts are replaced by recorders.
  ctx.renderMicList = () => { calls.renderMicList++; };
  ctx.renderInputTable = () => { calls.renderInputTable++; };
  ctx.setCoordDisplay = (c) => { calls.readouts.push(c); };
  ctx.__mics = micsList;
  ctx.run('mics = __mics');
  ctx.run(`VENUE = ${JSON.stringify(venue)}`);
  let now = 1_000_000;
  ctx.run('Date').now = () => now;
  ctx.advance = (ms) => { now += ms; };
  ctx.calls = calls;
  ctx.runTimers = () => { for (const t of timers.splice(0)) if (t.live) t.fn(); };
  ctx.liveTimers = () => timers.filter((t) => t.live);
  ctx.press = (key, shiftKey = false) => ctx.nudgeSelection({ key, shiftKey });
  ctx.undoStack = () => ctx.run('undoStack');
  ctx.select = (expr) => ctx.run(expr);
  return ctx;
}

test('each arrow key moves a microphone its way, by 0.5 ft or 0.1 ft with Shift', () => {
  const cases = [
    ['ArrowLeft', false, [9.5, 5]], ['ArrowRight', false, [10.5, 5]],
    ['ArrowUp', false, [10, 5.5]], ['ArrowDown', false, [10, 4.5]],
    ['ArrowLeft', true, [9.9, 5]], ['ArrowUp', true, [10, 5.1]],
  ];
  for (const [key, shift, want] of cases) {
    const m = mic('a', 10, 5);
    const ctx = setup({ micsList: [m] });
    ctx.select("selectedId = 'a'");
    assert.strictEqual(ctx.press(key, shift), true, key);
    assert.deepStrictEqual([m.x, m.z], want, `${key} shift=${shift}`);
  }
});

test('a run of presses within a second is one undo step; a longer pause starts another', () => {
  const m = mic('a', 0, 0);
  const ctx = setup({ micsList: [m] });
  ctx.select("selectedId = 'a'");
  for (let i = 0; i < 5; i++) {
    ctx.press('ArrowRight');
    ctx.advance(200);
  }
  assert.strictEqual(m.x, 2.5);
  assert.strictEqual(ctx.undoStack().length, 1);
  assert.deepStrictEqual(plain(ctx.undoStack()[0]), { type: 'move', kind: 'mic', id: 'a', x: 0, z: 0 });
  ctx.advance(1001);
  ctx.press('ArrowRight');
  assert.strictEqual(m.x, 3);
  assert.strictEqual(ctx.undoStack().length, 2);
  ctx.undo();
  assert.strictEqual(m.x, 2.5, 'the second run is undone on its own');
  ctx.undo();
  assert.deepStrictEqual([m.x, m.z], [0, 0], 'the first run is undone in one step');
});

test('changing the target starts a new undo step even within a second', () => {
  const a = mic('a', 0, 0);
  const b = mic('b', 5, 5);
  const ctx = setup({ micsList: [a, b] });
  ctx.select("selectedId = 'a'");
  ctx.press('ArrowUp');
  ctx.select("selectedId = 'b'");
  ctx.press('ArrowUp');
  ctx.select("selectedId = 'a'");
  ctx.press('ArrowUp');
  assert.deepStrictEqual(plain(ctx.undoStack().map((e) => e.id)), ['a', 'b', 'a']);
  assert.strictEqual(ctx.run('_nudgeKey'), 'mic_a');
});

test('single items stop at the edge of their area; a chair never goes in front of the stage line', () => {
  const cases = [
    // kind, start, key, shift, venue, expected
    ['inst', [0, 0.2], 'ArrowDown', false, 'hall', [0, 0]],
    ['inst', [0, 0.2], 'ArrowDown', false, 'studio', [0, 0]],
    ['inst', [0, 0], 'ArrowDown', true, 'studio', [0, 0]],
    ['inst', [33, 10], 'ArrowRight', false, 'hall', [33, 10]],
    ['inst', [0, 45.8], 'ArrowUp', false, 'hall', [0, 46]],
    ['mic', [0, -43.8], 'ArrowDown', false, 'hall', [0, -44]],
    ['mic', [-32.8, 0], 'ArrowLeft', false, 'hall', [-33, 0]],
    ['mic', [0, 45.9], 'ArrowUp', true, 'hall', [0, 46]],
  ];
  for (const [kind, [x, z], key, shift, venue, want] of cases) {
    const item = kind === 'inst' ? chair('c', x, z) : mic('m', x, z);
    const ctx = setup(kind === 'inst' ? { chairs: [item], venue } : { micsList: [item], venue });
    ctx.select(kind === 'inst' ? "selectedInstId = 'c'" : "selectedId = 'm'");
    assert.strictEqual(ctx.press(key, shift), true);
    assert.deepStrictEqual([item.x, item.z], want, `${kind} at ${x},${z} ${key} in ${venue}`);
  }
});

test('a single chair moves on the 0.1 ft grid and the read-out names it in its section colour', () => {
  const c = chair('c', 1.5, 10);
  const ctx = setup({ chairs: [c] });
  ctx.select("selectedInstId = 'c'");
  ctx.press('ArrowRight', true);
  assert.deepStrictEqual([c.x, c.z], [1.6, 10]);
  assert.deepStrictEqual(plain(ctx.undoStack()[0]), { type: 'move', kind: 'inst', id: 'c', x: 1.5, z: 10 });
  const parts = ctx.calls.readouts.at(-1);
  assert.strictEqual(parts[0].text, 'Vln c');
  assert.strictEqual(parts[0].color, '#d4894a');
  assert.ok(parts.some((p) => p.bold), 'the position is bold');
});

test('a group is limited so no member leaves its area, and the key is still used when nothing can move', () => {
  const a = mic('a', 33, 0);
  const b = mic('b', 0, 0);
  const c = chair('c', 5, 0.3);
  const ctx = setup({ micsList: [a, b], chairs: [c] });
  ctx.select("multiMicIds.add('a'); multiMicIds.add('b'); multiInstIds.add('c')");
  assert.strictEqual(ctx.press('ArrowRight'), true, 'the key is consumed');
  assert.deepStrictEqual([a.x, b.x, c.x], [33, 0, 5], 'nobody moved right');
  assert.strictEqual(ctx.undoStack().length, 0, 'a blocked nudge records nothing');
  // Down: the chair may only go 0.3 ft before the stage line, so all go 0.3 ft.
  ctx.press('ArrowDown');
  assert.deepStrictEqual([a.z, b.z, c.z], [-0.3, -0.3, 0]);
  const entry = ctx.undoStack()[0];
  assert.strictEqual(entry.type, 'move-group');
  assert.deepStrictEqual(plain(entry.moves), [
    { kind: 'mic', id: 'a', x: 33, z: 0 }, { kind: 'mic', id: 'b', x: 0, z: 0 }, { kind: 'inst', id: 'c', x: 5, z: 0.3 },
  ]);
  assert.strictEqual(ctx.run('_nudgeKey'), 'multi:a,b|c');
  assert.strictEqual(ctx.calls.readouts.at(-1), '<b>Nudged 3 items</b>');
  ctx.press('ArrowLeft', true);
  assert.deepStrictEqual([a.x, b.x, c.x], [32.9, -0.1, 4.9], 'chairs follow a fine step with the microphones');
  assert.strictEqual(ctx.undoStack().length, 1, 'presses within a second merge');
  ctx.undo();
  assert.deepStrictEqual([a.x, a.z, b.x, b.z, c.x, c.z], [33, 0, 0, 0, 5, 0.3]);
});

test('the key is left to the browser for nothing selected, a panel, a vanished item or another key', () => {
  const cases = [
    ['nothing', '', 'ArrowUp'],
    ['panel', "selectedPanel = { id: 'p', x: 0, z: 0 }", 'ArrowUp'],
    ['deleted mic', "selectedId = 'gone'", 'ArrowUp'],
    ['deleted chair', "selectedInstId = 'gone'", 'ArrowUp'],
    ['not an arrow', "selectedId = 'a'", 'PageUp'],
  ];
  for (const [what, selectExpr, key] of cases) {
    const a = mic('a', 0, 0);
    const ctx = setup({ micsList: [a] });
    if (selectExpr) ctx.select(selectExpr);
    assert.strictEqual(ctx.press(key), false, what);
    assert.deepStrictEqual([a.x, a.z, ctx.undoStack().length], [0, 0, 0], what);
  }
});

test('the lists are rebuilt once, 300 ms after the last press, and the seating only when chairs moved', () => {
  const a = mic('a', 0, 0);
  const c = chair('c', 0, 10);
  const ctx = setup({ micsList: [a], chairs: [c] });
  ctx.select("selectedId = 'a'");
  ctx.press('ArrowUp');
  ctx.press('ArrowUp');
  assert.strictEqual(ctx.liveTimers().length, 1, 'each press restarts the one timer');
  assert.strictEqual(ctx.liveTimers()[0].ms, 300);
  assert.strictEqual(ctx.calls.renderMicList, 0);
  ctx.runTimers();
  assert.deepStrictEqual([ctx.calls.renderMicList, ctx.calls.renderInputTable, ctx.calls.buildStagePlotPanel], [1, 1, 0]);
  assert.ok(ctx.calls.autosave >= 1);
  ctx.select("selectedId = null; selectedInstId = 'c'");
  ctx.press('ArrowUp');
  ctx.runTimers();
  assert.strictEqual(ctx.calls.buildStagePlotPanel, 1);
});

'use strict';
// Arrow keys moving the selection on stage, in the page, with a fake clock.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');
const { mic, chair, plain } = require('../support/records');

// The page's clock and timers under the test's control: Date.now stands
// still until `advance(ms)` moves it, running each timer that falls due.
function fakeClock(window) {
  let now = 1_000_000;
  let nextId = 1;
  const timers = new Map();
  window.setTimeout = (fn, ms = 0, ...args) => {
    const id = nextId++;
    timers.set(id, { at: now + Math.max(0, Number(ms) || 0), fn, args });
    return id;
  };
  window.clearTimeout = (id) => { timers.delete(id); };
  window.Date.now = () => now;
  return {
    advance(ms) {
      const end = now + ms;
      for (;;) {
        let due = null;
        for (const [id, t] of timers) if (t.at <= end && (!due || t.at < due[1].at)) due = [id, t];
        if (!due) break;
        timers.delete(due[0]);
        now = due[1].at;
        due[1].fn(...due[1].args);
      }
      now = end;
    },
  };
}

// The page with the given microphones and chairs (the live records: the test
// reads their positions), nothing selected, and a fake clock.
async function openStage() {
  let clock = null;
  const doc = await openDocument({ before: (window) => { clock = fakeClock(window); } });
  clock.advance(1000); // start-up timers
  const place = doc.run(`(micsList, chairs, venue) => {
    mics = micsList;
    INSTRUMENTS.length = 0;
    INSTRUMENTS.push(...chairs);
    VENUE = venue;
    selectedId = null; selectedInstId = null; selectedPanel = null; clearMultiSelect();
    undoStack.length = 0; redoStack.length = 0;
    _nudgeKey = null;
  }`);
  return Object.assign(doc, {
    clock,
    place: ({ micsList = [], chairs = [], venue = 'hall' } = {}) => place(micsList, chairs, venue),
    // A key press on the page; answers whether the page used it.
    press(key, shiftKey = false) {
      const ev = new doc.window.KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true });
      doc.document.body.dispatchEvent(ev);
      return ev.defaultPrevented;
    },
    undoStack: () => plain(doc.run('undoStack')),
    readout: () => doc.document.getElementById('coordDisplay'),
  });
}

test('each arrow key moves a microphone its way, by 0.5 ft or 0.1 ft with Shift', async () => {
  const doc = await openStage();
  const cases = [
    ['ArrowLeft', false, [9.5, 5]], ['ArrowRight', false, [10.5, 5]],
    ['ArrowUp', false, [10, 5.5]], ['ArrowDown', false, [10, 4.5]],
    ['ArrowLeft', true, [9.9, 5]], ['ArrowUp', true, [10, 5.1]],
  ];
  for (const [key, shift, want] of cases) {
    const m = mic({ id: 'a', x: 10, z: 5 });
    doc.place({ micsList: [m] });
    doc.run("selectedId = 'a'");
    assert.strictEqual(doc.press(key, shift), true, key);
    assert.deepStrictEqual([m.x, m.z], want, `${key} shift=${shift}`);
  }
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

test('a run of presses within a second is one undo step; a longer pause starts another', async () => {
  const doc = await openStage();
  const m = mic({ id: 'a', x: 0, z: 0 });
  doc.place({ micsList: [m] });
  doc.run("selectedId = 'a'");
  for (let i = 0; i < 5; i++) {
    doc.press('ArrowRight');
    doc.clock.advance(200);
  }
  assert.strictEqual(m.x, 2.5);
  assert.deepStrictEqual(doc.undoStack(), [{ type: 'move', kind: 'mic', id: 'a', x: 0, z: 0 }]);
  doc.clock.advance(1001);
  doc.press('ArrowRight');
  assert.strictEqual(m.x, 3);
  assert.strictEqual(doc.undoStack().length, 2);
  doc.run('undo()');
  assert.strictEqual(m.x, 2.5, 'the second run is undone on its own');
  doc.run('undo()');
  assert.deepStrictEqual([m.x, m.z], [0, 0], 'the first run is undone in one step');
  doc.close();
});

test('changing the target starts a new undo step even within a second', async () => {
  const doc = await openStage();
  doc.place({ micsList: [mic({ id: 'a', x: 0, z: 0 }), mic({ id: 'b', x: 5, z: 5 })] });
  for (const id of ['a', 'b', 'a']) {
    doc.run(`selectedId = '${id}'`);
    doc.press('ArrowUp');
  }
  assert.deepStrictEqual(doc.undoStack().map((e) => e.id), ['a', 'b', 'a']);
  doc.close();
});

test('single items stop at the edge of their area; a chair never goes in front of the stage line', async () => {
  const doc = await openStage();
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
    const item = kind === 'inst' ? chair({ id: 'c', x, z }) : mic({ id: 'm', x, z });
    doc.place(kind === 'inst' ? { chairs: [item], venue } : { micsList: [item], venue });
    doc.run(kind === 'inst' ? "selectedInstId = 'c'" : "selectedId = 'm'");
    assert.strictEqual(doc.press(key, shift), true);
    assert.deepStrictEqual([item.x, item.z], want, `${kind} at ${x},${z} ${key} in ${venue}`);
  }
  doc.close();
});

test('a single chair moves on the 0.1 ft grid and the read-out names it in its section colour', async () => {
  const doc = await openStage();
  const c = chair({ id: 'c', label: 'Vln c', x: 1.5, z: 10 });
  doc.place({ chairs: [c] });
  doc.run("selectedInstId = 'c'");
  doc.press('ArrowRight', true);
  assert.deepStrictEqual([c.x, c.z], [1.6, 10]);
  assert.deepStrictEqual(doc.undoStack(), [{ type: 'move', kind: 'inst', id: 'c', x: 1.5, z: 10 }]);
  const [name, , position] = doc.readout().children;
  assert.strictEqual(name.textContent, 'Vln c');
  assert.strictEqual(name.style.color, 'rgb(212, 137, 74)', 'the strings colour');
  assert.strictEqual(position.tagName, 'B', 'the position is bold');
  doc.close();
});

test('a group is limited so no member leaves its area, and the key is still used when nothing can move', async () => {
  const doc = await openStage();
  const a = mic({ id: 'a', x: 33, z: 0 });
  const b = mic({ id: 'b', x: 0, z: 0 });
  const c = chair({ id: 'c', x: 5, z: 0.3 });
  doc.place({ micsList: [a, b], chairs: [c] });
  doc.run("multiMicIds.add('a'); multiMicIds.add('b'); multiInstIds.add('c')");
  assert.strictEqual(doc.press('ArrowRight'), true, 'the key is consumed');
  assert.deepStrictEqual([a.x, b.x, c.x], [33, 0, 5], 'nobody moved right');
  assert.strictEqual(doc.undoStack().length, 0, 'a blocked nudge records nothing');
  // Down: the chair may only go 0.3 ft before the stage line, so all go 0.3 ft.
  doc.press('ArrowDown');
  assert.deepStrictEqual([a.z, b.z, c.z], [-0.3, -0.3, 0]);
  const [entry] = doc.undoStack();
  assert.deepStrictEqual(entry, {
    type: 'move-group',
    moves: [{ kind: 'mic', id: 'a', x: 33, z: 0 }, { kind: 'mic', id: 'b', x: 0, z: 0 }, { kind: 'inst', id: 'c', x: 5, z: 0.3 }],
  });
  assert.strictEqual(doc.readout().innerHTML, '<b>Nudged 3 items</b>');
  doc.press('ArrowLeft', true);
  assert.deepStrictEqual([a.x, b.x, c.x], [32.9, -0.1, 4.9], 'chairs follow a fine step with the microphones');
  assert.strictEqual(doc.undoStack().length, 1, 'presses within a second merge');
  doc.run('undo()');
  assert.deepStrictEqual([a.x, a.z, b.x, b.z, c.x, c.z], [33, 0, 0, 0, 5, 0.3]);
  doc.close();
});

test('the key is left to the browser for nothing selected, a panel, a vanished item or another key', async () => {
  const doc = await openStage();
  const cases = [
    ['nothing', '', 'ArrowUp'],
    ['panel', "selectedPanel = { id: 'p', x: 0, z: 0 }", 'ArrowUp'],
    ['deleted mic', "selectedId = 'gone'", 'ArrowUp'],
    ['deleted chair', "selectedInstId = 'gone'", 'ArrowUp'],
    ['not an arrow', "selectedId = 'a'", 'PageUp'],
  ];
  for (const [what, selectExpr, key] of cases) {
    const a = mic({ id: 'a', x: 0, z: 0 });
    doc.place({ micsList: [a] });
    if (selectExpr) doc.run(selectExpr);
    assert.strictEqual(doc.press(key), false, what);
    assert.deepStrictEqual([a.x, a.z, doc.undoStack().length], [0, 0, 0], what);
  }
  doc.close();
});

test('the lists are rebuilt once, 300 ms after the last press, and the seating only when chairs moved', async () => {
  const doc = await openStage();
  const a = mic({ id: 'a', x: 0, z: 0 });
  const c = chair({ id: 'c', x: 0, z: 10 });
  doc.place({ micsList: [a], chairs: [c] });
  doc.run('renderMicList(); renderInputTable(); buildStagePlotPanel()');
  doc.clock.advance(1000);
  doc.window.localStorage.removeItem('orvane_autosave');
  const shown = () => ['micList', 'inputTableBody', 'spList'].map((id) => doc.document.getElementById(id).firstElementChild);
  // Which of the three lists still show the very nodes they showed in `then`.
  const kept = (then) => shown().map((node, i) => node === then[i]);
  const saved = () => JSON.parse(doc.window.localStorage.getItem('orvane_autosave'));

  const before = shown();
  doc.run("selectedId = 'a'");
  doc.press('ArrowUp');
  doc.clock.advance(200);
  doc.press('ArrowUp');
  doc.clock.advance(299);
  assert.deepStrictEqual(kept(before), [true, true, true], 'each press restarts the wait');
  doc.clock.advance(1);
  assert.deepStrictEqual(kept(before), [false, false, true], 'the mic and input lists are rebuilt, the seating list is not');
  const rebuilt = shown();
  doc.clock.advance(2000);
  assert.deepStrictEqual(kept(rebuilt), [true, true, true], 'once');
  assert.deepStrictEqual(saved().mics.map((m) => [m.id, m.z]), [['a', 1]], 'and saved');

  doc.run("selectedId = null; selectedInstId = 'c'");
  doc.press('ArrowUp');
  doc.clock.advance(300);
  assert.deepStrictEqual(kept(rebuilt), [false, false, false], 'the seating list follows a moved chair');
  doc.clock.advance(1000);
  assert.strictEqual(saved().instruments.find((s) => s.id === 'c').z, 10.5);
  doc.close();
});

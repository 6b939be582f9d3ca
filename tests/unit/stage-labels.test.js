'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');

// The label placement of the stage renderer: the stage's scripts on their markup.
let doc;
before(async () => { doc = await loadWeb({ features: ['stage'] }); });
after(() => doc.close());
const stage = new Proxy({}, { get: (_, name) => doc.run(name) });
const head = (x, y, owner) => ({ x: x - 10, y: y - 10, w: 20, h: 20, weight: 3, owner });

// Places name labels one after another the way the renderer does: each
// placed box becomes an obstacle for the next.
function placeAll(mics, { canvasW = 1000, many = false, memory = new Map(), extra = [] } = {}) {
  const obstacles = [...extra, ...mics.map((m) => head(m.x, m.y, m.id))];
  return mics.map((m) => {
    const out = stage._placeNameLabel({
      headX: m.x, headY: m.y, r: 9, textW: m.w || 40, canvasW,
      remembered: memory.get(m.id), obstacles, owner: m.id, many,
    });
    memory.set(m.id, out.cand.key);
    obstacles.push(out.box);
    return out;
  });
}

test('a lone name label sits right of its head, vertically centred on it', () => {
  const [a] = placeAll([{ id: 'a', x: 300, y: 200 }]);
  assert.strictEqual(a.cand.key, 'R0');
  assert.deepStrictEqual({ ...a.box }, { x: 300 + 9 + 4 - 3, y: 192, w: 48, h: 15 });
});

test('labels of a tight cluster keep off each other and off the other heads', () => {
  // A Decca tree seen from the front: three heads 35 px apart, two more close by.
  const mics = [
    { id: 'l', x: 400, y: 200, w: 44 }, { id: 'c', x: 435, y: 200, w: 44 }, { id: 'r', x: 470, y: 200, w: 44 },
    { id: 'o1', x: 420, y: 230, w: 36 }, { id: 'o2', x: 450, y: 170, w: 60 },
  ];
  const placed = placeAll(mics);
  for (let i = 0; i < placed.length; i++) {
    for (let j = i + 1; j < placed.length; j++) {
      assert.strictEqual(stage._overlapArea(placed[i].box, placed[j].box), 0, `${mics[i].id} / ${mics[j].id}`);
    }
    for (const m of mics) {
      if (m.id === mics[i].id) continue;
      assert.strictEqual(stage._overlapArea(placed[i].box, head(m.x, m.y)), 0, `${mics[i].id} covers the head of ${m.id}`);
    }
  }
  assert.ok(placed.some((p) => p.cand.key !== 'R0'), 'the cluster needed other places');
});

test('the side follows the room at the canvas edges', () => {
  const cases = [
    // head x, canvas width, text width → first side
    [500, 1000, 40, 'R'],
    [980, 1000, 40, 'L'], // right does not fit, left does
    [30, 1000, 40, 'R'], // left does not fit
    [30, 60, 40, 'R'], // neither fits: right anyway
  ];
  for (const [x, w, textW, side] of cases) {
    const cands = stage._nameCandidates(x, 9, textW, w);
    assert.strictEqual(cands[0].key, side + '0', `${x} in ${w}`);
    assert.deepStrictEqual(Array.from(cands.slice(0, 7), (k) => k.off), [0, -17, 17, -34, 34, -51, 51]);
  }
  assert.strictEqual(stage._nameCandidates(30, 9, 40, 60).length, 7, 'only the right side when neither fits');
});

test('with every right-hand place taken, the label goes left, 17 px up when that is the first free place', () => {
  const hx = 500;
  const hy = 300;
  const g = 40;
  const blocker = (x, y) => ({ x, y, w: 10, h: 10, weight: 1 });
  const rightX = hx + 9 + 4 + 5;
  const leftX = hx - 9 - 4 - g - 5 + 10;
  const extra = [];
  for (const off of [0, -17, 17, -34, 34, -51, 51]) extra.push(blocker(rightX, hy - 8 + off + 2));
  extra.push(blocker(leftX, hy - 8 + 2)); // left at 0 taken too
  const [out] = placeAll([{ id: 'm', x: hx, y: hy, w: g }], { extra });
  assert.strictEqual(out.cand.key, 'L-17');
});

test('a remembered place is kept while it stays free', () => {
  const memory = new Map([['m', 'R34']]);
  const [out] = placeAll([{ id: 'm', x: 400, y: 300 }], { memory });
  assert.strictEqual(out.cand.key, 'R34');
  // Blocked: back to the first free candidate.
  const [moved] = placeAll([{ id: 'm', x: 400, y: 300 }], { memory, extra: [{ x: 410, y: 320, w: 40, h: 20 }] });
  assert.strictEqual(moved.cand.key, 'R0');
});

test('fully blocked: least weighted overlap, or the first place on very large plots', () => {
  const wall = { x: 0, y: 0, w: 2000, h: 2000, weight: 1 };
  // Heads weigh three times a label: with a head square in the way of R0,
  // a candidate that only touches the label wall wins.
  const [out] = placeAll([{ id: 'm', x: 500, y: 300 }], { extra: [wall, head(530, 300, 'other')] });
  assert.notStrictEqual(out.cand.key, 'R0');
  const [many] = placeAll([{ id: 'm', x: 500, y: 300 }], { extra: [wall, head(530, 300, 'other')], many: true });
  assert.strictEqual(many.cand.key, 'R0');
});

test('a label near the top never starts above y = 2', () => {
  const [out] = placeAll([{ id: 'm', x: 500, y: 3 }]);
  assert.strictEqual(out.box.y, 2);
});

test('section pills move off a taken place and stay there while it is free', () => {
  const anchor = { sx: 400, sy: 300 };
  const free = stage._placeSectionLabel(anchor, 40, undefined, []);
  assert.deepStrictEqual([free.dy, free.rect.x, free.rect.y, free.rect.w, free.rect.h], [0, 373, 290, 54, 20]);
  const nameLabel = { x: 380, y: 295, w: 40, h: 10 };
  const moved = stage._placeSectionLabel(anchor, 40, 0, [nameLabel]);
  assert.strictEqual(moved.dy, -22);
  // The next frame remembers −22 and keeps it even when 0 is free again.
  assert.strictEqual(stage._placeSectionLabel(anchor, 40, -22, []).dy, -22);
  // Touching edges do not count as overlap.
  assert.strictEqual(stage._placeSectionLabel(anchor, 40, undefined, [{ x: 300, y: 310, w: 200, h: 5 }]).dy, 0);
  // Nothing free: the smallest overlap, the remembered place winning a tie.
  const all = [{ x: 0, y: 0, w: 1000, h: 1000 }];
  assert.strictEqual(stage._placeSectionLabel(anchor, 40, undefined, all).dy, 0);
  assert.strictEqual(stage._placeSectionLabel(anchor, 40, 22, all).dy, 22);
});

test('name labels count as moved when their number changes or one shifts by more than 1 px', () => {
  const a = [{ x: 10, y: 10 }, { x: 50, y: 60 }];
  const cases = [
    [[{ x: 10.9, y: 9.1 }, { x: 50, y: 60 }], false],
    [[{ x: 10, y: 10 }, { x: 50, y: 61.5 }], true],
    [[{ x: 10, y: 10 }], true],
    [[], true],
  ];
  for (const [b, want] of cases) assert.strictEqual(stage._nameRectsDiffer(a, b), want, JSON.stringify(b));
});

test('the grid index of obstacles finds exactly what a plain list finds', () => {
  // A crowded plot, placed once against a list and once against the grid.
  let seed = 7;
  const rnd = () => { seed = (seed * 16807) % 2147483647; return seed / 2147483647; };
  const mics = [];
  for (let i = 0; i < 120; i++) mics.push({ id: 'm' + i, x: 40 + rnd() * 700, y: 20 + rnd() * 500, w: 20 + rnd() * 60 });
  const big = { x: -5000, y: 300, w: 20000, h: 6, weight: 1 }; // spans more cells than the grid indexes
  const run = (useGrid) => {
    const list = [big, ...mics.map((m) => head(m.x, m.y, m.id))];
    let obstacles = list;
    if (useGrid) {
      obstacles = stage._labelGrid();
      for (const r of list) stage._labelGridAdd(obstacles, r);
    }
    return mics.map((m) => {
      const out = stage._placeNameLabel({ headX: m.x, headY: m.y, r: 9, textW: m.w, canvasW: 800, remembered: undefined, obstacles, owner: m.id, many: false });
      if (useGrid) stage._labelGridAdd(obstacles, out.box); else obstacles.push(out.box);
      return out.cand.key;
    });
  };
  const plain = run(false);
  assert.deepStrictEqual(run(true), plain);
  assert.ok(new Set(plain).size > 5, 'the plot is crowded enough to use many places');
});

test('whether a box hits an obstacle: the grid and the plain list answer as area > 0 does, owners left out', () => {
  let seed = 11;
  const rnd = () => { seed = (seed * 16807) % 2147483647; return seed / 2147483647; };
  const list = [{ x: -5000, y: 300, w: 20000, h: 6, owner: 'wide' }];
  for (let i = 0; i < 300; i++) list.push({ x: rnd() * 800, y: rnd() * 600, w: 4 + rnd() * 70, h: 4 + rnd() * 20, owner: 'o' + (i % 9) });
  // Touching edges only, exactly on a cell boundary (64 px).
  list.push({ x: 128, y: 640, w: 64, h: 64, owner: 'edge' });
  const grid = stage._labelGrid();
  for (const o of list) stage._labelGridAdd(grid, o);
  const queries = [
    { x: 192, y: 640, w: 10, h: 10 }, { x: 118, y: 704, w: 10, h: 30 }, { x: 190, y: 700, w: 4, h: 4 },
    { x: NaN, y: 10, w: 5, h: 5 }, { x: -1e6, y: -1e6, w: 3e6, h: 3e6 }, { x: 10, y: 10, w: Infinity, h: 5 },
  ];
  for (let i = 0; i < 400; i++) queries.push({ x: rnd() * 850 - 25, y: rnd() * 650 - 25, w: 1 + rnd() * 80, h: 1 + rnd() * 25 });
  let hits = 0;
  for (const q of queries) {
    for (const owner of [undefined, 'o3', 'wide', 'edge']) {
      const want = list.some((o) => (owner === undefined || o.owner !== owner) && stage._overlapArea(q, o) > 0);
      assert.strictEqual(stage._hitsAny(q, grid, owner), want, `grid ${JSON.stringify(q)} ${owner}`);
      assert.strictEqual(stage._hitsAny(q, list, owner), want, `list ${JSON.stringify(q)} ${owner}`);
      if (want) hits++;
    }
  }
  assert.ok(hits > 200 && hits < queries.length * 4 - 200, `both answers are common (${hits})`);
});

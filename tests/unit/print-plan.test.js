// Geometry of the to-scale mic-plot plan: framing, paper scale, which mics get
// which dimension lines, and label placement without overlaps.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadModel } = require('../support/load-web');
const { snapshot, units, plain, mic: micRecord } = require('../support/records');

const SECTIONS = { strings: { color: '#d4894a', label: 'Strings' }, brass: { color: '#d4b030', label: 'Brass' } };

let ctx;
test.before(async () => { ctx = await loadModel(); });

// The nine sample microphones a first start shows.
const SAMPLE = [
  ['s1', 1, 'Main L', 14, -3.5, 9], ['s2', 2, 'Main C', 14, 0, 9], ['s3', 3, 'Main R', 14, 3.5, 9],
  ['s4', 4, 'Out L', 13, -22, 9], ['s5', 5, 'Out R', 13, 22, 9], ['s6', 6, 'Surr L', 18, -13, -5],
  ['s7', 7, 'Surr R', 18, 13, -5], ['s8', 8, 'Big AB L', 20, -22, -10], ['s9', 9, 'Big AB R', 20, 22, -10],
].map(([id, ch, name, height, x, z]) => ({ id, ch, name, height, x, z, model: 'Schoeps MK2H', stand: 'Suspended / Flown', color: '#5599dd' }));

function mic(id, ch, name, x, z, stand = 'Tall boom', extra = {}) {
  return micRecord({ id, ch, name, x, z, height: 8, stand, ...extra });
}

// A session as the plan builder sees it: its snapshot and formatter options.
function session({ mics = [], venue = 'hall', chairs = [], panels = [], metric = false } = {}) {
  const snap = snapshot({ mics, venue, chairs, panels, sections: SECTIONS });
  const u = units({ metric, venue });
  return {
    _micPlan: (mode) => ctx._micPlan(snap, u, mode),
    _plotLen: (ft) => ctx._plotLen(ft, u),
    _nearPlayer: (x, z) => ctx._nearPlayer(x, z, snap.chairs),
    run: (code) => ctx.run(code),
  };
}

// Values built inside the page's context have that context's prototypes.
const overlap = (a, b) => a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;

test('lengths print as feet and inches with straight marks, or metres', () => {
  const ctx = session();
  for (const [ft, want] of [[-0.5, '6"'], [0, "0'"], [5.99, "6'"], [12.5, "12'6\""], [-3, "3'"], [0.04, "0'"]]) {
    assert.strictEqual(ctx._plotLen(ft), want, `plotLen(${ft})`);
  }
  assert.strictEqual(session({ metric: true })._plotLen(-14), '4.27m');
});

test('a point is near a player within 2.3 ft of a chair, 1.5 ft of a riser', () => {
  const chair = { x: 0, z: 10, ww: 2, wd: 2, section: 'strings' };
  const onRiser = { x: 20, z: 10, ww: 2, wd: 2, section: 'brass', riser: { h: 1, w: 4, d: 4, a: 0 } };
  const ctx = session({ chairs: [chair, onRiser] });
  for (const [x, z, want] of [[0, 10, true], [3.3, 10, true], [3.31, 10, false], [2.8, 12.8, false],
    [23.5, 10, true], [23.51, 10, false], [22.9, 10, true]]) {
    assert.strictEqual(ctx._nearPlayer(x, z), want, `(${x}, ${z})`);
  }
});

test('a hall plan spans the stage and the audience mics, widened to the plot area', () => {
  const ctx = session({ mics: SAMPLE });
  const r = ctx._micPlan('main');
  const f = r.frame;
  // zF = min(0, -10 - 4) = -14; k = min(738/66, 504/60) = 8.4; back stays at 46.
  assert.ok(Math.abs(f.k - 8.4) < 1e-9);
  assert.strictEqual(f.zB, 46);
  assert.ok(Math.abs(f.zF - (46 - 504 / 8.4)) < 1e-9);
  assert.ok(Math.abs((f.xR - f.xL) - 738 / 8.4) < 1e-9 && Math.abs(f.xL + f.xR) < 1e-9);
  assert.strictEqual(r.GRID, 10);
  assert.ok(Math.abs(f.E - (30 + 46 * 8.4)) < 1e-9, 'stage edge at 46 ft below the top');
  assert.match(r.svg, /HALL \/ AUDIENCE/);
  assert.match(r.svg, /STAGE EDGE/);
});

test('a studio window is padded to 24 × 16 ft about its centre and reaches 2 ft in front of the line', () => {
  const ctx = session({ venue: 'studio', mics: [mic('a', 1, 'Spot', 0, 5)] });
  const f = ctx._micPlan('main').frame;
  // extents (0,5) ± 4 → 8 × 8, padded to 24 × 16 about (0, 5): z from -3 to 13.
  const k = Math.min(738 / 24, 504 / 16);
  assert.ok(Math.abs(f.k - k) < 1e-9);
  assert.ok(Math.abs((f.zF + f.zB) / 2 - 5) < 1e-9);
  assert.ok(f.zF <= -2);
  assert.strictEqual(ctx._micPlan('main').GRID, 5);
});

test('the spot page of a studio frames only the mics among the players, with the front line in view', () => {
  const chairs = [
    { id: 'a', label: 'Vln I', section: 'strings', x: -4, z: 6, ww: 2, wd: 2 },
    { id: 'b', label: 'Vln I', section: 'strings', x: -1, z: 6, ww: 2, wd: 2 },
    { id: 'far', label: 'Tuba', section: 'brass', x: 30, z: 30, ww: 2.6, wd: 2.6 },
  ];
  const mics = [mic('sp', 1, 'Vln spot', -2.5, 7), mic('room', 2, 'Room', 25, -20, 'Tall boom')];
  const panels = [{ x: -40, z: 40, w: 4, d: 0.5, a: 0, h: 6, label: 'gobo' }];
  const ctx = session({ venue: 'studio', chairs, mics, panels });
  const r = ctx._micPlan('spots');
  const f = r.frame;
  assert.strictEqual(f.closeUp, true);
  // Extents: the spot mic (-2.5, 7) and the two violins (±1 ft boxes): x -5..0, z 5..7.
  const k = Math.min(738 / (0 + 2.5 - (-5 - 2.5)), 504 / (9.5 - -1.5));
  assert.ok(Math.abs(f.k - k) < 1e-9, `k ${f.k} vs ${k}`);
  assert.ok(f.zF <= -1.5 && f.zB >= 1.5);
  assert.ok(f.xR - f.xL < 20 && f.zB - f.zF < 20, 'window stays close to the players');
  assert.strictEqual(r.GRID, 2);
  assert.strictEqual(r.layout.groups.length, 1, 'the room mic lies outside the close-up and is dropped');
});

test('the printed plan is to scale: its paper size over the floor window is the stated ratio', () => {
  const cases = [
    { mics: SAMPLE },
    { mics: SAMPLE, metric: true },
    { venue: 'studio', mics: [mic('a', 1, 'A', -2, 3), mic('b', 2, 'B', 2, 3)] },
    { mics: [mic('far', 1, 'Far', 10, -300)] },
  ];
  for (const c of cases) {
    const r = session(c)._micPlan('main');
    const f = r.frame; const s = r.scale;
    const plotMm = s.widthMm * (738 / 800);
    const realMm = (f.xR - f.xL) * 304.8;
    assert.ok(Math.abs(plotMm / realMm - 1 / s.ratio) < 1e-9, `x scale for ${JSON.stringify(c).slice(0, 40)}`);
    assert.ok(Math.abs(s.heightMm * (504 / 560) / ((f.zB - f.zF) * 304.8) - 1 / s.ratio) < 1e-9, 'z scale');
    assert.ok(s.widthMm <= 255 + 1e-9 && s.heightMm <= 145 + 1e-9, 'fits the page');
    assert.match(r.svg, new RegExp(`width="${s.widthMm.toFixed(2)}mm" height="${s.heightMm.toFixed(2)}mm"`));
  }
  // The scale chosen is the largest of its table that still fits.
  const ctx = session({ mics: SAMPLE });
  const s = ctx._micPlan('main').scale;
  const table = ctx.run('PLAN_SCALES_IMPERIAL').map((e) => e[0]);
  const smaller = table[table.indexOf(s.ratio) - 1];
  assert.ok(560 * 304.8 / (8.4 * smaller) > 145, 'the next larger drawing would not fit');
});

function dims(r, kind) {
  return r.layout.dims.filter((d) => d.kind === kind);
}

test('flown Main L/R form a pair with one spacing dimension and a depth on the left one', () => {
  const ctx = session({ mics: [mic('l', 1, 'Main L', -5, 8, 'Suspended / Flown'), mic('r', 2, 'Main R', 5, 8, 'Suspended / Flown')] });
  const r = ctx._micPlan('main');
  assert.strictEqual(dims(r, 'pair').length, 1);
  assert.strictEqual(dims(r, 'pair')[0].label.text, "10'");
  assert.strictEqual(dims(r, 'centre').length, 0);
  const depth = dims(r, 'depth');
  assert.strictEqual(depth.length, 1);
  assert.strictEqual(depth[0].group.ms[0].name, 'Main L');
  assert.strictEqual(depth[0].label.text, "8'");
  assert.strictEqual(depth[0].cls, 'flown-dim');
});

test('outriggers pair only when nearly mirrored', () => {
  const paired = session({ mics: [mic('l', 1, 'Out L', -14, 6), mic('r', 2, 'Out R', 13.5, 6)] })._micPlan('main');
  assert.strictEqual(dims(paired, 'pair').length, 1);
  assert.strictEqual(dims(paired, 'pair')[0].cls, 'spot-dim');
  const apart = session({ mics: [mic('l', 1, 'Out L', -14, 6), mic('r', 2, 'Out R', 12, 6)] })._micPlan('main');
  assert.strictEqual(dims(apart, 'pair').length, 0);
  const centre = dims(apart, 'centre');
  assert.deepStrictEqual(plain(centre.map((d) => [d.group.ms[0].name, d.group.centreRow])), [['Out L', 0], ['Out R', 1]]);
  assert.deepStrictEqual(plain(centre.map((d) => d.label.text)), ["14'", "12'"]);
  // Different names never pair, whatever the geometry.
  const named = session({ mics: [mic('l', 1, 'Vln L', -5, 6), mic('r', 2, 'Vla R', 5, 6)] })._micPlan('main');
  assert.strictEqual(dims(named, 'pair').length, 0);
});

test('no dimension along a line a mic stands on', () => {
  const r = session({ mics: [mic('c', 1, 'Centre', 0.05, 10), mic('e', 2, 'Edge', 6, 0.05)] })._micPlan('main');
  assert.deepStrictEqual(plain(dims(r, 'centre').map((d) => d.group.ms[0].name)), ['Edge']);
  assert.deepStrictEqual(plain(dims(r, 'depth').map((d) => d.group.ms[0].name)), ['Centre']);
  assert.strictEqual(dims(r, 'pair').length, 0);
});

test('two mics on one spot share a marker with a badge and two label lines without heights', () => {
  const r = session({ mics: [mic('a', 3, 'Harp', -20, 20), mic('b', 4, 'Harp 2', -20.01, 20.02)] })._micPlan('main');
  assert.strictEqual(r.layout.groups.length, 1);
  const label = r.layout.labels[0];
  assert.deepStrictEqual(plain(label.lines.map((l) => l.text)), ['3 Harp', '4 Harp 2']);
  assert.strictEqual((r.svg.match(/class="plan-marker"/g) || []).length, 1);
  assert.match(r.svg, /class="plan-badge"[^>]*>2</);
  const single = session({ mics: [mic('a', 3, 'Harp', -20, 20)] })._micPlan('main');
  assert.strictEqual(single.layout.labels[0].lines[0].text, "3 Harp  ↕8'");
});

test('labels never overlap markers or each other, also in a crowded plan', () => {
  const crowded = [];
  for (let i = 0; i < 36; i++) crowded.push(mic('m' + i, i + 1, 'Spot ' + (i + 1), -15 + (i % 9) * 3.5, 4 + Math.floor(i / 9) * 3));
  for (const list of [SAMPLE, crowded]) {
    const r = session({ mics: list })._micPlan('main');
    const markers = [...r.layout.markerBoxes.values()];
    const labels = r.layout.labels.map((l) => l.box);
    assert.strictEqual(labels.length, r.layout.groups.length);
    labels.forEach((b, i) => {
      assert.ok(!markers.some((m) => overlap(m, b)), `label ${i} overlaps a marker`);
      assert.ok(!labels.some((o, j) => j !== i && overlap(o, b)), `label ${i} overlaps a label`);
      assert.ok(b.x0 >= 2 && b.x1 <= 798 && b.y0 >= 2 && b.y1 <= 558, `label ${i} leaves the page`);
    });
  }
});

test('plan texts and colours from the session cannot add markup', () => {
  const evil = '<img src=x onerror=alert(1)>';
  const chairs = [{ id: 'c', label: evil, section: 'nope', x: 0, z: 10, ww: 2, wd: 2 }];
  const r = session({ chairs, mics: [mic('a', '"><svg onload=alert(1)>', evil, 3, 5, 'Tall boom', { color: '"/><script>' })] })._micPlan('main');
  assert.doesNotMatch(r.svg, /<img|<script|<svg onload/);
  assert.match(r.svg, /&lt;img src=x onerror=alert\(1\)&gt;/);
  // Unknown section: the chair is drawn in the strings colour.
  assert.match(r.svg, /class="plan-chair"[^>]*fill="#d4894a18"/);
});

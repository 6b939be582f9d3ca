'use strict';
// The seating generators: string arcs, straight rows and the built-in layouts.
const test = require('node:test');
const assert = require('node:assert');
const { sharedWeb } = require('../support/load-web');
const { plain } = require('../support/records');

// Arrays of this realm, so deepStrictEqual compares values only.
const xz = (list) => Array.from(list, (p) => [p.x, p.z]);

// The generators only read the seating's tables and return new lists: the
// orchestra's scripts, loaded once on their markup, serve every test.
let doc;
let page;
sharedWeb(test, (d) => { doc = d; page = d.window; }, { features: ['orchestra'] });

test('seat rounding takes halves away from zero on both sides', () => {
  const cases = [[0.125, 0.13], [-0.125, -0.13], [-8.915000001, -8.92], [1.5, 1.5], [-0.004, 0], [0, 0]];
  for (const [v, want] of cases) assert.strictEqual(page._seatRound2(v), want, String(v));
  assert.ok(Object.is(page._seatRound2(-0.001), 0), 'no negative zero');
  // A seating mirrored across the centre line stays a mirror image.
  const cfg = { cz: 4, rows: [8], inset: 1.25, gap: 1.2, left: [[{ sec: 'a', n: 3, sp: 2.5 }]], right: [[{ sec: 'b', n: 3, sp: 2.5 }]] };
  const out = page._arcLayout(cfg);
  assert.deepStrictEqual(xz(out.a).map(([x, z]) => [-x, z]), xz(out.b));
});

test('the American arcs give the documented seats, and equal the default strings', () => {
  const a = page._arcLayout(doc.run('_SEAT_AMERICAN'));
  assert.deepStrictEqual(xz(a.v1.slice(0, 3)), [[-8.92, 5.2], [-8.04, 8.05], [-13.2, 5.2]]);
  assert.deepStrictEqual(xz([a.v2[0], a.vc[0], a.vla[0], a.db[0], a.db.at(-1)]),
    [[-5.36, 11.23], [8.92, 5.2], [4.52, 11.78], [21.72, 5.2], [24.21, 13.48]]);
  assert.deepStrictEqual(plain(Object.keys(a).map((k) => [k, a[k].length])), [['v1', 15], ['v2', 13], ['vc', 9], ['vla', 10], ['db', 7]]);
  // The first seat on each side of every row sits at z 5.2.
  const firstX = [-8.92, -13.2, -17.46, -21.72, -25.97];
  const rowsFirstLeft = [a.v1[0], a.v1[2], a.v1[5], a.v1[8], a.v1[11]];
  assert.deepStrictEqual(xz(rowsFirstLeft), firstX.map((x) => [x, 5.2]));
  const rowsFirstRight = [a.vc[0], a.vc[2], a.vc[5], a.db[0], a.db[4]];
  assert.deepStrictEqual(xz(rowsFirstRight), firstX.map((x) => [-x, 5.2]));
  const strings = doc.run('INSTRUMENTS').slice(0, 54);
  assert.deepStrictEqual(xz(strings), xz([...a.v1, ...a.v2, ...a.vla, ...a.vc, ...a.db]));
});

test('the arc walk: inset, spacing, run gaps, offsets and skipped runs', () => {
  const r = 10;
  const seat = (s, sign = -1) => [page._seatRound2(sign * r * Math.cos(s / r)), page._seatRound2(4 + r * Math.sin(s / r))];
  const cfg = {
    cz: 4, rows: [r], inset: 1, gap: 2,
    left: [[{ sec: 'a', n: 2, sp: 3 }, { sec: 'b', n: 0, sp: 9 }, null, { sec: 'c', n: 1, sp: 4, off: 0.5 }]],
  };
  const out = page._arcLayout(cfg);
  // a at 1 and 4; c after a's spacing plus the gap plus its offset: 4 + 3 + 2 + 0.5.
  assert.deepStrictEqual(xz(out.a), [seat(1), seat(4)]);
  assert.deepStrictEqual(xz(out.c), [seat(9.5)]);
  assert.ok(!('b' in out), 'a run without seats adds nothing');
  // A row with no runs on a side has no seats there.
  assert.deepStrictEqual(plain(Object.keys(page._arcLayout({ cz: 4, rows: [9], inset: 1.2, gap: 1.2, left: [], right: [] }))), []);
});

test('straight rows and chair records', () => {
  assert.deepStrictEqual(xz(page._line(20, -4.5, 3, 3)), [[-4.5, 20], [-1.5, 20], [1.5, 20]]);
  assert.deepStrictEqual(xz(page._line(1, 0.1, 3, 0.2)), [[0.1, 1], [0.3, 1], [0.5, 1]]);
  const chairs = JSON.parse(JSON.stringify(page._chairs('ch_fl', 'Fl', 'woodwind', [{ x: 1, z: 2 }, { x: 3, z: 4 }])));
  assert.deepStrictEqual(chairs, [
    { id: 'ch_fl0', label: 'Fl', section: 'woodwind', x: 1, z: 2, ww: 2, wd: 2 },
    { id: 'ch_fl1', label: 'Fl', section: 'woodwind', x: 3, z: 4, ww: 2, wd: 2 },
  ]);
});

test('antiphonal symphony: strings moved chair by chair, the rest as in the default', () => {
  const g = page._genPhillyStrings();
  const def = doc.run('_instrumentsOriginal');
  assert.strictEqual(g.length, 89);
  assert.deepStrictEqual(Array.from(g, (s) => s.id), Array.from(def, (s) => s.id));
  const at = (id) => { const s = g.find((k) => k.id === id); return [s.x, s.z]; };
  assert.deepStrictEqual([at('v1a'), at('v2a'), at('vca'), at('dba'), at('pic')],
    [[-8.92, 5.2], [8.92, 5.2], [-5.36, 11.23], [-21.72, 5.2], [-7.5, 23.5]]);
  const vca = g.find((k) => k.id === 'vca');
  assert.deepStrictEqual([vca.label, vca.section, vca.ww, vca.wd], ['Vc', 'strings', 2.2, 2.2]);
  // Every string chair got a seat of its own; non-strings did not move.
  const strings = g.filter((s) => s.section === 'strings');
  assert.strictEqual(new Set(strings.map((s) => s.x + ',' + s.z)).size, 54);
  for (let i = 54; i < 89; i++) assert.deepStrictEqual([g[i].x, g[i].z], [def[i].x, def[i].z]);
  // The sides: first violins and cellos left, seconds and violas right.
  const side = (label) => new Set(g.filter((s) => s.label === label).map((s) => Math.sign(s.x)));
  assert.deepStrictEqual([...side('Vln I')], [-1]);
  assert.deepStrictEqual([...side('Vc')], [-1]);
  assert.deepStrictEqual([...side('Vln II')], [1]);
  assert.deepStrictEqual([...side('Vla')], [1]);
});

test('chamber orchestra: 34 chairs with the documented seats', () => {
  const g = JSON.parse(JSON.stringify(page._genChamber()));
  assert.strictEqual(g.length, 34);
  const of = (label) => g.filter((s) => s.label === label);
  assert.deepStrictEqual(['Vln I', 'Vln II', 'Vla', 'Vc', 'Db', 'Fl', 'Ob', 'Cl', 'Bn', 'Hn', 'Tp', 'Timp'].map((l) => of(l).length),
    [6, 5, 4, 4, 2, 2, 2, 2, 2, 2, 2, 1]);
  assert.deepStrictEqual(xz([of('Vln II')[0]]), [[-5.36, 11.23]]);
  assert.deepStrictEqual(of('Db'), [
    { id: 'ch_db0', label: 'Db', section: 'strings', x: 17.46, z: 5.2, ww: 2.2, wd: 2.2 },
    { id: 'ch_db1', label: 'Db', section: 'strings', x: 16.66, z: 9.36, ww: 2.2, wd: 2.2 },
  ]);
  assert.deepStrictEqual(of('Hn').map((s) => [s.id, s.x, s.z, s.section, s.ww]), [['ch_hn0', -11, 26.5, 'brass', 2.2], ['ch_hn1', -8, 26.5, 'brass', 2.2]]);
  assert.deepStrictEqual(xz(of('Ob')), [[1.5, 20], [4.5, 20]]);
  assert.deepStrictEqual(xz(of('Bn')), [[1.5, 23.5], [4.5, 23.5]]);
  assert.deepStrictEqual(of('Timp'), [{ id: 'ch_tmp', label: 'Timp', section: 'percussion', x: 0, z: 30, ww: 4, wd: 4 }]);
  assert.deepStrictEqual(g.slice(0, 2).map((s) => s.id), ['ch_v10', 'ch_v11']);
  assert.strictEqual(new Set(g.map((s) => s.id)).size, 34);
});

test('string orchestra: 29 chairs, basses alone on the fourth row, on the left', () => {
  const g = plain(page._genStringOrch());
  assert.strictEqual(g.length, 29);
  const of = (label) => g.filter((s) => s.label === label);
  assert.deepStrictEqual(['Vln I', 'Vln II', 'Vla', 'Vc', 'Db'].map((l) => of(l).length), [8, 7, 6, 5, 3]);
  assert.deepStrictEqual(xz([of('Vla')[0], of('Vc')[0]]), [[-5.36, 11.23], [5.36, 11.23]]);
  assert.deepStrictEqual(plain(of('Db').map((s) => [s.id, s.x, s.z, s.ww])), [['so_db0', -21.72, 5.2, 2.2], ['so_db1', -21.07, 9.39, 2.2], ['so_db2', -19.62, 13.38, 2.2]]);
  const onRow4 = g.filter((s) => Math.abs(Math.hypot(s.x, s.z - 4) - 21.75) < 0.05);
  assert.deepStrictEqual(onRow4.map((s) => s.label), ['Db', 'Db', 'Db']);
});

test('each call returns a new list that shares nothing with the last one or the default', () => {
  for (const gen of ['_genPhillyStrings', '_genChamber', '_genStringOrch']) {
    const a = page[gen]();
    const b = page[gen]();
    assert.deepStrictEqual(a, b, gen);
    a[0].x = 999;
    a.pop();
    assert.notStrictEqual(b[0].x, 999, gen);
    assert.notStrictEqual(a.length, b.length, gen);
  }
  const p = page._genPhillyStrings();
  p[60].x = 999;
  assert.notStrictEqual(doc.run('_instrumentsOriginal[60].x'), 999);
  assert.notStrictEqual(doc.run('INSTRUMENTS[60].x'), 999);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadStage } = require('../support/stage-load');

const plain = (v) => JSON.parse(JSON.stringify(v));
const pos = (c) => [c.x, c.z];

test('the default seating: 89 chairs in order, with exact positions and footprints', () => {
  const c = loadStage();
  const seats = c.run('INSTRUMENTS');
  assert.strictEqual(seats.length, 89);
  const byId = Object.fromEntries(seats.map((s) => [s.id, s]));
  assert.strictEqual(Object.keys(byId).length, 89, 'ids are unique');
  const cases = [
    [0, { id: 'v1a', label: 'Vln I', section: 'strings', x: -8.92, z: 5.2, ww: 2, wd: 2 }],
    [14, { id: 'v1o', label: 'Vln I', section: 'strings' }],
    [15, { id: 'v2a', label: 'Vln II', x: -5.36, z: 11.23 }],
    [28, { id: 'vla', label: 'Vla', x: 4.52, z: 11.78, ww: 2, wd: 2 }],
    [38, { id: 'vca', label: 'Vc', x: 8.92, z: 5.2, ww: 2.2, wd: 2.2 }],
    [47, { id: 'dba', label: 'Db', x: 21.72, z: 5.2, ww: 2.4, wd: 2.6 }],
    [53, { id: 'dbg', label: 'Db', x: 24.21, z: 13.48 }],
    [54, { id: 'pic', label: 'Picc', section: 'woodwind', x: -7.5, z: 23.5, ww: 1.8, wd: 1.8 }],
    [79, { id: 'tmp', label: 'Timp', section: 'percussion', x: -6.5, z: 35, ww: 4, wd: 4 }],
    [86, { id: 'hp2', label: 'Harp 2', section: 'harp', x: -23, z: 23.5 }],
    [88, { id: 'cel', label: 'Cel', section: 'keyboard', x: -21, z: 30.5, ww: 2.4, wd: 2 }],
  ];
  for (const [i, want] of cases) {
    for (const [k, v] of Object.entries(want)) assert.strictEqual(seats[i][k], v, `chair ${i} ${k}`);
  }
  const counts = {};
  for (const s of seats) counts[s.label] = (counts[s.label] || 0) + 1;
  assert.deepStrictEqual([counts['Vln I'], counts['Vln II'], counts.Vla, counts.Vc, counts.Db, counts.Perc], [15, 13, 10, 9, 7, 5]);
  assert.ok(seats.every((s) => !('facing' in s) && !('riser' in s)));
});

test('the built-in copy and the reset snapshot are separate from the live seating', () => {
  const c = loadStage();
  c.run('INSTRUMENTS[0].x = 99');
  assert.strictEqual(c.run('_instrumentsOriginal[0].x'), -8.92);
  assert.strictEqual(c.run('_instrumentsSnapshot[0].x'), -8.92);
  c.saveResetSnapshot();
  assert.strictEqual(c.run('_instrumentsSnapshot[0].x'), 99);
  c.run('INSTRUMENTS[0].x = 1');
  assert.strictEqual(c.run('_instrumentsSnapshot[0].x'), 99);
  // The built-in seating cannot be changed by accident.
  assert.throws(() => c.run("'use strict'; _instrumentsOriginal[0].x = 5"), /read only/);
  assert.throws(() => c.run("'use strict'; _instrumentsOriginal.push({})"), /not extensible/);
});

test('heading rule: own facing, studio, podium-facing sections, the rest', () => {
  const c = loadStage();
  const cases = [
    ['hall', { x: -8.92, z: 5.2, section: 'strings' }, Math.atan2(-8.92, 2.7)],
    ['hall', { x: 0, z: 2.5, section: 'strings' }, 0], // on the podium point
    ['hall', { x: 0, z: 1, section: 'strings' }, Math.PI], // downstage of it
    ['hall', { x: 5, z: 27, section: 'brass' }, Math.atan2(5, 24.5)],
    ['hall', { x: -4.5, z: 23.5, section: 'woodwind' }, Math.atan2(-4.5, 21)],
    ['hall', { x: -15, z: 39, section: 'percussion' }, 0],
    ['hall', { x: -27, z: 20, section: 'harp' }, 0],
    ['hall', { x: -8, z: 5, section: 'mystery' }, 0],
    ['hall', { x: -8.92, z: 5.2, section: 'strings', facing: 0 }, 0],
    ['hall', { x: -8.92, z: 5.2, section: 'strings', facing: null }, Math.atan2(-8.92, 2.7)],
    ['hall', { x: -8.92, z: 5.2, section: 'strings', facing: '30' }, Math.atan2(-8.92, 2.7)],
    ['studio', { x: -8.92, z: 5.2, section: 'strings' }, 0],
    ['studio', { x: -8.92, z: 5.2, section: 'strings', facing: -90 }, -Math.PI / 2],
  ];
  for (const [venue, chair, want] of cases) {
    c.run(`VENUE = '${venue}'`);
    assert.ok(Math.abs(c._chairFacing(chair) - want) < 1e-12, `${venue} ${JSON.stringify(chair)}`);
  }
});

test('footprint corners are turned by the heading, in front-left, front-right, back-right, back-left order', () => {
  const c = loadStage();
  c.run("VENUE = 'hall'");
  const near = (a, b) => a.every((p, i) => Math.abs(p[0] - b[i][0]) < 1e-12 && Math.abs(p[1] - b[i][1]) < 1e-12);
  const square = plain(c._chairCorners({ x: 10, z: 20, facing: 0 }, 1, 2));
  assert.ok(near(square, [[9, 22], [11, 22], [11, 18], [9, 18]]), JSON.stringify(square));
  const turned = plain(c._chairCorners({ x: 0, z: 0, facing: 90 }, 1, 2));
  // A quarter turn: across becomes depth.
  assert.ok(near(turned, [[2, 1], [2, -1], [-2, -1], [-2, 1]]), JSON.stringify(turned));
  // A podium-facing chair keeps its depth axis on the line to the podium.
  const chair = { x: -8, z: 10.5, section: 'strings' };
  const [fl, fr, br, bl] = plain(c._chairCorners(chair, 1, 1));
  const mid = [(fl[0] + fr[0] - br[0] - bl[0]) / 2, (fl[1] + fr[1] - br[1] - bl[1]) / 2];
  const toChair = [chair.x, chair.z - 2.5];
  assert.ok(Math.abs(mid[0] * toChair[1] - mid[1] * toChair[0]) < 1e-9, 'depth axis is parallel to the podium line');
});

test('chair colours: string shades, section colours, unknown sections as strings', () => {
  const c = loadStage();
  const cases = [
    [{ section: 'strings', label: 'Vln I' }, '#e8a45a'],
    [{ section: 'strings', label: 'Db' }, '#3fae52'],
    [{ section: 'strings', label: 'Violin' }, '#d4894a'],
    [{ section: 'woodwind', label: 'Vln I' }, '#5aaad4'],
    [{ section: 'keyboard', label: 'Piano' }, '#a8c8b8'],
    [{ section: 'nonsense', label: 'X' }, '#d4894a'],
    [{ section: 'constructor', label: 'X' }, '#d4894a'],
    [{ section: '__proto__', label: 'X' }, '#d4894a'],
    [{ section: 'toString', label: 'X' }, '#d4894a'],
    [{ section: 'strings', label: 'constructor' }, '#d4894a'],
    [{ section: 'strings', label: '__proto__' }, '#d4894a'],
  ];
  for (const [chair, want] of cases) assert.strictEqual(c.instColor(chair), want, JSON.stringify(chair));
  // A custom section named like a prototype key is an ordinary entry.
  c.run("INST_SECTIONS['__proto__'] = { color: '#123456', label: 'Odd' }");
  assert.strictEqual(c.instColor({ section: '__proto__', label: 'X' }), '#123456');
  assert.strictEqual(c.instColor({ section: 'strings', label: 'Vla' }), '#d8dde6');
  assert.deepStrictEqual(plain(c.run('Object.keys(INST_SECTIONS)')),
    ['strings', 'woodwind', 'brass', 'percussion', 'harp', 'keyboard', '__proto__']);
});

test('the record sanitiser accepts exactly the own section keys', () => {
  const c = loadStage();
  for (const [section, want] of [['brass', 'brass'], ['Strings', 'strings'], ['constructor', 'strings'], ['__proto__', 'strings'], ['hasOwnProperty', 'strings']]) {
    assert.strictEqual(c._sanitizeInst({ section }).section, want, section);
  }
});

test('hiding the instrument layer restyles both buttons and redraws', () => {
  const buttons = { btnInstLayer: { style: {} }, spToggleBtn: { style: {} } };
  let draws = 0;
  const c = loadStage({ document: { getElementById: (id) => buttons[id] || null }, draw() { draws++; } });
  c.toggleInstrumentLayer();
  assert.strictEqual(c.run('showInstruments'), false);
  assert.strictEqual(buttons.btnInstLayer.style.cssText, 'border-color:var(--border);color:var(--muted);background:none');
  assert.strictEqual(buttons.spToggleBtn.style.cssText, buttons.btnInstLayer.style.cssText);
  c.toggleInstrumentLayer();
  assert.strictEqual(buttons.spToggleBtn.style.cssText, 'border-color:#c8844c;color:#c8844c;background:rgba(200,132,76,0.12)');
  assert.strictEqual(draws, 2);
});

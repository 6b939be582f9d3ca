'use strict';
// The seating on stage: the built-in chairs, headings, footprints, colours
// and the instrument layer.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument, pastStartup } = require('../support/document');
const { loadModel, loadWeb } = require('../support/load-web');
const { plain } = require('../support/records');
const { useCanvasRecorder, nextFrame } = require('../support/browser-fakes');
const { useFakeClock } = require('../support/ai-fakes');

// The seating's rules and tables: the orchestra's scripts on their markup,
// as the page loads them, before anything has changed the seating.
const orchestra = () => loadWeb({ features: ['orchestra'] });

test('the default seating: 89 chairs in order, with exact positions and footprints', async () => {
  const doc = await orchestra();
  const page = doc.window;
  const seats = doc.run('INSTRUMENTS');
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
  doc.close();
});

test('the built-in copy and the reset snapshot are separate from the live seating', async () => {
  const doc = await orchestra();
  const page = doc.window;
  doc.run('INSTRUMENTS[0].x = 99');
  assert.strictEqual(doc.run('_instrumentsOriginal[0].x'), -8.92);
  assert.strictEqual(doc.run('_instrumentsSnapshot[0].x'), -8.92);
  page.saveResetSnapshot();
  assert.strictEqual(doc.run('_instrumentsSnapshot[0].x'), 99);
  doc.run('INSTRUMENTS[0].x = 1');
  assert.strictEqual(doc.run('_instrumentsSnapshot[0].x'), 99);
  // The built-in seating cannot be changed by accident.
  assert.throws(() => doc.run("'use strict'; _instrumentsOriginal[0].x = 5"), /read only/);
  assert.throws(() => doc.run("'use strict'; _instrumentsOriginal.push({})"), /not extensible/);
  doc.close();
});

test('heading rule: own facing, studio, podium-facing sections, the rest', async () => {
  const doc = await orchestra();
  const page = doc.window;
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
    doc.run(`VENUE = '${venue}'`);
    assert.ok(Math.abs(page._chairFacing(chair) - want) < 1e-12, `${venue} ${JSON.stringify(chair)}`);
  }
  doc.close();
});

test('footprint corners are turned by the heading, in front-left, front-right, back-right, back-left order', async () => {
  const doc = await orchestra();
  const page = doc.window;
  doc.run("VENUE = 'hall'");
  const near = (a, b) => a.every((p, i) => Math.abs(p[0] - b[i][0]) < 1e-12 && Math.abs(p[1] - b[i][1]) < 1e-12);
  const square = plain(page._chairCorners({ x: 10, z: 20, facing: 0 }, 1, 2));
  assert.ok(near(square, [[9, 22], [11, 22], [11, 18], [9, 18]]), JSON.stringify(square));
  const turned = plain(page._chairCorners({ x: 0, z: 0, facing: 90 }, 1, 2));
  // A quarter turn: across becomes depth.
  assert.ok(near(turned, [[2, 1], [2, -1], [-2, -1], [-2, 1]]), JSON.stringify(turned));
  // A podium-facing chair keeps its depth axis on the line to the podium.
  const chair = { x: -8, z: 10.5, section: 'strings' };
  const [fl, fr, br, bl] = plain(page._chairCorners(chair, 1, 1));
  const mid = [(fl[0] + fr[0] - br[0] - bl[0]) / 2, (fl[1] + fr[1] - br[1] - bl[1]) / 2];
  const toChair = [chair.x, chair.z - 2.5];
  assert.ok(Math.abs(mid[0] * toChair[1] - mid[1] * toChair[0]) < 1e-9, 'depth axis is parallel to the podium line');
  doc.close();
});

test('chair colours: string shades, section colours, unknown sections as strings', async () => {
  const doc = await orchestra();
  const page = doc.window;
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
  for (const [chair, want] of cases) assert.strictEqual(page.instColor(chair), want, JSON.stringify(chair));
  // A custom section named like a prototype key is an ordinary entry.
  doc.run("INST_SECTIONS['__proto__'] = { color: '#123456', label: 'Odd' }");
  assert.strictEqual(page.instColor({ section: '__proto__', label: 'X' }), '#123456');
  assert.strictEqual(page.instColor({ section: 'strings', label: 'Vla' }), '#d8dde6');
  assert.deepStrictEqual(plain(doc.run('Object.keys(INST_SECTIONS)')),
    ['strings', 'woodwind', 'brass', 'percussion', 'harp', 'keyboard', '__proto__']);
  doc.close();
});

test('the record sanitiser accepts exactly the own section keys', async () => {
  const model = await loadModel();
  for (const [section, want] of [['brass', 'brass'], ['Strings', 'strings'], ['constructor', 'strings'], ['__proto__', 'strings'], ['hasOwnProperty', 'strings']]) {
    assert.strictEqual(model._sanitizeInst({ section }).section, want, section);
  }
});

test('hiding the instrument layer restyles its button and paints the stage without the chairs', async () => {
  let canvas = null;
  let clock;
  const doc = await openDocument({ before: (window) => { canvas = useCanvasRecorder(window); clock = useFakeClock(window); } });
  // The start-up paints again after its delayed resizes; let those pass.
  await pastStartup(doc, clock);
  const button = doc.document.getElementById('spToggleBtn');
  const look = () => [button.style.borderColor, button.style.color, button.style.background];
  const paintAfter = async (action) => {
    await nextFrame(doc);
    canvas.clear();
    const before = doc.run('_stagePaintCount');
    action();
    await nextFrame(doc);
    return { paints: doc.run('_stagePaintCount') - before, texts: canvas.texts() };
  };

  const hidden = await paintAfter(() => doc.run('toggleInstrumentLayer()'));
  assert.strictEqual(doc.run('showInstruments'), false);
  assert.deepStrictEqual(look(), ['var(--border)', 'var(--muted)', 'none']);
  assert.strictEqual(hidden.paints, 1);
  assert.ok(!hidden.texts.includes('Timp'), 'no chair labels on stage');
  assert.ok(hidden.texts.includes('Main L'), 'the microphones are still drawn');

  const shown = await paintAfter(() => button.click());
  assert.strictEqual(doc.run('showInstruments'), true);
  assert.deepStrictEqual(look(), ['rgb(200, 132, 76)', 'rgb(200, 132, 76)', 'rgba(200, 132, 76, 0.12)']);
  assert.strictEqual(shown.paints, 1);
  assert.ok(shown.texts.includes('Timp'));
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

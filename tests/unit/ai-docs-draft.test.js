'use strict';
// The session-draft builder: the input-list conventions (dittos, spare rows,
// heights, makers, stands), the seating guesses, the plot's placements,
// players and panels, and the section helpers the sketch reading shares.
const test = require('node:test');
const assert = require('node:assert');
const { sharedWeb } = require('../support/load-web');
const { plain } = require('../support/records');

// The draft builder's scripts and those it builds from (the built-in seating,
// the mic catalogue and colours), on their markup.
let doc;
sharedWeb(test, (d) => { doc = d; }, { features: ['ai-import', 'ai', 'ai-media', 'sessions', 'orchestra', 'mics'] });

const call = (name, ...args) => plain(doc.window[name](...args));
const build = (list, plot, options) => plain(doc.window._docBuildSession(list, plot, options));
const row = (ch, source, cells = {}) => ({ ch, source, mic: '', stand: '', preamp: '', fader: '', gain: '', height: '', comments: '', ...cells });
const listOf = (...channels) => ({ header: {}, channels, extras: '' });

test('heights read in every notation an input list uses', () => {
  const cases = [
    ["7' 4\"", 7.3333], ['7’4”', 7.3333], ['7 ft 4 in', 7.3333], ['7-4', 7.3333], ['88"', 7.3333], ['88 inches', 7.3333],
    ['2.5m', 8.2021], ['2.5 M', 8.2021], ['12', 12], ['30', 30], ['34.5', 2.875], ['12 feet', 12],
    ['on riser 9\'6 behind', 9.5], ['approx 14\' over podium', 14],
    ['', null], ['   ', null], ['high', null], [null, null], [undefined, null],
    // A decimal comma, as European spreadsheets write it.
    ['3,4 m', 11.1549], ['1,5m', 4.9213], ['7,5', 7.5], ["9,5'", 9.5], ['7\' 4,5"', 7.375],
    ['1,5,7', null], ['1.000,5 m', null], ['3, 4 m', null],
  ];
  for (const [text, want] of cases) {
    const got = doc.window._parseFtIn(text);
    if (want === null) assert.strictEqual(got, null, JSON.stringify(text));
    else assert.ok(Math.abs(got - want) < 1e-3, `${JSON.stringify(text)} → ${got}`);
  }
});

test('makers go in front of the model when they can be told', () => {
  const cases = [
    ['MK4 Schoeps', 'Schoeps MK4'],
    ['KM184', 'Neumann KM184'],
    ['MKH 8020', 'Sennheiser MKH 8020'],
    ['4006', 'DPA 4006'],
    ['Schoeps  MK21', 'Schoeps MK21'],
    ['neumann u87', 'neumann u87'],
    ['M930 Microtech Gefell', 'Microtech Gefell M930'],
    ['M930 Gefell', 'Gefell M930'],
    ['Microtech Gefell M930', 'Microtech Gefell M930'],
    ['M88', 'Beyerdynamic M88'],
    ['C42', 'Josephson C42'],
    ['BM9', 'BM9'],
    ['R-121', 'Royer R-121'],
    ['414 XLS', 'AKG 414 XLS'],
    ['homemade thing', 'homemade thing'],
    ['', ''],
  ];
  for (const [text, want] of cases) assert.strictEqual(doc.window._docCanonModel(text), want, text);
});

test('stand names and the default height each stand gives', () => {
  const cases = [
    ['tall boom', false, 'Tall Boom', 8],
    ['regular boom', false, 'Regular Boom', 7],
    ["manfrotto 12'", false, "Manfrotto 12'", 8],
    ['hang from grid', false, 'Suspended / Flown', 12],
    ['Rigging point', false, 'Suspended / Flown', 12],
    ['Flown', true, 'Flown', 12],
    ['short  boom', true, 'Short Boom', 5],
    ['', false, '', 7],
  ];
  for (const [text, keep, name, height] of cases) {
    const stand = doc.window._docCanonStand(text, keep);
    assert.strictEqual(stand, name, text);
    assert.strictEqual(doc.window._docDefaultHeight(stand), height, text);
  }
});

test('ditto marks take the row above; a stand ditto carries its rest to the notes', () => {
  const rows = call('_docResolveDitto', [
    row(1, 'Vln I', { mic: 'KM184', stand: 'Tall boom', comments: 'principal only', preamp: 'Grace' }),
    row(2, 'Vln II', { mic: '//', stand: '// on riser', comments: 'ditto angled down', preamp: '〃' }),
    row(3, 'Vla', { mic: '"', stand: 'do.', comments: 'same', preamp: "''" }),
    row(4, 'Vc', { mic: '"Big" cardioid', stand: 'Ditto', comments: '' }),
  ]);
  assert.deepStrictEqual(rows.map((r) => [r.mic, r.stand, r.comments, r.preamp, r._extra]), [
    ['KM184', 'Tall boom', 'principal only', 'Grace', []],
    ['KM184', 'Tall boom', 'principal only; angled down', 'Grace', ['on riser']],
    ['KM184', 'Tall boom', 'principal only; angled down', 'Grace', []],
    ['"Big" cardioid', 'Tall boom', '', '', []],
  ]);
});

test('rows: spares are skipped and counted, channels fill in, cells become mic fields', () => {
  const d = build(listOf(
    row(1, 'Main L', { mic: 'MK2H', stand: 'hang', height: "12'6\"", gain: '+42 dB', preamp: ' Neve ', fader: '3', comments: 'tree' }),
    row(2, 'SPARE'),
    row(3, '  '),
    row(null, 'Harp', { mic: 'KM184', stand: '// on riser', gain: 'tbd' }),
    row('7', 'Hall L', { fader: 'none' }),
    'not a record',
  ), null, null);
  assert.deepStrictEqual(d.mics.map((m) => [m.ch, m.name, m.model, m.stand, m.preamp, m.gain, m.height, m.notes]), [
    [1, 'Main L', 'Schoeps MK2H', 'Suspended / Flown', 'Neve', 42, 12.5, 'tree · Fader 3'],
    [2, 'Harp', 'Neumann KM184', 'Suspended / Flown', '', '', 12, 'on riser'],
    [7, 'Hall L', '', '', '', '', 7, ''],
  ]);
  assert.ok(d.mics.every((m, i) => m.color === doc.run('MIC_COLORS')[i % 8] && /^doc_[0-9a-z]+_\d+$/.test(m.id)));
  assert.strictEqual(d.notes[0], '2 spare channels skipped');
  assert.strictEqual(d.confidence, 'high');
  assert.strictEqual(d.venue, 'hall');
});

test('a height written but not understood takes the stand default, marked on its mic and in the notes', () => {
  const d = build(listOf(
    row(1, 'Vla', { height: 'about three metres', stand: 'Short boom' }),
    row(2, 'Vc', { height: '3,4 m' }),
    row(3, 'Db', { height: '' }),
    row(4, 'Hn', { height: '0' }),
    row(5, 'Tp', { height: 'x'.repeat(60) }),
  ), null, null);
  assert.deepStrictEqual(d.mics.map((m) => [m.name, m.height, m._heightText]), [
    ['Vla', 5, 'about three metres'], ['Vc', 11.15, undefined], ['Db', 7, undefined], ['Hn', 7, '0'], ['Tp', 7, 'x'.repeat(60)],
  ]);
  assert.ok(d.notes.includes("3 heights not understood — their stands' defaults are used: Vla \"about three metres\", Hn \"0\", Tp \""
    + 'x'.repeat(39) + '…"'), d.notes.join(' | '));
  const one = build(listOf(row(1, 'Vla', { height: 'tall' })), null, null);
  assert.ok(one.notes.includes("1 height not understood — its stand's default is used: Vla \"tall\""), one.notes.join(' | '));
  // The preview marks the mic.
  doc.window._renderDocPreview(one, 'docs');
  const marker = doc.document.querySelector('#aiResults-docs .doc-unread');
  assert.strictEqual(marker && marker.title, 'Height "tall" not understood — the stand\'s default is used');
});

test('a decimal comma in a gain, and a minus as documents write it', () => {
  const d = build(listOf(row(1, 'Vla', { gain: '-2,5 dB' }), row(2, 'Vc', { gain: '+42' }), row(3, 'Db', { gain: '\u22126 dB' })), null, null);
  assert.deepStrictEqual(d.mics.map((m) => m.gain), [-2.5, 42, -6]);
});

// A gain cell is its first number, signed as lengths are; a number that a
// dash makes doubtful is no gain rather than another number.
test('a gain is the first number of its cell', () => {
  const cases = [
    ['40–45 dB', 40], ['30 to 40', 30], ['+48 / +52', 48], ['2\u22123', 2], ['2 - 3', 2], ['\u22126 dB', -6], ['\u20136', -6],
    ['- 6', -6], ['approx. 40', 40], ['Gain 38', 38], ['.5', 0.5], ['-0', 0], ['1,5 dB', 1.5], ['0', 0],
    ['\u201412', ''], ['2\u2212', ''], ['2-', ''], ['40 \u2013', ''], ['dB \u22126', ''], ['x\u201012', ''],
    ['', ''], ['tbd', ''], ['-', ''], ['\u2212', ''],
  ];
  const d = build(listOf(...cases.map(([gain], i) => row(i + 1, 'Vla ' + i, { gain }))), null, null);
  assert.deepStrictEqual(d.mics.map((m, i) => [cases[i][0], m.gain]), cases);
});

test('the seating guesses on the built-in seating', () => {
  const seats = doc.run('INSTRUMENTS');
  const centre = (label) => {
    const c = seats.filter((s) => s.label.replace(/\s*\d+$/, '') === label);
    return [c.reduce((s, x) => s + x.x, 0) / c.length, c.reduce((s, x) => s + x.z, 0) / c.length];
  };
  const near = (label, dx) => {
    const [x, z] = centre(label);
    return { x: Math.round((x + dx) * 10) / 10, z: Math.round((z - 1.5) * 10) / 10 };
  };
  const cases = [
    ['Hall L', { x: -20, z: -20 }], ['Amb R rear', { x: 20, z: -34 }], ['Room', { x: 0, z: -20 }],
    ['Main L', { x: -3.5, z: 9 }], ['Tree C', { x: 0, z: 9 }], ['Out', { x: 22, z: 9 }], ['Outrigger L', { x: -22, z: 9 }],
    ['ORTF', { x: 0, z: 8 }], ['AB L', { x: -4, z: 8 }], ['Choir R', { x: 8, z: 42 }],
    ['Vc', near('Vc', 0)], ['cello spot r', near('Vc', 3)], ['Second violins', near('Vln II', 0)],
    ['First violins', near('Vln I', 0)], ['Vln 2 L', near('Vln II', -3)], ['Tba', near('Tuba', 0)],
    ['Bassoon', near('Bn', 0)], ['Contrabassoon', near('CBn', 0)],
    ['Woodwinds L', (() => {
      const c = seats.filter((s) => ['Picc', 'Fl', 'Ob', 'EH', 'Cl', 'BCl', 'Bn', 'CBn'].includes(s.label.replace(/\s*\d+$/, '')));
      return { x: Math.round((c.reduce((s, x) => s + x.x, 0) / c.length - 4) * 10) / 10, z: Math.round((c.reduce((s, x) => s + x.z, 0) / c.length - 1.5) * 10) / 10 };
    })()],
    ['Kazoo', null], ['', null],
  ];
  for (const [name, want] of cases) assert.deepStrictEqual(call('_guessPosFromLayout', name), want, name);
});

test('a studio puts every mic off the plot in a front row; a hall guesses first', () => {
  const names = ['Vc', 'Hall L', 'Mystery 1', 'Mystery 2'];
  const list = listOf(...names.map((n, i) => row(i + 1, n)));
  const hall = build(list, null, null);
  assert.deepStrictEqual(hall.mics.map((m) => m._src), ['seating', 'seating', 'unplaced', 'unplaced']);
  assert.deepStrictEqual(hall.mics.slice(2).map((m) => [m.x, m.z]), [[-1.5, -3], [1.5, -3]]);
  assert.deepStrictEqual(hall.unplaced, ['Mystery 1', 'Mystery 2']);
  assert.ok(hall.notes.includes('2 not on the plot — placed in a row at the front: Mystery 1, Mystery 2'));
  for (const venue of ['Scoring Stage A', 'Abbey Road Studio 1', 'Live Room', 'The Sound Lab']) {
    const studio = build({ ...list, header: { venue } }, null, null);
    assert.strictEqual(studio.venue, 'studio', venue);
    assert.deepStrictEqual(studio.mics.map((m) => m.x), [-4.5, -1.5, 1.5, 4.5], venue);
  }
  const many = build(listOf(...Array.from({ length: 25 }, (_, i) => row(i + 1, 'Nothing ' + i))), null, { venue: 'studio' });
  assert.deepStrictEqual([many.mics[0].x, many.mics[1].x, many.mics[12].x, many.mics[24].x], [-33, -33, 0, 33]);
  const ten = build(listOf(...Array.from({ length: 10 }, (_, i) => row(i + 1, 'X' + i))), null, { venue: 'studio' });
  assert.deepStrictEqual(ten.mics.map((m) => m.x), [-13.5, -10.5, -7.5, -4.5, -1.5, 1.5, 4.5, 7.5, 10.5, 13.5]);
});

test('plot placements: by channel, by label in any spelling, and each plot row keeps its own', () => {
  const plot = {
    setting: 'concert_stage', reference: 'stage lip', confidence: 'medium', notes: 'Riser height: 8" for winds',
    placements: [
      { channels: [1, 2], label: 'Main pair', x: -1, z: 9, height: 13 },
      { channels: [], label: 'Harp', x: -20, z: 20, height: null },
      { channels: [3, 4], label: 'Vln spots', x: -6, z: 6, height: 9 },
      { channels: [], label: 'Cel. / Keys', x: -18, z: 28 },
      'junk',
    ],
    performers: [], panels: [],
  };
  const alone = build(null, plot, null);
  assert.deepStrictEqual(alone.mics.map((m) => [m.ch, m.name, m.x, m.z, m.height, m._src]), [
    [1, 'Main pair', -1, 9, 13, 'plot'],
    [2, 'Main pair', -1, 9, 13, 'plot'],
    [1, 'Harp', -20, 20, 7, 'plot'],
    [3, 'Vln spots', -6, 6, 9, 'plot'],
    [4, 'Vln spots', -6, 6, 9, 'plot'],
    [2, 'Cel. / Keys', -18, 28, 7, 'plot'],
  ]);
  const withList = build(listOf(row(3, 'Vln I'), row(4, 'Vln II', { height: '10' }), row(9, 'CEL KEYS')), plot, null);
  assert.deepStrictEqual(withList.mics.map((m) => [m.ch, m.x, m.z, m.height]), [[3, -6, 6, 9], [4, -6, 6, 10], [9, -18, 28, 7]]);
  assert.strictEqual(withList.reference, 'stage lip');
  assert.strictEqual(withList.confidence, 'medium');
  assert.strictEqual(build(null, { ...plot, confidence: '' }, null).confidence, 'medium');
  assert.strictEqual(build(null, null, null).confidence, 'low');
});

test('plot players become chairs: groups expand, single players keep risers and facings', () => {
  const plot = {
    setting: 'studio', notes: 'riser height = 8" throughout',
    placements: [],
    performers: [
      { instrument: 'Violins', x: 0, z: 10, count: 12 },
      { instrument: 'Cello', x: 40, z: 50, count: 1, facing_deg: null, riser_height_in: null, riser_angle_deg: -40 },
      { instrument: '', x: 2, z: -60, count: 0, riser_height_in: 16, riser_w_ft: 6, riser_d_ft: 0, riser_angle_deg: null, facing_deg: 200 },
      { instrument: 'Ghost', x: null, z: 3, count: 1 },
    ],
    panels: [
      { label: '', x: 5, z: 5, w_ft: null, d_ft: 0, angle_deg: null },
      { label: 'Flat', x: 'east', z: 5 },
      { label: 'Screen', x: -5, z: 12, w_ft: 8, d_ft: 0.3, angle_deg: 90 },
    ],
  };
  const d = build(null, plot, null);
  assert.strictEqual(d.venue, 'studio');
  const group = d.instruments.filter((c) => c.label === 'Violins');
  assert.strictEqual(group.length, 12);
  assert.deepStrictEqual([...new Set(group.map((c) => c.z))], [7, 10, 13]);
  assert.deepStrictEqual(group.filter((c) => c.z === 7).map((c) => c.x), [-6, -3, 0, 3, 6]);
  assert.deepStrictEqual(group[0], { id: 'sk_s0_0', x: -6, z: 7, label: 'Violins', section: 'strings', ww: 2, wd: 2 });
  const [cello, player] = d.instruments.slice(12);
  assert.deepStrictEqual(cello, { id: 'doc_p1', x: 32, z: 45, label: 'Cello', section: 'strings', ww: 2.4, wd: 2.4, riser: { h: 0.667, w: 4, d: 4, a: -40 }, facing: -40 });
  assert.deepStrictEqual(player, { id: 'doc_p2', x: 2, z: -40, label: 'Player', section: 'strings', ww: 2.4, wd: 2.4, riser: { h: 1.333, w: 6, d: 4, a: 0 }, facing: 180 });
  assert.strictEqual(d.instruments.length, 14);
  assert.strictEqual(d.notes[0], 'Risers: Cello 8", Player 16"');
  assert.deepStrictEqual(d.panels.map((p) => [p.label, p.x, p.z, p.w, p.d, p.a]), [['gobo', 5, 5, 4, 0.5, 0], ['Screen', -5, 12, 8, 0.3, 90]]);
});

test('section keys of player labels and the chairs a section expands to', () => {
  const keys = [
    ['Harp', 'harp'], ['HP 2', 'harp'], ['Celesta', 'keyboard'], ['Pno', 'keyboard'], ['Timp', 'percussion'],
    ['Bassoon', 'woodwind'], ['Contrabassoon', 'woodwind'], ['English horn', 'woodwind'], ['Cor anglais', 'woodwind'],
    ['Bsn 2', 'woodwind'], ['Fl', 'woodwind'], ['Sax', 'woodwind'], ['WW', 'woodwind'],
    ['Horns', 'brass'], ['Tba', 'brass'], ['Tbn 1', 'brass'], ['Tpt', 'brass'], ['Flugelhorn', 'brass'],
    ['Contrabass', 'strings'], ['Cello', 'strings'], ['Vln I', 'strings'], ['', 'strings'],
  ];
  for (const [label, key] of keys) assert.strictEqual(doc.window._sketchSectionKey(label), key, label);
  const rowsOf = (chairs) => [...new Set(chairs.map((c) => c.z))].map((z) => chairs.filter((c) => c.z === z).length);
  const cases = [
    [{ label: 'Vln I', x: 0, z: 10, count: 7 }, [4, 3], 2],
    [{ label: 'Vln I', x: 0, z: 10, count: 8, spanW: 20, spanD: 5 }, [6, 2], 2],
    [{ label: 'Timp', x: 0, z: 30, count: 1 }, [1], 4],
    [{ label: 'Perc', x: 0, z: 30, count: 3 }, [3], 2.4],
    [{ label: 'Harp', x: 0, z: 30, count: 2 }, [2], 2],
  ];
  for (const [section, rows, size] of cases) {
    const chairs = call('_sketchExpandSection', section, 3);
    assert.deepStrictEqual(rowsOf(chairs), rows, JSON.stringify(section));
    assert.ok(chairs.every((c, i) => c.ww === size && c.wd === size && c.id === 'sk_s3_' + i));
  }
  const seven = call('_sketchExpandSection', { label: 'Vln I', x: 0, z: 10, count: 7 }, 0);
  assert.deepStrictEqual(seven.slice(0, 5).map((c) => [c.x, c.z]), [[-4.5, 8.5], [-1.5, 8.5], [1.5, 8.5], [4.5, 8.5], [-3, 11.5]]);
  const edge = call('_sketchExpandSection', { label: 'Db', x: 40, z: -10, count: 2 }, 0);
  assert.deepStrictEqual(edge.map((c) => [c.x, c.z]), [[32, 1], [32, 1]]);
});

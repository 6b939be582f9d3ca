'use strict';
// The six answer shapes sent as structured output, and the demo answers:
// every shape as its table gives it, every demo answer valid under its own
// shape, and the stage size scaling the sample positions.
const test = require('node:test');
const assert = require('node:assert');
const { sharedWeb } = require('../support/load-web');

// The AI scripts on the AI dialog's markup: the demo answers read the stage
// size fields. (The sessions scripts give the dialog its address.)
let doc;
sharedWeb(test, (d) => { doc = d; }, { features: ['ai', 'sessions'], markup: ['ai'] });
const value = (code) => JSON.parse(doc.run(`JSON.stringify(${code})`));

const T = { type: 'string' };
const N = { type: 'number' };
const NN = { type: ['number', 'null'] };
const C = { type: 'string', enum: ['high', 'medium', 'low'] };
const obj = (props) => ({ type: 'object', properties: props, required: Object.keys(props), additionalProperties: false });
const list = (item) => ({ type: 'array', items: item });
const each = (names, form) => Object.fromEntries(names.map((n) => [n, form]));

const EXPECTED = {
  SCHEMA_MIC_OBS: obj({
    description: T, confidence: C,
    mics: list(obj({ name: T, type: T, side: T, section: T, x_estimate_ft: N, z_estimate_ft: N, height_ft: N, confidence: C, visual_notes: T })),
  }),
  SCHEMA_MIC_FINAL: obj({
    description: T, confidence: C,
    mics: list(obj({ ch: N, name: T, stand: T, height: N, x: N, z: N, reasoning: T, notes: T })),
  }),
  SCHEMA_SKETCH: obj({
    orientation: T, stage: obj({ width: NN, depth: NN }),
    mics: list(obj({ ch: NN, name: T, model: T, stand: T, height: NN, x: N, z: N, notes: T })),
    sections: list(obj({ label: T, x: N, z: N, count: N, spanW: NN, spanD: NN })),
    notes: T, confidence: C,
  }),
  SCHEMA_DOC_LIST: obj({
    header: obj(each(['title', 'date', 'venue', 'people', 'format'], T)),
    channels: list(obj({ ch: NN, ...each(['source', 'mic', 'stand', 'preamp', 'fader', 'gain', 'height', 'comments'], T) })),
    extras: T,
  }),
  SCHEMA_BRIEF: obj({
    summary: T, ensemble: T, venue: T,
    channels: list(obj({ ch: NN, ...each(['source', 'mic', 'stand', 'preamp', 'gain', 'height', 'comments'], T) })),
    notes: list(T),
  }),
  SCHEMA_DOC_PLOT: obj({
    setting: { type: 'string', enum: ['concert_stage', 'studio', 'other'] },
    orientation: T, reference: T,
    placements: list(obj({ channels: list(N), label: T, x: N, z: N, height: NN })),
    performers: list(obj({ instrument: T, x: N, z: N, count: N, ...each(['facing_deg', 'riser_height_in', 'riser_w_ft', 'riser_d_ft', 'riser_angle_deg'], NN) })),
    panels: list(obj({ label: T, x: N, z: N, ...each(['w_ft', 'd_ft', 'angle_deg'], NN) })),
    notes: T, confidence: C,
  }),
};

// Enough of JSON Schema for these shapes: types, enums, required,
// additionalProperties false, items. Answers the first problem, or null.
function problem(schema, v, at = '$') {
  const types = [].concat(schema.type);
  const typeOf = v === null ? 'null' : Array.isArray(v) ? 'array' : typeof v;
  if (!types.includes(typeOf)) return `${at}: ${typeOf} is not ${types}`;
  if (schema.enum && !schema.enum.includes(v)) return `${at}: ${v} not in ${schema.enum}`;
  if (typeOf === 'array') {
    for (let i = 0; i < v.length; i++) {
      const p = problem(schema.items, v[i], `${at}[${i}]`);
      if (p) return p;
    }
  }
  if (typeOf === 'object') {
    for (const k of schema.required) if (!(k in v)) return `${at}: ${k} missing`;
    for (const k of Object.keys(v)) {
      if (!(k in schema.properties)) return `${at}: ${k} not allowed`;
      const p = problem(schema.properties[k], v[k], `${at}.${k}`);
      if (p) return p;
    }
  }
  return null;
}

test('each schema is exactly its table: every property required in order, no others admitted, at every level', () => {
  for (const [name, expected] of Object.entries(EXPECTED)) {
    assert.deepStrictEqual(value(name), expected, name);
  }
  assert.strictEqual(doc.run('Object.isFrozen(SCHEMA_MIC_OBS.properties.mics.items)'), true);
});

test('the validator used below tells a valid answer from an invalid one', () => {
  const s = EXPECTED.SCHEMA_SKETCH;
  const good = { orientation: '', stage: { width: null, depth: 40 }, mics: [], sections: [], notes: '', confidence: 'low' };
  assert.strictEqual(problem(s, good), null);
  assert.match(problem(s, { ...good, extra: 1 }), /extra not allowed/);
  assert.match(problem(s, { ...good, stage: { width: null } }), /depth missing/);
  assert.match(problem(s, { ...good, confidence: 'sure' }), /not in/);
});

test('every demo answer is valid under its schema; without a known schema the fall-back answer', () => {
  for (const name of Object.keys(EXPECTED)) {
    const answer = JSON.parse(doc.run(`_demoResponse([], { schema: ${name} })`));
    assert.strictEqual(problem(EXPECTED[name], answer), null, name);
  }
  const compact = doc.run('_demoResponse([], { schema: SCHEMA_DOC_PLOT })');
  assert.doesNotMatch(compact, /\s"|":\s/, 'compact JSON');
  for (const options of ['{}', 'undefined', '{ schema: { type: "object" } }']) {
    assert.deepStrictEqual(JSON.parse(doc.run(`_demoResponse([], ${options})`)),
      { description: 'DEMO \u2014 sample result', confidence: 'medium', mics: [], instruments: [], layout: [], channels: [] });
  }
});

test('demo positions scale with the stage size fields; empty, 0 or unreadable fields count as 66 by 46', () => {
  const cases = [
    // [width field, depth field, Main L x, Main L z, Main C z, WW z, Horns x, Horns z]
    ['66', '46', -3.3, 6, 7.8, 22.1, -9.9, 29],
    ['', '', -3.3, 6, 7.8, 22.1, -9.9, 29],
    ['0', 'abc', -3.3, 6, 7.8, 22.1, -9.9, 29],
    ['66', '100', -3.3, 13, 17, 48, -9.9, 63],
    ['120', '46', -6, 6, 7.8, 22.1, -18, 29],
  ];
  try {
    for (const [w, d, lx, lz, cz, wwz, hx, hz] of cases) {
      doc.run(`document.getElementById('ctx_w').value = ${JSON.stringify(w)}; document.getElementById('ctx_d').value = ${JSON.stringify(d)}`);
      const mics = JSON.parse(doc.run('_demoResponse([], { schema: SCHEMA_MIC_OBS })')).mics;
      const at = (name) => mics.find((m) => m.name === name);
      assert.deepStrictEqual([at('Main L').x_estimate_ft, at('Main L').z_estimate_ft, at('Main C').z_estimate_ft, at('WW').z_estimate_ft, at('Horns').x_estimate_ft, at('Horns').z_estimate_ft],
        [lx, lz, cz, wwz, hx, hz], `${w} x ${d}`);
    }
    doc.run("document.getElementById('ctx_w').value = '50'; document.getElementById('ctx_d').value = '40'");
    const final = JSON.parse(doc.run('_demoResponse([], { schema: SCHEMA_MIC_FINAL })')).mics;
    assert.deepStrictEqual(final.map((m) => [m.ch, m.name, m.stand, m.x, m.z]), [
      [1, 'Main L', 'Suspended / Flown', -2.5, 5.2], [2, 'Main C', 'Suspended / Flown', 0, 6.8], [3, 'Main R', 'Suspended / Flown', 2.5, 5.2],
      [4, 'Out L', 'Suspended / Flown', -15, 6], [5, 'Out R', 'Suspended / Flown', 15, 6],
      [6, 'WW', 'Regular Boom', 0, 19.2], [7, 'Horns', 'Regular Boom', -7.5, 25.2],
    ]);
    const sketch = JSON.parse(doc.run('_demoResponse([], { schema: SCHEMA_SKETCH })'));
    assert.deepStrictEqual(sketch.stage, { width: 50, depth: 40 });
    assert.deepStrictEqual(sketch.sections.map((s) => [s.label, s.x, s.z, s.count, s.spanW, s.spanD]),
      [['Vln I', -10, 10, 14, 12.5, 12], ['Vc', 10, 10, 9, 10, 10]]);
    const plot = JSON.parse(doc.run('_demoResponse([], { schema: SCHEMA_DOC_PLOT })'));
    assert.deepStrictEqual(plot.placements[0], { channels: [1], label: 'L', x: -2.2, z: -3.3, height: null }, 'the plot is in fixed feet');
  } finally {
    doc.run("document.getElementById('ctx_w').value = '66'; document.getElementById('ctx_d').value = '46'");
  }
});

test('a demo position left of centre is the rounded right-hand one negated, so halves round the same way on both sides', () => {
  const cases = [
    // [width field, Main L x, Main R x, Horns x, sketch Vln I x, sketch Vc x]
    ['65', -3.3, 3.3, -9.8, -13, 13],
    ['75', -3.8, 3.8, -11.3, -15, 15],
    ['33', -1.7, 1.7, -5, -6.6, 6.6],
    ['66', -3.3, 3.3, -9.9, -13.2, 13.2],
  ];
  try {
    for (const [w, lx, rx, hx, vlnx, vcx] of cases) {
      doc.run(`document.getElementById('ctx_w').value = ${JSON.stringify(w)}`);
      const x = Object.fromEntries(JSON.parse(doc.run('_demoResponse([], { schema: SCHEMA_MIC_FINAL })')).mics.map((m) => [m.name, m.x]));
      const sketch = JSON.parse(doc.run('_demoResponse([], { schema: SCHEMA_SKETCH })'));
      assert.deepStrictEqual([x['Main L'], x['Main R'], x.Horns, sketch.mics[0].x, sketch.mics[1].x, sketch.sections[0].x, sketch.sections[1].x],
        [lx, rx, hx, lx, rx, vlnx, vcx], `width ${w}`);
      assert.strictEqual(x['Out L'], -x['Out R']);
    }
  } finally {
    doc.run("document.getElementById('ctx_w').value = '66'");
  }
});

test('the demo input list and brief keep their ditto marks, foot and inch marks and channel numbering', () => {
  const list = JSON.parse(doc.run('_demoResponse([], { schema: SCHEMA_DOC_LIST })'));
  assert.strictEqual(list.channels.length, 10);
  assert.deepStrictEqual(list.channels[0], { ch: 1, source: 'Main L', mic: 'MKH 8020', stand: 'Tall Stand', preamp: 'Pre-1', fader: '', gain: '36', height: '7\'4"', comments: '52" L-R' });
  assert.deepStrictEqual(list.channels[7], { ch: 8, source: '', mic: '', stand: '', preamp: 'Pre-8', fader: '', gain: '', height: '', comments: '' });
  assert.strictEqual(list.channels[4].stand, '// stereo bar');
  const brief = JSON.parse(doc.run('_demoResponse([], { schema: SCHEMA_BRIEF })'));
  assert.deepStrictEqual(brief.channels.map((c) => c.ch), Array.from({ length: 22 }, (_, i) => i + 1));
  assert.deepStrictEqual(brief.channels[1], { ch: 2, source: 'Main C', mic: 'Schoeps MK2H', stand: 'Suspended / Flown', preamp: '', gain: '', height: '12\'6"', comments: 'tree C, 1 ft forward' });
  assert.strictEqual(brief.notes.length, 4);
});

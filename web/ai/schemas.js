// The six answer shapes the analyses ask the AI service for, sent as its
// structured-output format, and the canned answers demo mode gives instead.
// Each schema is one shared object: callers pass the very object, and demo
// mode picks its answer by that identity.

// Every object lists all of its properties as required, in order, and admits
// no others.
function _aiObject(props) {
  return { type: 'object', properties: props, required: Object.keys(props), additionalProperties: false };
}
function _aiList(item) {
  return { type: 'array', items: item };
}
const _AI_TEXT = Object.freeze({ type: 'string' });
const _AI_NUMBER = Object.freeze({ type: 'number' });
const _AI_NUMBER_OR_NULL = Object.freeze({ type: ['number', 'null'] });
const _AI_CONFIDENCE = Object.freeze({ type: 'string', enum: ['high', 'medium', 'low'] });

// Several properties of one form, in the order given.
function _aiFields(names, form) {
  const out = {};
  for (const name of names) out[name] = form;
  return out;
}

function _aiDeepFreeze(value) {
  if (value && typeof value === 'object') {
    for (const v of Object.values(value)) _aiDeepFreeze(v);
    Object.freeze(value);
  }
  return value;
}

const SCHEMA_MIC_OBS = _aiDeepFreeze(_aiObject({
  description: _AI_TEXT,
  confidence: _AI_CONFIDENCE,
  mics: _aiList(_aiObject({
    name: _AI_TEXT, type: _AI_TEXT, side: _AI_TEXT, section: _AI_TEXT,
    x_estimate_ft: _AI_NUMBER, z_estimate_ft: _AI_NUMBER, height_ft: _AI_NUMBER,
    confidence: _AI_CONFIDENCE, visual_notes: _AI_TEXT,
  })),
}));

const SCHEMA_MIC_FINAL = _aiDeepFreeze(_aiObject({
  description: _AI_TEXT,
  confidence: _AI_CONFIDENCE,
  mics: _aiList(_aiObject({
    ch: _AI_NUMBER, name: _AI_TEXT, stand: _AI_TEXT, height: _AI_NUMBER,
    x: _AI_NUMBER, z: _AI_NUMBER, reasoning: _AI_TEXT, notes: _AI_TEXT,
  })),
}));

const SCHEMA_SKETCH = _aiDeepFreeze(_aiObject({
  orientation: _AI_TEXT,
  stage: _aiObject({ width: _AI_NUMBER_OR_NULL, depth: _AI_NUMBER_OR_NULL }),
  mics: _aiList(_aiObject({
    ch: _AI_NUMBER_OR_NULL, name: _AI_TEXT, model: _AI_TEXT, stand: _AI_TEXT,
    height: _AI_NUMBER_OR_NULL, x: _AI_NUMBER, z: _AI_NUMBER, notes: _AI_TEXT,
  })),
  sections: _aiList(_aiObject({
    label: _AI_TEXT, x: _AI_NUMBER, z: _AI_NUMBER, count: _AI_NUMBER,
    spanW: _AI_NUMBER_OR_NULL, spanD: _AI_NUMBER_OR_NULL,
  })),
  notes: _AI_TEXT,
  confidence: _AI_CONFIDENCE,
}));

const SCHEMA_DOC_LIST = _aiDeepFreeze(_aiObject({
  header: _aiObject(_aiFields(['title', 'date', 'venue', 'people', 'format'], _AI_TEXT)),
  channels: _aiList(_aiObject({
    ch: _AI_NUMBER_OR_NULL,
    ..._aiFields(['source', 'mic', 'stand', 'preamp', 'fader', 'gain', 'height', 'comments'], _AI_TEXT),
  })),
  extras: _AI_TEXT,
}));

const SCHEMA_BRIEF = _aiDeepFreeze(_aiObject({
  summary: _AI_TEXT,
  ensemble: _AI_TEXT,
  venue: _AI_TEXT,
  channels: _aiList(_aiObject({
    ch: _AI_NUMBER_OR_NULL,
    ..._aiFields(['source', 'mic', 'stand', 'preamp', 'gain', 'height', 'comments'], _AI_TEXT),
  })),
  notes: _aiList(_AI_TEXT),
}));

const SCHEMA_DOC_PLOT = _aiDeepFreeze(_aiObject({
  setting: { type: 'string', enum: ['concert_stage', 'studio', 'other'] },
  orientation: _AI_TEXT,
  reference: _AI_TEXT,
  placements: _aiList(_aiObject({
    channels: _aiList(_AI_NUMBER), label: _AI_TEXT, x: _AI_NUMBER, z: _AI_NUMBER, height: _AI_NUMBER_OR_NULL,
  })),
  performers: _aiList(_aiObject({
    instrument: _AI_TEXT, x: _AI_NUMBER, z: _AI_NUMBER, count: _AI_NUMBER,
    ..._aiFields(['facing_deg', 'riser_height_in', 'riser_w_ft', 'riser_d_ft', 'riser_angle_deg'], _AI_NUMBER_OR_NULL),
  })),
  panels: _aiList(_aiObject({
    label: _AI_TEXT, x: _AI_NUMBER, z: _AI_NUMBER,
    ..._aiFields(['w_ft', 'd_ft', 'angle_deg'], _AI_NUMBER_OR_NULL),
  })),
  notes: _AI_TEXT,
  confidence: _AI_CONFIDENCE,
}));

// ---- demo answers

function _aiRound1(n) {
  const r = Math.round(n * 10) / 10;
  return r === 0 ? 0 : r;  // no "-0" in the JSON
}

// The seven sample microphones: name, kind, side, section, fraction of the
// width, fraction of the depth, height, confidence, note.
const _DEMO_MICS = [
  ['Main L', 'flown', 'left', 'main_array', -0.05, 0.13, 14, 'high', 'Decca tree \u2014 L (demo)'],
  ['Main C', 'flown', 'center', 'main_array', 0, 0.17, 14.5, 'high', 'Decca tree \u2014 C (demo)'],
  ['Main R', 'flown', 'right', 'main_array', 0.05, 0.13, 14, 'high', 'Decca tree \u2014 R (demo)'],
  ['Out L', 'flown', 'left', 'outrigger', -0.3, 0.15, 13, 'medium', 'Outrigger \u2014 L (demo)'],
  ['Out R', 'flown', 'right', 'outrigger', 0.3, 0.15, 13, 'medium', 'Outrigger \u2014 R (demo)'],
  ['WW', 'tall_boom', 'center', 'woodwinds', 0, 0.48, 9, 'medium', 'Woodwind spot (demo)'],
  ['Horns', 'tall_boom', 'left', 'brass', -0.15, 0.63, 9, 'medium', 'Horn spot (demo)'],
];

const _DEMO_BRIEF_CHANNELS = [
  ['Main L', 'Schoeps MK2H', 'Suspended / Flown', "12'", 'tree L'],
  ['Main C', 'Schoeps MK2H', 'Suspended / Flown', '12\'6"', 'tree C, 1 ft forward'],
  ['Main R', 'Schoeps MK2H', 'Suspended / Flown', "12'", 'tree R'],
  ['Out L', 'Schoeps MK22', 'Suspended / Flown', "11'", 'outrigger L'],
  ['Out R', 'Schoeps MK22', 'Suspended / Flown', "11'", 'outrigger R'],
  ['Vln I', 'Schoeps MK4', 'Tall boom', '8\'6"', 'section spot'],
  ['Vln II', 'Schoeps MK4', 'Tall boom', '8\'6"', 'section spot'],
  ['Vla', 'Schoeps MK4', 'Tall boom', '8\'6"', 'section spot'],
  ['Vc', 'Schoeps MK4', 'Regular boom', "6'", 'section spot'],
  ['Db', 'AKG C414', 'Short boom', "5'", 'principal only'],
  ['WW L', 'DPA 4011', 'Tall boom', "9'", 'woodwind pair L'],
  ['WW R', 'DPA 4011', 'Tall boom', "9'", 'woodwind pair R'],
  ['Hn', 'Schoeps MK41', 'Tall boom', "9'", 'behind the horns'],
  ['Tp', 'Schoeps MK41', 'Tall boom', '9\'6"', 'trumpets'],
  ['Tb', 'Schoeps MK41', 'Tall boom', '9\'6"', 'trombones + tuba'],
  ['Timp', 'Neumann KM184', 'Tall boom', "8'", 'timpani'],
  ['Harp', 'Neumann KM184', 'Short boom', "5'", 'harp'],
  ['Choir L', 'DPA 4006', 'Suspended / Flown', "11'", 'choir front row, angled down'],
  ['Choir C', 'DPA 4006', 'Suspended / Flown', "11'", 'choir centre'],
  ['Choir R', 'DPA 4006', 'Suspended / Flown', "11'", 'choir front row, angled down'],
  ['Hall L', 'Schoeps MK2', 'Suspended / Flown', "14'", 'ambience pair, 20 ft into the hall'],
  ['Hall R', 'Schoeps MK2', 'Suspended / Flown', "14'", 'ambience pair'],
];

const _DEMO_DOC_CHANNELS = [
  ['Main L', 'MKH 8020', 'Tall Stand', '36', '7\'4"', '52" L-R'],
  ['Main C', 'MKH 8020', 'Tall Stand', '36', '//', "1' forward"],
  ['Main R', 'MKH 8020', 'Tall Stand', '36', '//', ''],
  ['Vln L', 'SF-2', 'Regular Boom', '45', '5\'9"', '8.5" wide'],
  ['Vln R', 'SF-2', '// stereo bar', '45', '//', '//'],
  ['Cello L', 'SF-2', 'Regular Boom', '45', '4\'8"', '9.5" wide'],
  ['Cello R', 'SF-2', '// stereo bar', '45', '//', '//'],
  ['', '', '', '', '', ''],
  ['Surr L', '4006A', 'Tall Stand', '36', '6\'6"', ''],
  ['Surr R', '4006A', 'Tall Stand', '36', '//', ''],
];

// f of the width or depth to one decimal; a negative fraction is the
// rounded position on the other side, so left and right mirror exactly
// (with a width of 65, ±0.05 gives −3.3 and 3.3).
function _demoPos(size, f) {
  const r = _aiRound1(size * Math.abs(f));
  return f < 0 ? -r : r;
}

function _demoAnswer(schema, W, D) {
  const w = (f) => _demoPos(W, f);
  const d = (f) => _demoPos(D, f);
  if (schema === SCHEMA_MIC_OBS) {
    return {
      description: 'DEMO \u2014 sample orchestral setup: Decca tree over the podium, outriggers, woodwind and brass spots.',
      confidence: 'high',
      mics: _DEMO_MICS.map(([name, type, side, section, fx, fz, h, confidence, notes]) => ({
        name, type, side, section, x_estimate_ft: w(fx), z_estimate_ft: d(fz), height_ft: h, confidence, visual_notes: notes,
      })),
    };
  }
  if (schema === SCHEMA_MIC_FINAL) {
    return {
      description: 'DEMO \u2014 synthesised sample setup',
      confidence: 'high',
      mics: _DEMO_MICS.map(([name, , , , fx, fz, h, , notes], i) => ({
        ch: i + 1, name, stand: i < 5 ? 'Suspended / Flown' : 'Regular Boom', height: h,
        x: w(fx), z: d(fz), reasoning: 'demo', notes,
      })),
    };
  }
  if (schema === SCHEMA_SKETCH) {
    const mic = (ch, name, fx) => ({
      ch, name, model: 'Schoeps MK2H', stand: 'Suspended / Flown', height: 14, x: w(fx), z: d(0.13), notes: 'demo',
    });
    return {
      orientation: 'audience at bottom',
      stage: { width: W, depth: D },
      mics: [mic(1, 'Main L', -0.05), mic(2, 'Main R', 0.05)],
      sections: [
        { label: 'Vln I', x: w(-0.2), z: d(0.25), count: 14, spanW: w(0.25), spanD: d(0.3) },
        { label: 'Vc', x: w(0.2), z: d(0.25), count: 9, spanW: w(0.2), spanD: d(0.25) },
      ],
      notes: 'DEMO \u2014 sample reading of a sketch',
      confidence: 'medium',
    };
  }
  if (schema === SCHEMA_BRIEF) {
    return {
      summary: 'DEMO \u2014 a Decca tree with outriggers over a full symphony, string and wind spots, brass, timpani, harp, three choir mics and a hall pair: 22 channels.',
      ensemble: 'american',
      venue: 'hall',
      channels: _DEMO_BRIEF_CHANNELS.map(([source, mic, stand, height, comments], i) => ({
        ch: i + 1, source, mic, stand, preamp: '', gain: '', height, comments,
      })),
      notes: [
        'Hang the tree first and listen to it alone before the spots go up.',
        'Choir mics 6\u20138 ft in front of the first riser, tilted at the back rows.',
        'Outriggers level with the tree; bring them in if the strings sound wide.',
        'Delay the spots to the tree from the input list once the heights are set.',
      ],
    };
  }
  if (schema === SCHEMA_DOC_LIST) {
    return {
      header: { title: 'DEMO \u2014 Duo session: Violin & Cello', date: '', venue: 'Studio A (demo)', people: '', format: '96k / 24-bit' },
      channels: _DEMO_DOC_CHANNELS.map(([source, mic, stand, gain, height, comments], i) => ({
        ch: i + 1, source, mic, stand, preamp: 'Pre-' + (i + 1), fader: '', gain, height, comments,
      })),
      extras: 'Demo data \u2014 nothing was uploaded',
    };
  }
  if (schema === SCHEMA_DOC_PLOT) {
    const place = (ch, label, x, z) => ({ channels: [ch], label, x, z, height: null });
    const gobo = (x, z, angle) => ({ label: 'gobo', x, z, w_ft: 3.5, d_ft: 0.6, angle_deg: angle });
    return {
      setting: 'studio',
      orientation: 'demo',
      reference: 'the tape line in front of the players (demo)',
      placements: [
        place(1, 'L', -2.2, -3.3), place(2, 'C', 0, -2.8), place(3, 'R', 2.2, -3.3),
        place(4, 'Vln L', -2, -0.4), place(5, 'Vln R', -1.3, -0.4),
        place(6, 'Vc L', 1.5, -0.1), place(7, 'Vc R', 2.3, -0.1),
        place(9, 'Surr L', -7.5, -17), place(10, 'Surr R', 7.5, -17),
      ],
      performers: [
        { instrument: 'Violin', x: -2.8, z: 2, count: 1, facing_deg: -35, riser_height_in: 10, riser_w_ft: 4, riser_d_ft: 4, riser_angle_deg: null },
        { instrument: 'Cello', x: 3.7, z: 1.8, count: 1, facing_deg: 35, riser_height_in: 10, riser_w_ft: 4, riser_d_ft: 4, riser_angle_deg: 6 },
      ],
      panels: [gobo(-6.5, 6, -50), gobo(0, 8.5, 0), gobo(6.5, 6, 50)],
      notes: 'DEMO \u2014 sample plot reading',
      confidence: 'medium',
    };
  }
  return { description: 'DEMO \u2014 sample result', confidence: 'medium', mics: [], instruments: [], layout: [], channels: [] };
}

// The demo answer for the schema of the options, as compact JSON text. The
// content blocks are not looked at.
function _demoResponse(content, options) {
  const { w, d } = _aiStageSize();
  return JSON.stringify(_demoAnswer(options && options.schema, w, d));
}

// Records for tests, in the shapes the document stores. Each factory takes
// the fields that matter to the test and fills the rest.
'use strict';

let next = 1;

function mic(fields = {}) {
  const id = fields.id ?? `m${next++}`;
  return { id, ch: 1, name: 'Mic ' + id, x: 0, z: 0, height: 6, stand: 'Tall boom', color: '#c8a96e', ...fields };
}

function chair(fields = {}) {
  const id = fields.id ?? `c${next++}`;
  return { id, label: 'Vln I', section: 'strings', x: 0, z: 10, ww: 2, wd: 2, ...fields };
}

function panel(fields = {}) {
  return { x: 0, z: 10, w: 4, d: 0.5, a: 0, h: 6.5, label: '', ...fields };
}

// A value as plain JSON: drops the document's realm from arrays and objects
// so deepStrictEqual compares content only.
const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { mic, chair, panel, plain };

// The formatter options of a view: units and room (web/format/formatter.js).
function units({ metric = false, venue = 'hall', stageW = 66 } = {}) {
  return { metric, studio: venue === 'studio', stageW };
}

const SECTIONS = {
  strings: { color: '#d4894a', label: 'Strings' }, woodwind: { color: '#5aaad4', label: 'Woodwinds' },
  brass: { color: '#d4b030', label: 'Brass' }, percussion: { color: '#9a9888', label: 'Percussion' },
};

// A printout snapshot as web/print/snapshot.js takes it from the page, for the
// pure printout builders. fields: title, date, venue, stageW, stageD, mics,
// chairs, panels, sections, brand, spotPage; turn(chair) → heading in radians
// (default 0); delay: {rate, tempC, names, of(mic) → delay or null}, whose
// presence means the session has a delay reference.
function snapshot(fields = {}) {
  const mics = (fields.mics || []).map((m) => ({ ...m }));
  const chairs = (fields.chairs || []).map((c) => ({ ...c }));
  const d = fields.delay;
  const of = new Map();
  if (d) for (const m of mics) of.set(m, d.of ? d.of(m) : null);
  return {
    title: fields.title ?? 'Untitled Session',
    date: fields.date ?? 'March 4, 2025',
    venue: fields.venue ?? 'hall',
    stageW: fields.stageW ?? 66,
    stageD: fields.stageD ?? 46,
    mics,
    chairs,
    chairTurn: new Map(chairs.map((c) => [c, fields.turn ? fields.turn(c) : 0])),
    panels: (fields.panels || []).map((p) => ({ ...p })),
    sections: fields.sections ?? SECTIONS,
    delay: { rate: d?.rate ?? 48000, tempC: d?.tempC ?? 20, hasRef: !!d, names: d?.names ?? [], of },
    brand: fields.brand ?? null,
    spotPage: fields.spotPage ?? true,
  };
}

module.exports.units = units;
module.exports.snapshot = snapshot;
module.exports.SECTIONS = SECTIONS;

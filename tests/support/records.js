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

// Loads the stage view's scripts (and the core and seating scripts they read)
// into a vm context for the stage and seating tests. Core files are loaded
// when present; otherwise small stand-ins are passed as globals.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { loadWeb, WEB } = require('./load-web');

const CORE = ['core/records.js', 'core/state.js', 'core/storage.js', 'core/units.js'];
const ORCHESTRA = ['orchestra/generators.js', 'orchestra/seating-tables.js', 'orchestra/seating.js', 'orchestra/sections.js'];
const STAGE = ['stage/camera.js', 'stage/view-fit.js', 'stage/canvas-size.js', 'stage/readout.js',
  'stage/controls.js', 'stage/label-placement.js'];

function coreStubs() {
  const stubs = {};
  if (!fs.existsSync(path.join(WEB, 'core/records.js'))) {
    stubs.num = (v, f = 0) => { const n = Number(v); return Number.isFinite(n) ? n : f; };
  }
  return stubs;
}

// extra: more globals (fakes for document, draw, …).
function loadStage(extra = {}, more = []) {
  const files = [...CORE, ...ORCHESTRA, ...STAGE, ...more].filter((f) => fs.existsSync(path.join(WEB, f)));
  const c = loadWeb(files, { draw() {}, ...coreStubs(), ...extra });
  // A canvas of the given CSS size at pixel ratio 1 (only its size is read).
  c.setView = (w, h) => {
    c.run('_dpr = 1');
    c.__view = { width: w, height: h };
    c.run('canvas = __view');
  };
  return c;
}

module.exports = { loadStage };

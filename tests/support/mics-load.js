// Loads the microphone, delay, undo and selection scripts with the core
// helpers they use, plus a very small stand-in for the page's elements so the
// editor and list code can run under node.
'use strict';
const { loadWeb } = require('./load-web');

const MIC_FILES = [
  'core/state.js', 'core/records.js', 'core/storage.js', 'core/units.js',
  'interaction/calls.js', 'interaction/undo.js', 'interaction/selection.js', 'interaction/gestures.js',
  'interaction/hittest.js', 'interaction/mouse.js',
  'mics/catalogue.js', 'mics/models.js', 'mics/records.js', 'mics/state.js', 'mics/delay.js',
  'mics/editor.js', 'mics/lists.js', 'mics/actions.js',
];

class FakeClassList {
  constructor() { this.set = new Set(); }
  add(...c) { c.forEach((x) => this.set.add(x)); }
  remove(...c) { c.forEach((x) => this.set.delete(x)); }
  contains(c) { return this.set.has(c); }
  toggle(c, on) { if (on === undefined ? !this.set.has(c) : on) this.set.add(c); else this.set.delete(c); }
}

function fakeElement(id) {
  return {
    id, value: '', textContent: '', innerHTML: '', disabled: false, title: '',
    style: {}, dataset: {}, classList: new FakeClassList(), options: [],
    focus() {}, dispatchEvent() { return true; }, querySelector() { return null; }, querySelectorAll() { return []; },
  };
}

// A document whose getElementById hands out the named fake elements (created
// on first use) and nothing for other ids.
function fakeDocument(ids) {
  const els = new Map(ids.map((id) => [id, fakeElement(id)]));
  return { els, activeElement: null, getElementById: (id) => els.get(id) || null };
}

const EDITOR_IDS = ['editForm', 'editFormTitle', 'f_ch', 'f_name', 'f_model', 'f_model_other', 'f_preamp', 'f_gain',
  'f_stand', 'f_stand_other', 'f_color', 'f_height', 'f_notes', 'f_x', 'f_z', 'btnUndo', 'btnRedo'];

// Loads the scripts with recording stubs for the neighbours: every toast is
// kept in `toasts`, draw/autosave calls are counted.
function loadMics(extra = {}) {
  const toasts = [];
  const calls = { draw: 0, autosave: 0, buildStagePlotPanel: 0, setVenue: [] };
  const globals = {
    Event: class Event { constructor(type) { this.type = type; } },
    INSTRUMENTS: [],
    INST_SECTIONS: { strings: { color: '#d4894a', label: 'Strings' }, brass: { color: '#d4b030', label: 'Brass' } },
    toast: (text, kind, ms, action) => toasts.push({ text, kind, ms, action }),
    draw: () => { calls.draw++; },
    autosave: () => { calls.autosave++; },
    buildStagePlotPanel: () => { calls.buildStagePlotPanel++; },
    ...extra,
  };
  const ctx = loadWeb(MIC_FILES, globals);
  if (!extra.setVenue) {
    ctx.setVenue = (v, silent) => { calls.setVenue.push([v, silent]); ctx.run(`VENUE = ${JSON.stringify(v)}`); };
  }
  ctx.toasts = toasts;
  ctx.calls = calls;
  ctx.setMics = (list) => { ctx.__mics = list; ctx.run('mics = __mics'); };
  ctx.mics = () => ctx.run('mics');
  return ctx;
}

module.exports = { loadMics, fakeDocument, EDITOR_IDS, MIC_FILES };

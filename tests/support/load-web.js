// Loads the document's classic scripts into a fresh vm context, the way the
// page runs them: one shared global scope, in build order.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const WEB = path.resolve(__dirname, '..', '..', 'web');
const SETTINGS = JSON.parse(fs.readFileSync(path.resolve(__dirname, '..', '..', 'config', 'settings.json'), 'utf8'));

// A Storage look-alike for the scripts that use localStorage.
class MemoryStorage {
  constructor() { this.map = new Map(); }
  get length() { return this.map.size; }
  key(i) { return [...this.map.keys()][i] ?? null; }
  getItem(k) { return this.map.has(String(k)) ? this.map.get(String(k)) : null; }
  setItem(k, v) { this.map.set(String(k), String(v)); }
  removeItem(k) { this.map.delete(String(k)); }
  clear() { this.map.clear(); }
}

// files: paths relative to web/ (e.g. 'core/records.js'), loaded in order.
// globals: extra names to define before the scripts run (stubs, fakes).
// Top-level let/const/class bindings of the scripts are not properties of the
// global object; `ctx.run('expr')` evaluates an expression inside the context
// so tests can reach them as well.
// Where the scripts named by older tests live now; one old name may stand
// for several files.
const MOVED = {
  'core/storage.js': ['base/storage.js'],
  'core/toast.js': ['base/toast.js'],
  'core/error-trap.js': ['base/error-trap.js'],
  'core/records.js': ['model/records.js', 'model/sections.js'],
  'core/state.js': ['base/storage.js', 'model/state.js', 'model/fields.js'],
  'core/units.js': ['format/formatter.js', 'format/units.js', 'settings/units-ui.js'],
  'orchestra/sections.js': ['model/sections.js', 'orchestra/sections.js'],
  'page/chrome-dock.js': ['chrome/dock.js'],
  'page/settings-venue.js': ['settings/settings-venue.js'],
  'page/settings.js': ['settings/settings.js'],
};

function resolveFiles(files) {
  const out = [];
  for (const f of files) {
    for (const g of MOVED[f] || [f]) if (!out.includes(g)) out.push(g);
  }
  return out;
}

function loadWeb(files, globals = {}) {
  files = resolveFiles(files);
  const sandbox = {
    console, setTimeout, clearTimeout, setInterval, clearInterval, queueMicrotask,
    TextEncoder, TextDecoder, URL, URLSearchParams, structuredClone, atob, btoa,
    localStorage: new MemoryStorage(),
    ORVANE_SETTINGS: Object.freeze({ ...SETTINGS }),
    ...globals,
  };
  sandbox.window = sandbox;
  sandbox.globalThis = sandbox;
  const context = vm.createContext(sandbox);
  for (const file of files) {
    const full = path.join(WEB, file);
    vm.runInContext(fs.readFileSync(full, 'utf8'), context, { filename: full });
  }
  sandbox.run = (code) => vm.runInContext(code, context);
  return sandbox;
}

// The pure layers (browser helpers, model, format) as node runs them: no DOM,
// a memory localStorage, the scripts in build order. `storage` seeds it.
const BUILD = require('node:url').pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'build-web.mjs')).href;
async function loadModel({ storage = {} } = {}) {
  const { scriptFiles, layerFolders } = await import(BUILD);
  const pure = new Set(layerFolders(['base', 'model', 'format']));
  const files = scriptFiles().filter((f) => pure.has(path.relative(WEB, f).split(path.sep)[0]));
  const sandbox = {
    console, setTimeout, clearTimeout, queueMicrotask, TextEncoder, TextDecoder, URL, structuredClone,
    localStorage: new MemoryStorage(), ORVANE_SETTINGS: Object.freeze({ ...SETTINGS }),
  };
  for (const [k, v] of Object.entries(storage)) sandbox.localStorage.setItem(k, v);
  const context = vm.createContext(sandbox);
  for (const full of files) vm.runInContext(fs.readFileSync(full, 'utf8'), context, { filename: full });
  sandbox.run = (code) => vm.runInContext(code, context);
  return sandbox;
}

module.exports = { loadWeb, loadModel, MemoryStorage, WEB };

// Loads the document's pure layers (browser helpers, model, format) into a
// fresh vm context, the way the page runs them: one shared global scope, in
// build order, with no DOM.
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

module.exports = { loadModel, MemoryStorage, WEB };

// Loads the document's scripts for node tests without the whole page: the
// lower layers (browser helpers, model, format) and, when asked, a few
// feature folders, the way the page runs them: one strict-mode script of the
// build's settings and then the files in build order.
// Nothing starts by itself (the start-up folder is never loaded), so a test
// sets up what it needs through the document's own functions.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { pathToFileURL } = require('node:url');

const WEB = path.resolve(__dirname, '..', '..', 'web');
const BUILD = pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'build-web.mjs')).href;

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

// jsdom has no canvas or media; the page draws and plays nothing there and
// says nothing about it.
const QUIET = /Not implemented: (HTMLCanvasElement\.prototype\.getContext|window\.scrollTo|HTMLMediaElement)/;

let buildModule = null;
const compiled = new Map();
function build() {
  if (!buildModule) buildModule = import(BUILD);
  return buildModule;
}

// The script files of the lower layers and of `features` in build order, and
// the page's other script files.
async function filesFor(features) {
  const { scriptFiles, layerFolders } = await build();
  const known = layerFolders(['features']);
  for (const f of features) {
    if (!known.includes(f)) throw new Error(`web/${f} is no feature folder (tools/layers.mjs)`);
  }
  const wanted = new Set([...layerFolders(['base', 'model', 'format']), ...features]);
  const all = scriptFiles();
  const folderOf = (f) => path.relative(WEB, f).split(path.sep)[0];
  return { files: all.filter((f) => wanted.has(folderOf(f))), others: all.filter((f) => !wanted.has(folderOf(f))) };
}

// The top-level names a script declares: the sources declare each at the
// start of a line (tests/unit/layers.test.js holds this reading to the
// build's own).
const DECLARATION = /^(?:async\s+)?(?:function\*?|class|const|let|var)\s+([A-Za-z_$][\w$]*)/gm;
function declaredNames(text) {
  return [...text.matchAll(DECLARATION)].map((m) => m[1]);
}

// Every name of the files not loaded answers as a missing name does (a
// ReferenceError) and is noted in `reached`: code that catches the error
// would otherwise go on quietly down another path than in the page. A test
// may still give such a name a value of its own.
function guardUnloaded(window, files, reached) {
  for (const file of files) {
    const where = path.relative(WEB, file);
    for (const name of declaredNames(fs.readFileSync(file, 'utf8'))) {
      if (name in window) continue;
      Object.defineProperty(window, name, {
        configurable: true,
        get() {
          reached.add(`${name} (web/${where})`);
          throw new ReferenceError(`${name} is not defined: web/${where} is not loaded`);
        },
        set(value) {
          Object.defineProperty(window, name, { configurable: true, writable: true, enumerable: true, value });
        },
      });
    }
  }
}

// The names a page without a document still has, for the vm context.
function nodeGlobals() {
  return {
    console, setTimeout, clearTimeout, setInterval, clearInterval, queueMicrotask, structuredClone,
    TextEncoder, TextDecoder, URL, URLSearchParams, atob, btoa, Blob, AbortController,
    crypto: globalThis.crypto,
  };
}

// options:
//   features  feature folders to load besides base, model and format, e.g.
//             ['ai', 'bridge']; they run in build order whatever order given
//   markup    the folders whose markup fragments the document holds
//             (default: the loaded feature folders)
//   settings  the build's settings, as buildPage takes them (default: the
//             build's own, tools/build-web.mjs readSettings)
//   storage   {key: text} in localStorage before the first script runs
//   url       the document's address
//   before(window)  runs before the scripts: browser fakes (a fake clock, a
//             scripted fetch, the host's interface)
// With feature folders the scripts run in jsdom, on the page's markup with
// only the fragments of `markup` in it; without, in a vm context with no
// document at all.
// Returns { window, document, run(code), errors, close() }, like openDocument:
// `window` is the scripts' global object and `run` evaluates code in their
// global scope, so top-level let/const names are reachable. The names of the
// scripts not loaded are missing, as they would be in a page without them;
// close() fails the test that reached one.
async function loadWeb(options = {}) {
  const { readSettings, settingsHead } = await build();
  const features = options.features || [];
  const { files, others } = await filesFor(features);
  const settings = options.settings || readSettings();
  // One script, as the page joins them: a function declared in a later file
  // is there for the top-level code of an earlier one. Compiled once per
  // process for each set of folders and settings.
  const head = settingsHead(settings);
  const key = JSON.stringify([files, head]);
  if (!compiled.has(key)) {
    const parts = files.map((file) => `// ---- ${path.relative(WEB, file)}\n${fs.readFileSync(file, 'utf8').replace(/\s*$/, '')}\n`);
    compiled.set(key, new vm.Script(`'use strict';\n${head}\n${parts.join('\n')}`,
      { filename: `web: ${['base', 'model', 'format', ...features].join(', ')}` }));
  }
  const script = compiled.get(key);
  // Feature scripts always have a document in the page, and some read one
  // when they can; the lower layers never use one (the build enforces it).
  const env = features.length ? await domContext(options, options.markup || features) : vmContext(options);
  if (options.before) options.before(env.window);
  const reached = new Set();
  guardUnloaded(env.window, others, reached);
  script.runInContext(env.context);
  return {
    window: env.window,
    document: env.window.document,
    run: (code) => vm.runInContext(code, env.context),
    errors: env.errors,
    // A test that reached a script it did not load fails here, at the latest.
    close: () => {
      env.close();
      if (reached.size) throw new Error(`the test reached names of scripts it did not load: ${[...reached].join(', ')}`);
    },
  };
}

function vmContext(options) {
  const sandbox = { ...nodeGlobals(), localStorage: new MemoryStorage() };
  for (const [k, v] of Object.entries(options.storage || {})) sandbox.localStorage.setItem(k, v);
  const context = vm.createContext(sandbox);
  return { context, window: vm.runInContext('globalThis', context), errors: [], close: () => {} };
}

async function domContext(options, markupFolders) {
  const { JSDOM, VirtualConsole } = require('jsdom');
  const { pageMarkup } = await build();
  const errors = [];
  const virtualConsole = new VirtualConsole();
  virtualConsole.on('jsdomError', (err) => {
    if (!QUIET.test(String(err && err.message))) errors.push(err);
  });
  virtualConsole.on('error', (...args) => errors.push(new Error(args.map(String).join(' '))));
  const dom = new JSDOM(pageMarkup(markupFolders), {
    url: options.url || 'http://127.0.0.1/index.html',
    runScripts: 'outside-only',
    pretendToBeVisual: true,
    virtualConsole,
  });
  const { window } = dom;
  for (const [k, v] of Object.entries(options.storage || {})) window.localStorage.setItem(k, v);
  window.addEventListener('error', (e) => errors.push(e.error || new Error(e.message)));
  return { context: dom.getInternalVMContext(), window, errors, close: () => window.close() };
}

// The pure layers (browser helpers, model, format) as node runs them: no DOM,
// a memory localStorage, the scripts in build order. `storage` seeds it.
// Answers the context's global object, with `run(code)`.
async function loadModel({ storage = {} } = {}) {
  const doc = await loadWeb({ storage });
  doc.window.run = doc.run;
  return doc.window;
}

// One loadWeb for all the tests of a file that only read the document's rules
// and tables: loaded before the first test, closed after the last. `ready`
// receives it.
function sharedWeb(test, ready, options) {
  let doc = null;
  test.before(async () => {
    doc = await loadWeb(options);
    ready(doc);
  });
  test.after(() => { if (doc) doc.close(); });
}

module.exports = { loadWeb, sharedWeb, loadModel, declaredNames, MemoryStorage, QUIET, WEB };

// The document as the page runs it, for node tests: the page is built from
// web/ in memory (exactly what tools/build-web.mjs writes to dist/web) and run
// in jsdom with all of its scripts, start-up included. Nothing of the
// document is replaced; tests drive it through its own functions and read the
// DOM, storage and hooks.
'use strict';
const { JSDOM, VirtualConsole } = require('jsdom');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const BUILD = pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'build-web.mjs')).href;

let pagePromise = null;
// The built page, once per test process.
function builtPage() {
  if (!pagePromise) pagePromise = import(BUILD).then((m) => m.buildPage());
  return pagePromise;
}

// jsdom has no canvas; the page draws nothing and says nothing about it.
const QUIET = /Not implemented: (HTMLCanvasElement\.prototype\.getContext|window\.scrollTo|HTMLMediaElement)/;

// options:
//   storage   {key: text} in localStorage before the first script runs
//   hash      the address fragment, e.g. '#view=…'
//   url       the whole address (default http://127.0.0.1/index.html)
//   html      a page to run instead of the built one (an app file, say)
//   before(window)  runs before the page's scripts (browser fakes only:
//             clipboard, matchMedia, a recording print; never the document's own functions)
// Returns { window, document, run(code), errors, close() }. `run` evaluates
// code in the page's global scope, so top-level let/const names are reachable.
async function openDocument(options = {}) {
  const html = options.html ?? await builtPage();
  const url = options.url ?? ('http://127.0.0.1/index.html' + (options.hash || ''));
  const errors = [];
  const virtualConsole = new VirtualConsole();
  virtualConsole.on('jsdomError', (err) => {
    if (!QUIET.test(String(err && err.message))) errors.push(err);
  });
  virtualConsole.on('error', (...args) => errors.push(new Error(args.map(String).join(' '))));
  const dom = new JSDOM(html, {
    url,
    runScripts: 'dangerously',
    pretendToBeVisual: true,
    virtualConsole,
    beforeParse(window) {
      for (const [k, v] of Object.entries(options.storage || {})) window.localStorage.setItem(k, v);
      window.addEventListener('error', (e) => errors.push(e.error || new Error(e.message)));
      if (options.before) options.before(window);
    },
  });
  const { window } = dom;
  await new Promise((resolve) => {
    if (window.document.readyState === 'complete') resolve();
    else window.addEventListener('load', () => resolve(), { once: true });
  });
  return {
    window,
    document: window.document,
    run: (code) => window.eval(code),
    errors,
    close: () => window.close(),
  };
}

// The texts of the notifications on screen, oldest first.
function toastTexts(doc) {
  return [...doc.document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent);
}

// Waits for the page's timers (autosave delays and the like).
function settle(ms = 0) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// One page for all the tests of a file that only read the page's rules and
// tables: opened before the first test, closed after the last. `ready`
// receives the document.
function sharedDocument(test, ready, options) {
  let doc = null;
  test.before(async () => {
    doc = await openDocument(options);
    ready(doc);
  });
  test.after(() => { if (doc) doc.close(); });
}

module.exports = { openDocument, sharedDocument, builtPage, toastTexts, settle };

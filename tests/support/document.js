// The document as the page runs it, for node tests: the page is built from
// web/ (exactly what tools/build-web.mjs writes to index.html) and run in jsdom
// with all of its scripts, start-up included. Nothing of the
// document is replaced; tests drive it through its own functions and read the
// DOM, storage and hooks.
'use strict';
const { JSDOM, VirtualConsole } = require('jsdom');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { QUIET } = require('./load-web');
const { buildOnce } = require('./build-once');
const { readSettings, sourceKey } = require('../../tools/web-sources');

const ROOT = path.resolve(__dirname, '..', '..');
const BUILD = pathToFileURL(path.join(ROOT, 'tools', 'build-web.mjs')).href;

const CACHE_PREFIX = 'orvane-unit-page-';
const CACHE_DAYS = 2;

// Pages built from sources of days ago: no run asks for them any more.
function pruneCache() {
  const dir = os.tmpdir();
  for (const name of fs.readdirSync(dir)) {
    if (!name.startsWith(CACHE_PREFIX) || !name.endsWith('.html')) continue;
    const file = path.join(dir, name);
    try {
      if (Date.now() - fs.statSync(file).mtimeMs > CACHE_DAYS * 86400 * 1000) fs.rmSync(file, { force: true });
    } catch (err) { /* another run removed it */ }
  }
}

// Minifying the page's script takes seconds of CPU, and every test file runs
// in a process of its own; so the built page is kept in the temporary folder
// under the key of everything it is built from (tools/web-sources.js), and a
// run builds each page once.
function cachedBuild(key, make) {
  const file = path.join(os.tmpdir(), `${CACHE_PREFIX}${key}.html`);
  return buildOnce({
    lock: `${file}.lock`,
    what: 'the page',
    built: () => {
      try {
        const html = fs.readFileSync(file, 'utf8');
        const now = new Date();
        fs.utimesSync(file, now, now);
        return html;
      } catch (err) {
        if (err.code !== 'ENOENT') throw err;
        return undefined;
      }
    },
    make: async () => {
      const html = await make();
      const part = `${file}.${process.pid}.part`;
      fs.writeFileSync(part, html);
      fs.renameSync(part, file);
      pruneCache();
      return html;
    },
  });
}

const pages = new Map();
// The page as tools/build-web.mjs builds it, with `settings` when given (the
// build's own otherwise); once per test process, and once per run through
// the cache above.
function builtPage(settings) {
  const id = JSON.stringify(settings ?? null);
  if (!pages.has(id)) {
    const used = settings ?? readSettings();
    pages.set(id, cachedBuild(sourceKey(used), async () => (await import(BUILD)).buildPage(used)));
  }
  return pages.get(id);
}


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

// Takes a page whose timers run on a pinned clock (tests/support/ai-fakes.js
// useFakeClock, set up in `before`) through its start: the stage is sized at
// once (jsdom has no message channel, so from a timer), then each of the
// resizes at start falls due. The animation frames asked for in between are
// painted first, as they would be in the time between; at the end no paint
// is pending.
async function pastStartup(doc, clock) {
  await clock.advance(0);
  if (!doc.run('_stageSized')) throw new Error('the start did not size the stage');
  await paintsDone(doc);
  for (const at of doc.run('[...STARTUP_DELAYS.resizes]')) {
    await clock.advance(Math.max(0, at - clock.now));
    await paintsDone(doc);
  }
}

// Waits for the next animation frame, and for more until no stage paint is
// asked for, the frames that settle moved labels included.
async function paintsDone(doc) {
  do {
    await new Promise((resolve) => doc.window.requestAnimationFrame(() => resolve()));
  } while (doc.run('_rafPending || _relayoutFrame'));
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

module.exports = { openDocument, sharedDocument, builtPage, toastTexts, pastStartup, paintsDone };

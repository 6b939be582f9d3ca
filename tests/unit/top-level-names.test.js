'use strict';
// The shipped page keeps every top-level name of its scripts as written: the
// markup, the host, the app file and outside scripts call the page by these
// names, so minifying may shorten local names only.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { builtPage } = require('../support/document');

const TOOLS = path.resolve(__dirname, '..', '..', 'tools');
const BUILD = pathToFileURL(path.join(TOOLS, 'build-web.mjs')).href;
const LAYERS = pathToFileURL(path.join(TOOLS, 'layers.mjs')).href;

test('the minified page declares each top-level name of the sources, and declares it the same way', async () => {
  const { scriptFiles } = await import(BUILD);
  const { topLevelNames } = await import(LAYERS);
  const saved = process.env.ORVANE_NO_MINIFY;
  delete process.env.ORVANE_NO_MINIFY;
  let html;
  try {
    html = await builtPage();
  } finally {
    if (saved !== undefined) process.env.ORVANE_NO_MINIFY = saved;
  }
  const inline = [...html.matchAll(/<script>\n([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  assert.strictEqual(inline.length, 1, 'the page has one inline script');

  // The build puts the deployment's settings in front of the sources.
  const want = new Map([['ORVANE_SETTINGS', 'const']]);
  for (const file of scriptFiles()) {
    for (const [name, kind] of topLevelNames(file, fs.readFileSync(file, 'utf8'))) want.set(name, kind);
  }
  const got = topLevelNames('index.html (inline script)', inline[0]);
  // A function or var is a property of the global object and a let, const
  // or class is not, so the kind must survive too.
  const lost = [...want].filter(([name, kind]) => got.get(name) !== kind)
    .map(([name, kind]) => `${kind} ${name}${got.has(name) ? ` (now ${got.get(name)})` : ''}`);
  const added = [...got.keys()].filter((name) => !want.has(name));
  assert.deepStrictEqual({ lost, added }, { lost: [], added: [] });
});

'use strict';
// The build's check of the document's layers, on small made-up files: each
// rule the build enforces is broken once, and a file that keeps them passes.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const LAYERS = pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'layers.mjs')).href;

const file = (folder, name, text) => ({ file: `web/${folder}/${name}`, folder, text });

test('each layer rule is enforced, and code that keeps them passes', async () => {
  const { checkLayers } = await import(LAYERS);
  const base = file('base', 'hooks.js', 'function onSessionChanged(fn) { return fn; }\n');
  const model = file('model', 'state.js', 'let mics = [];\nfunction micCount() { return mics.length; }\n');
  const feature = file('mics', 'lists.js', 'function renderMicList() { return micCount(); }\nonSessionChanged(renderMicList);\n');
  const cases = [
    ['layers kept, calls down and through a hook', [base, model, feature], []],
    ['a model file calls a feature', [base, file('model', 'm.js', 'function f() { renderMicList(); }\n'), feature, model],
      [/web\/model\/m\.js:1: renderMicList belongs to web\/mics\/lists\.js, a later layer/]],
    ['a typeof test on a name of the document', [base, model, file('stage', 's.js', "function f() { if (typeof micCount === 'function') micCount(); }\n")],
      [/typeof micCount tests for a name of the document itself/]],
    ['a typeof test on what a value holds is fine', [model, file('stage', 's.js', "function f() { return typeof mics === 'object'; }\n")], []],
    ['a name declared nowhere', [file('stage', 's.js', 'function f() { return openPhotoModal(); }\n')],
      [/openPhotoModal is declared nowhere/]],
    ['a name declared in two files', [model, file('stage', 's.js', 'function micCount() { return 0; }\n')],
      [/micCount is declared in web\/model\/state\.js too/]],
    ['the DOM from the format layer', [file('format', 'f.js', "function f() { return document.title; }\n")],
      [/the format layer may not use the browser's document/]],
    ['the DOM from a feature is fine', [file('stage', 's.js', "function f() { return document.title; }\n")], []],
  ];
  for (const [name, files, want] of cases) {
    const got = checkLayers(files);
    assert.strictEqual(got.length, want.length, `${name}: ${got.join(' | ')}`);
    want.forEach((re, i) => assert.match(got[i], re, name));
  }
});

test('the document as it stands keeps its layers, inline handlers included', async () => {
  const { layerProblems } = await import(pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'build-web.mjs')).href);
  assert.deepStrictEqual(layerProblems(), []);
});

test("the node tests' loader reads each script's top-level names as the build does", async () => {
  const fs = require('node:fs');
  const { declaredNames } = require('../support/load-web');
  const { scriptFiles } = await import(pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'build-web.mjs')).href);
  const { topLevelNames } = await import(LAYERS);
  for (const file of scriptFiles()) {
    const text = fs.readFileSync(file, 'utf8');
    assert.deepStrictEqual(declaredNames(text).sort(), [...topLevelNames(file, text).keys()].sort(), file);
  }
});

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

test('a family of files keeps its order, and only a file itself assigns its variables', async () => {
  const { checkLayers } = await import(LAYERS);
  const families = [{ name: 'save', files: ['base/save-status.js', 'sessions/save-hold.js', 'sessions/save.js'] }];
  const status = file('base', 'save-status.js', 'let _saveDue = false;\nfunction noteSaveDue(due) { _saveDue = due; }\n');
  const hold = file('sessions', 'save-hold.js', 'let _held = null;\nfunction _hold(why) { _held = why; noteSaveDue(false); }\n');
  const save = file('sessions', 'save.js', 'let _timer = null;\nfunction save() { if (_held) return; _timer = 1; _hold(null); }\n');
  const more = (f, text) => ({ ...f, text: f.text + text });
  const cases = [
    ['each file calls those before it and assigns its own', [status, hold, save], []],
    ['a file calls one after it', [status, more(hold, 'function _release() { save(); }\n'), save],
      [/web\/sessions\/save-hold\.js:3: save belongs to web\/sessions\/save\.js, later in the order of the save files/]],
    ['a file reads a variable of one after it', [status, more(hold, 'function _busy() { return _timer !== null; }\n'), save],
      [/save-hold\.js:3: _timer belongs to web\/sessions\/save\.js, later in the order/]],
    ['a file assigns a variable of one before it', [status, hold, more(save, 'function _drop() { _held = null; }\n')],
      [/web\/sessions\/save\.js:3: _held belongs to web\/sessions\/save-hold\.js; only that file assigns it/]],
    ['an update counts as assigning', [status, more(hold, 'function _again() { _saveDue++; }\n'), save],
      [/save-hold\.js:3: _saveDue belongs to web\/base\/save-status\.js; only that file assigns it/]],
    ['a file outside the family assigns a member\'s variable', [status, hold, save, file('sessions', 'view.js', 'function close() { _timer = null; }\n')],
      [/web\/sessions\/view\.js:1: _timer belongs to web\/sessions\/save\.js; only that file assigns it/]],
    ['outside a family, files may call each other and assign', [file('model', 'state.js', 'let mics = [];\n'),
      file('mics', 'a.js', 'function a() { mics = []; b(); }\n'), file('mics', 'b.js', 'function b() { a(); }\n')], []],
  ];
  for (const [name, files, want] of cases) {
    const got = checkLayers(files, families);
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

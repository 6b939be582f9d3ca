// The build's shortening of top-level names: a script must behave the same
// after it, and what others call by name must keep its name.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const vm = require('node:vm');
const { pathToFileURL } = require('node:url');

const MODULE = pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'short-names.mjs')).href;

const SOURCE = `
'use strict';
let counter = 0;
const table = { a: 1 };
function helperOne(x) { counter += x; return counter; }
function shadowed() { const helperOne = () => 100; return helperOne(); }
function shorthand() { const o = { table, counter }; const { table: t2 } = o; return Object.keys(o).join() + (o.table === t2); }
function byText() { return '<button onclick="calledByText()">'; }
function calledByText() { return 'kept'; }
var later = () => early();
function early() { return 'hoisted'; }
function publicEntry() { return [helperOne(2) + table.a, shadowed(), shorthand(), byText(), later(), calledByText()]; }
`;

test('top-level names are shortened without changing what the script does', async () => {
  const { shortenTopLevelNames } = await import(MODULE);
  const { code, renamed } = shortenTopLevelNames(SOURCE, new Set(['publicEntry']));
  const run = (src) => {
    const context = vm.createContext({});
    vm.runInContext(src + '\nglobalThis.results = JSON.stringify(publicEntry());', context);
    return JSON.parse(context.results);
  };
  assert.deepEqual(run(code), run(SOURCE));
  assert.deepEqual(run(SOURCE), [3, 100, 'table,countertrue', '<button onclick="calledByText()">', 'hoisted', 'kept']);

  for (const kept of ['publicEntry', 'calledByText']) {
    assert.ok(!renamed.has(kept), `${kept} keeps its name`);
    assert.match(code, new RegExp(`function ${kept}\\(`));
  }
  for (const name of ['helperOne', 'counter', 'table', 'shadowed', 'early']) assert.ok(renamed.has(name), `${name} is shortened`);
  // The object written as { table, counter } keeps its keys.
  assert.match(code, /\{ table: \$\w+, counter: \$\w+ \}/);
  // The local helperOne inside shadowed() is not the top-level one.
  assert.match(code, /const helperOne = \(\) => 100; return helperOne\(\);/);
});

test('a new name never collides with a word of the script', async () => {
  const { shortenTopLevelNames } = await import(MODULE);
  const source = `function longNameHere() { const $a = 1; return $a; }\nfunction caller() { return longNameHere(); }\n`;
  const { code, renamed } = shortenTopLevelNames(source, new Set(['caller']));
  assert.notEqual(renamed.get('longNameHere'), '$a');
  const context = vm.createContext({});
  vm.runInContext(code + '\nglobalThis.out = caller();', context);
  assert.equal(context.out, 1);
});

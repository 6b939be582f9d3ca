// The document's scripts share one global scope, so nothing in the language
// says which file may call which. This check does: every top-level name is
// owned by the file that declares it, every folder belongs to a layer, and a
// file may use names of its own layer or of lower layers only.
//
//   base      browser helpers: storage, notifications, the error trap, hooks
//   model     records, sanitisers, the session state, field tables, geometry
//   format    every text a value is shown as: lengths, cells, CSV, records,
//             and the printout documents built from a snapshot (web/printout)
//   features  stage, interaction, mics, orchestra, sessions, print, bridge
//   page      the start-up sequence
//
// Upward calls go through the hooks of web/base/hooks.js. Within a layer, a
// family of files (FAMILIES) keeps an order of its own: a member uses names
// of the members before it in the list, never of those after, and its
// top-level variables are assigned by itself alone (anyone else calls a
// function of its owner). The check also refuses a name declared in two files (two function declarations would
// compile, the later silently replacing the earlier), `typeof` tests on the
// document's own names (a missing piece must be
// a build error, not a silent no-op at run time), names used but declared
// nowhere, and any use of the browser's document, window or storage from the
// model and format layers, which node tests load directly.
import fs from 'node:fs';
import path from 'node:path';
import * as acorn from 'acorn';
import * as eslintScope from 'eslint-scope';
import globals from 'globals';

export const LAYERS = [
  { name: 'base', folders: ['base'] },
  { name: 'model', folders: ['model'] },
  { name: 'format', folders: ['format', 'printout'] },
  { name: 'features', folders: ['stage', 'interaction', 'mics', 'orchestra', 'sessions', 'print', 'chrome', 'settings', 'bridge', 'templates', 'ai', 'ai-media', 'ai-import', 'install'] },
  { name: 'page', folders: ['page'] },
];

// Each family, lowest first, as paths under web/.
export const FAMILIES = [
  {
    name: 'autosave',
    files: [
      'base/autosave-status.js',
      'sessions/autosave-hold.js',
      'sessions/autosave-disk.js',
      'sessions/autosave.js',
      'sessions/autosave-start.js',
      'sessions/autosave-leaving.js',
    ],
  },
];

const LAYER_OF = new Map(LAYERS.flatMap((layer, i) => layer.folders.map((f) => [f, i])));

export function layerOf(folder) {
  if (!LAYER_OF.has(folder)) throw new Error(`web/${folder} belongs to no layer (tools/layers.mjs)`);
  return LAYER_OF.get(folder);
}

// Names every layer may use: the language's own and the build's settings.
const LANGUAGE = new Set([...Object.keys(globals.builtin), 'ORVANE_SETTINGS', 'console']);
// The browser's names, for the layers that run only in a page.
const BROWSER = new Set([...Object.keys(globals.browser)]);
// Pure layers run under node as well as in the page.
const PURE = new Set([layerOf('model'), layerOf('format')]);

function analyse(file, text) {
  let ast;
  try {
    ast = acorn.parse(text, { ecmaVersion: 2023, sourceType: 'script', locations: true, ranges: true });
  } catch (err) {
    throw new Error(`${file}: ${err.message}`);
  }
  const scopes = eslintScope.analyze(ast, { ecmaVersion: 2022, sourceType: 'script' });
  const global = scopes.globalScope;
  const declared = global.variables.map((v) => v.name);
  const kinds = new Map(global.variables.map((v) => [v.name, declarationKind(v.defs[0])]));
  // Free references: what the file uses but does not declare itself, and
  // which of them it assigns.
  const uses = [];
  const assigns = [];
  for (const ref of global.through) {
    uses.push({ name: ref.identifier.name, line: ref.identifier.loc.start.line });
    if (ref.isWrite()) assigns.push({ name: ref.identifier.name, line: ref.identifier.loc.start.line });
  }
  // typeof NAME compared with 'function' or 'undefined' (or used any other
  // way) asks whether a name exists; compared with another type it asks what
  // a value holds, which is fine.
  const typeofs = [];
  walk(ast, (node) => {
    if (node.type !== 'BinaryExpression' && node.type !== 'UnaryExpression') return;
    if (node.type === 'BinaryExpression') {
      for (const [a, b] of [[node.left, node.right], [node.right, node.left]]) {
        if (isTypeofName(a) && b.type === 'Literal' && b.value !== 'function' && b.value !== 'undefined') a.valueTest = true;
      }
      return;
    }
    if (isTypeofName(node) && !node.valueTest) typeofs.push({ node, name: node.argument.name, line: node.loc.start.line });
  });
  return { file, declared, kinds, uses, assigns, typeofs };
}

// 'function', 'class', 'var', 'let' or 'const'.
function declarationKind(def) {
  if (def.type === 'FunctionName') return 'function';
  if (def.type === 'ClassName') return 'class';
  return def.kind;
}

// The names a script declares at its top level, each with how it declares it
// (see declarationKind); file is shown in a syntax error's message.
export function topLevelNames(file, text) {
  return analyse(file, text).kinds;
}

function isTypeofName(node) {
  return node.type === 'UnaryExpression' && node.operator === 'typeof' && node.argument.type === 'Identifier';
}

function walk(node, visit) {
  if (!node || typeof node.type !== 'string') return;
  visit(node);
  for (const key of Object.keys(node)) {
    if (key === 'loc' || key === 'range') continue;
    const child = node[key];
    if (Array.isArray(child)) child.forEach((c) => walk(c, visit));
    else if (child && typeof child === 'object') walk(child, visit);
  }
}

// files: [{ file (shown in messages), folder, text }] in join order;
// families as FAMILIES. Returns the list of problems, empty when the layers
// hold.
export function checkLayers(files, families = FAMILIES) {
  const owner = new Map();
  const problems = [];
  const results = files.map((f) => ({ ...f, ...analyse(f.file, f.text) }));
  for (const r of results) {
    for (const name of r.declared) {
      if (owner.has(name) && owner.get(name).file !== r.file) {
        problems.push(`${r.file}: ${name} is declared in ${owner.get(name).file} too`);
      }
      owner.set(name, r);
    }
  }
  for (const r of results) {
    const layer = layerOf(r.folder);
    const seen = new Set();
    for (const { name, line } of r.uses) {
      const key = name;
      if (seen.has(key)) continue;
      seen.add(key);
      const def = owner.get(name);
      if (def) {
        const defLayer = layerOf(def.folder);
        if (defLayer > layer) {
          problems.push(`${r.file}:${line}: ${name} belongs to ${def.file}, a later layer (${LAYERS[defLayer].name}); call up through a hook`);
        }
        continue;
      }
      if (LANGUAGE.has(name)) continue;
      if (BROWSER.has(name)) {
        if (PURE.has(layer)) problems.push(`${r.file}:${line}: the ${LAYERS[layer].name} layer may not use the browser's ${name}`);
        continue;
      }
      problems.push(`${r.file}:${line}: ${name} is declared nowhere`);
    }
    for (const { name, line } of r.typeofs) {
      if (owner.has(name)) problems.push(`${r.file}:${line}: typeof ${name} tests for a name of the document itself`);
    }
  }
  problems.push(...familyProblems(results, owner, families));
  return problems;
}

function familyProblems(results, owner, families) {
  const problems = [];
  // Each member file: its family and its place in it.
  const member = new Map();
  for (const family of families) family.files.forEach((f, i) => member.set(`web/${f}`, { family, i }));
  const seen = new Set();
  for (const r of results) {
    for (const { name, line } of r.assigns) {
      const def = owner.get(name);
      if (!def || def.file === r.file || !member.has(def.file) || seen.has(`${r.file}\0${name}`)) continue;
      seen.add(`${r.file}\0${name}`);
      problems.push(`${r.file}:${line}: ${name} belongs to ${def.file}; only that file assigns it (call a function of its own)`);
    }
    const mine = member.get(r.file);
    if (!mine) continue;
    const used = new Set();
    for (const { name, line } of r.uses) {
      const def = owner.get(name);
      const theirs = def && member.get(def.file);
      if (!theirs || theirs.family !== mine.family || theirs.i <= mine.i || used.has(name)) continue;
      used.add(name);
      problems.push(`${r.file}:${line}: ${name} belongs to ${def.file}, later in the order of the ${mine.family.name} files (tools/layers.mjs); a file uses only those before it`);
    }
  }
  return problems;
}

export function readForCheck(fileList, webRoot) {
  return fileList.map((full) => {
    const rel = path.relative(webRoot, full);
    return { file: `web/${rel}`, folder: rel.split(path.sep)[0], text: fs.readFileSync(full, 'utf8') };
  });
}

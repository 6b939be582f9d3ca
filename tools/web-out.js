// Where each kind of build keeps its web output, and how a new one replaces
// the old without a moment in which there is none.
//
//   release  dist/web        the web deployment (what a static host serves,
//                            what build/release/orvane packs)
//   test     dist/web-test   the page with the test hooks (what
//                            build/test/orvane packs and the page tests serve)
//
// Each output folder is a symbolic link to a complete tree beside it
// (dist/.web-XXXXXX). A build writes a fresh tree, then renames a new link
// over the old one: rename(2) replaces it in one step, so a reader opening a
// path under dist/web finds the old tree or the new one, whole, and never
// nothing. A reader that walks a tree (a copy, a server answering one
// request) resolves the link once (currentTree) and reads that tree: a tree
// that has been replaced stays on disk for a while before a later build
// removes it.
//
// Beside each tree lies the key of the sources it was built from
// (dist/.web-XXXXXX.key, tools/web-sources.js): builtFrom(outDir) says what
// the tree outDir names now was built from, without reading the tree.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');
const FOLDERS = Object.freeze({ release: 'web', test: 'web-test' });
const BUILD_KINDS = Object.freeze(Object.keys(FOLDERS));

// A replaced tree (or a link a failed build left) is removed by the first
// build after this long: longer than any reader takes over one tree.
const KEEP_REPLACED_MS = 10 * 60 * 1000;

// The output folder of a kind of build (default: the release kind, or the
// kind ORVANE_BUILD_KIND names).
function webOut(kind = process.env.ORVANE_BUILD_KIND || 'release') {
  if (!Object.hasOwn(FOLDERS, kind)) throw new Error(`unknown build kind "${kind}" (one of: ${BUILD_KINDS.join(', ')})`);
  return path.join(ROOT, 'dist', FOLDERS[kind]);
}

// The real folder an output folder names right now.
function currentTree(outDir) {
  return fs.realpathSync(outDir);
}

// A fresh, empty folder for the tree of a new build of outDir.
function newTree(outDir) {
  const parent = path.dirname(outDir);
  fs.mkdirSync(parent, { recursive: true });
  const tree = fs.mkdtempSync(path.join(parent, `.${path.basename(outDir)}-`));
  fs.chmodSync(tree, 0o755);
  return tree;
}

function treePattern(outDir) {
  const name = path.basename(outDir).replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return new RegExp(`^\\.${name}-[A-Za-z0-9]{6}(\\.link|\\.key)?$`);
}

function keyFile(tree) {
  return `${tree}.key`;
}

// The key of the sources the tree outDir names now was built from
// (publishTree's `key`), or null: no tree, or one published without a key.
function builtFrom(outDir) {
  try {
    return fs.readFileSync(keyFile(currentTree(outDir)), 'utf8').trim() || null;
  } catch (err) {
    if (err.code === 'ENOENT') return null;
    throw err;
  }
}

// Makes outDir name `tree` (a folder made by newTree) in one step, then
// removes what earlier builds left that no reader can still be using. `key`:
// the key of the sources the tree was built from, laid beside it first, so
// the tree and its key come into place together.
function publishTree(tree, outDir, { key = null } = {}) {
  if (path.dirname(tree) !== path.dirname(outDir)) throw new Error(`${tree} is not beside ${outDir}`);
  if (key !== null) fs.writeFileSync(keyFile(tree), `${key}\n`);
  const link = `${tree}.link`;
  fs.rmSync(link, { force: true });
  fs.symlinkSync(path.basename(tree), link, 'dir');
  let stat = null;
  try {
    stat = fs.lstatSync(outDir);
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
  }
  const replaced = stat && stat.isSymbolicLink() ? path.resolve(path.dirname(outDir), fs.readlinkSync(outDir)) : null;
  if (stat && !stat.isSymbolicLink()) {
    // A real folder, written by a build from before the links: a link
    // cannot be renamed over it, so it goes aside first (once).
    const aside = `${outDir}.old-${process.pid}`;
    fs.renameSync(outDir, aside);
    fs.rmSync(aside, { recursive: true, force: true });
  }
  fs.renameSync(link, outDir);
  // The replaced tree's time (and its key's) says since when it has been
  // replaced.
  if (replaced && replaced !== tree) {
    const now = new Date();
    for (const file of [replaced, keyFile(replaced)]) {
      try {
        fs.utimesSync(file, now, now);
      } catch (err) { /* already gone, or never had a key */ }
    }
  }
  pruneTrees(outDir);
  return outDir;
}

// Removes the trees of outDir that it no longer names (with their keys) and
// links left by builds that failed, once they have been left alone for
// KEEP_REPLACED_MS (a replaced tree's time is the moment it was replaced; a
// tree still being written is newer).
function pruneTrees(outDir, { now = Date.now(), keepMs = KEEP_REPLACED_MS } = {}) {
  const parent = path.dirname(outDir);
  const pattern = treePattern(outDir);
  let current = null;
  try {
    current = path.basename(fs.readlinkSync(outDir));
  } catch (err) { /* no link: nothing is current */ }
  for (const name of fs.readdirSync(parent)) {
    if (!pattern.test(name) || name === current || name === keyFile(current)) continue;
    const full = path.join(parent, name);
    try {
      if (now - fs.lstatSync(full).mtimeMs < keepMs) continue;
      fs.rmSync(full, { recursive: true, force: true });
    } catch (err) { /* another build removed it */ }
  }
}

module.exports = { webOut, currentTree, newTree, publishTree, builtFrom, pruneTrees, BUILD_KINDS, KEEP_REPLACED_MS };

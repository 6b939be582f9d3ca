// What a web build is made from, and one key for all of it.
//
// A built page is the one the sources give now when its key is the key of
// the sources now: tools/build-web.mjs records the key beside each tree it
// writes (tools/web-out.js builtFrom), the host build builds its kind's
// output again only when the keys differ, the page tests build a test page
// that is not current before they serve it, and the unit tests keep the
// pages they build under it.
'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');

// Origins and addresses that differ between deployments live in one file that
// the host's build reads too (the security policy must agree with the page).
// A test build (ORVANE_BUILD_KIND=test) lays config/settings.test.json over
// it: no AI provider and no relay of its own, so it never reaches the real
// service; a test run tells it where its fake of both listens.
function readSettings(kind = process.env.ORVANE_BUILD_KIND) {
  const read = (name) => JSON.parse(fs.readFileSync(path.join(ROOT, 'config', name), 'utf8'));
  const settings = read('settings.json');
  return kind === 'test' ? { ...settings, ...read('settings.test.json') } : settings;
}

// Everything a build with `settings` is made from: the sources, the build's
// own code, the settings files, the versions of the tools and the files
// taken from npm packages (package-lock.json), and the switch it reads
// (ORVANE_NO_MINIFY). Reading it takes a few milliseconds.
function sourceKey(settings) {
  const hash = crypto.createHash('sha256');
  const add = (file) => hash.update(path.relative(ROOT, file)).update('\0').update(fs.readFileSync(file)).update('\0');
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else add(full);
    }
  };
  walk(path.join(ROOT, 'web'));
  walk(path.join(ROOT, 'tools'));
  for (const file of ['config/settings.json', 'config/settings.test.json', 'package-lock.json']) add(path.join(ROOT, file));
  hash.update(JSON.stringify([settings, process.env.ORVANE_NO_MINIFY === '1']));
  return hash.digest('hex').slice(0, 24);
}

module.exports = { readSettings, sourceKey, ROOT };

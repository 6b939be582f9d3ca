'use strict';
// The page's words for the desktop host's refusal codes: every code the host
// can send is worded (web/base/host-words.js), so a new code on the host's
// side without words on the page's is caught here rather than told as a bare
// failure.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { sharedWeb } = require('../support/load-web');

const ROOT = path.resolve(__dirname, '..', '..');
const ACTS = ['read', 'save', 'autosave', 'print'];

let doc;
sharedWeb(test, (d) => { doc = d; });

// The host's codes, by their constant's name: the list in config/host_error.h.
function hostCodes() {
  const header = fs.readFileSync(path.join(ROOT, 'config', 'host_error.h'), 'utf8');
  return new Map([...header.matchAll(/inline constexpr const char\* (k\w+) = "([^"]+)"/g)].map((m) => [m[1], m[2]]));
}

// The constants the host's sources send (error_code::kName), with a file that does.
function codesSent() {
  const sent = new Map();
  for (const dir of ['host', 'config']) {
    for (const name of fs.readdirSync(path.join(ROOT, dir)).filter((n) => /\.(cpp|h)$/.test(n))) {
      const text = fs.readFileSync(path.join(ROOT, dir, name), 'utf8');
      for (const m of text.matchAll(/error_code::(k\w+)/g)) if (!sent.has(m[1])) sent.set(m[1], `${dir}/${name}`);
    }
  }
  return sent;
}

test('every code the host sends has words on the page, or a named place where it is told', () => {
  const codes = hostCodes();
  assert.ok(codes.size >= 10 && codes.has('kNoSpace'), 'the host\'s list of codes is read');
  for (const [constant, file] of codesSent()) {
    assert.ok(codes.has(constant), `${file} sends error_code::${constant}, which config/host_error.h does not list`);
  }
  const words = doc.run('HOST_CODE_WORDS');
  const elsewhere = doc.run('HOST_CODES_TOLD_ELSEWHERE');
  for (const code of codes.values()) {
    const worded = Object.prototype.hasOwnProperty.call(words, code);
    const told = Object.prototype.hasOwnProperty.call(elsewhere, code);
    assert.ok(worded !== told, `the host's code ${code}: ${worded ? 'worded and said to be told elsewhere' : 'no words on the page'}`);
    if (worded) {
      const acts = Object.keys(words[code]);
      assert.ok(acts.length > 0 && acts.every((act) => ACTS.includes(act) && words[code][act].trim() !== ''), `${code}: ${acts.join(', ')}`);
    }
  }
  // No words for a code the host no longer has.
  const known = new Set(codes.values());
  for (const code of [...Object.keys(words), ...Object.keys(elsewhere)]) assert.ok(known.has(code), `${code} is no code of the host`);
});

'use strict';
// How the page reads the bytes of a file the user chose: the cases of
// tests/fixtures/text-decoding.json, which the desktop host's decoder runs
// too (tests/host/asset_path_test.cpp), so both read a file alike.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { loadModel } = require('../support/load-web');

const { cases } = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'text-decoding.json'), 'utf8'));
const bytesOf = (hex) => Uint8Array.from(hex.split(/\s+/).filter(Boolean).map((h) => parseInt(h, 16)));

let page;
test.before(async () => { page = await loadModel(); });

test('each case of the shared table reads as the host reads it', () => {
  assert.ok(cases.length >= 20);
  for (const c of cases) {
    const got = page._decodeText(bytesOf(c.bytes));
    assert.deepStrictEqual({ text: got.text, encoding: got.encoding, unreadable: got.unreadable },
      { text: c.text, encoding: c.encoding, unreadable: c.unreadable }, c.name);
    assert.strictEqual(page._decodeTextBytes(bytesOf(c.bytes).buffer), c.text, c.name);
  }
});

test('a long file decides by counting, not by its first fault', () => {
  const rows = [];
  const expected = [];
  for (let i = 0; i < 1000; i++) {
    const row = Buffer.from(`${i},Cor anglais été\n`, 'utf8');
    rows.push(row);
    expected.push(row.toString('utf8'));
    if (i % 100 === 99) { rows.push(Buffer.from([0xE9])); expected.push('\uFFFD'); }
  }
  const list = page._decodeText(new Uint8Array(Buffer.concat(rows)));
  assert.deepStrictEqual([list.encoding, list.unreadable, list.text === expected.join('')], ['utf-8', true, true]);
  const cp = Buffer.concat([Buffer.from([0xC3, 0xA9]), ...Array.from({ length: 50 }, () => Buffer.from([0xC9, 0x74, 0xE9, 0x0A]))]);
  assert.strictEqual(page._decodeText(new Uint8Array(cp)).encoding, 'windows-1252');
  const cpLong = page._decodeText(Uint8Array.from({ length: 20000 }, (_, i) => (i % 2 ? 0xE9 : 0x80)));
  assert.deepStrictEqual([cpLong.encoding, cpLong.text === '€é'.repeat(10000)], ['windows-1252', true]);
  // A long UTF-16 text comes through whole, in pieces or not.
  const long = 'Vln I\tKM184 🎻\r\n'.repeat(5000);
  const utf16 = page._decodeText(new Uint8Array(Buffer.concat([Buffer.from([0xFF, 0xFE]), Buffer.from(long, 'utf16le')])));
  assert.strictEqual(utf16.text, long);
});

test('the message about characters that could not be read names the file', () => {
  assert.strictEqual(page._unreadableCharsMessage('list.tsv'), 'Some characters in list.tsv could not be read and show as \uFFFD.');
});

'use strict';
// The application's own CSV export and a spreadsheet's Unicode text through
// LibreOffice, as the table import reads them back: a file of their own, and
// both at once, since each round trip takes seconds
// (tests/unit/ai-docs-table.test.js has the table import's other tests).
const test = require('node:test');
const { describe } = test;
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile, execFileSync } = require('node:child_process');
const { promisify } = require('node:util');
const { sharedWeb } = require('../support/load-web');
const { skipUnless } = require('../support/need');
const tables = require('../support/table-import');
const sheets = require('../support/spreadsheet-files');

let doc;
sharedWeb(test, (d) => { doc = d; }, tables.TABLE_IMPORT);

const { SESSION, assertSameMics, drafted } = tables;
const exportOf = (list) => tables.exportOf(doc, list);
const draftOf = (text, name) => tables.draftOf(doc, text, name);

const soffice = (() => { try { return execFileSync('which', ['soffice'], { encoding: 'utf8' }).trim(); } catch (e) { return ''; } })();
const skip = skipUnless(soffice, 'LibreOffice (soffice) is not installed');
// LibreOffice with a profile of its own in `dir`, so that two run at once.
const office = (dir, args) => promisify(execFile)(soffice, ['--headless', '-env:UserInstallation=file://' + path.join(dir, 'profile'), ...args],
  { timeout: 300000 });

describe('through LibreOffice', { concurrency: true }, () => {
  test('the export survives a round trip through LibreOffice as .xlsx', { skip }, async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-xlsx-'));
    try {
      const csv = exportOf(SESSION);
      fs.writeFileSync(path.join(dir, 'list.csv'), csv);
      await office(dir, ['--infilter=CSV:44,34,76,1', '--convert-to', 'xlsx', '--outdir', path.join(dir, 'xlsx'), path.join(dir, 'list.csv')]);
      await office(dir, ['--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1', '--outdir', path.join(dir, 'back'), path.join(dir, 'xlsx', 'list.xlsx')]);
      const back = fs.readFileSync(path.join(dir, 'back', 'list.csv'), 'utf8');
      assert.notStrictEqual(back, csv, 'the spreadsheet program wrote its own CSV');
      const { draft } = draftOf(back, 'list.csv');
      assertSameMics(draft.mics, 'through LibreOffice');
      assert.strictEqual(exportOf(draft.mics), csv);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test("LibreOffice's Unicode text with every text cell quoted reads as the sheet holds it", { skip }, async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-utf16-'));
    try {
      const csv = sheets.ROWS.map((r) => r.map((c) => '"' + c.replace(/"/g, '""') + '"').join(',')).join('\n') + '\n';
      fs.writeFileSync(path.join(dir, 'list.csv'), csv);
      // Field separator tab, text in quotes, character set 65535 (UTF-16),
      // every text cell quoted.
      await office(dir, ['--infilter=CSV:44,34,76,1', '--convert-to', 'txt:Text - txt - csv (StarCalc):9,34,65535,1,,0,true',
        '--outdir', path.join(dir, 'out'), path.join(dir, 'list.csv')]);
      const bytes = fs.readFileSync(path.join(dir, 'out', 'list.txt'));
      assert.deepStrictEqual([...bytes.subarray(0, 2)], [0xFF, 0xFE], 'LibreOffice wrote UTF-16LE with its mark');
      assert.ok(bytes.toString('utf16le').includes('\t"Vla"\t'), 'and quoted its text cells');
      const read = doc.window._decodeText(new doc.window.Uint8Array(bytes));
      assert.deepStrictEqual([read.encoding, read.unreadable], ['utf-16le', false]);
      assert.deepStrictEqual(drafted(draftOf(read.text, 'list.txt').draft), sheets.DRAFTED);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

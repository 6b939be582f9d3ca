'use strict';
// A file that cannot be read or written says why, decided by the host's
// refusal code (or the browser's file error), never by the words of the
// refusal: the session and everything else stay as they were.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');
const { fakeHost, inHost } = require('../support/fake-host');
const { notices, lastNotice } = require('../support/browser-fakes');
const { waitFor } = require('../support/wait');
const { plain } = require('../support/records');

const LINUX_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15';
const $ = (doc, id) => doc.document.getElementById(id);

// A rejection as the host script makes it: the host's words, and its code.
// The words here are deliberately unlike the host's, so nothing can match them.
const refusal = (code) => Object.assign(new Error('zzz ' + code), code ? { code } : {});

const openInHost = (host) => openDocument({ before: inHost(host, { userAgent: LINUX_UA }) });

const errors = (doc) => notices(doc).filter((n) => n.kind === 'err').map((n) => n.text);

test('a session or table file the host could not read says why, by the code of the refusal', async () => {
  const fake = fakeHost();
  const doc = await openInHost(fake.host);
  try {
    const cases = [
      ['/srv/gala/Mahler 2.json', 'not-found', "Couldn't read Mahler 2.json: the file no longer exists — your current plot is unchanged."],
      ['/srv/gala/Mahler 2.html', 'no-permission', "Couldn't read Mahler 2.html: you don't have permission to read it — your current plot is unchanged."],
      ['/srv/gala/plots.json', 'not-a-file', "Couldn't read plots.json: it is a folder or a device, not a file — your current plot is unchanged."],
      ['/home/ann/.config/x.json', 'refused', "Couldn't read x.json: Orvane may not open that file (it is in a hidden folder, or reached through a link) — your current plot is unchanged."],
      ['/srv/gala/huge.json', 'too-large', 'Could not load huge.json: the file is too large to open (the limit is 64 MB) — your current plot is unchanged.'],
      ['/srv/gala/odd.json', 'failed', "Couldn't read odd.json (zzz failed) — your current plot is unchanged."],
      ['/srv/gala/input list.csv', 'not-found', "Couldn't read input list.csv: the file no longer exists."],
      ['/srv/gala/input list.TSV', 'no-permission', "Couldn't read input list.TSV: you don't have permission to read it."],
      ['/srv/gala/season.csv', 'too-large', 'season.csv is too large for an input list (the limit is 2 MB). Export just the sheet with the channels as CSV and load it again.'],
    ];
    const before = JSON.stringify(doc.run('[mics, INSTRUMENTS, PANELS]'));
    for (const [path, code, message] of cases) {
      doc.run("closePhotoModal(); document.getElementById('toast-container').replaceChildren()");
      Object.assign(fake.answers, { open: path, read: refusal(code) });
      assert.strictEqual(await doc.run('loadSession()'), false, path);
      assert.deepStrictEqual(errors(doc), [message], `${path} (${code})`);
      assert.ok(!errors(doc).some((t) => t.includes('No channel rows')), path);
      assert.strictEqual(doc.run('docImportResult'), null, path);
    }
    // A table file's failure is the documents tab's too, as a table import's is.
    assert.strictEqual($(doc, 'aiStatusText-docs').textContent, 'Analysis failed');
    assert.strictEqual(JSON.stringify(doc.run('[mics, INSTRUMENTS, PANELS]')), before);

    // The dialog itself failed: there is no file to name.
    doc.run("document.getElementById('toast-container').replaceChildren()");
    Object.assign(fake.answers, { open: refusal(''), read: '' });
    assert.strictEqual(await doc.run('loadSession()'), false);
    assert.deepStrictEqual(errors(doc), ['Could not open file']);
    assert.deepStrictEqual(doc.errors, []);
  } finally {
    doc.close();
  }
});

test('a save the host could not write says why by its code; a full disk says plainly that nothing was saved', async () => {
  const fake = fakeHost({ save: (o) => '/srv/gala/' + o.defaultPath });
  const doc = await openInHost(fake.host);
  try {
    doc.run("document.getElementById('sessionName').value = 'Mahler 2'");
    const cases = [
      ['saveSessionHtml()', 'no-space', 'Could not save Mahler_2.html: the disk is full — nothing was saved. Free some space and save again.'],
      ['saveSession()', 'no-space', 'Could not save Mahler_2_orvane.json: the disk is full — nothing was saved. Free some space and save again.'],
      ['saveSessionHtml()', 'no-permission', "Could not save Mahler_2.html: you don't have permission to write in that folder — nothing was saved."],
      ['saveSessionHtml()', 'read-only', 'Could not save Mahler_2.html: that disk is read-only — nothing was saved.'],
      ['saveSessionHtml()', 'failed', 'Could not save the file: zzz failed — nothing was saved.'],
    ];
    for (const [call, code, message] of cases) {
      doc.run("document.getElementById('toast-container').replaceChildren()");
      fake.answers.write = refusal(code);
      assert.strictEqual(await doc.run(call), 'failed', `${call} ${code}`);
      assert.deepStrictEqual(notices(doc).map((n) => [n.text, n.kind]), [[message, 'err']], `${call} ${code}`);
    }
    assert.deepStrictEqual(doc.errors, []);
  } finally {
    doc.close();
  }
});

test('in a browser, a chosen file that went away says so instead of finding no rows or no session', async () => {
  const doc = await openDocument();
  try {
    const w = doc.window;
    // A File whose bytes can no longer be read, as a browser reports a file
    // deleted or changed after it was chosen.
    const gone = (name, errorName) => {
      const file = new w.File(['Source,Mic\nVc,KM184\n'], name, { type: name.endsWith('.csv') ? 'text/csv' : 'application/json' });
      file.arrayBuffer = () => Promise.reject(new w.DOMException('A requested file or directory could not be found', errorName));
      return file;
    };
    const choose = async (input, file) => {
      doc.run("document.getElementById('toast-container').replaceChildren()");
      Object.defineProperty(input, 'files', { value: [file], configurable: true });
      input.dispatchEvent(new w.Event('change'));
      await waitFor('the notice about the file', () => lastNotice(doc));
      return plain(errors(doc));
    };
    assert.deepStrictEqual(await choose($(doc, 'tableFile'), gone('gala.csv', 'NotFoundError')), ["Couldn't read gala.csv: the file no longer exists."]);
    assert.strictEqual($(doc, 'tableFile').value, '', 'the field is cleared to choose the file again');
    assert.deepStrictEqual(await choose($(doc, 'docInputListFile'), gone('gala.csv', 'NotReadableError')),
      ["Couldn't read gala.csv: it can no longer be read (it may have changed since you chose it); choose it again."]);
    doc.run('loadSession()');
    const load = [...doc.document.querySelectorAll('input[type=file]')].at(-1);
    assert.deepStrictEqual(await choose(load, gone('Mahler 2.json', 'NotFoundError')),
      ["Couldn't read Mahler 2.json: the file no longer exists — your current plot is unchanged."]);
    assert.strictEqual(doc.run('docImportResult'), null);
    assert.deepStrictEqual(doc.errors, []);
  } finally {
    doc.close();
  }
});

'use strict';
// A spreadsheet's roads into the documents tab (paste box, Open .csv…, a CSV
// in a document slot, Load) and the import of a pending draft into the
// session as its undo steps.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');
const { notices, lastNotice, useWebStreams } = require('../support/browser-fakes');
const { waitFor } = require('../support/wait');
const { plain, mic, chair, panel } = require('../support/records');
const sheets = require('../support/spreadsheet-files');

const $ = (doc, id) => doc.document.getElementById(id);

function liveState(doc) {
  return plain({ mics: doc.run('mics'), seating: doc.run('INSTRUMENTS'), panels: doc.run('PANELS'), venue: doc.run('VENUE'), name: $(doc, 'sessionName').value });
}

// A session of its own: two mics, two chairs, a panel, a studio and a name.
async function openWithSession(name = 'Untitled Session') {
  const doc = await openDocument({ before: (w) => useWebStreams(w) });
  doc.window.__s = { mics: [mic({ id: 'old1', ch: 1, name: 'Old L' }), mic({ id: 'old2', ch: 2, name: 'Old R' })], chairs: [chair({ id: 'c1' }), chair({ id: 'c2', x: 4 })], panels: [panel({ label: 'Flat' })] };
  doc.run('mics = __s.mics; _refillInstruments(__s.chairs); PANELS = __s.panels; setVenue("studio", true); sessionChanged({ mics: true, seating: true })');
  $(doc, 'sessionName').value = name;
  return doc;
}

const HOSTILE = '<img src=x onerror="window.__ran=1">';
const PASTE = `Ch\tSource\tMic\tStand\tGain\tHeight\tNotes\n1\tVc\tKM184\tshort boom\t38\t5'\t\n2\t${HOSTILE}\tMK4\t//\t\t\t=SUM(A1)\n3\tKazoo\t\t\t\t\t\n`;

test('pasted rows open a previewed draft that imports as one step of undo', async () => {
  const doc = await openWithSession();
  try {
    const before = liveState(doc);
    assert.strictEqual(doc.run('importTableFromPaste()'), false);
    assert.deepStrictEqual(plain(lastNotice(doc)).text, 'Paste the rows from your spreadsheet into the box first.');
    assert.strictEqual(doc.document.activeElement, $(doc, 'tablePaste'));

    $(doc, 'tablePaste').value = PASTE;
    $(doc, 'tablePaste').nextElementSibling.querySelector('button').click();
    assert.ok($(doc, 'photoModal').classList.contains('active'));
    assert.ok($(doc, 'pane-docs').classList.contains('active'));
    assert.strictEqual($(doc, 'aiStatusText-docs').textContent, '3 channels from the pasted rows');
    assert.strictEqual($(doc, 'aiStatusBody-docs').textContent, 'No AI used: works offline. Review below, then Import; everything stays editable.');
    const preview = $(doc, 'aiResults-docs');
    assert.strictEqual(preview.querySelector('img'), null, 'a cell is text, never markup');
    assert.ok(preview.textContent.includes(HOSTILE));
    assert.match(preview.textContent, /Neumann KM184 · Short Boom/);
    assert.match(preview.textContent, /3 couldn’t be placed from their names/);
    assert.deepStrictEqual(liveState(doc), before, 'nothing changes before Import');

    $(doc, 'btnImport-docs').click();
    const after = liveState(doc);
    assert.deepStrictEqual(after.mics.map((m) => [m.ch, m.name, m.model, m.stand, m.notes]), [
      [1, 'Vc', 'Neumann KM184', 'Short Boom', ''],
      [2, HOSTILE, 'Schoeps MK4', 'Short Boom', '=SUM(A1)'],
      [3, 'Kazoo', '', '', ''],
    ]);
    assert.ok(after.mics.every((m) => !('_src' in m)));
    assert.deepStrictEqual(after.seating, before.seating, 'a spreadsheet has no chairs: the seating stays');
    assert.deepStrictEqual(after.panels, before.panels);
    assert.strictEqual(after.venue, 'hall');
    assert.strictEqual(doc.window.__ran, undefined);
    assert.strictEqual(doc.document.querySelector('#micList img, #inputTableBody img'), null);
    assert.deepStrictEqual([lastNotice(doc).text, lastNotice(doc).action],
      ['3 channels imported · 3 to place by hand. Your previous session is kept in Earlier versions.', 'Earlier versions']);
    assert.ok(!$(doc, 'photoModal').classList.contains('active'));
    assert.strictEqual(doc.run('selectedId'), after.mics[0].id);
    // The export guards the formula again.
    const csv = doc.run('(() => { const s = _printSnapshot(); return _inputListCsv(s, _printUnits(s)); })()');
    assert.match(csv, /"'=SUM\(A1\)"/);

    doc.run('undo()');
    const undone = liveState(doc);
    assert.deepStrictEqual(undone.mics, before.mics);
    assert.strictEqual(undone.venue, 'hall', 'the room type is not part of the undo');
    assert.strictEqual(doc.run('undoStack.length'), 0);
  } finally {
    doc.close();
  }
});

test('pasted rows with quoted cells, as a spreadsheet program copies them', async () => {
  const doc = await openWithSession();
  try {
    // Copied cells that hold a line break or a quote arrive quoted.
    $(doc, 'tablePaste').value = 'Ch\tSource\tMic\tHeight\tNotes\n1\tVla\tDPA 4011\t3,4 m\t"desk 1\nangled down"\n2\tVc\t"MK4 ""new"""\t1,5 m\t\n';
    assert.strictEqual(doc.run('importTableFromPaste()'), true);
    assert.deepStrictEqual(plain(doc.run('docImportResult.mics.map((m) => [m.name, m.model, m.height, m.notes])')),
      [['Vla', 'DPA 4011', 11.15, 'desk 1\nangled down'], ['Vc', 'Schoeps MK4 "new"', 4.92, '']]);
    // A list typed by hand: a lone quote repeats the cell above it, row after row.
    $(doc, 'tablePaste').value = 'Ch\tSource\tMic\tStand\tGain\n1\tTree L\tM 150\tHanging\t36\n2\tTree C\t"\t"\t"\n3\tTree R\t"\t"\t"\n';
    assert.strictEqual(doc.run('importTableFromPaste()'), true);
    assert.strictEqual($(doc, 'aiStatusText-docs').textContent, '3 channels from the pasted rows');
    assert.deepStrictEqual(plain(doc.run('docImportResult.mics.map((m) => [m.ch, m.name, m.model, m.stand, m.gain])')),
      [[1, 'Tree L', 'Neumann M 150', 'Hanging', 36], [2, 'Tree C', 'Neumann M 150', 'Hanging', 36], [3, 'Tree R', 'Neumann M 150', 'Hanging', 36]]);
  } finally {
    doc.close();
  }
});

test('a plot draft imports its mics and its seating as two steps; the name is kept or filled', async () => {
  for (const [name, want] of [['Untitled Session', 'Gala · Hall 1'], ['', 'Gala · Hall 1'], ['My own', 'My own']]) {
    const doc = await openWithSession(name);
    try {
      const before = liveState(doc);
      doc.run(`docImportResult = _docBuildSession({ header: { title: 'Gala', venue: 'Hall 1' }, channels: [{ ch: 1, source: 'Vc' }, { ch: 2, source: 'Mystery' }] },
        { setting: 'concert_stage', placements: [{ channels: [1], label: 'Vc', x: 5, z: 6 }], performers: [{ instrument: 'Cello', x: 5, z: 8, count: 1 }], panels: [] }, null)`);
      doc.run('importDocumentResults()');
      const after = liveState(doc);
      assert.strictEqual(after.name, want);
      assert.deepStrictEqual(after.mics.map((m) => [m.name, m.x, m.z]), [['Vc', 5, 6], ['Mystery', 0, -3]]);
      assert.deepStrictEqual(after.seating.map((c) => c.label), ['Cello']);
      assert.deepStrictEqual(after.panels, [], 'a draft with chairs and no panels clears the panels');
      assert.deepStrictEqual(plain(doc.run('undoStack.map((e) => e.type)')), ['mics-set', 'layout-set']);
      assert.strictEqual(lastNotice(doc).text, '2 channels imported · 1 player · 1 to place by hand. Your previous session is kept in Earlier versions.');
      doc.run('undo()');
      assert.deepStrictEqual([liveState(doc).seating, liveState(doc).panels], [before.seating, before.panels]);
      assert.deepStrictEqual(liveState(doc).mics, after.mics);
      doc.run('undo()');
      assert.deepStrictEqual(liveState(doc).mics, before.mics);
      doc.run('redo(); redo()');
      assert.deepStrictEqual(liveState(doc).seating, after.seating);
      assert.ok(doc.run('docImportResult') !== null, 'the draft stays pending after Import');
    } finally {
      doc.close();
    }
  }
});

test('a table that is no input list says so and changes nothing', async () => {
  const doc = await openWithSession();
  try {
    const before = liveState(doc);
    doc.run(`docImportResult = _docBuildSession({ channels: [{ ch: 1, source: 'Earlier' }] }, null, null)`);
    $(doc, 'btnImport-docs').disabled = false;
    $(doc, 'tablePaste').value = 'Ch,Source,Mic\n1,,\n';
    assert.strictEqual(doc.run('importTableFromPaste()'), false);
    const n = lastNotice(doc);
    assert.deepStrictEqual([n.text, n.kind], ['No channel rows found. Copy the rows including the header (Ch, Source, Mic…) and paste again.', 'err']);
    assert.strictEqual(doc.run('docImportResult'), null);
    assert.ok($(doc, 'btnImport-docs').disabled);
    assert.strictEqual($(doc, 'aiStatusText-docs').textContent, 'Analysis failed');
    assert.ok(!$(doc, 'photoModal').classList.contains('active'), 'the dialog is not opened for a failure');
    doc.run('importDocumentResults()');
    assert.deepStrictEqual(liveState(doc), before);
  } finally {
    doc.close();
  }
});

test('a CSV reaches the documents tab from Open .csv…, from a document slot and from Load', async () => {
  const doc = await openWithSession();
  try {
    const w = doc.window;
    const csvFile = (name, text) => new w.File([text], name, { type: name.endsWith('.csv') ? 'text/csv' : '' });
    const choose = async (input, file) => {
      Object.defineProperty(input, 'files', { value: [file], configurable: true });
      input.dispatchEvent(new w.Event('change'));
      await waitFor(`the documents tab to name ${file.name}`, () => $(doc, 'aiStatusText-docs').textContent.includes(file.name));
    };
    await choose($(doc, 'tableFile'), csvFile('first.csv', 'Source,Mic\nVc,KM184\n'));
    assert.strictEqual($(doc, 'aiStatusText-docs').textContent, '1 channels from first.csv');
    await choose($(doc, 'docInputListFile'), csvFile('second.tsv', 'Source\tMic\nVla\tMK4\nVc\tMK4\n'));
    assert.strictEqual($(doc, 'aiStatusText-docs').textContent, '2 channels from second.tsv');
    assert.strictEqual(doc.run('docFiles.inputList'), null, 'the slot stays empty');
    assert.ok($(doc, 'docInputListPreview').hidden);
    doc.run('closePhotoModal()');
    doc.run('loadSession()');
    const load = [...doc.document.querySelectorAll('input[type=file]')].at(-1);
    assert.match(load.accept, /\.csv/);
    await choose(load, csvFile('third.csv', 'Source,Mic\nHarp,KM184\nVc,MK4\nVla,MK4\n'));
    assert.strictEqual($(doc, 'aiStatusText-docs').textContent, '3 channels from third.csv');
    assert.ok($(doc, 'photoModal').classList.contains('active'));
    assert.deepStrictEqual(notices(doc).filter((n) => n.kind === 'err'), []);
    // A sheet saved in the Windows code page keeps its accents.
    const cp1252 = Uint8Array.from([...'Source,Mic\n', 0xC9, ...'t', 0xE9, ...',KM184\n'].map((c) => (typeof c === 'string' ? c.charCodeAt(0) : c)));
    await choose($(doc, 'tableFile'), new w.File([cp1252], 'ete.csv', { type: 'text/csv' }));
    assert.deepStrictEqual(plain(doc.run('docImportResult.mics.map((m) => m.name)')), ['Été']);
    // A spreadsheet's Unicode text (UTF-16, quoted cells) reads whole; a
    // UTF-8 file with a stray byte keeps its accents and says what it lost.
    await choose($(doc, 'tableFile'), new w.File([sheets.unicodeText()], 'Unicode list.txt.tsv', { type: 'text/tab-separated-values' }));
    assert.deepStrictEqual(plain(doc.run('docImportResult.mics.map((m) => [m.name, m.model, m.height])')),
      sheets.DRAFTED.map((r) => [r[1], r[2], r[3]]));
    assert.ok(!$(doc, 'aiResults-docs').textContent.includes('could not be read'));
    await choose($(doc, 'tableFile'), new w.File([sheets.utf8WithStrayByte()], 'stray.csv', { type: 'text/csv' }));
    assert.deepStrictEqual(plain(doc.run('docImportResult.mics.map((m) => m.name)')), sheets.DRAFTED.map((r) => r[1]));
    assert.strictEqual(plain(doc.run('docImportResult.notes[0]')),
      'Some characters in stray.csv could not be read and show as \uFFFD. Check the names and models before you import.');
    assert.ok($(doc, 'aiResults-docs').textContent.includes('• Some characters in stray.csv could not be read'));
    // The unread height is marked in the preview and leaves no trace in the session.
    assert.strictEqual($(doc, 'aiResults-docs').querySelectorAll('.doc-unread').length, 1);
    $(doc, 'btnImport-docs').click();
    assert.deepStrictEqual(plain(doc.run('mics.map((m) => [m.name, m.height, "_heightText" in m])')),
      sheets.DRAFTED.map((r) => [r[1], r[3], false]));
  } finally {
    doc.close();
  }
});

test('a table file over the size limit is refused as too large, chosen in the page or read by the host', async () => {
  const doc = await openWithSession();
  try {
    const w = doc.window;
    const field = $(doc, 'tableFile');
    const big = new w.File([new Uint8Array(2 * 1024 * 1024 + 1)], 'Full season.csv', { type: 'text/csv' });
    Object.defineProperty(field, 'files', { value: [big], configurable: true });
    field.dispatchEvent(new w.Event('change'));
    const message = 'Full season.csv is too large for an input list (the limit is 2 MB). Export just the sheet with the channels as CSV and load it again.';
    await waitFor(`the notice "${message}"`, () => lastNotice(doc) && lastNotice(doc).text === message);
    assert.strictEqual(lastNotice(doc).kind, 'err');
    assert.strictEqual(doc.run('docImportResult'), null);
    // The host reads the text itself; the same limit holds, counted in UTF-8.
    const rows = 'Source,Mic\n' + 'Été,KM184\n'.repeat(200000);
    assert.strictEqual(doc.run('_importTableFileText')(rows, 'Full season.csv'), false);
    assert.strictEqual(lastNotice(doc).text, message);
    assert.strictEqual(doc.run('_importTableFileText')('Source,Mic\nVc,KM184\n', 'small.csv'), true);
    assert.strictEqual($(doc, 'aiStatusText-docs').textContent, '1 channels from small.csv');
  } finally {
    doc.close();
  }
});

test('a document slot refuses a PDF over the size cap and an unreadable image, and keeps what it had', async () => {
  const doc = await openWithSession();
  try {
    const w = doc.window;
    const field = $(doc, 'docOrvaneFile');
    const choose = async (file) => {
      Object.defineProperty(field, 'files', { value: [file], configurable: true });
      const before = notices(doc).length;
      field.dispatchEvent(new w.Event('change'));
      await waitFor(`a notice or the slot's preview for ${file.name}`, () => notices(doc).length > before || !$(doc, 'docOrvanePreview').hidden);
    };
    await choose(new w.File(['%PDF-1.4 small'], 'plot.pdf', { type: 'application/pdf' }));
    assert.strictEqual($(doc, 'docOrvaneName').textContent, '📄 plot.pdf');
    const held = { base64: Buffer.from('%PDF-1.4 small').toString('base64'), mimeType: 'application/pdf', isPdf: true, name: 'plot.pdf' };
    assert.deepStrictEqual(plain(doc.run('docFiles.orvane')), held);
    assert.deepStrictEqual(plain(doc.run("docToContentBlock(docFiles.orvane, 'Mic / stage plot')")),
      { type: 'document', source: { type: 'base64', media_type: 'application/pdf', data: held.base64 }, title: 'Mic / stage plot' });
    await choose(new w.File([new Uint8Array(32 * 1024 * 1024 + 1)], 'huge.PDF', { type: '' }));
    let n = lastNotice(doc);
    assert.deepStrictEqual([n.text, n.kind], ['huge.PDF is larger than 32 MB, too large to send. Save a smaller PDF (fewer pages or lower resolution) and attach it again.', 'err']);
    await choose(new w.File(['not an image'], 'plot.png', { type: 'image/png' }));
    n = lastNotice(doc);
    assert.strictEqual(n.kind, 'err');
    assert.match(n.text, /plot\.png/);
    assert.deepStrictEqual([plain(doc.run('docFiles.orvane')), $(doc, 'docOrvaneName').textContent], [held, '📄 plot.pdf']);
  } finally {
    doc.close();
  }
});

// Every import that replaces the mics or the seating, with its result pending
// as the analysis leaves it: the code that imports it, and what the import
// replaces.
const REPLACING_IMPORTS = [
  ['a document or spreadsheet draft', `docImportResult = _docBuildSession({ channels: [{ ch: 1, source: 'Vc' }, { ch: 2, source: 'Db' }] }, null, null);
    importDocumentResults()`, { mics: true }],
  ['a brief draft that replaces the mics', `briefResult = { built: _docBuildSession({ channels: [{ ch: 1, source: 'Main L' }] }, null, null), ensemble: null, summary: '' };
    importBriefResults()`, { mics: true }],
  ['a brief draft added with its seating', `briefResult = { built: Object.assign(_docBuildSession({ channels: [{ ch: 1, source: 'Harp' }] }, null, null),
      { instruments: [{ id: 'bh', label: 'Harp', section: 'strings', x: 3, z: 6 }] }), ensemble: 'chamber', summary: '' };
    document.querySelector('input[name="briefMode"][value="add"]').checked = true;
    importBriefResults()`, { seating: true }],
  ['microphones found in photos', `detectedMics = [{ id: 'p1', ch: 1, name: 'Found L', x: -2, z: 3, height: 12 }];
    importDetectedMics()`, { mics: true }],
  ['a seating found in photos', `detectedLayout = [{ id: 'q1', label: 'Vc', section: 'strings', x: 2, z: 5 }];
    importDetectedLayout()`, { seating: true }],
  ['a sketch reading', `detectedSketch = { mics: [{ id: 'k1', ch: 1, name: 'Sketch C', x: 0, z: 4, height: 11 }], sections: [{ label: 'Vc', x: 4, z: 6, count: 2, spanW: null, spanD: null }] };
    importSketchResults()`, { mics: true, seating: true }],
];

const KEPT_NOTE = '. Your previous session is kept in Earlier versions.';
const importCopies = (doc) => plain(doc.run('_historyList()')).filter((e) => e.why === 'import');

test('each import that replaces the mics or the seating keeps the session it replaces in Earlier versions, and its notice says so', async () => {
  for (const [what, code, replaces] of REPLACING_IMPORTS) {
    const doc = await openWithSession('Gala');
    try {
      const before = liveState(doc);
      doc.run(code);
      const after = liveState(doc);
      if (replaces.mics) assert.notDeepStrictEqual(after.mics, before.mics, what);
      if (replaces.seating) assert.notDeepStrictEqual(after.seating, before.seating, what);
      const copies = importCopies(doc);
      assert.strictEqual(copies.length, 1, what);
      const data = JSON.parse(copies[0].data);
      assert.deepStrictEqual([copies[0].name, copies[0].n], ['Gala', 2], what);
      assert.deepStrictEqual([data.mics.map((m) => m.id), data.instruments.map((c) => c.id), data.panels.map((p) => p.label)],
        [['old1', 'old2'], ['c1', 'c2'], ['Flat']], what);
      const n = lastNotice(doc);
      assert.ok(n.text.endsWith(KEPT_NOTE), `${what}: ${n.text}`);
      assert.deepStrictEqual([n.kind, n.action], ['ok', 'Earlier versions'], what);
      n.click();
      assert.ok($(doc, 'historyModal').classList.contains('active'), what);
      assert.match($(doc, 'historyList').querySelector('.history-meta').textContent, / · 2 mics · before an import$/, what);
    } finally {
      doc.close();
    }
  }
});

test('when storage refuses the copy, an import changes nothing until the user says import anyway', async () => {
  for (const [what, code] of REPLACING_IMPORTS) {
    const doc = await openWithSession('Gala');
    try {
      doc.run(`{
        const set = Storage.prototype.setItem;
        Storage.prototype.setItem = function setItem(k, v) {
          if (k === 'orvane_history') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
          return set.call(this, k, v);
        };
      }`);
      const before = liveState(doc);
      const undo = doc.run('undoStack.length');
      doc.run(code);
      assert.deepStrictEqual(liveState(doc), before, what);
      assert.strictEqual(doc.run('undoStack.length'), undo, what);
      const ask = lastNotice(doc);
      assert.deepStrictEqual([ask.text, ask.kind, ask.actions, ask.stays],
        ['Storage is full, so your current session could not be kept as an earlier version. Save it with ⬇ Save first, or import anyway.', 'err', ['⬇ Save', 'Import anyway'], true], what);
      ask.press('Import anyway');
      assert.notDeepStrictEqual(liveState(doc), before, what);
      const done = lastNotice(doc);
      assert.ok(!done.text.includes('Earlier versions') && done.action === null, `${what}: ${done.text}`);
    } finally {
      doc.close();
    }
  }
});

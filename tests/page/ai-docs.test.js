'use strict';
// The documents tab against the fake AI provider: attaching an input list and
// a mic plot, one request per document in order, the statuses and failures,
// the preview and the import of a real 36-channel list; demo mode; rows typed
// by hand and rows with cells of several lines pasted into the spreadsheet
// box; and a CSV whose positions are in metres.
const test = require('node:test');
const assert = require('node:assert');
const { startAiSession, openAiTab, aiTabEnded } = require('../support/ai-page');
const { answer } = require('../support/fake-provider');

let session;
test.before(async () => { session = await startAiSession(); });
test.after(async () => { await session.close(); });

// A one-pixel PNG and a small PDF: what the slots accept.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC', 'base64');
const PDF = Buffer.from('%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n');

const openDocs = (options) => openAiTab(session, 'docs', options);

async function attach(page, field, name, mimeType, buffer) {
  await page.setInputFiles('#' + field, { name, mimeType, buffer });
}

const finished = (page) => aiTabEnded(page, 'docs');

// A real input list as the service transcribes it: 36 numbered rows with
// ditto marks in every column that has them, two spare rows, a header and extras.
function realList() {
  const rows = [
    [1, 'Main L', 'MK2H', 'Flown', 'Pre 1', '', '38', "12'6\"", 'tree L'],
    [2, 'Main C', '//', '//', 'Pre 2', '', '//', '//', 'ditto 1 ft forward'],
    [3, 'Main R', '//', '//', 'Pre 3', '', '//', '//', ''],
    [4, 'Out L', 'MK21', 'Regular Boom', 'Pre 4', '', '40', "11'", 'outrigger'],
    [5, 'Out R', '//', '//', 'Pre 5', '', '//', '//', '//'],
    [6, 'Vln I', 'KM184', 'Tall boom', 'Pre 6', '', '42', '8-6', 'principal desk'],
    [7, 'Vln II', '"', '// on riser', 'Pre 7', '', '"', '"', ''],
    [8, 'Vla', '//', 'Tall boom', 'Pre 8', '', '//', '//', ''],
    [9, 'Vc', 'MK4 Schoeps', 'Short boom', 'Pre 9', '', '44', '5', ''],
    [10, 'Db', 'C414', '//', 'Pre 10', '', '46', '//', 'principal only'],
    [11, 'Harp', 'KM184', 'Short boom', 'Pre 11', '', '44', '60"', ''],
    [12, 'spare', '', '', 'Pre 12', '', '', '', ''],
    [13, 'Fl', '4011', 'Tall boom', 'Pre 13', '', '45', "9'", ''],
    [14, 'Ob', '//', '//', 'Pre 14', '', '//', '//', ''],
    [15, 'Cl', '//', '//', 'Pre 15', '', '//', '//', ''],
    [16, 'Bn', '//', '//', 'Pre 16', '', '//', '//', ''],
    [17, 'Hn', 'MK41', '//', 'Pre 17', '', '48', "9'6\"", 'behind the bells'],
    [18, 'Tp', '//', '//', 'Pre 18', '', '//', '//', ''],
    [19, 'Tb', '//', '//', 'Pre 19', '', '//', '//', ''],
    [20, 'Tba', '//', '//', 'Pre 20', '', '//', '//', ''],
    [21, 'Timp', 'KM184', '//', 'Pre 21', '', '50', "8'", ''],
    [22, 'Perc', '//', '//', 'Pre 22', '', '//', '//', ''],
    [23, 'Cel', 'KM184', 'Short boom', 'Pre 23', '', '48', '2.5m', ''],
    [24, 'Pno', 'MKH 8040', '//', 'Pre 24', '', '//', '//', 'lid on long stick'],
    [25, 'Choir L', '4006', 'hang', 'Pre 25', '', '36', "11'", ''],
    [26, 'Choir C', '//', '//', 'Pre 26', '', '//', '//', ''],
    [27, 'Choir R', '//', '//', 'Pre 27', '', '//', '//', ''],
    [28, 'Solo S', 'KM184', 'Regular Boom', 'Pre 28', '', '40', '', ''],
    [29, 'Organ', '//', '//', 'Pre 29', '', '//', '', ''],
    [30, 'Solo T', '//', '//', 'Pre 30', '', '//', '', ''],
    [31, 'Solo B', '//', '//', 'Pre 31', '', '//', '', ''],
    [32, '', '', '', 'Pre 32', '', '', '', ''],
    [33, 'Hall L', 'MK2', 'hang', 'Pre 33', '4', '30', "14'", 'in the hall'],
    [34, 'Hall R', '//', '//', 'Pre 34', '5', '//', '//', '//'],
    [35, 'Surr L', 'MK2', 'Tall boom', 'Pre 35', '', '30', "10'", 'rear'],
    [36, 'Surr R', '//', '//', 'Pre 36', '', '//', '//', '//'],
  ];
  return {
    header: { title: 'Mahler 2', date: '12 May', venue: 'Brennick Hall', people: 'P. Lund (prod)', format: '96k / 24-bit WAV' },
    extras: 'Hall brings the hangers',
    channels: rows.map(([ch, source, mic, stand, preamp, fader, gain, height, comments]) => ({ ch, source, mic, stand, preamp, fader, gain, height, comments })),
  };
}

const PLOT = {
  setting: 'concert_stage', orientation: 'audience at bottom', reference: 'stage lip and centre line', confidence: 'high', notes: 'Choir on 24" risers',
  placements: [
    { channels: [1, 2, 3], label: 'Tree', x: 0, z: 8, height: 12.5 },
    { channels: [9], label: 'Vc', x: 7, z: 6, height: null },
    { channels: [], label: 'Cel', x: -18, z: 28, height: null },
  ],
  performers: [
    { instrument: 'Harp', x: -20, z: 22, count: 1, facing_deg: null, riser_height_in: 8, riser_w_ft: null, riser_d_ft: null, riser_angle_deg: -40 },
    { instrument: 'Cellos', x: 8, z: 8, count: 9, facing_deg: null, riser_height_in: null, riser_w_ft: null, riser_d_ft: null, riser_angle_deg: null },
  ],
  panels: [{ label: 'Screen', x: 20, z: 30, w_ft: 6, d_ft: 0.5, angle_deg: 90 }],
};

test('both documents: one request each, in order, never together; the draft previews and imports', async () => {
  const { page, errors } = await openDocs();
  session.fake.script(answer.delayed(300, answer.ok(JSON.stringify(realList()))), answer.delayed(2000, answer.ok(JSON.stringify(PLOT))));
  assert.ok(await page.evaluate(() => document.getElementById('btnAnalyse-docs').disabled));
  await attach(page, 'docInputListFile', 'input list.pdf', 'application/pdf', PDF);
  await page.waitForFunction(() => !document.getElementById('docInputListPreview').hidden);
  await attach(page, 'docOrvaneFile', 'plot.png', 'image/png', PNG);
  await page.waitForFunction(() => !document.getElementById('docOrvanePreview').hidden);
  assert.deepStrictEqual(await page.evaluate(() => [
    document.getElementById('docInputListName').textContent, document.getElementById('docInputListThumb').hidden,
    document.getElementById('docOrvaneName').textContent, document.getElementById('docOrvaneThumb').hidden,
    document.getElementById('clearDocOrvane').hidden, document.getElementById('btnAnalyse-docs').disabled,
  ]), ['📄 input list.pdf', true, '🖼 plot.png', false, false, false]);
  // A slot holds the document as it is sent; the thumbnail shows the prepared image.
  const plotSlot = await page.evaluate(() => ({ ...docFiles.orvane, thumb: document.getElementById('docOrvaneThumb').src }));
  assert.deepStrictEqual(Object.keys(plotSlot), ['base64', 'mimeType', 'isPdf', 'name', 'thumb']);
  assert.deepStrictEqual([plotSlot.mimeType, plotSlot.isPdf, plotSlot.name], ['image/jpeg', false, 'plot.png']);
  assert.strictEqual(plotSlot.thumb, 'data:image/jpeg;base64,' + plotSlot.base64);

  await page.click('#btnAnalyse-docs');
  await page.waitForFunction(() => /Step 2 of 2 — reading the plot \(36 rows found\)/.test(document.getElementById('aiStatusBody-docs').textContent));
  const done = await finished(page);
  assert.deepStrictEqual(done, { title: '34 channels · 5 placed from the plot · 10 players', body: 'Review below, then Import — everything stays editable.', importable: true });

  const [first, second] = session.fake.messages();
  assert.strictEqual(session.fake.messages().length, 2);
  assert.ok(second.startedAt >= first.endedAt, 'the plot is read after the list has been answered');
  const [listDoc, listText] = first.json.messages[0].content;
  assert.deepStrictEqual(listDoc, { type: 'document', source: { type: 'base64', media_type: 'application/pdf', data: PDF.toString('base64') }, title: 'Microphone input list' });
  assert.match(listText.text, /^This is a microphone INPUT LIST for a recording session/);
  assert.match(first.json.system[0].text, /^You are a meticulous assistant to a professional recording engineer\./);
  assert.ok(first.json.output_config.format.schema.properties.channels);
  const [plotImage, plotText] = second.json.messages[0].content;
  assert.strictEqual(plotImage.type, 'image');
  assert.deepStrictEqual(plotImage.source, { type: 'base64', media_type: 'image/jpeg', data: plotSlot.base64 });
  assert.ok(!('title' in plotImage));
  assert.match(plotText.text, /^This is a MIC PLOT \/ STAGE PLOT/);
  // The list's rows went along with their ditto marks filled in.
  assert.match(plotText.text, /\n {2}2 · Main C · MK2H · Flown · 12'6"\n/);
  assert.match(plotText.text, /\n {2}7 · Vln II · KM184 · Tall boom · 8-6\n/);
  assert.match(plotText.text, /\n {2}28 · Solo S · KM184 · Regular Boom · —\n/);

  const preview = await page.evaluate(() => document.getElementById('aiResults-docs').innerText);
  assert.match(preview, /Mahler 2 · Brennick Hall · 12 May · P\. Lund \(prod\)/);
  assert.match(preview, /🏛 Concert stage · players: Harp, Cellos · 1 gobo \/ panel/);
  assert.match(preview, /Reference: stage lip and centre line/);
  assert.match(preview, /• Risers: Harp 8"/);
  assert.match(preview, /• 2 spare channels skipped/);
  assert.match(preview, /• Choir on 24" risers/);
  assert.match(preview, /• Hall brings the hangers/);
  const markers = await page.evaluate(() => [...document.querySelectorAll('#aiResults-docs .doc-marker')].map((m) => m.title));
  assert.ok(markers.includes('Placed on its section in the current seating'));
  assert.ok(markers.includes('Not on the plot — placed in a row at the front'));

  await page.click('#btnImport-docs');
  const after = await page.evaluate(() => ({
    mics: mics.map((m) => ({ ch: m.ch, name: m.name, model: m.model, stand: m.stand, height: m.height, gain: m.gain, notes: m.notes, x: m.x, z: m.z })),
    chairs: INSTRUMENTS.length, panels: PANELS.map((p) => p.label), venue: VENUE, name: document.getElementById('sessionName').value,
    undo: undoStack.map((e) => e.type), modal: document.getElementById('photoModal').classList.contains('active'),
    toast: [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent).at(-1),
  }));
  assert.strictEqual(after.mics.length, 34);
  const byCh = Object.fromEntries(after.mics.map((m) => [m.ch, m]));
  assert.deepStrictEqual(byCh[2], { ch: 2, name: 'Main C', model: 'Schoeps MK2H', stand: 'Suspended / Flown', height: 12.5, gain: 38, notes: 'tree L; 1 ft forward', x: 0, z: 8 });
  assert.deepStrictEqual([byCh[7].model, byCh[7].stand, byCh[7].height, byCh[7].notes], ['Neumann KM184', 'Tall Boom', 8.5, 'on riser']);
  assert.deepStrictEqual([byCh[9].model, byCh[9].x, byCh[9].z, byCh[9].height], ['Schoeps MK4', 7, 6, 5]);
  assert.deepStrictEqual([byCh[10].model, byCh[10].stand], ['AKG C414', 'Short Boom']);
  assert.deepStrictEqual([byCh[23].x, byCh[23].z, byCh[23].height], [-18, 28, 8.2]);
  assert.deepStrictEqual([byCh[34].notes, byCh[34].stand, byCh[34].x, byCh[34].z], ['in the hall · Fader 5', 'Suspended / Flown', 20, -20]);
  assert.ok(!byCh[12] && !byCh[32], 'spare rows make no mic');
  assert.strictEqual(after.chairs, 10);
  assert.deepStrictEqual(after.panels, ['Screen']);
  assert.strictEqual(after.venue, 'hall');
  assert.strictEqual(after.name, 'Mahler 2 · Brennick Hall');
  assert.deepStrictEqual(after.undo, ['mics-set', 'layout-set']);
  assert.strictEqual(after.modal, false);
  assert.match(after.toast, /^34 channels imported · 10 players · \d+ to place by hand\. Your previous session is kept in Earlier versions\.$/);
  assert.deepStrictEqual(errors, []);
});

test('failures end in the tab status and leave the slots and the session as they were', async () => {
  const { page } = await openDocs();
  const before = await page.evaluate(() => JSON.stringify(mics));
  assert.deepStrictEqual(await page.evaluate(async () => { await analyseFromDocuments(); return document.getElementById('aiStatusBody-docs').textContent; }),
    'Please attach at least one document (Input List or Mic Plot).');
  await attach(page, 'docInputListFile', 'list.pdf', 'application/pdf', PDF);
  await page.waitForFunction(() => !document.getElementById('docInputListPreview').hidden);
  const cases = [
    [answer.ok('{"header":{},"rows":[]}'), 'Document import: No channel table found in the input list — is it the right document?'],
    [answer.ok('{"header":{},"channels":[{"ch":1,"source":"spare"}],"extras":""}'), 'Document import: Nothing importable found — check that the documents are an input list and/or a mic plot.'],
    [answer.status(400, 'the document could not be read'), /^Document import: .*the document could not be read/],
  ];
  for (const [step, message] of cases) {
    session.fake.script(step);
    await page.click('#btnAnalyse-docs');
    const got = await finished(page);
    assert.strictEqual(got.title, 'Analysis failed');
    if (message instanceof RegExp) assert.match(got.body, message);
    else assert.strictEqual(got.body, message);
    assert.strictEqual(got.importable, false);
  }
  session.fake.script(answer.hang());
  await page.click('#btnAnalyse-docs');
  await session.fake.waitForMessages(4);
  await page.evaluate(() => cancelAnalysis());
  assert.deepStrictEqual(await finished(page), { title: 'Analysis cancelled', body: 'Nothing was changed — press Analyse to run again.', importable: false });
  assert.strictEqual(await page.evaluate(() => JSON.stringify(mics)), before);
  assert.strictEqual(await page.evaluate(() => docFiles.inputList.name), 'list.pdf');

  await page.click('#clearDocInputList');
  assert.deepStrictEqual(await page.evaluate(() => [docFiles.inputList, document.getElementById('docInputListPreview').hidden,
    document.getElementById('clearDocInputList').hidden, document.getElementById('btnAnalyse-docs').disabled, document.getElementById('docInputListFile').value]),
  [null, true, true, true, '']);
});

// The documents tab at phone width, with the clipboard to paste rows from.
async function openDocsAtPhoneWidth() {
  const opened = await session.openPage('/index.html', { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  await opened.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.origin });
  await opened.page.waitForFunction(() => typeof openPhotoModal === 'function' && Array.isArray(mics) && mics.length > 0);
  await opened.page.evaluate(() => openPhotoModal('docs'));
  return opened;
}

// Rows pasted into the spreadsheet box as a user pastes them, and read.
async function pasteRows(page, rows) {
  await page.evaluate((text) => navigator.clipboard.writeText(text), rows);
  await page.click('#tablePaste');
  await page.keyboard.press('Control+V');
  await page.click('button:has-text("Read pasted rows")');
}

// Rows typed by hand in a spreadsheet, copied and pasted at phone width: an
// unbalanced quote, a ditto with spaces after it and a ditto with a remark
// each stay in their own cell, so four channels give four mics.
test('pasted rows typed by hand keep every row, whatever quotes they hold', async () => {
  const { page, errors } = await openDocsAtPhoneWidth();
  const rows = 'Ch\tSource\tMic\tStand\tNotes\n1\t"Kick in\tMD421\tShort boom\tinside\n2\tVln I\tKM184\tTall boom\t"\n'
    + '3\tVln II\t" \t"\t" on riser\n4\tVla\t"  \n';
  await pasteRows(page, rows);
  assert.strictEqual(await page.textContent('#aiStatusText-docs'), '4 channels from the pasted rows');
  await page.click('#btnImport-docs');
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => [m.ch, m.name, m.model, m.stand, m.notes])), [
    [1, '"Kick in', 'Sennheiser MD421', 'Short Boom', 'inside'],
    [2, 'Vln I', 'Neumann KM184', 'Tall Boom', 'inside'],
    [3, 'Vln II', 'Neumann KM184', 'Tall Boom', '" on riser'],
    [4, 'Vla', 'Neumann KM184', '', ''],
  ]);
  assert.deepStrictEqual(errors, []);
});

// Rows copied from a spreadsheet whose cells hold line breaks: the sheet
// quotes those cells, and a cell whose last line is empty, a number or a
// length stays one cell, so three channels give three mics.
test('pasted rows with cells of several lines keep their rows and cells', async () => {
  const { page, errors } = await openDocsAtPhoneWidth();
  const rows = 'Ch\tSource\tMic\tStand\tHeight\tNotes\n1\tVc\tKM184\tShort boom\t5\t"inside\n"\n'
    + '2\t"Vc\n 2 "\tMK4\t"riser\n5\'6"\t6\t"height\n2"\n3\tDb\tC414\tShort boom\t4\tdesk 3\n';
  await pasteRows(page, rows);
  assert.strictEqual(await page.textContent('#aiStatusText-docs'), '3 channels from the pasted rows');
  await page.click('#btnImport-docs');
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => [m.ch, m.name, m.model, m.stand, m.height, m.notes])), [
    [1, 'Vc', 'Neumann KM184', 'Short Boom', 5, 'inside'],
    [2, 'Vc\n 2', 'Schoeps MK4', "Riser 5'6", 6, 'height\n2'],
    [3, 'Db', 'AKG C414', 'Short Boom', 4, 'desk 3'],
  ]);
  assert.deepStrictEqual(errors, []);
});

// A metric user's CSV opened at phone width: positions in metres, as the
// headers say, and the review says so.
test('a CSV whose position columns are in metres places its mics in metres', async () => {
  const { page, errors } = await openDocsAtPhoneWidth();
  const csv = 'Ch;Source;Mic;Gain;Height (m);From left (m);Depth (m)\n1;Haupt L;MK2H;40–45 dB;3,5;8,55;3\n'
    + '2;Haupt R;MK2H;\u22126;3,5;11,55;3\n3;Raum L;MK2H;30 to 40;4;2,5;-6\n';
  await attach(page, 'tableFile', 'Aufbau.csv', 'text/csv', Buffer.from(csv));
  await page.waitForFunction(() => !document.getElementById('btnImport-docs').disabled);
  assert.match(await page.textContent('#aiResults-docs'), /3 positions taken from the sheet's edge and depth columns, read in metres\./);
  await page.click('#btnImport-docs');
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => [m.ch, m.name, m.gain, m.height, m.x, m.z])), [
    [1, 'Haupt L', 40, 11.48, -4.95, 9.84],
    [2, 'Haupt R', -6, 11.48, 4.89, 9.84],
    [3, 'Raum L', 30, 13.12, -24.8, -19.69],
  ]);
  assert.deepStrictEqual(errors, []);
});

// A metric sheet pasted at phone width: heights under "(cm)" and in a cell
// of their own unit, a depth "in audience" (no inch), a position far beyond
// the stage, and a notes column without a heading whose cell has two lines.
test('a pasted metric sheet: heights in centimetres, bounded positions, a column without a heading', async () => {
  const { page, errors } = await openDocsAtPhoneWidth();
  const rows = 'Ch\tSource\tMic\tHeight (cm)\tFrom left (m)\tDepth (m)\n1\tKick\tD112\t340\t99999999999\t6 in audience\t"height\n2"\n'
    + '2\tSnare\tSM57\t260 cm\t10\t2\n';
  await pasteRows(page, rows);
  assert.strictEqual(await page.textContent('#aiStatusText-docs'), '2 channels from the pasted rows');
  const review = await page.textContent('#aiResults-docs');
  assert.match(review, /2 positions taken from the sheet's edge and depth columns, read in metres\./);
  assert.match(review, /1 position lay beyond the stage and was moved to its edge: Kick/);
  assert.match(review, /2 heights read in centimetres\./);
  await page.click('#btnImport-docs');
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => [m.ch, m.name, m.height, m.x, m.z])), [
    [1, 'Kick', 11.15, 33, -19.69],
    [2, 'Snare', 8.53, -0.19, 6.56],
  ]);
  assert.deepStrictEqual(errors, []);
});

// Headings in another language are not guessed at: the review says the
// columns were read by their order and names each, so the user can rename them.
test('a sheet whose headings are not understood says how it read each column', async () => {
  const { page, errors } = await openDocsAtPhoneWidth();
  const csv = 'Kanal;Quelle;Mikrofon;Stativ;Höhe (m);Von links (m);Tiefe (m);Gain;Bemerkung\n1;Kick;D112;Kurz;3,40;8,55;3;40;innen\n';
  await attach(page, 'tableFile', 'Aufbau.csv', 'text/csv', Buffer.from(csv));
  await page.waitForFunction(() => !document.getElementById('btnImport-docs').disabled);
  const review = await page.textContent('#aiResults-docs');
  assert.ok(review.includes('The headings of the first row were not understood, so the columns were read by their order: Kanal → channel, '
    + 'Quelle → source, Mikrofon → mic, Stativ → stand, Höhe (m) → preamp, Von links (m) → gain, Tiefe (m) → height, Gain → notes, '
    + 'Bemerkung → not read.'), review);
  assert.deepStrictEqual(errors, []);
});

test('demo mode reads the sample input list without a request and imports it as a studio session', async () => {
  const { page } = await openDocs({ mode: 'demo' });
  await attach(page, 'docInputListFile', 'whatever.pdf', 'application/pdf', PDF);
  await page.waitForFunction(() => !document.getElementById('docInputListPreview').hidden);
  await page.click('#btnAnalyse-docs');
  const done = await finished(page);
  assert.deepStrictEqual(done, { title: '9 channels · 0 placed from the plot', body: 'Studio layout. Review below, then Import — everything stays editable.', importable: true });
  assert.strictEqual(session.fake.messages().length, 0);
  await page.click('#btnImport-docs');
  const got = await page.evaluate(() => ({ venue: VENUE, names: mics.map((m) => m.name), vlnR: mics.find((m) => m.name === 'Vln R') }));
  assert.strictEqual(got.venue, 'studio');
  assert.deepStrictEqual(got.names, ['Main L', 'Main C', 'Main R', 'Vln L', 'Vln R', 'Cello L', 'Cello R', 'Surr L', 'Surr R']);
  assert.deepStrictEqual([got.vlnR.model, got.vlnR.stand, got.vlnR.height, got.vlnR.notes], ['Royer SF-2', 'Regular Boom', 5.75, '8.5" wide · stereo bar']);

  // A plot image alone: its placements are the mics, its players the chairs.
  await page.evaluate(() => { openPhotoModal('docs'); clearDocFile('inputList'); });
  await attach(page, 'docOrvaneFile', 'plot.png', 'image/png', PNG);
  await page.waitForFunction(() => !document.getElementById('docOrvanePreview').hidden);
  await page.click('#btnAnalyse-docs');
  assert.deepStrictEqual(await finished(page), { title: '9 channels · 9 placed from the plot · 2 players', body: 'Studio layout. Review below, then Import — everything stays editable.', importable: true });
  await page.click('#btnImport-docs');
  const plot = await page.evaluate(() => ({ mics: mics.map((m) => [m.ch, m.name, m.x, m.z]).slice(0, 2), chairs: INSTRUMENTS.map((c) => [c.label, c.facing, c.riser && c.riser.h]), panels: PANELS.length, undo: undoStack.length }));
  assert.deepStrictEqual(plot.mics, [[1, 'L', -2.2, -3.3], [2, 'C', 0, -2.8]]);
  assert.deepStrictEqual(plot.chairs, [['Violin', -35, 0.833], ['Cello', 35, 0.833]]);
  assert.strictEqual(plot.panels, 3);
  assert.deepStrictEqual(session.fake.messages(), []);
});

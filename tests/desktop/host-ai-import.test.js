'use strict';
// Session drafts inside the real host: an exported input list chosen with
// Load in the host's own Open dialog, and a brief drafted in demo mode, each
// previewed in the AI import dialog and imported into the session.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const sheets = require('../support/spreadsheet-files');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);

let x;
let profile;
let session;
h.sharedDesktop(test, (desktop) => ({ x, profile, session } = desktop), { skip });


const CSV = 'Channel,Source,Mic Model,Preamp,Gain (dB),Stand Type,Height (ft),From Left Edge (ft; audience view),From Right Edge (ft; audience view),Depth Onstage (ft),Notes,Delay (ms),Delay (samples @ 48k)\n'
  + '"1","Main L","Schoeps MK2H","Neve 1073","42","Suspended / Flown","35","29.5","36.5","9.0","Decca tree — L","ref","ref"\n'
  + '"2","\'=HYPERLINK(""http://evil.example"",""x"")","Neumann KM184","","-6","Regular Boom","14","49.5","16.5","9.0","say ""hi""","17.75","852"\n'
  + '"3","Hall L","DPA 4006","","","Short Boom","6","13","53","\'-20.0 (audience)","","",""\n';

test('an exported input list opened with Load becomes the session', { skip }, async () => {
  const folder = path.join(profile.base, 'home', 'Documents');
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, 'gala input list.csv');
  fs.writeFileSync(file, CSV);
  await session.run('window.__loaded = null; loadSession().then((r) => { window.__loaded = r; });');
  await h.answerFileDialog(x.display, 'Open', file);
  await h.waitFor('the draft', () => session.run('return window.__loaded'));
  assert.deepStrictEqual(await session.run(`return [document.getElementById('photoModal').classList.contains('active'),
    document.getElementById('aiStatusText-docs').textContent, document.getElementById('btnImport-docs').disabled]`),
  [true, '3 channels from gala input list.csv', false]);
  await session.run("document.getElementById('btnImport-docs').click()");
  const mics = await session.run('return mics.map((m) => [m.ch, m.name, m.model, m.stand, m.height, m.gain, m.x, m.z])');
  assert.deepStrictEqual(mics, [
    [1, 'Main L', 'Schoeps MK2H', 'Suspended / Flown', 35, 42, -3.5, 9],
    [2, '=HYPERLINK("http://evil.example","x")', 'Neumann KM184', 'Regular Boom', 14, -6, 16.5, 9],
    [3, 'Hall L', 'DPA 4006', 'Short Boom', 6, '', -20, -20],
  ]);
  assert.strictEqual(await session.run("return document.querySelectorAll('#micList a[href], #inputTableBody a[href]').length"), 0);
  // The session the import replaced is kept in Earlier versions, and the
  // notice says so with the button to them.
  assert.deepStrictEqual(await session.run(`const n = [...document.querySelectorAll('#toast-container .toast')].at(-1);
    return [n.querySelector('.toast-text').textContent, n.querySelector('button').textContent, _historyList()[0].why]`),
  ['3 channels imported. Your previous session is kept in Earlier versions.', 'Earlier versions', 'import']);
});

test('a Windows-1252 sheet with a tab in a quoted cell reads in the host as in a browser', { skip }, async () => {
  const folder = path.join(profile.base, 'home', 'Documents');
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, 'ete.csv');
  fs.writeFileSync(file, Buffer.concat([
    Buffer.from('Ch,Source,Mic,Notes\r\n1,', 'latin1'), Buffer.from([0xC9, 0x74, 0xE9]), Buffer.from(',KM184,"desk 1\tinside"\r\n2,Cor ', 'latin1'),
    Buffer.from([0x93]), Buffer.from('solo', 'latin1'), Buffer.from([0x94]), Buffer.from(',MK4,\r\n', 'latin1'),
  ]));
  await session.run("closePhotoModal(); window.__loaded = null; loadSession().then((r) => { window.__loaded = r; });");
  await h.answerFileDialog(x.display, 'Open', file);
  await h.waitFor('the draft', () => session.run('return window.__loaded'));
  assert.strictEqual(await session.run("return document.getElementById('aiStatusText-docs').textContent"), '2 channels from ete.csv');
  assert.deepStrictEqual(await session.run('return docImportResult.mics.map((m) => [m.ch, m.name, m.notes])'),
    [[1, 'Été', 'desk 1\tinside'], [2, 'Cor “solo”', '']]);
});

test("a spreadsheet's Unicode text and a backup with a stray byte read in the host as in a browser", { skip }, async () => {
  const folder = path.join(profile.base, 'home', 'Documents');
  fs.mkdirSync(folder, { recursive: true });
  const tsv = path.join(folder, 'Input list.tsv');
  fs.writeFileSync(tsv, sheets.unicodeText());
  await session.run("closePhotoModal(); window.__loaded = null; loadSession().then((r) => { window.__loaded = r; });");
  await h.answerFileDialog(x.display, 'Open', tsv);
  await h.waitFor('the draft', () => session.run('return window.__loaded'));
  assert.strictEqual(await session.run("return document.getElementById('aiStatusText-docs').textContent"), '3 channels from Input list.tsv');
  assert.deepStrictEqual(await session.run('return docImportResult.mics.map((m) => [m.ch, m.name, m.model, m.height, m._src === "plot" ? m.x : null, m._src === "plot" ? m.z : null, m.notes])'),
    sheets.DRAFTED);
  assert.ok(!(await session.run("return document.getElementById('aiResults-docs').textContent")).includes('could not be read'));

  // The host tells the page which bytes it could not read; a U+FFFD the
  // file holds itself is a character like any other.
  const backup = await session.run(`closePhotoModal();
    mics[0].name = 'Cor anglais été'; mics[1].name = 'Bläser — tutti'; mics[2].name = 'Vc \uFFFD';
    return _backupText(_liveSession());`);
  const at = Buffer.byteLength(backup.slice(0, backup.indexOf('Bläser')), 'utf8');
  const bytes = Buffer.from(backup, 'utf8');
  const file = path.join(folder, 'gala_orvane.json');
  for (const [written, stray] of [[bytes, false], [Buffer.concat([bytes.subarray(0, at), Buffer.from([0xE9]), bytes.subarray(at)]), true]]) {
    fs.writeFileSync(file, written);
    await session.run("window.__loaded = null; mics = []; document.getElementById('toast-container').replaceChildren(); loadSession().then((r) => { window.__loaded = { r }; });");
    await h.answerFileDialog(x.display, 'Open', file);
    await h.waitFor('the session', () => session.run('return window.__loaded'));
    assert.deepStrictEqual(await session.run('return mics.slice(0, 3).map((m) => m.name)'),
      ['Cor anglais été', (stray ? '\uFFFD' : '') + 'Bläser — tutti', 'Vc \uFFFD']);
    const said = await session.run("return [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent)");
    assert.strictEqual(said.includes('Some characters in gala_orvane.json could not be read and show as \uFFFD. Check the names before you save.'), stray, said.join(' | '));
  }
});

// Metric sheets as a German desktop's spreadsheet writes them, opened with
// Load: heights in centimetres, a position beyond the stage, and headings the
// reader does not know, which the review names column by column.
test('metric sheets read in the host as in a browser, and say how they were read', { skip }, async () => {
  const folder = path.join(profile.base, 'home', 'Documents');
  fs.mkdirSync(folder, { recursive: true });
  const sheetsToRead = [
    ['Aufbau.csv', 'Ch;Source;Mic;Height (cm);From left (m);Depth (m)\r\n1;Kick;D112;340;99999999999;6 in audience\r\n2;Snare;SM57;260 cm;10;2\r\n',
      [[1, 'Kick', 11.15, 33, -19.69], [2, 'Snare', 8.53, -0.19, 6.56]],
      ['2 positions taken from the sheet\'s edge and depth columns, read in metres.', '1 position lay beyond the stage and was moved to its edge: Kick',
        '2 heights read in centimetres.']],
    ['Kanäle.csv', 'Kanal;Quelle;Mikrofon;Stativ;Höhe (m);Von links (m);Tiefe (m);Gain;Bemerkung\r\n1;Kick;D112;Kurz;3,40;8,55;3;40;innen\r\n',
      [[1, 'Kick', 3, 0, -3]],
      ['The headings of the first row were not understood, so the columns were read by their order: Kanal → channel, Quelle → source, '
        + 'Mikrofon → mic, Stativ → stand, Höhe (m) → preamp, Von links (m) → gain, Tiefe (m) → height, Gain → notes, Bemerkung → not read.']],
  ];
  for (const [name, text, drafted, said] of sheetsToRead) {
    const file = path.join(folder, name);
    fs.writeFileSync(file, text);
    await session.run("closePhotoModal(); window.__loaded = null; loadSession().then((r) => { window.__loaded = r; });");
    await h.answerFileDialog(x.display, 'Open', file);
    await h.waitFor('the draft', () => session.run('return window.__loaded'));
    assert.deepStrictEqual(await session.run('return docImportResult.mics.map((m) => [m.ch, m.name, m.height, m.x, m.z])'), drafted, name);
    const review = await session.run("return document.getElementById('aiResults-docs').textContent");
    for (const words of said) assert.ok(review.includes(words), name + ': ' + words + ' in ' + review);
  }
});

test('a brief drafted in demo mode is used in the host', { skip }, async () => {
  await session.run(`onAiModeChange('demo'); openPhotoModal('brief');
    document.getElementById('briefText').value = 'Full symphony, tree and spots'; _briefChanged();
    window.__drafted = false; analyseFromBrief().then(() => { window.__drafted = true; });`);
  await h.waitFor('the demo draft', () => session.run('return window.__drafted'));
  assert.strictEqual(await session.run("return document.getElementById('aiStatusText-brief').textContent"), '22 channels drafted · Symphony — American seating');
  await session.run("document.getElementById('btnImport-brief').click()");
  assert.deepStrictEqual(await session.run('return [mics.length, INSTRUMENTS.length, VENUE]'), [22, 89, 'hall']);
});

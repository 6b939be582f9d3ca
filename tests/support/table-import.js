// What the tests of the spreadsheet import share (tests/unit/ai-docs-table.test.js
// and the LibreOffice round trips beside it): the scripts they load, and a
// session whose export holds everything an input list carries.
'use strict';
const assert = require('node:assert');
const { plain } = require('./records');
const { useWebStreams } = require('./browser-fakes');

// The spreadsheet import's scripts with those it builds drafts from, and the
// print scripts for the application's own export, in jsdom: the export reads
// the session from the page (tests/support/load-web.js sharedWeb).
const TABLE_IMPORT = {
  features: ['ai-import', 'ai', 'ai-media', 'sessions', 'print', 'mics', 'orchestra'],
  before: (w) => useWebStreams(w),
};

// A session whose export holds everything a list carries: makers' model
// names, the application's stand names, heights above 30 ft, gains, positions
// on stage and in the audience, and cells that a spreadsheet would run.
const SESSION = [
  { id: 'a', ch: 1, name: 'Main L', model: 'Schoeps MK2H', preamp: 'Neve 1073', gain: 42, stand: 'Suspended / Flown', height: 35, x: -3.5, z: 9, notes: 'Decca tree — L' },
  { id: 'b', ch: 2, name: '=HYPERLINK("http://evil.example","x")', model: 'Neumann KM184', preamp: '', gain: -6, stand: 'Regular Boom', height: 14.25, x: 16.5, z: 9, notes: 'say "hi"' },
  { id: 'c', ch: 3, name: '@SUM(1)', model: 'DPA 4006', preamp: 'Grace', gain: 0, stand: 'Short Boom', height: 6, x: 0, z: -2, notes: '+cmd' },
  { id: 'd', ch: 4, name: 'Hall R', model: 'Sennheiser MKH 8020', preamp: '', gain: '', stand: "Manfrotto 12'", height: 12.5, x: 20.3, z: -33.7, notes: '-3 dB pad' },
];

// The input list CSV the application exports for `list`, in the page `doc`.
function exportOf(doc, list) {
  doc.run('mics = ' + JSON.stringify(list));
  return doc.run('(() => { const s = _printSnapshot(); return _inputListCsv(s, _printUnits(s)); })()');
}

// The draft the table import makes of `text` (the file `name`, or pasted rows).
const draftOf = (doc, text, name) => plain(doc.window._tableDraft(text, name));

function assertSameMics(got, label) {
  assert.deepStrictEqual(got.map((m) => [m.ch, m.name, m.model, m.preamp, m.gain, m.stand, m.height, m.x, m.z, m.notes]),
    SESSION.map((m) => [m.ch, m.name, m.model, m.preamp, m.gain, m.stand, m.height, m.x, m.z, m.notes]), label);
}

// A draft's mics as [ch, name, model, height, x, z, notes], the position only
// of those placed from the sheet (tests/support/spreadsheet-files.js DRAFTED).
const drafted = (draft) => draft.mics.map((m) => [m.ch, m.name, m.model, m.height, m._src === 'plot' ? m.x : null, m._src === 'plot' ? m.z : null, m.notes]);

module.exports = { TABLE_IMPORT, SESSION, exportOf, draftOf, assertSameMics, drafted };

'use strict';
// Input lists from spreadsheets: the table reader, the header roles, rows to a
// reading, sheet positions, and the application's own CSV export read back
// (its round trips through LibreOffice: ai-docs-table-libreoffice.test.js).
const test = require('node:test');
const assert = require('node:assert');
const { sharedWeb } = require('../support/load-web');
const { plain } = require('../support/records');
const tables = require('../support/table-import');

let doc;
sharedWeb(test, (d) => { doc = d; }, tables.TABLE_IMPORT);

const parse = (text) => plain(doc.window._parseTable(text));
const toList = (table) => plain(doc.window._tableToList(table));
const draftOf = (text, name) => tables.draftOf(doc, text, name);

test('the table reader: delimiters, quotes, byte-order mark, guards and blank rows', () => {
  const cases = [
    ['a,b,c\n1,2,3', [['a', 'b', 'c'], ['1', '2', '3']]],
    ['\uFEFFa;b;c\r\n1;2,5;3\r\n', [['a', 'b', 'c'], ['1', '2,5', '3']]],
    ['a\t"b\tc\n1\t2', [['a', '"b', 'c'], ['1', '2']]],
    ['"x, y","say ""hi""","two\nlines"\n', [['x, y', 'say "hi"', 'two\nlines']]],
    ['ab"c",d', [['ab"c"', 'd']]],
    ['  a  , b \n\n , \n c', [['a', 'b'], ['c']]],
    ["'=SUM(A1),'@x,'+1,'-2 (audience),'plain,don't", [['=SUM(A1)', '@x', '+1', '-2 (audience)', "'plain", "don't"]]],
    ['a,b\rc,d', [['a', 'b'], ['c', 'd']]],
    // The separator is the one found outside quoted cells.
    ['Ch,Source,Notes\n1,Vc,"desk 1\tinside"\n2,Vla,', [['Ch', 'Source', 'Notes'], ['1', 'Vc', 'desk 1\tinside'], ['2', 'Vla', '']]],
    ['Ch,Source\n1,"a;b;c"\n2,"d;e"', [['Ch', 'Source'], ['1', 'a;b;c'], ['2', 'd;e']]],
    ['Ch;Source\n1;"a,b,c,d"', [['Ch', 'Source'], ['1', 'a,b,c,d']]],
    ['"Vc\tKM184', [['"Vc', 'KM184']]],
    // Tab-separated text quotes its cells as comma-separated text does.
    ['Ch\t"Source"\t"Mic"\n1\t"Vla"\t"DPA 4011"\n', [['Ch', 'Source', 'Mic'], ['1', 'Vla', 'DPA 4011']]],
    ['1\t"Vc\tdesk 1"\t"say ""hi"""\t"two\nlines"\t3,5\n2\tDb', [['1', 'Vc\tdesk 1', 'say "hi"', 'two\nlines', '3,5'], ['2', 'Db']]],
    ['1\tVc\t12" boom\t"x"\n', [['1', 'Vc', '12" boom', 'x']]],
    // A lone quote with none after it is a ditto mark typed by hand.
    ['1\tVln I\tKM184\n2\tVln II\t"\n3\tVla\tMK4', [['1', 'Vln I', 'KM184'], ['2', 'Vln II', '"'], ['3', 'Vla', 'MK4']]],
    // A quote that never closes keeps the rest of the text as the last cell.
    ['Ch,Source,Mic\n1,Vc,KM184\n2,"Vla,MK4\n3,Db,C414\n', [['Ch', 'Source', 'Mic'], ['1', 'Vc', 'KM184'], ['2', 'Vla,MK4\n3,Db,C414']]],
  ];
  for (const [text, rows] of cases) assert.deepStrictEqual(parse(text), rows, JSON.stringify(text));
});

// Tab-separated rows as they reach the reader: pasted from a sheet typed by
// hand, where a lone quote is a ditto mark, and written by LibreOffice with
// and without "quote all text cells", where a quote opens a quoted cell.
// Dittos of every kind stand next to quoted line breaks and doubled quotes.
test('tab-separated rows: a lone quote is a ditto mark, a quoted cell is one cell', () => {
  const SHEET = [
    ['Ch', 'Source', 'Mic', 'Stand', 'Gain', 'Notes'],
    ['1', 'Tree L', 'M 150', 'Hanging', '36', 'desk 1\nangled down'],
    ['2', 'Tree C', '"', '"', '"', 'say "hi"'],
    ['3', 'Tree R', '//', 'ditto', "''", '\u3003'],
    ['4', 'Vla', 'do.', 'same', '"', ''],
    ['5', 'Vc', '" on riser', '12" boom', '38', '"'],
  ];
  const ISSUE = [['Ch', 'Source', 'Mic', 'Stand', 'Gain'], ['1', 'Tree L', 'M 150', 'Hanging', '36'],
    ['2', 'Tree C', '"', '"', '"'], ['3', 'Tree R', '"', '"', '"']];
  const cases = [
    ['typed by hand, three dittos a row', 'Ch\tSource\tMic\tStand\tGain\n1\tTree L\tM 150\tHanging\t36\n2\tTree C\t"\t"\t"\n3\tTree R\t"\t"\t"\n', ISSUE],
    ['… without a last line end', 'Ch\tSource\tMic\tStand\tGain\n1\tTree L\tM 150\tHanging\t36\n2\tTree C\t"\t"\t"\n3\tTree R\t"\t"\t"', ISSUE],
    ['typed by hand, one ditto a row', '1\tVln I\tKM184\n2\tVln II\t"\n3\tVla\t"\n4\tVc\t"\n5\tDb\t"',
      [['1', 'Vln I', 'KM184'], ['2', 'Vln II', '"'], ['3', 'Vla', '"'], ['4', 'Vc', '"'], ['5', 'Db', '"']]],
    ['a ditto first in its row, and quotes typed in text', '"\tVln I\t"Tree" L\n"\tVla\t12" boom\t"\n',
      [['"', 'Vln I', '"Tree" L'], ['"', 'Vla', '12" boom', '"']]],
    ['dittos typed by hand beside cells a spreadsheet quoted',
      'Ch\tSource\tMic\tStand\tGain\tNotes\n1\tTree L\tM 150\tHanging\t36\t"desk 1\nangled down"\n2\tTree C\t"\t"\t"\t"say ""hi"""\n'
        + "3\tTree R\t//\tditto\t''\t\u3003\n4\tVla\tdo.\tsame\t\"\t\n5\tVc\t\"\"\" on riser\"\t\"12\"\" boom\"\t38\t\"\n",
      SHEET],
    // LibreOffice 7, Text CSV with a tab as separator, every text cell quoted
    // and then only where needed, as it wrote this sheet.
    ['LibreOffice, every text cell quoted',
      '"Ch"\t"Source"\t"Mic"\t"Stand"\t"Gain"\t"Notes"\n1\t"Tree L"\t"M 150"\t"Hanging"\t36\t"desk 1\nangled down"\n'
        + '2\t"Tree C"\t""""\t""""\t""""\t"say ""hi"""\n3\t"Tree R"\t"//"\t"ditto"\t"\'\'"\t"\u3003"\n'
        + '4\t"Vla"\t"do."\t"same"\t""""\t\n5\t"Vc"\t""" on riser"\t"12"" boom"\t38\t""""\n',
      SHEET],
    ['LibreOffice, quoted where needed',
      'Ch\tSource\tMic\tStand\tGain\tNotes\n1\tTree L\tM 150\tHanging\t36\t"desk 1\nangled down"\n'
        + '2\tTree C\t""""\t""""\t""""\t"say ""hi"""\n3\tTree R\t//\tditto\t\'\'\t\u3003\n'
        + '4\tVla\tdo.\tsame\t""""\t\n5\tVc\t""" on riser"\t"12"" boom"\t38\t""""\n',
      SHEET],
    // A quote right before a tab is a ditto, even where a quoted tab could be meant.
    ['empty quoted cells and a quoted tab', '""\t"a\tb"\t""\n"x"\t"\t"\n', [['', 'a\tb', ''], ['x', '"', '"']]],
    // Quotes typed by hand that no spreadsheet writes read as typed, each in
    // its own cell: a ditto with spaces after it, a ditto with a remark, an
    // unbalanced quote, and never a quoted cell closed by a later ditto or
    // inch mark in a cell of its own.
    ['a ditto with a space before a tab', 'Ch\tSource\tMic\tStand\n1\tVln I\tKM184\tTall boom\n2\tVln II\t" \t"\n3\tVla\t"\tShort boom\n',
      [['Ch', 'Source', 'Mic', 'Stand'], ['1', 'Vln I', 'KM184', 'Tall boom'], ['2', 'Vln II', '"', '"'], ['3', 'Vla', '"', 'Short boom']]],
    ['a ditto with spaces before a line end', '1\tVln I\tKM184\n2\tVln II\t"  \n3\tVla\t"\n4\tVc\tMK4\n',
      [['1', 'Vln I', 'KM184'], ['2', 'Vln II', '"'], ['3', 'Vla', '"'], ['4', 'Vc', 'MK4']]],
    ['a ditto with a remark', '1\tVc\tKM184\tShort boom\n2\tDb\t"\t" on riser\n3\tHarp\t"\t"\n',
      [['1', 'Vc', 'KM184', 'Short boom'], ['2', 'Db', '"', '" on riser'], ['3', 'Harp', '"', '"']]],
    ['an unbalanced quote, dittos later', '1\t"Kick in\tMD421\n2\tKick out\t"\n3\tSnare\t "\n',
      [['1', '"Kick in', 'MD421'], ['2', 'Kick out', '"'], ['3', 'Snare', '"']]],
    ['a remark, inch marks later', '1\tVln II\t" on riser\t8\'6"\n2\tVc\tShort boom\t30"\n',
      [['1', 'Vln II', '" on riser', '8\'6"'], ['2', 'Vc', 'Short boom', '30"']]],
    // A spreadsheet's cell of several lines whose last line is empty, a
    // number or a length is one cell: only line ends lie between its quotes.
    ['cells of several lines ending in nothing, a number or a length',
      'Ch\tSource\tMic\tStand\tNotes\n1\t"Vc\n 2 "\tKM184\t"riser\n5\'6"\t"inside\n"\n2\tVla\t"height\n2"\tShort boom\t\n3\tDb\t"\t"\t"\n',
      [['Ch', 'Source', 'Mic', 'Stand', 'Notes'], ['1', 'Vc\n 2', 'KM184', 'riser\n5\'6', 'inside'], ['2', 'Vla', 'height\n2', 'Short boom', ''],
        ['3', 'Db', '"', '"', '"']]],
    ['LibreOffice, every text cell quoted, a cell ending in a number', '"Ch"\t"Source"\t"Notes"\n1\t"Vc"\t"desk\n12"\n2\t"Vla"\t"x"\n',
      [['Ch', 'Source', 'Notes'], ['1', 'Vc', 'desk\n12'], ['2', 'Vla', 'x']]],
    // The same shape typed by hand: a remark in a row's last column and a
    // ditto in the next row's first. Read as one cell, the row would be wider
    // than the header, so the quote is a ditto.
    ['a remark, then a ditto first in the next row', 'Mic\tSource\tNotes\nKM184\tVln II\t" on riser\n"\tVla\t\n',
      [['Mic', 'Source', 'Notes'], ['KM184', 'Vln II', '" on riser'], ['"', 'Vla', '']]],
  ];
  for (const [what, text, rows] of cases) assert.deepStrictEqual(parse(text), rows, what);

  // The dittos repeat the cells above them in the draft.
  const { draft } = draftOf(cases[0][1], null);
  assert.deepStrictEqual(draft.mics.map((m) => [m.ch, m.name, m.model, m.stand]),
    [[1, 'Tree L', 'Neumann M 150', 'Hanging'], [2, 'Tree C', 'Neumann M 150', 'Hanging'], [3, 'Tree R', 'Neumann M 150', 'Hanging']]);
  const sheet = draftOf(cases[5][1], 'list.txt').draft;
  assert.deepStrictEqual(sheet.mics.map((m) => [m.name, m.model, m.stand, m.notes]), [
    ['Tree L', 'Neumann M 150', 'Hanging', 'desk 1\nangled down'],
    ['Tree C', 'Neumann M 150', 'Hanging', 'say "hi"'],
    ['Tree R', 'Neumann M 150', 'Hanging', 'say "hi"'],
    ['Vla', 'Neumann M 150', 'Hanging', ''],
    ['Vc', '" on riser', '12" Boom', 'say "hi"'],
  ]);
});

test('the table reader is bounded and refuses what is no text table', () => {
  const many = Array.from({ length: 1000 }, (_, i) => `${i},Src ${i}`).join('\n');
  assert.strictEqual(parse(many).length, 400);
  const long = parse('a,' + 'x'.repeat(100000));
  assert.ok(long[0][1].length <= 2001);
  const open = parse('a,"' + 'x\n'.repeat(100000));
  assert.strictEqual(open.length, 1);
  assert.ok(open[0][1].length <= 2001);
  assert.throws(() => doc.window._parseTable('PK\u0003\u0004\u0000\u0000binary'), /not a text table/);
});

test('header words take their roles, each the leftmost match', () => {
  const cases = [
    [['Ch', 'Source', 'Mic', 'Stand', 'Preamp', 'Gain', 'Height', 'Notes'], { ch: 0, source: 1, mic: 2, stand: 3, preamp: 4, gain: 5, height: 6, comments: 7 }],
    [['#', 'Instrument', 'Mic Model', 'Mic Pre', 'Mic Stand', 'Trim', 'Elevation', 'Remarks'], { ch: 0, source: 1, mic: 2, preamp: 3, stand: 4, gain: 5, height: 6, comments: 7 }],
    [['Channel', 'Position', 'Microphone', '', 'Microphone 2'], { ch: 0, source: 1, mic: 2 }],
    [['Channel', 'Source', 'Mic Model', 'Preamp', 'Gain (dB)', 'Stand Type', 'Height (ft)', 'From Left Edge (ft; audience view)',
      'From Right Edge (ft; audience view)', 'Depth Onstage (ft)', 'Notes', 'Delay (ms)', 'Delay (samples @ 48k)'],
    { ch: 0, source: 1, mic: 2, preamp: 3, gain: 4, stand: 5, height: 6, fromLeft: 7, fromRight: 8, depth: 9, comments: 10 }],
  ];
  for (const [header, map] of cases) assert.deepStrictEqual(plain(doc.window._tableColumns(header)), map, header.join('|'));
});

test('rows to a reading: the header within the first 8 rows, or columns by position', () => {
  const titled = toList([['Gala night input list'], ['Rev 3', '12 May'], ['Ch', 'Source', 'Mic'], ['Ch 5', 'Vc', 'KM184'], ['in 6', '', 'MK4'], ['x', '', ''], ['Input 9', 'Vla', ''], ['7.5', 'Db', '']]);
  assert.deepStrictEqual(titled.list.channels.map((r) => [r.ch, r.source, r.mic]), [[5, 'Vc', 'KM184'], [6, 'MK4', 'MK4'], [null, 'Vla', ''], [7.5, 'Db', '']]);
  assert.strictEqual(titled.list.header.format, 'spreadsheet');
  const tooLate = [...Array.from({ length: 8 }, () => ['title', 'words']), ['Ch', 'Source', 'Mic'], ['1', 'Vc', 'KM184']];
  assert.deepStrictEqual(toList(tooLate).list.channels.map((r) => r.source), ['title', 'title', 'title', 'title', 'title', 'title', 'title', 'title', 'Ch', '1']);
  const numbered = toList([['Chan', 'Who', 'What'], ['1', 'Vln I', 'KM184', 'Tall', 'Grace', '30', "9'", 'principal'], ['2', 'Vla', 'MK4']]);
  assert.deepStrictEqual(numbered.list.channels.map((r) => [r.ch, r.source, r.mic, r.stand, r.preamp, r.gain, r.height, r.comments]),
    [[1, 'Vln I', 'KM184', 'Tall', 'Grace', '30', "9'", 'principal'], [2, 'Vla', 'MK4', '', '', '', '', '']]);
  const plainRows = toList([['Vln I', 'KM184', 'Tall'], ['Vla', 'MK4']]);
  assert.deepStrictEqual(plainRows.list.channels.map((r) => [r.ch, r.source, r.stand]), [[null, 'Vln I', 'Tall'], [null, 'Vla', '']]);
  assert.deepStrictEqual(toList([['lonely']]).list.channels, []);
  assert.deepStrictEqual(toList([]).list.channels, []);
});

test('sheet positions from edge and depth columns; heights in the header unit', () => {
  const text = 'Ch,Source,Mic,Height (ft),From Left,From Right,Depth\n'
    + '1,Main L,MK2H,35,29.5,,9\n'
    + '2,Spot,KM184,8,,10,6 (audience)\n'
    + '3,Hall L,MK2H,12,10,,\n'
    + ',Choir,MK4,11,20,,40\n'
    + ',Choir,MK4,11,46,,40\n'
    + '6,Kazoo,SM58,,,,\n';
  const { draft, placedFromSheet } = draftOf(text, 'plot.csv');
  assert.deepStrictEqual(draft.mics.map((m) => [m.ch, m.name, m.height, m.x, m.z, m._src]), [
    [1, 'Main L', 35, -3.5, 9, 'plot'],
    [2, 'Spot', 8, 23, -6, 'plot'],
    [3, 'Hall L', 12, -20, -20, 'seating'],
    [4, 'Choir', 11, -13, 40, 'plot'],
    [5, 'Choir', 11, 13, 40, 'plot'],
    [6, 'Kazoo', 7, 0, -3, 'unplaced'],
  ]);
  assert.strictEqual(placedFromSheet, 4);
  assert.deepStrictEqual(draft.notes, [
    "4 positions taken from the sheet's edge and depth columns, read in feet (no unit named).",
    '5 heights read in feet.',
    '1 couldn’t be placed from their names — put in a row at the front to drag into place: Kazoo',
  ]);
  const metres = draftOf('Source,Mic,Height (m)\nA,MK4,3\nB,MK4,14\n').draft;
  assert.deepStrictEqual(metres.mics.map((m) => m.height), [9.84, 40]);
  const bare = draftOf('Source,Mic,Height\nA,MK4,35\n').draft;
  assert.strictEqual(bare.mics[0].height, 2.92);
  const all = draftOf('Source,From left,Depth\nA,33,1\n').draft;
  assert.deepStrictEqual(all.notes, ["1 position taken from the sheet's edge and depth columns, read in feet (no unit named)."]);
  // Edges and depths with a minus as documents write it; a position beyond
  // the stage is bounded as the mic editor bounds it.
  const signed = draftOf('Source\tFrom left\tDepth\nA\t33\t\u22126\nB\t\u22121\t\u20132,5 (audience)\n').draft;
  assert.deepStrictEqual(signed.mics.map((m) => [m.name, m.x, m.z, m._src]), [['A', 0, -6, 'plot'], ['B', -33, -2.5, 'plot']]);
});

// Positions in the unit the header names, a cell's own unit first, and feet
// when neither names one; the review says which.
test('sheet positions in the units their headers and cells name', () => {
  // A metric user's sheet, as the issue's "Haupt L" came.
  const metric = 'Ch;Source;Mic;Height (m);From left (m);Depth (m)\n1;Haupt L;MK2H;3,5;8,55;3\n2;Haupt R;MK2H;3,5;11,55;3\n'
    + '3;Raum L;MK2H;4;2,5;-6\n';
  const { draft, placedFromSheet } = draftOf(metric, 'Aufbau.csv');
  assert.deepStrictEqual(draft.mics.map((m) => [m.name, m.height, m.x, m.z, m._src]),
    [['Haupt L', 11.48, -4.95, 9.84, 'plot'], ['Haupt R', 11.48, 4.89, 9.84, 'plot'], ['Raum L', 13.12, -24.8, -19.69, 'plot']]);
  assert.strictEqual(placedFromSheet, 3);
  assert.deepStrictEqual(draft.notes, ["3 positions taken from the sheet's edge and depth columns, read in metres.", '3 heights read in metres.']);

  // [edge header, edge cell, depth header, depth cell] → [x, z, how the review names the units]
  const cases = [
    ['From left (m)', '28 ft', 'Depth (m)', '2', [-5, 6.56, 'read in feet and metres']],
    ['From left', '8,55 m', 'Depth', '3 m (audience)', [-4.95, -9.84, 'read in metres']],
    ['From left', '10', 'Depth', '6', [-23, 6, 'read in feet (no unit named)']],
    ['From left', '10', 'Depth, in audience negative', '-2', [-23, -2, 'read in feet (no unit named)']],
    ['From Left Edge (ft; audience view)', '29.5', 'Depth Onstage (ft)', "'-2 (audience)", [-3.5, -2, 'read in feet']],
    ['From left (cm)', '855', 'Depth [mm]', '3000', [-4.95, 9.84, 'read in centimetres and millimetres']],
    ['From left', "8' 6\"", 'Depth, metres', '1.5', [-24.5, 4.92, 'read in feet and metres']],
    ['From right (m)', '3', 'Upstage (in)', '60', [23.16, 5, 'read in metres and inches']],
    ['From left (m)', '\u22121,5', 'Depth (m)', '2 mics', [-33, 6.56, 'read in metres']],
    ['From left (m)', 'near', 'Depth (m)', '2', [null, null, '']],
  ];
  for (const [edgeHead, edge, depthHead, depth, want] of cases) {
    const text = ['Source', edgeHead, depthHead].join('\t') + '\nA\t' + edge + '\t' + depth + '\n';
    const m = draftOf(text).draft;
    const note = m.notes.find((n) => n.includes('taken from the sheet')) || '';
    const got = m.mics[0]._src === 'plot' ? [m.mics[0].x, m.mics[0].z] : [null, null];
    assert.deepStrictEqual([...got, note.replace(/^1 position taken from the sheet's edge and depth columns, (.*)\.$/, '$1')], want, text);
  }
});

// Heights as positions are read: a cell's own unit first, then the unit its
// heading names, and a bare number under a heading that names none as
// before (feet up to 30, inches above); the review says which.
test('heights in the units their headings and cells name', () => {
  // [heading, cell] → [height in feet, how the review names the unit]
  const cases = [
    ['Height (cm)', '340', 11.15, 'read in centimetres'],
    ['Height (cm)', '180', 5.91, 'read in centimetres'],
    ['Height (cm)', '25', 0.82, 'read in centimetres'],
    ['Height (cm)', '340,5', 11.17, 'read in centimetres'],
    ['Height (mm)', '1500', 4.92, 'read in millimetres'],
    ['Height, millimetres', '2600', 8.53, 'read in millimetres'],
    ['Height', '260 cm', 8.53, 'read in centimetres'],
    ['Height (m)', '260 cm', 8.53, 'read in centimetres'],
    ['Height (cm)', '3,4 m', 11.15, 'read in metres'],
    ['Height (m)', '3,40', 11.15, 'read in metres'],
    ['Height (ft)', '7\' 4"', 7.33, 'read in feet'],
    ['Height (in)', '60', 5, 'read in inches'],
    ['Height', '12', 12, 'read in feet (no unit named)'],
    ['Height', '35', 2.92, 'read in inches (no unit named)'],
    ['Height (cm)', 'high', 7, ''],
  ];
  for (const [heading, cell, feet, words] of cases) {
    const text = 'Source\tMic\t' + heading + '\nA\tMK4\t' + cell + '\n';
    const { draft } = draftOf(text);
    const note = draft.notes.find((n) => /^1 height read/.test(n)) || '';
    assert.deepStrictEqual([draft.mics[0].height, note.replace(/^1 height (.*)\.$/, '$1')], [feet, words], text);
  }
  // A ditto repeats the height in its column's unit; the note counts each.
  const { draft } = draftOf('Source\tMic\tHeight (cm)\nA\tMK4\t340\nB\tMK4\t"\nC\tMK4\t4 m\n');
  assert.deepStrictEqual(draft.mics.map((m) => m.height), [11.15, 11.15, 13.12]);
  assert.ok(draft.notes.includes('3 heights read in centimetres and metres.'), draft.notes.join(' | '));
});

test('"in" is the inch only where no word follows it, in headings and cells alike', () => {
  // [edge cell, depth heading, depth cell] → z
  const cases = [
    ['10', 'Depth', '6 in audience', -6],
    ['10', 'Depth', '6 in (audience)', -0.5],
    ['10', 'Depth', '6 in', 0.5],
    ['10', 'Depth', '6 in. audience', -0.5],
    ['10', 'Depth', '6 inches in audience', -0.5],
    ['10', 'Depth in audience', '6', 6],
    ['10', 'Depth (in)', '6', 0.5],
    ['10', 'Depth in', '6', 0.5],
  ];
  for (const [edge, depthHead, depth, z] of cases) {
    const text = 'Source\tFrom left\t' + depthHead + '\nA\t' + edge + '\t' + depth + '\n';
    assert.strictEqual(draftOf(text).draft.mics[0].z, z, text);
  }
  // A height cell reads the same words the same way.
  assert.strictEqual(doc.window._parseFtIn('6 in audience'), null);
  assert.strictEqual(doc.window._parseFtIn('60 in'), 5);
});

test('a cell of several lines under a heading row narrower than its rows', () => {
  const cases = [
    ['Ch\tSource\tMic\n1\tKick\tD112\t"height\n2"\n2\tSnare\tSM57\t\n',
      [['Ch', 'Source', 'Mic'], ['1', 'Kick', 'D112', 'height\n2'], ['2', 'Snare', 'SM57', '']]],
    ['Ch\tSource\tMic\n1\tKick\tD112\t"inside\n"\n2\tSnare\tSM57\n',
      [['Ch', 'Source', 'Mic'], ['1', 'Kick', 'D112', 'inside'], ['2', 'Snare', 'SM57']]],
    ['Ch\tSource\tMic\n1\t"Kick\n2"\tD112\tnote\n2\tSnare\tSM57\n',
      [['Ch', 'Source', 'Mic'], ['1', 'Kick\n2', 'D112', 'note'], ['2', 'Snare', 'SM57']]],
  ];
  for (const [text, rows] of cases) assert.deepStrictEqual(parse(text), rows, JSON.stringify(text));
  const { draft } = draftOf(cases[0][0]);
  assert.deepStrictEqual(draft.mics.map((m) => [m.ch, m.name, m.model]), [[1, 'Kick', 'D112'], [2, 'Snare', 'Shure SM57']]);
});

test('positions beyond the stage are bounded as the mic editor bounds them, and named', () => {
  const { draft, placedFromSheet } = draftOf('Ch;Source;Mic;From left (m);Depth (m)\n1;A;MK4;99999999999;3\n2;B;MK4;10;-20\n3;C;MK4;10;3\n', 'far.csv');
  assert.deepStrictEqual(draft.mics.map((m) => [m.name, m.x, m.z]), [['A', 33, 9.84], ['B', -0.19, -44], ['C', -0.19, 9.84]]);
  assert.strictEqual(placedFromSheet, 3);
  assert.ok(draft.notes.includes('2 positions lay beyond the stage and were moved to its edge: A, B'), draft.notes.join(' | '));
  // The editor takes the same typed value to the same edge.
  const field = (name, text) => plain(doc.run(`MIC_FIELDS.${name}.parse(${JSON.stringify(text)}, { old: 0, metric: true, show: String })`));
  assert.strictEqual(field('x', '99999999999').value, 33);
  assert.strictEqual(field('z', '-20').value, -44);
});

test('headings not understood: the review says how each column was read', () => {
  const german = 'Kanal;Quelle;Mikrofon;Stativ;Höhe (m);Von links (m);Tiefe (m);Gain;Bemerkung\n'
    + '1;Kick;D112;Kurz;3,40;8,55;3;40;innen\n2;Snare;SM57;Kurz;1,20;9;2;35;\n';
  const { draft } = draftOf(german, 'Aufbau.csv');
  assert.deepStrictEqual(draft.mics.map((m) => [m.ch, m.name, m.model]), [[1, 'Kick', 'D112'], [2, 'Snare', 'Shure SM57']]);
  assert.strictEqual(draft.notes[0], 'The headings of the first row were not understood, so the columns were read by their order: '
    + 'Kanal → channel, Quelle → source, Mikrofon → mic, Stativ → stand, Höhe (m) → preamp, Von links (m) → gain, Tiefe (m) → height, '
    + 'Gain → notes, Bemerkung → not read. Name them Ch, Source, Mic, Stand, Preamp, Gain, Height and Notes (From left, From right '
    + 'and Depth for positions) to have them read by name.');
  // Without a channel column the first row is a channel too, and says so.
  const words = draftOf('Quelle\tMikrofon\nVc\tKM184\n').draft;
  assert.deepStrictEqual(words.mics.map((m) => m.name), ['Quelle', 'Vc']);
  assert.match(words.notes[0], /^No heading row was understood, so every row was read as a channel and the columns by their order: column 1 → source, column 2 → mic\. /);
  // Headings understood say nothing of the kind.
  assert.ok(!draftOf('Ch;Source;Mic\n1;Kick;D112\n').draft.notes.some((n) => /by their order/.test(n)));
});

test('what is no input list says why, for a file and for pasted rows', () => {
  const cases = [
    ['', 'a.csv', 'No channel rows found in a.csv. Export the sheet as CSV with a header row (Ch, Source, Mic…) and load it again.'],
    ['just one', null, 'No channel rows found. Copy the rows including the header (Ch, Source, Mic…) and paste again.'],
    ['PK\u0003\u0004\u0000\u0000junk,junk\nmore,junk', 'book.csv', 'No channel rows found in book.csv. Export the sheet as CSV with a header row (Ch, Source, Mic…) and load it again.'],
    ['Ch,Source,Mic\n1,spare,\n2,SPARE,\n', 'x.csv', 'No channel rows found in that table.'],
  ];
  for (const [text, name, error] of cases) assert.deepStrictEqual(draftOf(text, name), { error }, JSON.stringify(text));
});

const { SESSION, assertSameMics, drafted } = tables;
const exportOf = (list) => tables.exportOf(doc, list);

test("the application's own CSV export reads back with every field intact", () => {
  const csv = exportOf(SESSION);
  const { draft, placedFromSheet } = draftOf(csv, 'Gala_input_list.csv');
  assertSameMics(draft.mics, 'read back');
  assert.strictEqual(placedFromSheet, 4);
  assert.ok(draft.notes.includes("4 positions taken from the sheet's edge and depth columns, read in feet."), draft.notes.join(' | '));
  // Read again and exported again, the guarded cells are guarded again.
  assert.strictEqual(exportOf(draft.mics), csv);
});

const sheets = require('../support/spreadsheet-files');

test("a spreadsheet's Unicode text: UTF-16 with quoted cells, decimal commas and a height no one can read", () => {
  for (const bytes of [sheets.unicodeText(), sheets.unicodeTextBigEndian()]) {
    const read = doc.window._decodeText(new doc.window.Uint8Array(bytes));
    assert.strictEqual(read.unreadable, false);
    const { draft, placedFromSheet } = draftOf(read.text, 'list.txt');
    assert.deepStrictEqual(drafted(draft), sheets.DRAFTED, read.encoding);
    assert.strictEqual(placedFromSheet, 1);
    assert.ok(draft.notes.includes("1 height not understood — its stand's default is used: Vc 🎻 \"about 3 m\""), draft.notes.join(' | '));
  }
  // A stray byte in UTF-8 costs one character, not every accent.
  const stray = doc.window._decodeText(new doc.window.Uint8Array(sheets.utf8WithStrayByte()));
  assert.deepStrictEqual([stray.encoding, stray.unreadable], ['utf-8', true]);
  const { draft } = draftOf(stray.text, 'list.csv');
  assert.deepStrictEqual(drafted(draft).map((r) => r[6]), ['desk 1\nangled down', '\uFFFDBläser — tutti', 'say "hi"\tsoft']);
  assert.deepStrictEqual(drafted(draft).map((r) => r[1]), sheets.DRAFTED.map((r) => r[1]));
});

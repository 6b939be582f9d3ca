// The CSV and plain-text input lists, byte for byte, and the formula guard.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');

const ctx = loadWeb(['print/deps.js', 'print/export-formats.js']);

const NO_REF = { stageW: 66, rate: 48000, hasRef: false, delayOf: () => null };

test('cells a spreadsheet would run as formulas get an apostrophe; numbers stay numbers', () => {
  const cases = [
    ['=HYPERLINK("http://x")', '"\'=HYPERLINK(""http://x"")"'],
    ['+1', '"\'+1"'], ['@SUM(A1)', '"\'@SUM(A1)"'], ['\tx', '"\'\tx"'], ['\rx', '"\'\rx"'],
    ['-', '"\'-"'], ['-2.0 (audience)', '"\'-2.0 (audience)"'], ['-1+2', '"\'-1+2"'],
    ['-6', '"-6"'], ['-2.5', '"-2.5"'], [-6, '"-6"'], ['12', '"12"'],
    ['say "hi"', '"say ""hi"""'], [null, '""'], [undefined, '""'], [0, '"0"'], ['a=b', '"a=b"'],
  ];
  for (const [v, want] of cases) assert.strictEqual(ctx._csvCell(v), want, JSON.stringify(v));
});

test('the CSV holds the header line and one quoted row per mic, line feeds only', () => {
  const list = [
    { ch: 1, name: 'Main L', model: 'Schoeps MK2H', preamp: 'Neve 1073', gain: 42, stand: 'Suspended / Flown', height: 14, x: -10, z: 9, notes: 'Tree "L"' },
    { ch: 2, name: '=cmd|calc', model: '', preamp: null, gain: -6, stand: 'Tall boom', height: 5.75, x: 3.25, z: -2, notes: '' },
    { ch: '', name: '-', height: 6, x: 'oops', z: null },
  ];
  const delays = new Map([[list[1], { ms: 17.812, samples: 855 }], [list[2], { ms: 4.4, samples: 211 }]]);
  const csv = ctx._inputListCsv(list, { stageW: 66, rate: 44100, hasRef: true, delayOf: (m) => delays.get(m) || null });
  assert.strictEqual(csv,
    'Channel,Source,Mic Model,Preamp,Gain (dB),Stand Type,Height (ft),From Left Edge (ft; audience view),From Right Edge (ft; audience view),Depth Onstage (ft),Notes,Delay (ms),Delay (samples @ 44.1k)\n'
    + '"1","Main L","Schoeps MK2H","Neve 1073","42","Suspended / Flown","14","23.0","43.0","9.0","Tree ""L""","ref","ref"\n'
    + '"2","\'=cmd|calc","","","-6","Tall boom","5.75","36.3","29.8","\'-2.0 (audience)","","17.81","855"\n'
    + '"","\'-","","","","","6","33.0","33.0","0.0","","4.40","211"\n');
});

test('without a delay reference every delay cell is a dash; with no mics only the header', () => {
  const csv = ctx._inputListCsv([{ ch: 1, name: 'A', x: 0, z: 0 }], NO_REF);
  assert.ok(csv.endsWith(',"0.0","","—","—"\n'));
  assert.strictEqual(ctx._inputListCsv([], NO_REF).split('\n').length, 2);
  assert.match(ctx._inputListCsv([], NO_REF), /Delay \(samples @ 48k\)\n$/);
});

test('the text list: padded first line, details and position, in display units', () => {
  const list = [
    { ch: 1, name: 'Main L', model: 'Schoeps MK2H', preamp: 'Neve 1073', gain: 42, stand: 'Suspended / Flown', height: 14, x: -3.5, z: 9, notes: 'Decca tree — L' },
    { ch: 0, name: 'A very long source name beyond 24', model: null, gain: 0, height: null, x: 0, z: -2 },
  ];
  const text = ctx._inputListText(list, {
    title: 'Gala Night', hasRef: true,
    delayOf: (m) => (m === list[1] ? { ms: 12.345, samples: 593 } : null),
    ftIn: (v) => `ft(${v})`, posLabel: (x, z) => `pos(${x},${z})`, fmtDelay: (d, s) => `${d.ms.toFixed(1)} ms · ${s ? d.samples : ''}`,
  });
  assert.strictEqual(text,
    'INPUT LIST — Gala Night\n' + '─'.repeat(60) + '\n\n'
    + 'CH 1    Main L                   Schoeps MK2H        \n'
    + '       Preamp: Neve 1073 | Gain: 42dB | Stand: Suspended / Flown | Height: ft(14) | Delay: reference\n'
    + '       Position: pos(-3.5,9) | Decca tree — L\n\n'
    + 'CH      A very long source name beyond 24 —                   \n'
    + '       Preamp: — | Gain: — | Stand: — | Height: — | Delay: 12.3 ms · 593\n'
    + '       Position: pos(0,-2)\n\n');
});

test('file base names join words with one underscore', () => {
  for (const [title, want] of [['Gala  Night', 'Gala_Night'], ['Untitled Session', 'Untitled_Session'], ['a\tb \n c', 'a_b_c']]) {
    assert.strictEqual(ctx._exportBase(title), want);
  }
});

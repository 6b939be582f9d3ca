// The CSV and plain-text input lists, byte for byte, and the formula guard:
// pure builders of a snapshot and the formatter options.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadModel } = require('../support/load-web');
const { snapshot, units } = require('../support/records');

let ctx;
test.before(async () => { ctx = await loadModel(); });

// A CSV of these microphones; delay: {rate, of(mic)} when the session has a reference.
function csv(mics, delay) {
  return ctx._inputListCsv(snapshot({ mics, delay }), units());
}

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
  const delays = { 2: { ms: 17.812, samples: 855 }, '': { ms: 4.4, samples: 211 } };
  const text = csv(list, { rate: 44100, of: (m) => delays[m.ch] || null });
  assert.strictEqual(text,
    'Channel,Source,Mic Model,Preamp,Gain (dB),Stand Type,Height (ft),From Left Edge (ft; audience view),From Right Edge (ft; audience view),Depth Onstage (ft),Notes,Delay (ms),Delay (samples @ 44.1k)\n'
    + '"1","Main L","Schoeps MK2H","Neve 1073","42","Suspended / Flown","14","23.0","43.0","9.0","Tree ""L""","ref","ref"\n'
    + '"2","\'=cmd|calc","","","-6","Tall boom","5.75","36.3","29.8","\'-2.0 (audience)","","17.81","855"\n'
    + '"","\'-","","","","","6","33.0","33.0","0.0","","4.40","211"\n');
});

test('without a delay reference every delay cell is a dash; with no mics only the header', () => {
  assert.ok(csv([{ ch: 1, name: 'A', x: 0, z: 0 }]).endsWith(',"0.0","","—","—"\n'));
  assert.strictEqual(csv([]).split('\n').length, 2);
  assert.match(csv([]), /Delay \(samples @ 48k\)\n$/);
  assert.ok(csv([{ ch: 1, x: 0, z: 0 }], { rate: 48000, of: () => null }).endsWith(',"ref","ref"\n'), 'a reference mic');
});

test('the text list: padded first line, details and position, in display units', () => {
  const list = [
    { ch: 1, name: 'Main L', model: 'Schoeps MK2H', preamp: 'Neve 1073', gain: 42, stand: 'Suspended / Flown', height: 14, x: -3.5, z: 9, notes: 'Decca tree — L' },
    { ch: 0, name: 'A very long source name beyond 24', model: null, gain: 0, height: null, x: 0, z: -2 },
  ];
  const snap = snapshot({ title: 'Gala Night', mics: list, delay: { of: (m) => (m.ch === 0 ? { ms: 12.345, samples: 593 } : null) } });
  const text = (u) => ctx._inputListText(snap, u);
  assert.strictEqual(text(units()),
    'INPUT LIST — Gala Night\n' + '─'.repeat(60) + '\n\n'
    + 'CH 1    Main L                   Schoeps MK2H        \n'
    + '       Preamp: Neve 1073 | Gain: 42dB | Stand: Suspended / Flown | Height: 14\'0" | Delay: reference\n'
    + '       Position: 3.5\' left of centre  ·  9\' upstage | Decca tree — L\n\n'
    + 'CH      A very long source name beyond 24 —                   \n'
    + '       Preamp: — | Gain: — | Stand: — | Height: — | Delay: 12.3 ms · 593\n'
    + '       Position: Centreline  ·  2\' into audience\n\n');
  const metric = text(units({ metric: true, venue: 'studio' }));
  assert.match(metric, /Height: 4\.27m \| Delay: reference\n {7}Position: 1\.07m left of centre {2}· {2}2\.74m upstage \| Decca tree — L\n/);
  assert.match(metric, /Position: Centreline {2}· {2}0\.61m in front of the line\n/);
  // The CSV stays in feet whatever the units.
  assert.strictEqual(ctx._inputListCsv(snap, units({ metric: true })), ctx._inputListCsv(snap, units()));
});

test('file base names join words with one underscore', () => {
  for (const [title, want] of [['Gala  Night', 'Gala_Night'], ['Untitled Session', 'Untitled_Session'], ['a\tb \n c', 'a_b_c']]) {
    assert.strictEqual(ctx._exportBase(title), want);
  }
});

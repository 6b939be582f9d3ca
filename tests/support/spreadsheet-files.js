// Input lists as spreadsheet programs write them, byte for byte, for the
// tests that open them in jsdom, in Chromium and in the host.
'use strict';

// The rows of a European input list: accents and an emoji, a note with a
// line break and one with a tab and quotes, heights and positions with
// decimal commas, and a height no reader understands.
const ROWS = [
  ['Ch', 'Source', 'Mic', 'Stand', 'Height', 'From Left', 'Depth', 'Notes'],
  ['1', 'Vla', 'DPA 4011', 'Short boom', '3,4 m', '10,5', '6,5', 'desk 1\nangled down'],
  ['2', 'Cor anglais été', 'KM184', '', '1,5 m', '', '', 'Bläser — tutti'],
  ['3', 'Vc 🎻', 'MK4', '', 'about 3 m', '', '', 'say "hi"\tsoft'],
];

// What the table import drafts from them: [ch, name, model, height, x, z, notes].
const DRAFTED = [
  [1, 'Vla', 'DPA 4011', 11.15, -22.5, 6.5, 'desk 1\nangled down'],
  [2, 'Cor anglais été', 'Neumann KM184', 4.92, null, null, 'Bläser — tutti'],
  [3, 'Vc 🎻', 'Schoeps MK4', 7, null, null, 'say "hi"\tsoft'],
];

const quoted = (cell) => '"' + cell.replace(/"/g, '""') + '"';
const isNumber = (cell) => /^-?\d+$/.test(cell);

// Tab-separated text with every text cell quoted and CR LF line ends, as a
// spreadsheet's "Unicode text" and LibreOffice's "Text CSV" with "quote all
// text cells" write it.
function tabText(rows = ROWS) {
  return rows.map((r) => r.map((c) => (c === '' || isNumber(c) ? c : quoted(c))).join('\t')).join('\r\n') + '\r\n';
}

// The same as "Unicode text": UTF-16 little-endian after its byte-order mark.
function unicodeText(rows = ROWS) {
  return Buffer.concat([Buffer.from([0xFF, 0xFE]), Buffer.from(tabText(rows), 'utf16le')]);
}

// The same, big-endian.
function unicodeTextBigEndian(rows = ROWS) {
  const le = unicodeText(rows);
  const be = Buffer.from(le);
  for (let i = 0; i + 1 < be.length; i += 2) { be[i] = le[i + 1]; be[i + 1] = le[i]; }
  return be;
}

// UTF-8 comma-separated text with one stray byte in the middle, as a file
// spliced together by hand leaves it.
function utf8WithStrayByte(rows = ROWS) {
  const text = rows.map((r) => r.map((c) => (/[",\n\t]/.test(c) ? quoted(c) : c)).join(',')).join('\n') + '\n';
  const cut = Buffer.byteLength(text.slice(0, text.indexOf('Bläser')), 'utf8');
  const bytes = Buffer.from(text, 'utf8');
  return Buffer.concat([bytes.subarray(0, cut), Buffer.from([0xE9]), bytes.subarray(cut)]);
}

module.exports = { ROWS, DRAFTED, tabText, unicodeText, unicodeTextBigEndian, utf8WithStrayByte };

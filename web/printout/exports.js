// The input list as CSV and as plain text. Pure text builders of a snapshot
// (web/printout/common.js) and the formatter options.

// The CSV file begins with the UTF-8 byte-order mark: without it a
// spreadsheet program may read the file in its legacy code page and show
// "—" as "â€”". Readers of CSV (this app's own table import too) skip it.
const CSV_BOM = '\uFEFF';

const CSV_PLAIN_NUMBER_RE = /^-?\d+(?:\.\d+)?$/;
// Cells a spreadsheet would run as a formula (or as DDE) when they start so.
const CSV_FORMULA_START_RE = /^[=@+\t\r]/;

function _csvCell(v) {
  let s = v == null ? '' : String(v);
  if (CSV_FORMULA_START_RE.test(s) || (s.startsWith('-') && !CSV_PLAIN_NUMBER_RE.test(s))) s = "'" + s;
  return '"' + s.replace(/"/g, '""') + '"';
}

function _csvHeader(rate) {
  return 'Channel,Source,Mic Model,Preamp,Gain (dB),Stand Type,Height (ft),'
    + 'From Left Edge (ft; audience view),From Right Edge (ft; audience view),Depth Onstage (ft),'
    + `Notes,Delay (ms),Delay (samples @ ${rate / 1000}k)`;
}

// The CSV: always feet, positions from the stage's side edges. From a
// snapshot and the formatter options (only the stage width is used).
function _inputListCsv(snap, u) {
  const lines = [_csvHeader(snap.delay.rate)];
  const hasRef = snap.delay.hasRef;
  const feet = { ...u, metric: false, stageW: snap.stageW };
  for (const m of _printSorted(snap)) {
    const d = hasRef ? snap.delay.of.get(m) || null : null;
    const cells = [
      m.ch, m.name, m.model, m.preamp, m.gain, m.stand, m.height,
      fmtOffset(m.x, 'x', feet, { style: 'csv' }), fmtOffset(m.x, 'x', feet, { style: 'csv', edge: 'right' }),
      fmtOffset(m.z, 'z', feet, { style: 'csv' }), m.notes,
      fmtDelayCell(d, hasRef, { part: 'ms', decimals: 2 }),
      fmtDelayCell(d, hasRef, { part: 'samples' }),
    ];
    lines.push(cells.map(_csvCell).join(','));
  }
  return lines.map((l) => l + '\n').join('');
}

// The plain-text list, in the display units of `u`.
function _inputListText(snap, u) {
  const lines = ['INPUT LIST — ' + snap.title, '─'.repeat(60), ''];
  const hasRef = snap.delay.hasRef;
  for (const m of _printSorted(snap)) {
    const f = (field) => fmtMic(m, field, 'text', u);
    lines.push('CH ' + f('ch').padEnd(4) + ' ' + f('name').padEnd(24) + ' ' + f('model').padEnd(20));
    const delay = fmtDelayCell(hasRef ? snap.delay.of.get(m) || null : null, hasRef, { ref: 'reference' });
    lines.push('       Preamp: ' + f('preamp') + ' | Gain: ' + f('gain') + ' | Stand: ' + f('stand')
      + ' | Height: ' + f('height') + ' | Delay: ' + delay);
    const notes = f('notes');
    lines.push('       Position: ' + fmtPosition(num(m.x, 0), num(m.z, 0), u, { style: 'long' }) + (notes ? ' | ' + notes : ''));
    lines.push('');
  }
  return lines.map((l) => l + '\n').join('');
}

// File base name: the session title with every run of white space as one "_".
function _exportBase(title) {
  return String(title).replace(/\s+/g, '_');
}

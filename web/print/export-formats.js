// The input list as CSV and as plain text. Pure text builders: the session is
// passed in, nothing is read from the page.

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

// opts: {stageW, rate, hasRef, delayOf(m) → {ms, samples} | null}. A mic whose
// delay is null while the session has a reference is a reference mic.
function _inputListCsv(sorted, opts) {
  const half = opts.stageW / 2;
  const lines = [_csvHeader(opts.rate)];
  for (const m of sorted) {
    const x = _prNum(m.x, 0); const z = _prNum(m.z, 0);
    const d = opts.hasRef ? opts.delayOf(m) : null;
    const depth = z >= 0 ? z.toFixed(1) : '-' + Math.abs(z).toFixed(1) + ' (audience)';
    const cells = [
      m.ch, m.name, m.model, m.preamp, m.gain, m.stand, m.height,
      (half + x).toFixed(1), (half - x).toFixed(1), depth, m.notes,
      !opts.hasRef ? '—' : d ? d.ms.toFixed(2) : 'ref',
      !opts.hasRef ? '—' : d ? d.samples : 'ref',
    ];
    lines.push(cells.map(_csvCell).join(','));
  }
  return lines.map((l) => l + '\n').join('');
}

// opts: {title, hasRef, delayOf, ftIn, posLabel, fmtDelay}
function _inputListText(sorted, opts) {
  const lines = ['INPUT LIST — ' + opts.title, '─'.repeat(60), ''];
  const orDash = (v) => (v == null || v === '' ? '—' : String(v));
  for (const m of sorted) {
    const ch = _prChText(m.ch);
    const chText = ch === '' || _prNum(ch, NaN) === 0 ? '' : ch;
    const name = m.name == null ? '' : String(m.name);
    lines.push('CH ' + chText.padEnd(4) + ' ' + name.padEnd(24) + ' ' + orDash(m.model).padEnd(20));
    const gain = m.gain == null || m.gain === '' || _prNum(m.gain, NaN) === 0 ? '—' : m.gain + 'dB';
    const height = m.height == null || m.height === '' ? '—' : opts.ftIn(m.height);
    let delay = '—';
    if (opts.hasRef) {
      const d = opts.delayOf(m);
      delay = d ? opts.fmtDelay(d, true) : 'reference';
    }
    lines.push('       Preamp: ' + orDash(m.preamp) + ' | Gain: ' + gain + ' | Stand: ' + orDash(m.stand)
      + ' | Height: ' + height + ' | Delay: ' + delay);
    const notes = m.notes == null ? '' : String(m.notes);
    lines.push('       Position: ' + opts.posLabel(_prNum(m.x, 0), _prNum(m.z, 0)) + (notes ? ' | ' + notes : ''));
    lines.push('');
  }
  return lines.map((l) => l + '\n').join('');
}

// File base name: the session title with every run of white space as one "_".
function _exportBase(title) {
  return String(title).replace(/\s+/g, '_');
}

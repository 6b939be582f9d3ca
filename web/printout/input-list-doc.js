// The input list printout: a portrait table of every channel with its delay.

// The delay cell as markup: "—" without any reference, "ref" for a reference
// microphone, else the milliseconds and, in grey, the samples.
function _listDelayCell(snap, m) {
  const d = snap.delay.of.get(m) || null;
  if (!snap.delay.hasRef) return fmtDelayCell(null, false);
  if (!d) return '<span class="grey">ref</span>';
  return `${escHtml(fmtDelayCell(d, true, { part: 'ms' }))}<span class="grey"> · ${escHtml(fmtDelayCell(d, true, { part: 'samples' }))}</span>`;
}

const INPUT_LIST_CSS = `
@page { size: letter portrait; margin: 0.4in 0.75in 0.4in 0.45in; }
* { box-sizing: border-box; margin: 0; padding: 0; }
body { font-family: 'Helvetica Neue',Arial,sans-serif; font-size: 11px; color: #111; background: #fff; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.il-hdr { display: flex; justify-content: space-between; align-items: flex-end; border-bottom: 2.5px solid #111; padding-bottom: 6px; margin-bottom: 8px; }
.il-title { font-size: 22px; font-weight: 800; letter-spacing: 0.02em; }
.il-session { font-size: 11px; color: #555; }
.il-meta { text-align: right; font-size: 10px; color: #666; }
table.il-table { width: 100%; border-collapse: collapse; }
.il-table thead { display: table-header-group; }
.il-table th { background: #000; color: #fff; font-size: 9px; text-transform: uppercase; letter-spacing: 0.09em; font-weight: 600; text-align: left; }
.il-table th, .il-table td { padding: 5px 10px; border-bottom: 1px solid #e0e0e0; white-space: nowrap; }
.il-table tr { break-inside: avoid; page-break-inside: avoid; }
.il-table .c { text-align: center; }
.il-table td.ch { font-weight: 700; }
.il-table td.src { font-weight: 600; }
.il-table td.stand { color: #444; }
.il-table td.delay { font-family: monospace; }
.il-table td.notes { white-space: normal; color: #666; font-size: 10px; width: 100%; }
.grey { color: #999; font-size: 0.85em; }
.il-footer { display: flex; justify-content: space-between; gap: 12px; font-size: 9px; color: #888; border-top: 1px solid #ccc; padding-top: 5px; margin-top: 10px; }
.swatch { display: inline-block; width: 12px; height: 12px; background: #eef4ff; border: 1px solid #aac4ee; vertical-align: middle; margin-right: 4px; }
`;

// The input list document from a snapshot and the formatter options; every
// cell in the formatter's list form (heights always in feet and inches).
function _inputListDocument(snap, u) {
  const sorted = _printSorted(snap);
  const T = escHtml(snap.title);
  const date = snap.date;
  const rows = sorted.map((m, i) => {
    const bg = isFlownStand(m.stand) ? '#eef4ff' : i % 2 === 0 ? '#f8f8f8' : '#fff';
    const f = (field) => escHtml(fmtMic(m, field, 'list', u));
    return `<tr style="background:${bg}">`
      + `<td class="c ch">${f('ch')}</td>`
      + `<td class="src">${f('name')}</td>`
      + `<td>${f('model')}</td>`
      + `<td class="stand">${f('stand')}</td>`
      + `<td>${f('preamp')}</td>`
      + `<td class="c">${f('gain')}</td>`
      + `<td class="c">${f('height')}</td>`
      + `<td class="c delay">${_listDelayCell(snap, m)}</td>`
      + `<td class="notes">${f('notes')}</td>`
      + '</tr>';
  }).join('');
  let delayNote = '';
  if (snap.delay.hasRef) {
    const names = (snap.delay.names || []).map((n) => escHtml(n)).join(' + ');
    const temp = fmtTemperature(snap.delay.tempC, u);
    delayNote = ` &nbsp;·&nbsp; Delay = ms to add (· samples at ${snap.delay.rate / 1000} kHz) to line the channel up with ${names}, from capsule distance at ${escHtml(temp)}`;
    if (sorted.some((m) => _delayIsNegative(snap.delay.of.get(m)))) delayNote += ` &nbsp;·&nbsp; ${escHtml(DELAY_NEGATIVE_NOTE)}`;
  }
  const n = sorted.length;
  return `<!DOCTYPE html><html><head><meta charset="UTF-8"><title>Input List — ${T}</title><style>${INPUT_LIST_CSS}</style></head><body>
<div class="il-hdr"><div>${_brandHeaderHtml(snap.brand)}<div class="il-title">INPUT LIST</div><div class="il-session">${T}</div></div>
<div class="il-meta">${escHtml(date)}<br>${_printPlural(n, 'channel')}</div></div>
<table class="il-table"><thead><tr><th class="c">CH</th><th>SOURCE</th><th>MIC MODEL</th><th>STAND TYPE</th><th>PREAMP</th><th class="c">GAIN</th><th class="c">HEIGHT</th><th class="c" title="ms · samples">DELAY</th><th>NOTES</th></tr></thead>
<tbody>${rows}</tbody></table>
<div class="il-footer"><span><span class="swatch"></span>Blue rows = suspended / flown mics${delayNote}</span><span>${_brandFooterHtml(snap.brand)}</span></div>
</body></html>`;
}

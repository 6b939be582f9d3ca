// The input list printout: a portrait table of every channel with its delay.

// Delay neighbours are optional: without them the session has no reference.
function _prDelayRef() {
  try { return _delayRefPoint(); } catch (e) { return null; }
}

function _prMicDelay(m) {
  try { return micDelay(m); } catch (e) { return null; }
}

function _prDelayRate() {
  return DELAY && Number.isFinite(Number(DELAY.rate)) ? Number(DELAY.rate) : 48000;
}

// Whole feet and inches, always imperial; 12 rounded inches carry.
function _feetInches(h) {
  if (h == null || h === '' || !Number.isFinite(Number(h)) || Number(h) === 0) return '—';
  const a = Math.abs(Number(h));
  let feet = Math.floor(a);
  let inches = Math.round((a - feet) * 12);
  if (inches === 12) { feet += 1; inches = 0; }
  return feet + '′' + (inches ? inches + '″' : '');
}

function _listGain(g) {
  return g == null || g === '' || _prNum(g, NaN) === 0 ? '—' : String(g) + 'dB';
}

function _delayMs(ms) {
  return ms < 10 ? ms.toFixed(2) : ms.toFixed(1);
}

// Delay cell as markup: "—" without any reference, "ref" for a reference mic.
function _listDelayCell(m, ref) {
  if (!ref) return '—';
  const d = _prMicDelay(m);
  if (!d || (Array.isArray(ref.ids) && ref.ids.includes(m.id))) return '<span class="grey">ref</span>';
  return `${_prEsc(_delayMs(d.ms))}<span class="grey"> · ${_prEsc(d.samples)}</span>`;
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

function _inputListDocument(title, date) {
  const sorted = _printSortedMics();
  const ref = _prDelayRef();
  const T = _prEsc(title);
  const rows = sorted.map((m, i) => {
    const bg = _prFlown(m.stand) ? '#eef4ff' : i % 2 === 0 ? '#f8f8f8' : '#fff';
    const ch = _prChText(m.ch);
    return `<tr style="background:${bg}">`
      + `<td class="c ch">${_prEsc(ch === '' || _prNum(ch, NaN) === 0 ? '—' : ch)}</td>`
      + `<td class="src">${_prEsc(_tableText(m.name))}</td>`
      + `<td>${_prEsc(_tableText(m.model))}</td>`
      + `<td class="stand">${_prEsc(_tableText(m.stand))}</td>`
      + `<td>${_prEsc(_tableText(m.preamp))}</td>`
      + `<td class="c">${_prEsc(_listGain(m.gain))}</td>`
      + `<td class="c">${_prEsc(_feetInches(m.height))}</td>`
      + `<td class="c delay">${_listDelayCell(m, ref)}</td>`
      + `<td class="notes">${_prEsc(m.notes == null ? '' : m.notes)}</td>`
      + '</tr>';
  }).join('');
  let delayNote = '';
  if (ref) {
    const names = (ref.names || []).map((n) => _prEsc(n)).join(' + ');
    const temp = _delayTempLabel();
    delayNote = ` &nbsp;·&nbsp; Delay = ms to add (· samples at ${_prDelayRate() / 1000} kHz) to line the channel up with ${names}, from capsule distance at ${_prEsc(temp)}`;
  }
  const n = sorted.length;
  return `<!DOCTYPE html><html><head><meta charset="UTF-8"><title>Input List — ${T}</title><style>${INPUT_LIST_CSS}</style></head><body>
<div class="il-hdr"><div>${_printBrandHeader()}<div class="il-title">INPUT LIST</div><div class="il-session">${T}</div></div>
<div class="il-meta">${_prEsc(date)}<br>${_prPlural(n, 'channel')}</div></div>
<table class="il-table"><thead><tr><th class="c">CH</th><th>SOURCE</th><th>MIC MODEL</th><th>STAND TYPE</th><th>PREAMP</th><th class="c">GAIN</th><th class="c">HEIGHT</th><th class="c" title="ms · samples">DELAY</th><th>NOTES</th></tr></thead>
<tbody>${rows}</tbody></table>
<div class="il-footer"><span><span class="swatch"></span>Blue rows = suspended / flown mics${delayNote}</span><span>${_printFooterBrand()}</span></div>
</body></html>`;
}

function printInputList() {
  if (!_prMics().length) {
    _prToast('No microphones to print. Add mics first.', 'info', 4000);
    return;
  }
  openPrintWindow(_inputListDocument(_prSessionTitle(), _prLongDate()));
}

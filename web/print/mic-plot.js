// The mic plot: page 1 the to-scale plan with the main dimensions, page 2 the
// channel table, page 3 (optional) the spot-mic measurements.

const SPOT_PAGE_KEY = 'orvane_print_spotpage';
const STAND_SHORT = [
  ['Suspended / Flown', 'Susp/Flown'],
  ["Manfrotto 12'", "Manf 12'"],
  ["Manfrotto 11'", "Manf 11'"],
  ['Regular Boom', 'Reg Boom'],
];
const CHANNEL_COLUMNS = [
  ['Ch', 4, 'c'], ['Source / Name', 11, ''], ['Microphone', 14, ''], ['Stand', 10, ''],
  ['Height', 6, 'c'], ['Pos X', 9, 'c'], ['Pos Z', 9, 'c'], ['Mic Pre', 9, ''],
  ['Gain', 6, 'c'], ['Notes', 22, ''],
];

function _spotPageWanted() {
  return _prStoreGet(SPOT_PAGE_KEY) !== '0';
}

function _spotPageApplies(sorted) {
  if (_prStudio()) return sorted.some((m) => _nearPlayer(m.x, m.z));
  return sorted.some((m) => !_prFlown(m.stand));
}

function _shortStand(stand) {
  let s = String(stand);
  for (const [long, short] of STAND_SHORT) s = s.replace(long, short);
  return s;
}

function _tableText(v) {
  return v == null || String(v) === '' ? '—' : String(v);
}

function _posXText(x) {
  const v = _prNum(x, 0);
  if (Math.abs(v) < 0.1) return 'CTR';
  return _plotLen(v) + (v < 0 ? ' L' : ' R');
}

function _posZText(z) {
  const v = _prNum(z, 0);
  if (Math.abs(v) < 0.1) return '0';
  const word = _prStudio() ? (v > 0 ? 'BEHIND' : 'FRONT') : (v > 0 ? 'UP' : 'AUD');
  return _plotLen(v) + ' ' + word;
}

function _heightText(h) {
  const missing = h == null || h === '' || !Number.isFinite(Number(h)) || Number(h) === 0;
  return '↕ ' + (missing ? '—' : _plotLen(Number(h)));
}

function _gainText(g) {
  return g == null || g === '' ? '—' : String(g) + 'dB';
}

function _channelRows(sorted) {
  return sorted.map((m, i) => {
    const flown = _prFlown(m.stand);
    const col = _prMicColor(m);
    const ch = _prChText(m.ch);
    const bg = flown ? '#eef4ff' : i % 2 ? '#f9f9f9' : '#fff';
    const badge = `<span class="ch-badge" style="background:${_prAlphaCss(col, '22')};border:1.5px ${flown ? 'dashed' : 'solid'} ${col};color:${col}">${_prEsc(ch === '' ? String(i + 1) : ch)}</span>`;
    const stand = m.stand == null || m.stand === '' ? '—' : _shortStand(m.stand);
    return `<tr style="background:${bg}">`
      + `<td class="c">${badge}</td>`
      + `<td class="name">${_prEsc(_tableText(m.name))}</td>`
      + `<td class="model">${_prEsc(_tableText(m.model))}</td>`
      + `<td class="stand">${_prEsc(stand)}</td>`
      + `<td class="c ht">${_prEsc(_heightText(m.height))}</td>`
      + `<td class="c pos">${_prEsc(_posXText(m.x))}</td>`
      + `<td class="c pos">${_prEsc(_posZText(m.z))}</td>`
      + `<td class="pre">${_prEsc(_tableText(m.preamp))}</td>`
      + `<td class="c gain">${_prEsc(_gainText(m.gain))}</td>`
      + `<td class="notes">${_prEsc(m.notes == null ? '' : m.notes)}</td>`
      + '</tr>';
  }).join('');
}

// Distinct riser heights in inches, in seating order.
function _riserInches() {
  const out = [];
  for (const c of _prChairs()) {
    const r = _prRiser(c);
    if (r) { const inch = Math.round(12 * r.h); if (!out.includes(inch)) out.push(inch); }
  }
  return out;
}

const MIC_PLOT_CSS = `
@page { size: landscape; margin: 0.3in 0.35in; }
* { box-sizing: border-box; margin: 0; padding: 0; }
body { font-family: 'Helvetica Neue',Arial,sans-serif; font-size: 10px; color: #111; background: #fff; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.plot-page, .spot-page { height: 100vh; display: flex; flex-direction: column; overflow: hidden; }
.plot-page { break-after: page; page-break-after: always; }
.spot-page { break-before: page; page-break-before: always; }
.p1-hdr { display: flex; border: 2px solid #000; flex: none; }
.p1-hdr-left { flex: 1; padding: 5px 8px; border-right: 2px solid #000; }
.p1-hdr-right { padding: 5px 8px; font-size: 7.5px; color: #555; line-height: 1.5; }
.p1-title { font-size: 14px; font-weight: 900; letter-spacing: 0.06em; }
.p1-session { font-size: 10px; font-weight: 600; }
.p1-sub { font-size: 7.5px; color: #555; line-height: 1.45; }
.plan-label { flex: none; font-size: 7px; color: #777; text-transform: uppercase; letter-spacing: 0.06em; margin: 3px 0 2px; }
.plan-wrap { flex: 1; min-height: 0; display: flex; align-items: center; justify-content: center; overflow: hidden; }
.plan-wrap svg { box-sizing: content-box; border: 1px solid #bbb; flex: none; }
.hide-spot-dims .spot-dim, .hide-flown-dims .flown-dim { display: none; }
.p1-footer { flex: none; display: flex; justify-content: space-between; font-size: 6.5px; color: #888; margin-top: 2px; }
.list-page { padding-top: 2px; }
.p2-hdr { display: flex; justify-content: space-between; align-items: flex-end; border-bottom: 2.5px solid #000; padding-bottom: 3px; margin-bottom: 4px; }
.p2-title { font-size: 15px; font-weight: 900; }
.tbl-legend { font-size: 7.5px; color: #666; }
.p2-meta { text-align: right; font-size: 8px; color: #555; }
table.ch-table { width: 100%; table-layout: fixed; border-collapse: collapse; }
.ch-table thead { display: table-header-group; }
.ch-table th { background: #000; color: #fff; font-size: 7.5px; text-transform: uppercase; text-align: left; padding: 3px 4px; letter-spacing: 0.05em; }
.ch-table th.c, .ch-table td.c { text-align: center; }
.ch-table tr { break-inside: avoid; page-break-inside: avoid; }
.ch-table td { border-bottom: 1px solid #e8e8e8; padding: 2px 4px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; font-size: 9px; vertical-align: middle; }
.ch-table td.name { font-weight: 700; font-size: 10px; }
.ch-table td.stand { font-size: 8.5px; }
.ch-table td.ht { font-weight: 700; font-size: 10px; }
.ch-table td.pos, .ch-table td.gain { font-family: monospace; }
.ch-table td.notes { white-space: normal; font-style: italic; font-size: 8.5px; }
.ch-badge { display: inline-flex; align-items: center; justify-content: center; width: 16px; height: 16px; border-radius: 50%; font-size: 9px; font-weight: 800; font-family: monospace; }
.p2-footer { display: flex; justify-content: space-between; font-size: 6.5px; color: #888; margin-top: 4px; }
`;

function _micPlotDocument(sorted, opts) {
  const { title, date, spot } = opts;
  const studio = _prStudio();
  const T = _prEsc(title);
  const n = sorted.length;
  const pages = spot ? 3 : 2;
  const main = _micPlan('main', sorted);
  const spotPlan = spot ? _micPlan('spots', sorted) : null;
  const risers = _riserInches();
  const brandFoot = _printFooterBrand();
  const zeroWord = studio ? 'front line' : 'stage edge';
  const room = studio ? 'Studio / live room' : `Stage ${_prStageW()}&prime; wide × ${_prStageD()}&prime; deep`;
  const scaleNote = (p) => ` &nbsp;·&nbsp; Scale 1:${p.scale.ratio} (${_prEsc(p.scale.text)}) at 100&nbsp;%`;
  const sub2 = (studio ? 'Front line (0&prime;) dashed red &nbsp;·&nbsp; players at top' : 'Stage edge at bottom')
    + ` &nbsp;·&nbsp; Grid ${main.GRID}&prime; &nbsp;·&nbsp; Page 1 of ${pages}`
    + (risers.length ? ' &nbsp;·&nbsp; Risers ' + risers.map((r) => r + '&Prime;').join(', ') : '');
  const page1 = `<section class="plot-page">
<div class="p1-hdr"><div class="p1-hdr-left">${_printBrandHeader()}<div class="p1-title">MIC PLOT</div><div class="p1-session">${_prEsc(String(title).toUpperCase())}</div>
<div class="p1-sub">${_prPlural(n, 'microphone')} &nbsp;·&nbsp; ${room} &nbsp;·&nbsp; ${_prEsc(date)}<br>${sub2}</div></div>
<div class="p1-hdr-right"><b style="text-transform:uppercase">Legend</b><br>○ on stand &nbsp; ◌ suspended / flown${_prPanels().length ? ' &nbsp; ▬ gobo / diffuser' : ''}<br>Number = channel &nbsp; badge = mics on one stand<br><span style="color:#a31515">→ to centre &nbsp; ↔ pair spacing &nbsp; ↕ from ${zeroWord}</span></div></div>
<div class="plan-label">Plan view — ${studio ? 'players at top, front line dashed red' : 'stage edge at bottom'}${scaleNote(main)}</div>
<div class="plan-wrap hide-spot-dims">${main.svg}</div>
<div class="p1-footer"><span>${brandFoot}</span><span>${T} · ${_prEsc(date)} · mic list on next page →</span></div>
</section>`;
  const cols = CHANNEL_COLUMNS.map(([, w]) => `<col style="width:${w}%">`).join('');
  const heads = CHANNEL_COLUMNS.map(([h, , c]) => `<th${c ? ' class="c"' : ''}>${h}</th>`).join('');
  const page2 = `<section class="list-page">
<div class="p2-hdr"><div><div class="p2-title">MIC PLOT — CHANNEL LIST</div>
<div class="tbl-legend">L/R = distance from the centre line (${studio ? 'facing the players' : 'audience perspective'}) &nbsp;·&nbsp; ${studio ? 'BEHIND/FRONT = from the front line' : 'UP/AUD = from the stage edge'} &nbsp;·&nbsp; ↕ = height above floor &nbsp;·&nbsp; Page 2 of ${pages}</div></div>
<div class="p2-meta">${T}<br>${_prPlural(n, 'microphone')}  &nbsp;·&nbsp;  ${_prEsc(date)}</div></div>
<table class="ch-table"><colgroup>${cols}</colgroup><thead><tr>${heads}</tr></thead><tbody>${_channelRows(sorted)}</tbody></table>
<div class="p2-footer"><span>${brandFoot}</span><span>${n} channels · feet′inches″ · L/R from centre · ${studio ? 'depth from the front line' : 'STAGE EDGE = downstage lip'}</span></div>
</section>`;
  const page3 = !spot ? '' : `<section class="spot-page">
<div class="p1-hdr"><div class="p1-hdr-left"><div class="p1-title">SPOT MIC MEASUREMENTS</div><div class="p1-session">${T}</div>
<div class="p1-sub">${studio ? 'Close mics on the players — enlarged; mains, sides and room mics are dimensioned on page 1' : 'Stand-mounted spot mics only — flown mains dimensioned on page 1'} · Page 3 of 3</div></div>
<div class="p1-hdr-right"><b style="text-transform:uppercase">Legend</b><br>○ on stand &nbsp; Number = channel<br>→ = dist to centre &nbsp; ↕ = dist from ${zeroWord}</div></div>
<div class="plan-label">PLAN VIEW — ${studio ? 'CLOSE MICS (ENLARGED)' : 'SPOT / STAND MIC DIMENSIONS'}${scaleNote(spotPlan)}</div>
<div class="plan-wrap hide-flown-dims">${spotPlan.svg}</div>
<div class="p1-footer"><span>${brandFoot}</span><span>${T} · ${_prEsc(date)} · spot measurements</span></div>
</section>`;
  return `<!DOCTYPE html><html><head><meta charset="UTF-8"><title>Mic Plot — ${T}</title><style>${MIC_PLOT_CSS}</style></head><body>${page1}${page2}${page3}</body></html>`;
}

function printOrvane() {
  const wantSpot = _spotPageWanted();
  const title = _prSessionTitle();
  const date = _prLongDate();
  const sorted = _printSortedMics();
  if (!sorted.length) {
    _prToast('No microphones to print. Add mics first.', 'info', 4000);
    return;
  }
  const spot = wantSpot && _spotPageApplies(sorted);
  openPrintWindow(_micPlotDocument(sorted, { title, date, spot }));
}

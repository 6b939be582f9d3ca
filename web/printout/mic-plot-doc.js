// The mic plot: page 1 the to-scale plan with the main dimensions, page 2 the
// channel table, page 3 (optional) the spot-mic measurements.

const CHANNEL_COLUMNS = [
  ['Ch', 4, 'c'], ['Source / Name', 11, ''], ['Microphone', 14, ''], ['Stand', 10, ''],
  ['Height', 6, 'c'], ['Pos X', 9, 'c'], ['Pos Z', 9, 'c'], ['Mic Pre', 9, ''],
  ['Gain', 6, 'c'], ['Notes', 22, ''],
];

// The spot page is printed when the setting is on and some microphone would
// have its dimensions there rather than on page 1 (a spot among the players).
function _spotPageApplies(snap, sorted) {
  const studio = _printStudio(snap);
  return sorted.some((m) => !_planIsMain([m], num(m.x), num(m.z), snap.chairs, studio));
}

// The channel list is cut into printed pages that each carry their own header
// and footer. A row's height is estimated from its notes (the only cell that
// wraps) so that no page overflows onto an unnumbered one, on A4 or Letter.
const CHANNEL_PAGE_ROWS = 30;
const CHANNEL_PAGE_BUDGET_PX = 640;
const CHANNEL_ROW_PX = 21;
const CHANNEL_NOTE_CHARS_PER_LINE = 45;
const CHANNEL_NOTE_LINE_PX = 10.7;

function _channelRowHeight(m) {
  const notes = String(m.notes == null ? '' : m.notes);
  const lines = notes ? Math.ceil(notes.length / CHANNEL_NOTE_CHARS_PER_LINE) + (notes.match(/\n/g) || []).length : 0;
  return Math.max(CHANNEL_ROW_PX, lines * CHANNEL_NOTE_LINE_PX + 5);
}

// Row ranges [from, to) of each channel-list page.
function _channelPages(sorted) {
  const pages = [];
  let from = 0; let used = 0;
  sorted.forEach((m, i) => {
    const h = _channelRowHeight(m);
    if (i > from && (i - from >= CHANNEL_PAGE_ROWS || used + h > CHANNEL_PAGE_BUDGET_PX)) {
      pages.push([from, i]);
      from = i; used = 0;
    }
    used += h;
  });
  pages.push([from, sorted.length]);
  return pages;
}

// Channel-table rows, every cell through the formatter's plot form.
function _channelRows(sorted, u, from = 0, to = sorted.length) {
  return sorted.slice(from, to).map((m, j) => {
    const i = from + j;
    const flown = isFlownStand(m.stand);
    const col = fmtMic(m, 'color', 'plot', u);
    const f = (field) => escHtml(fmtMic(m, field, 'plot', u));
    const bg = flown ? '#eef4ff' : i % 2 ? '#f9f9f9' : '#fff';
    const badge = `<span class="ch-badge" style="background:${fmtAlphaCss(col, '22', MIC_DEFAULT_COLOR)};border:1.5px ${flown ? 'dashed' : 'solid'} ${col};color:${col}">${escHtml(fmtMic(m, 'ch', 'plot', u, { row: i + 1 }))}</span>`;
    return `<tr style="background:${bg}">`
      + `<td class="c">${badge}</td>`
      + `<td class="name">${f('name')}</td>`
      + `<td class="model">${f('model')}</td>`
      + `<td class="stand">${f('stand')}</td>`
      + `<td class="c ht">${f('height')}</td>`
      + `<td class="c pos">${f('x')}</td>`
      + `<td class="c pos">${f('z')}</td>`
      + `<td class="pre">${f('preamp')}</td>`
      + `<td class="c gain">${f('gain')}</td>`
      + `<td class="notes">${f('notes')}</td>`
      + '</tr>';
  }).join('');
}

// Distinct riser heights in inches, in seating order.
function _riserInches(chairs) {
  const out = [];
  for (const c of chairs) {
    const r = _chairRiser(c);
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
.list-page + .list-page { break-before: page; page-break-before: always; }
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

// The whole mic plot document from a snapshot and the formatter options.
function _micPlotDocument(snap, u) {
  const { title, date } = snap;
  const sorted = _printSorted(snap);
  const spot = !!snap.spotPage && _spotPageApplies(snap, sorted);
  const studio = _printStudio(snap);
  const T = escHtml(title);
  const n = sorted.length;
  const listPages = _channelPages(sorted);
  const pages = 1 + listPages.length + (spot ? 1 : 0);
  const main = _micPlan(snap, u, 'main', sorted);
  const spotPlan = spot ? _micPlan(snap, u, 'spots', sorted) : null;
  const risers = _riserInches(snap.chairs);
  const brandFoot = _brandFooterHtml(snap.brand);
  const zeroWord = studio ? 'front line' : 'stage edge';
  const room = studio ? 'Studio / live room' : `Stage ${snap.stageW}&prime; wide × ${snap.stageD}&prime; deep`;
  const scaleNote = (p) => ` &nbsp;·&nbsp; Scale 1:${p.scale.ratio} (${escHtml(p.scale.text)}) at 100&nbsp;%`;
  const sub2 = (studio ? 'Front line (0&prime;) dashed red &nbsp;·&nbsp; players at top' : 'Stage edge at bottom')
    + ` &nbsp;·&nbsp; Grid ${main.GRID}&prime; &nbsp;·&nbsp; Page 1 of ${pages}`
    + (risers.length ? ' &nbsp;·&nbsp; Risers ' + risers.map((r) => r + '&Prime;').join(', ') : '');
  const page1 = `<section class="plot-page">
<div class="p1-hdr"><div class="p1-hdr-left">${_brandHeaderHtml(snap.brand)}<div class="p1-title">MIC PLOT</div><div class="p1-session">${escHtml(String(title).toUpperCase())}</div>
<div class="p1-sub">${_printPlural(n, 'microphone')} &nbsp;·&nbsp; ${room} &nbsp;·&nbsp; ${escHtml(date)}<br>${sub2}</div></div>
<div class="p1-hdr-right"><b style="text-transform:uppercase">Legend</b><br>○ on stand &nbsp; ◌ suspended / flown${snap.panels.length ? ' &nbsp; ▬ gobo / diffuser' : ''}<br>Number = channel &nbsp; badge = mics on one stand<br><span style="color:#a31515">→ to centre &nbsp; ↔ pair spacing &nbsp; ↕ from ${zeroWord}</span></div></div>
<div class="plan-label">Plan view — ${studio ? 'players at top, front line dashed red' : 'stage edge at bottom'}${scaleNote(main)}</div>
<div class="plan-wrap hide-spot-dims">${main.svg}</div>
<div class="p1-footer"><span>${brandFoot}</span><span>${T} · ${escHtml(date)} · mic list on next page →</span></div>
</section>`;
  const cols = CHANNEL_COLUMNS.map(([, w]) => `<col style="width:${w}%">`).join('');
  const heads = CHANNEL_COLUMNS.map(([h, , c]) => `<th${c ? ' class="c"' : ''}>${h}</th>`).join('');
  const page2 = listPages.map(([from, to], i) => `<section class="list-page">
<div class="p2-hdr"><div><div class="p2-title">MIC PLOT — CHANNEL LIST</div>
<div class="tbl-legend">L/R = distance from the centre line (${studio ? 'facing the players' : 'audience perspective'}) &nbsp;·&nbsp; ${studio ? 'BEHIND/FRONT = from the front line' : 'UP/AUD = from the stage edge'} &nbsp;·&nbsp; ↕ = height above floor &nbsp;·&nbsp; Page ${2 + i} of ${pages}</div></div>
<div class="p2-meta">${T}<br>${_printPlural(n, 'microphone')}  &nbsp;·&nbsp;  ${escHtml(date)}${listPages.length > 1 ? ` &nbsp;·&nbsp; channels ${from + 1}–${to}` : ''}</div></div>
<table class="ch-table"><colgroup>${cols}</colgroup><thead><tr>${heads}</tr></thead><tbody>${_channelRows(sorted, u, from, to)}</tbody></table>
<div class="p2-footer"><span>${brandFoot}</span><span>${n} channels · ${u.metric ? 'metres' : 'feet′inches″'} · L/R from centre · ${studio ? 'depth from the front line' : 'STAGE EDGE = downstage lip'}</span></div>
</section>`).join('');
  const page3 = !spot ? '' : `<section class="spot-page">
<div class="p1-hdr"><div class="p1-hdr-left"><div class="p1-title">SPOT MIC MEASUREMENTS</div><div class="p1-session">${T}</div>
<div class="p1-sub">${studio ? 'Close mics on the players — enlarged; mains, sides and room mics are dimensioned on page 1' : `Stand-mounted spot mics only — ${main.layout.groups.every((g) => !g.mainDims || g.isSusp) ? 'flown mains' : 'mains'} dimensioned on page 1`} · Page ${pages} of ${pages}</div></div>
<div class="p1-hdr-right"><b style="text-transform:uppercase">Legend</b><br>○ on stand &nbsp; Number = channel<br>→ = dist to centre &nbsp; ↕ = dist from ${zeroWord}</div></div>
<div class="plan-label">PLAN VIEW — ${studio ? 'CLOSE MICS (ENLARGED)' : 'SPOT / STAND MIC DIMENSIONS'}${scaleNote(spotPlan)}</div>
<div class="plan-wrap hide-flown-dims">${spotPlan.svg}</div>
<div class="p1-footer"><span>${brandFoot}</span><span>${T} · ${escHtml(date)} · spot measurements</span></div>
</section>`;
  return `<!DOCTYPE html><html><head><meta charset="UTF-8"><title>Mic Plot — ${T}</title><style>${MIC_PLOT_CSS}</style></head><body>${page1}${page2}${page3}</body></html>`;
}

// The stage plot: one landscape page for the stage crew with the seating,
// risers, panels and every microphone as a numbered dot on a foot grid.

// The floor window of the stage plot and its floor→page mapping.
function _stagePlotFrame(snap) {
  const studio = _printStudio(snap);
  const pts = [];
  for (const c of snap.chairs) {
    const r = _chairRiser(c);
    const h = r ? Math.max(r.w, r.d) / 2 + 0.5
      : Math.max(Math.abs(num(c.ww, 0) || 2.4), Math.abs(num(c.wd, 0) || 2.4)) / 2;
    const x = _planCoord(c.x); const z = _planCoord(c.z);
    pts.push([x - h, z - h], [x + h, z + h]);
  }
  for (const m of snap.mics) pts.push([_planCoord(m.x), _planCoord(m.z)]);
  for (const p of snap.panels) pts.push(..._panelCorners(p).map(([x, z]) => [_planCoord(x), _planCoord(z)]));
  const { xmin, xmax, zmin, zmax } = _planExtent(pts);
  const W = snap.stageW; const D = snap.stageD;
  let xL; let xR; let zF; let zB;
  if (studio) {
    xL = xmin - 4; xR = xmax + 4; zF = Math.min(zmin - 4, -2); zB = zmax + 4;
    if (xR - xL < 24) { const c = (xL + xR) / 2; xL = c - 12; xR = c + 12; }
    if (zB - zF < 14) { const c = (zF + zB) / 2; zF = Math.min(c - 7, -2); zB = zF + 14; }
  } else {
    xL = -W / 2; xR = W / 2; zB = D; zF = Math.min(0, zmin - 3);
  }
  const s = Math.min(844 / (xR - xL), 560 / (zB - zF));
  const aw = (xR - xL) * s; const ah = (zB - zF) * s;
  const px = (x) => 44 + (_planCoord(x) - xL) * s;
  const py = (z) => 22 + (zB - _planCoord(z)) * s;
  const span = Math.max(xR - xL, zB - zF);
  const step = span > 40 ? _planGridStep(span) : 5;
  return { studio, xL, xR, zF, zB, s, aw, ah, px, py, step, E: py(0), C: px(0), vw: 44 + aw + 12, vh: 22 + ah + 28 };
}

function _stagePlotSvg(snap, u, f = _stagePlotFrame(snap)) {
  const { studio, s, aw, ah, px, py, step, E, C } = f;
  const out = [];
  const major = (v) => Math.abs(v / (2 * step) - Math.round(v / (2 * step))) < 1e-9;
  out.push(`<svg xmlns="http://www.w3.org/2000/svg" class="sp-svg" viewBox="0 0 ${_f1(f.vw)} ${_f1(f.vh)}" preserveAspectRatio="xMidYMid meet" font-family="'Helvetica Neue',Arial,sans-serif">`);
  out.push(`<defs><clipPath id="spclip"><rect x="44" y="22" width="${_f1(aw)}" height="${_f1(ah)}"/></clipPath></defs>`);
  if (studio) {
    out.push(`<rect x="44" y="22" width="${_f1(aw)}" height="${_f1(ah)}" fill="#fafaf8" stroke="#888" stroke-width="1.2"/>`);
  } else {
    out.push(`<rect x="44" y="22" width="${_f1(aw)}" height="${_f1(ah)}" fill="#fff" stroke="#bbb" stroke-width="0.8"/>`);
    out.push(`<rect x="44" y="22" width="${_f1(aw)}" height="${_f1(Math.max(0, E - 22))}" fill="#fafaf8" stroke="#888" stroke-width="1.2"/>`);
  }
  const xs = _planSteps(f.xL, f.xR, step); const zs = _planSteps(f.zF, f.zB, step);
  for (const v of xs) out.push(_svgLine(px(v), 22, px(v), 22 + ah, major(v) ? 'stroke="#d0d0d0" stroke-width="0.8"' : 'stroke="#eaeaea" stroke-width="0.4"'));
  for (const v of zs) out.push(_svgLine(44, py(v), 44 + aw, py(v), major(v) ? 'stroke="#d0d0d0" stroke-width="0.8"' : 'stroke="#eaeaea" stroke-width="0.4"'));
  out.push(_svgLine(C, 22, C, 22 + ah, 'stroke="#ccc" stroke-width="0.8" stroke-dasharray="6,4"'));
  const cx = 44 + aw / 2;
  out.push(_svgText(cx, 33, studio ? 'TOWARD BACK WALL ↑' : 'UPSTAGE', 'font-size="8" fill="#ccc" letter-spacing="0.12em" text-anchor="middle"'));
  if (!studio) {
    const my = (22 + E) / 2;
    out.push(`<text x="53" y="${_f1(my)}" transform="rotate(-90 53 ${_f1(my)})" font-size="7.5" fill="#ccc" text-anchor="middle">LEFT (AUDIENCE VIEW)</text>`);
    out.push(`<text x="${_f1(44 + aw - 9)}" y="${_f1(my)}" transform="rotate(90 ${_f1(44 + aw - 9)} ${_f1(my)})" font-size="7.5" fill="#ccc" text-anchor="middle">RIGHT (AUDIENCE VIEW)</text>`);
    out.push(`<polygon points="${_f1(C)},${_f1(E - 16)} ${_f1(C - 13)},${_f1(E - 4)} ${_f1(C + 13)},${_f1(E - 4)}" fill="#bbb"/>`);
    out.push(_svgText(C, E - 20, 'COND', 'font-size="7" fill="#999" text-anchor="middle"'));
  }
  for (const v of xs) {
    out.push(_svgLine(px(v), 22, px(v), 27, 'stroke="#999" stroke-width="0.8"'));
    const t = v === 0 ? '0' : (v > 0 ? '+' : '') + v;
    out.push(_svgText(px(v), 18, t + "'", 'class="sp-xlabel" font-size="7" fill="#777" text-anchor="middle" font-family="monospace"'));
  }
  out.push(_svgText(cx, 10, studio ? '← LEFT · X (ft from centre) · RIGHT →' : '← LEFT · X (ft from centre, audience view) · RIGHT →', 'font-size="7" fill="#bbb" font-family="monospace" text-anchor="middle"'));
  for (const v of zs) {
    out.push(_svgLine(40, py(v), 44, py(v), 'stroke="#999" stroke-width="0.8"'));
    out.push(_svgText(38, py(v) + 2.5, (v === 0 ? 0 : v) + "'", 'font-size="7" fill="#777" text-anchor="end" font-family="monospace"'));
  }
  const cy = 22 + ah / 2;
  out.push(`<text x="9" y="${_f1(cy)}" transform="rotate(-90 9 ${_f1(cy)})" font-size="7" fill="#aaa" text-anchor="middle" font-family="monospace">DEPTH (ft) from the ${studio ? 'front line' : 'stage edge'}</text>`);
  const furn = [];
  furn.push(..._planPanelRects(snap.panels, px, py, s));
  for (const c of snap.chairs) {
    const r = _chairRiser(c);
    if (!r) continue;
    const x = px(num(c.x)); const y = py(num(c.z));
    const w = r.w * s; const d = r.d * s;
    furn.push(`<g transform="rotate(${_f1(r.a)} ${_f1(x)} ${_f1(y)})"><rect x="${_f1(x - w / 2)}" y="${_f1(y - d / 2)}" width="${_f1(w)}" height="${_f1(d)}" fill="#3b8f3b12" stroke="#2f8f2f" stroke-width="1.4"/>${_svgText(x - w / 2 + 3, y - d / 2 + 9, Math.round(12 * r.h) + '″ riser', 'font-size="7" fill="#2f8f2f" font-weight="700"')}</g>`);
  }
  const chairs = snap.chairs.map((c, i) => [c, i]).sort((a, b) => (num(b[0].z) - num(a[0].z)) || (a[1] - b[1])).map((e) => e[0]);
  for (const c of chairs) {
    const ww = Math.abs(num(c.ww, 0) || 2.4); const wd = Math.abs(num(c.wd, 0) || 2.4);
    const col = _printSectionColor(c, snap.sections);
    const corners = _footprintCorners(c.x, c.z, ww / 2, wd / 2, _printChairTurn(snap, c));
    const pts = corners.map(([x, z]) => `${_f1(px(x))},${_f1(py(z))}`).join(' ');
    furn.push(`<polygon class="sp-chair" points="${pts}" fill="${col}" fill-opacity="0.55" stroke="${col}" stroke-width="1" stroke-linejoin="round"/>`);
    const size = Math.max(5.5, Math.min(studio ? 13 : 9, 0.46 * ww * s));
    const label = c.label == null ? '' : String(c.label);
    furn.push(_svgText(px(num(c.x)), py(num(c.z)) + 0.38 * size, label, `class="sp-chair-label" font-size="${_f1(size)}" fill="#fff" font-weight="700" text-anchor="middle"`));
  }
  out.push(`<g clip-path="url(#spclip)">${furn.join('')}</g>`);
  const r = studio ? 6.5 : 5;
  for (const m of _printSorted(snap)) {
    const x = px(num(m.x)); const y = py(num(m.z));
    out.push(`<circle class="sp-mic" cx="${_f1(x)}" cy="${_f1(y)}" r="${r}" fill="${fmtMic(m, 'color', 'dot', u)}" opacity="0.9" stroke="#fff" stroke-width="0.8"${isFlownStand(m.stand) ? ' stroke-dasharray="2,1.5"' : ''}/>`);
    out.push(_svgText(x, y + 0.4 * r, fmtMic(m, 'ch', 'dot', u), `class="sp-mic-ch" font-size="${_f1(1.1 * r)}" fill="rgba(0,0,0,0.85)" font-family="monospace" font-weight="700" text-anchor="middle"`));
  }
  if (studio) {
    out.push(_svgLine(44, E, 44 + aw, E, 'class="sp-zero" stroke="#d33" stroke-width="1.4" stroke-dasharray="9,6"'));
    out.push(_svgText(50, E - 4, 'FRONT LINE · 0′', 'font-size="8" fill="#d33" font-weight="700"'));
  } else {
    out.push(_svgLine(44, E, 44 + aw, E, 'class="sp-zero" stroke="#333" stroke-width="2.5"'));
    out.push(_svgText(cx, E + 14, '▼  STAGE EDGE  ▼', 'font-size="8" fill="#333" font-weight="800" letter-spacing="0.18em" text-anchor="middle" xml:space="preserve"'));
  }
  out.push('</svg>');
  return out.join('');
}

const STAGE_PLOT_CSS = `
@page { size: landscape; margin: 0.35in 0.4in; }
* { box-sizing: border-box; margin: 0; padding: 0; }
html, body { height: 100vh; overflow: hidden; }
body { font-family: 'Helvetica Neue',Arial,sans-serif; font-size: 10px; color: #222; background: #fff; display: flex; flex-direction: column; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.hdr { display: flex; justify-content: space-between; align-items: flex-end; border-bottom: 2px solid #222; padding-bottom: 5px; margin-bottom: 6px; flex: none; }
.sp-title { font-size: 17px; font-weight: 800; letter-spacing: 0.04em; }
.sp-sub { font-size: 9px; color: #666; }
.hdr-meta { text-align: right; font-size: 9px; color: #666; }
.sp-drawing { flex: 1; min-height: 0; border: 1px solid #ccc; border-radius: 2px; display: flex; }
.sp-drawing svg { width: 100%; height: 100%; }
@media print { .sp-drawing { height: 6.2in; flex: none; break-inside: avoid; page-break-inside: avoid; } }
.sp-footer { flex: none; display: flex; justify-content: space-between; font-size: 8px; color: #aaa; border-top: 1px solid #ddd; padding-top: 3px; margin-top: 5px; }
`;

// The stage plot document from a snapshot and the formatter options.
function _stagePlotDocument(snap, u) {
  const { title, date } = snap;
  const f = _stagePlotFrame(snap);
  const T = escHtml(title);
  const chairs = snap.chairs.length;
  const panels = snap.panels.length;
  const room = f.studio ? 'Studio / live room · front line dashed red'
    : `Stage ${snap.stageW}&prime; wide × ${snap.stageD}&prime; deep · Stage edge at bottom`;
  const gobos = panels ? ` · ${panels} gobo${panels === 1 ? '' : 's'} / diffuser${panels === 1 ? '' : 's'} (dark bars)` : '';
  const brandFoot = _brandFooterHtml(snap.brand);
  return `<!DOCTYPE html><html><head><meta charset="UTF-8"><title>Stage Plot — ${T}</title><style>${STAGE_PLOT_CSS}</style></head><body>
<div class="hdr"><div>${_brandHeaderHtml(snap.brand)}<div class="sp-title">STAGE PLOT — ${escHtml(String(title).toUpperCase())}</div>
<div class="sp-sub">${chairs} players · ${room}${gobos}</div></div>
<div class="hdr-meta">${escHtml(date)}<br>● coloured dot = microphone · grid ${f.step}&prime;</div></div>
<div class="sp-drawing">${_stagePlotSvg(snap, u, f)}</div>
<div class="sp-footer"><span>${brandFoot}${brandFoot ? ' · ' : ''}Stage plot · ${T}</span><span>${escHtml(date)}</span></div>
</body></html>`;
}

// Writes one mic-plot plan as SVG text from its frame and layout. Every text
// from the session goes through escHtml and every colour through the formatter.

const PLAN_DIM_RED = '#c62828';
const PLAN_DIM_TEXT = '#a31515';

function _f1(v) {
  const r = Math.round(v * 10) / 10;
  return (r === 0 ? 0 : r).toFixed(1);
}

function _svgLine(x1, y1, x2, y2, attrs) {
  return `<line x1="${_f1(x1)}" y1="${_f1(y1)}" x2="${_f1(x2)}" y2="${_f1(y2)}" ${attrs}/>`;
}

function _svgText(x, y, text, attrs) {
  return `<text x="${_f1(x)}" y="${_f1(y)}" ${attrs}>${escHtml(text)}</text>`;
}

// Triangle 4.5 long and 5.4 wide whose tip is (x, y), pointing along (dx, dy).
function _planArrow(x, y, dx, dy) {
  const len = Math.hypot(dx, dy) || 1;
  const ux = dx / len; const uy = dy / len;
  const bx = x - ux * 4.5; const by = y - uy * 4.5;
  const px = -uy * 2.7; const py = ux * 2.7;
  return `<polygon points="${_f1(x)},${_f1(y)} ${_f1(bx + px)},${_f1(by + py)} ${_f1(bx - px)},${_f1(by - py)}" fill="${PLAN_DIM_RED}" opacity="0.85"/>`;
}

function _planDimText(label) {
  return _svgText(label.x, label.y, label.text,
    `font-size="9" fill="${PLAN_DIM_TEXT}" font-weight="800" text-anchor="middle" stroke="#fff" stroke-width="3" paint-order="stroke"`);
}

const PLAN_DIM_LINE = `stroke="${PLAN_DIM_RED}" stroke-width="0.8" opacity="0.9"`;
const PLAN_EXT_LINE = `stroke="${PLAN_DIM_RED}" stroke-width="0.6" opacity="0.6"`;

function _planDimSvg(frame, dim) {
  const g = dim.group;
  const parts = [];
  if (dim.kind === 'depth') {
    const a = dim.a; const E = frame.E; const dir = Math.sign(E - a) || 1;
    parts.push(_svgLine(g.t, a, g.t, E, PLAN_DIM_LINE));
    parts.push(_planArrow(g.t, a, 0, dir));
    parts.push(_planArrow(g.t, E, 0, -dir));
    parts.push(_svgLine(g.t - 5, E, g.t + 5, E, `stroke="${PLAN_DIM_RED}" stroke-width="1.2"`));
  } else if (dim.kind === 'pair') {
    const y = dim.y;
    for (const m of [dim.L, dim.R]) {
      const d = Math.sign(y - m.n) || 1;
      parts.push(_svgLine(m.t, m.n + d * 9.5, m.t, y + d * 4, PLAN_EXT_LINE));
    }
    parts.push(_svgLine(dim.L.t, y, dim.R.t, y, PLAN_DIM_LINE));
    parts.push(_planArrow(dim.L.t, y, -1, 0));
    parts.push(_planArrow(dim.R.t, y, 1, 0));
  } else {
    const { i, s } = dim; const C = frame.C;
    if (s > g.n + 12) parts.push(_svgLine(g.t, g.n + 9.5, g.t, s + 4, PLAN_EXT_LINE));
    parts.push(_svgLine(i, s, C, s, PLAN_DIM_LINE));
    const dir = Math.sign(C - i) || 1;
    parts.push(_planArrow(i, s, -dir, 0));
    parts.push(_planArrow(C, s, dir, 0));
  }
  parts.push(_planDimText(dim.label));
  return `<g class="${dim.cls}" data-dim="${dim.kind}">${parts.join('')}</g>`;
}

function _planLabelSvg(lab) {
  const g = lab.group;
  const out = [];
  if (lab.leader) {
    const [x1, y1, x2, y2] = lab.leader;
    out.push(_svgLine(x1, y1, x2, y2, 'stroke="#777" stroke-width="0.6"'));
  }
  const x = lab.anchor === 'start' ? lab.ax + 3 : lab.ax - 3;
  lab.lines.forEach((l, k) => {
    const y = lab.box.y0 + 2 + PLAN_LABEL_LINE_H * (k + 0.8);
    const ch = l.chPart ? `<tspan font-weight="800" fill="${g.col}">${escHtml(l.chPart)}</tspan>` : '';
    out.push(`<text class="plan-label-text" x="${_f1(x)}" y="${_f1(y)}" text-anchor="${lab.anchor}" font-size="7.8" fill="#1a1a1a" font-weight="600" stroke="#fff" stroke-width="2.6" paint-order="stroke">${ch}${escHtml(l.rest)}</text>`);
  });
  return out.join('');
}

function _planMarkerSvg(g) {
  const out = [];
  if (g.isSusp) out.push(`<circle cx="${_f1(g.t)}" cy="${_f1(g.n)}" r="10.5" fill="none" stroke="${g.col}" stroke-width="0.8" opacity="0.28" stroke-dasharray="4,3"/>`);
  out.push(`<circle class="plan-marker" cx="${_f1(g.t)}" cy="${_f1(g.n)}" r="${PLAN_MARKER_R}" fill="#fff" stroke="${g.col}" stroke-width="2"${g.isSusp ? ' stroke-dasharray="3,2.5"' : ''}/>`);
  const shown = fmtMic(g.ms[0], 'ch', 'marker');
  const size = shown.length >= 3 ? 5.5 : shown.length === 2 ? 7 : 8.5;
  out.push(_svgText(g.t, g.n + 0.38 * size, shown, `font-size="${size}" fill="${g.col}" font-family="monospace" font-weight="900" text-anchor="middle"`));
  if (g.ms.length > 1) {
    out.push(`<circle cx="${_f1(g.t + 6.4)}" cy="${_f1(g.n - 6.4)}" r="4.2" fill="${g.col}"/>`);
    out.push(_svgText(g.t + 6.4, g.n - 6.4 + 2, String(g.ms.length), 'class="plan-badge" font-size="5.5" fill="#fff" font-weight="800" text-anchor="middle"'));
  }
  return out.join('');
}

function _planGridSvg(frame) {
  const { xL, xR, zF, zB, GRID, px, py } = frame;
  const A = PLAN_AREA;
  const lines = []; const xLabels = []; const zLabels = [];
  const major = (v) => Math.abs(v / (2 * GRID) - Math.round(v / (2 * GRID))) < 1e-9;
  for (const v of _planSteps(xL, xR, GRID)) {
    const x = px(v);
    lines.push(_svgLine(x, A.y0, x, A.y1, `stroke="#f1f1f1" stroke-width="${major(v) ? 0.6 : 0.4}"`));
    xLabels.push(_svgLine(x, 30, x, 34, 'stroke="#aaa" stroke-width="0.6"'));
    const t = v === 0 ? 'CTR' : (v > 0 ? '+' : '') + v + "'";
    xLabels.push(_svgText(x, 25, t, 'class="plan-xlabel" font-size="7" fill="#999" text-anchor="middle" font-family="monospace"'));
  }
  for (const v of _planSteps(zF, zB, GRID)) {
    const y = py(v);
    lines.push(_svgLine(A.x0, y, A.x1, y, `stroke="#f1f1f1" stroke-width="${major(v) ? 0.6 : 0.4}"`));
    zLabels.push(_svgLine(40, y, 44, y, 'stroke="#aaa" stroke-width="0.6"'));
    zLabels.push(_svgText(34, y + 2.5, (v === 0 ? 0 : v) + "'", 'class="plan-zlabel" font-size="7" fill="#999" text-anchor="end" font-family="monospace"'));
  }
  return { lines: lines.join(''), xLabels: xLabels.join(''), zLabels: zLabels.join('') };
}

// Gobo panels as turned rectangles; `scale` is drawing units per foot.
function _planPanelRects(panels, px, py, scale) {
  return panels.map((p) => {
    const cx = px(num(p.x)); const cy = py(num(p.z));
    const w = Math.abs(num(p.w, 4)) * scale; const d = Math.abs(num(p.d, 0.5)) * scale;
    return `<rect x="${_f1(cx - w / 2)}" y="${_f1(cy - d / 2)}" width="${_f1(w)}" height="${_f1(d)}" transform="rotate(${_f1(num(p.a))} ${_f1(cx)} ${_f1(cy)})" fill="#3a3330" stroke="#111" stroke-width="0.6"/>`;
  });
}

function _planFurnitureSvg(frame) {
  const { k, px, py, studio, snap } = frame;
  const out = [];
  out.push(..._planPanelRects(snap.panels, px, py, k));
  for (const c of snap.chairs) {
    const cx = px(num(c.x)); const cy = py(num(c.z));
    const r = _chairRiser(c);
    if (r) {
      const w = r.w * k; const d = r.d * k;
      const x0 = cx - w / 2; const y0 = cy - d / 2;
      out.push(`<rect x="${_f1(x0)}" y="${_f1(y0)}" width="${_f1(w)}" height="${_f1(d)}" transform="rotate(${_f1(r.a)} ${_f1(cx)} ${_f1(cy)})" fill="#3b8f3b10" stroke="#2f8f2f" stroke-width="1.6"/>`);
      out.push(_svgText(x0 + 3, y0 + 8, Math.round(12 * r.h) + '″ riser', 'font-size="6.5" fill="#2f8f2f" font-weight="700"'));
    }
    const w = Math.abs(num(c.ww, 0) || 2.4) * k; const d = Math.abs(num(c.wd, 0) || 2.4) * k;
    const col = _printSectionColor(c, snap.sections);
    const deg = _printChairTurn(snap, c) * 180 / Math.PI;
    const x0 = cx - w / 2; const y0 = cy - d / 2;
    let g = `<g transform="rotate(${_f1(deg)} ${_f1(cx)} ${_f1(cy)})"><rect class="plan-chair" x="${_f1(x0)}" y="${_f1(y0)}" width="${_f1(w)}" height="${_f1(d)}" rx="1.5" ${fmtPaint('fill', col, studio ? '30' : '18', PRINT_SECTION_FALLBACK)} ${fmtPaint('stroke', col, studio ? '99' : '44', PRINT_SECTION_FALLBACK)} stroke-width="0.8"/>`;
    if (studio) g += _svgLine(x0 + 2, y0 + d, x0 + w - 2, y0 + d, 'stroke="#7a4a1a" stroke-width="2.2" stroke-linecap="round"');
    out.push(g + '</g>');
  }
  return out.join('');
}

function _planCaptionsSvg(frame, captions) {
  return captions.map((c) => {
    const fill = frame.studio ? '#7a4a1a' : _printSectionColor(c.first, frame.snap.sections);
    const op = frame.studio ? 0.9 : 0.5;
    return _svgText(c.x, c.y + 0.35 * c.size, c.label, `class="plan-caption" font-size="${_f1(c.size)}" fill="${fill}" opacity="${op}" font-weight="700" text-anchor="middle"`);
  }).join('');
}

// One plan of the mic plot, from a snapshot and the formatter options: mode
// "main" (page 1) or "spots" (page 3); sorted: the snapshot's microphones in
// printout order. Returns {svg, GRID, scale, frame, layout}.
function _micPlan(snap, u, mode, sorted = _printSorted(snap)) {
  const frame = _planFrame(snap, u, mode, sorted);
  const layout = _planLayout(frame, sorted);
  const { E, C, studio, xL, xR, px } = frame;
  const A = PLAN_AREA;
  const cxPlot = A.x0 + A.w / 2; const cyPlot = A.y0 + A.h / 2;
  const scale = _planPaperScale(frame.k, !!u.metric);
  const grid = _planGridSvg(frame);
  const clipId = 'planclip-' + (mode === 'spots' ? 'spots' : 'main');
  const sL = px(Math.max(xL, -frame.stageW / 2)); const sR = px(Math.min(xR, frame.stageW / 2));
  const parts = [];
  parts.push(`<svg xmlns="http://www.w3.org/2000/svg" class="plan-svg" viewBox="0 0 ${PLAN_VIEW_W} ${PLAN_VIEW_H}" preserveAspectRatio="xMidYMid meet" width="${scale.widthMm.toFixed(2)}mm" height="${scale.heightMm.toFixed(2)}mm" data-scale="${scale.ratio}" font-family="'Helvetica Neue',Arial,sans-serif">`);
  parts.push(`<defs><clipPath id="${clipId}"><rect x="${A.x0}" y="${A.y0}" width="${A.w}" height="${A.h}"/></clipPath></defs>`);
  if (studio) {
    parts.push(`<rect x="${A.x0}" y="${A.y0}" width="${A.w}" height="${A.h}" fill="#fbfaf6" stroke="#777" stroke-width="1.2"/>`);
  } else {
    parts.push(`<rect x="${A.x0}" y="${A.y0}" width="${A.w}" height="${A.h}" fill="#fff" stroke="#999" stroke-width="0.8"/>`);
    const top = frame.py(frame.stageD);
    parts.push(`<rect class="plan-stage" x="${_f1(sL)}" y="${_f1(top)}" width="${_f1(sR - sL)}" height="${_f1(E - top)}" fill="#fafaf7" stroke="#777" stroke-width="1.5"/>`);
  }
  parts.push(grid.lines, grid.xLabels);
  parts.push(_svgText(cxPlot, 10, '← LEFT · X (ft from centre) · RIGHT →', 'font-size="7" fill="#aaa" font-family="monospace" text-anchor="middle"'));
  parts.push(grid.zLabels);
  parts.push(`<text x="9" y="${_f1(cyPlot)}" transform="rotate(-90 9 ${_f1(cyPlot)})" font-size="7" fill="#aaa" text-anchor="middle" font-family="monospace">DEPTH (ft) from the ${studio ? 'front line' : 'stage edge'}</text>`);
  parts.push(_svgLine(C, A.y0, C, A.y1, 'stroke="#bbb" stroke-width="1" stroke-dasharray="6,4"'));
  parts.push(_svgText(cxPlot, 41, studio ? 'TOWARD BACK WALL ↑' : 'UPSTAGE', 'font-size="9" fill="#bbb" font-weight="700" letter-spacing="0.14em" text-anchor="middle"'));
  if (!studio) {
    const my = (A.y0 + E) / 2;
    parts.push(`<text x="${_f1(sL + 14)}" y="${_f1(my)}" transform="rotate(-90 ${_f1(sL + 14)} ${_f1(my)})" font-size="8" fill="#ccc" text-anchor="middle">LEFT (AUDIENCE VIEW)</text>`);
    parts.push(`<text x="${_f1(sR - 14)}" y="${_f1(my)}" transform="rotate(90 ${_f1(sR - 14)} ${_f1(my)})" font-size="8" fill="#ccc" text-anchor="middle">RIGHT (AUDIENCE VIEW)</text>`);
    parts.push(`<polygon points="${_f1(C)},${_f1(E - 16)} ${_f1(C - 13)},${_f1(E - 4)} ${_f1(C + 13)},${_f1(E - 4)}" fill="#ccc"/>`);
    parts.push(_svgText(C, E - 20, 'COND', 'font-size="7" fill="#aaa" text-anchor="middle"'));
  }
  parts.push(`<g clip-path="url(#${clipId})">${_planFurnitureSvg(frame)}</g>`);
  parts.push(_planCaptionsSvg(frame, layout.captions));
  if (studio) {
    parts.push(_svgLine(A.x0, E, A.x1, E, 'class="plan-zero" stroke="#d33" stroke-width="1.4" stroke-dasharray="9,6"'));
    parts.push(_svgText(46, E - 4, 'FRONT LINE · 0′', 'font-size="8" fill="#d33" font-weight="700"'));
  } else {
    parts.push(_svgLine(sL, E, sR, E, 'class="plan-zero" stroke="#222" stroke-width="3"'));
    parts.push(_svgText((sL + sR) / 2, E + 10, '▼  STAGE EDGE  ▼', 'font-size="8" fill="#444" font-weight="800" letter-spacing="0.18em" text-anchor="middle" xml:space="preserve"'));
    if (frame.zF < -6) parts.push(_svgText(48, A.y1 - 8, 'HALL / AUDIENCE', 'font-size="9" fill="#ccc" font-weight="700" letter-spacing="0.14em"'));
  }
  parts.push(layout.dims.map((d) => _planDimSvg(frame, d)).join(''));
  parts.push(layout.labels.map(_planLabelSvg).join(''));
  parts.push(_planByAbsX(layout.groups).map(_planMarkerSvg).join(''));
  parts.push('</svg>');
  return { svg: parts.join(''), GRID: frame.GRID, scale, frame, layout };
}

// The instrument layer: gobo panels, risers, chairs and section labels.

const _CHAIR_FONT_FAMILY = '-apple-system, "Helvetica Neue", Arial, sans-serif';
// Reused every frame so that sorting allocates no new list.
const _chairOrder = [];

function _byZDesc(a, b) {
  return num(b.z, 0) - num(a.z, 0);
}

// Corners [x, z] of a rectangle w × d centred on (cx, cz), turned by a degrees.
function _rectCorners(cx, cz, w, d, aDeg) {
  return _panelCorners({ x: cx, z: cz, w, d, a: aDeg });
}

// A box standing on the floor: its side faces, farthest top edge first.
function _drawBoxSides(floor, top, oddStyle, evenStyle, edgeStyle, edgeWidth) {
  const faces = [];
  for (let k = 0; k < 4; k++) {
    const k1 = (k + 1) % 4;
    faces.push({ k, pts: [floor[k], floor[k1], top[k1], top[k]], depth: (top[k].depth + top[k1].depth) / 2 });
  }
  faces.sort((a, b) => b.depth - a.depth);
  for (const f of faces) {
    _fillPoly(f.pts, f.k % 2 ? oddStyle : evenStyle);
    if (edgeStyle) _strokeLine(f.pts[3], f.pts[2], edgeStyle, edgeWidth);
  }
}

function _strokePoly(pts, style, width) {
  if (!_tracePoly(pts)) return;
  ctx.strokeStyle = style;
  ctx.lineWidth = width;
  ctx.stroke();
}

function _drawPanels() {
  for (const p of PANELS) {
    const corners = _rectCorners(num(p.x, 0), num(p.z, 0), num(p.w, 4), num(p.d, 0.5), p.a);
    const floor = corners.map(([x, z]) => project(x, 0, z));
    if (!floor.every((q) => Number.isFinite(q.sx) && Number.isFinite(q.sy))) continue;
    _fillPoly(floor, 'rgba(20,14,10,0.55)');
    const h = num(p.h, 0);
    const isSel = selectedPanel === p;
    if (h > 0) {
      const top = corners.map(([x, z]) => project(x, h, z));
      _drawBoxSides(floor, top, 'rgba(120,82,52,0.30)', 'rgba(150,104,66,0.34)');
      _strokePoly(top, isSel ? '#ffd27a' : 'rgba(230,200,160,0.55)', isSel ? 2.2 : 1);
    }
    if (isSel) _strokePoly(floor, '#ffd27a', 2);
  }
}

function _riserOf(chair) {
  const r = chair.riser;
  return r && typeof r === 'object' && num(r.h, 0) > 0 ? r : null;
}

function _drawRiser(chair) {
  const r = _riserOf(chair);
  const h = num(r.h, 0);
  const corners = _rectCorners(num(chair.x, 0), num(chair.z, 0), num(r.w, 4), num(r.d, 4), r.a);
  const floor = corners.map(([x, z]) => project(x, 0, z));
  const top = corners.map(([x, z]) => project(x, h, z));
  if (!floor.concat(top).every((q) => Number.isFinite(q.sx) && Number.isFinite(q.sy))) return;
  _drawBoxSides(floor, top, '#26241f', '#302d27', 'rgba(255,255,255,0.10)', 0.8);
  _fillPoly(top, '#3a3731');
  _strokePoly(top, 'rgba(120,200,120,0.55)', 1.2);
  const cx = num(chair.x, 0);
  const cz = num(chair.z, 0);
  const [tx, tz] = corners[2];
  const at = project(cx + 0.85 * (tx - cx), h, cz + 0.85 * (tz - cz));
  if (!Number.isFinite(at.sx) || !Number.isFinite(at.sy)) return;
  ctx.font = '600 9px DM Mono, monospace';
  ctx.textAlign = 'right';
  ctx.fillStyle = 'rgba(160,220,160,0.85)';
  ctx.fillText(Math.round(12 * h) + '" riser', at.sx, at.sy - 3);
  ctx.textAlign = 'start';
}

function _drawChair(chair, labelCount) {
  const r = _riserOf(chair);
  const h = r ? num(r.h, 0) : 0;
  const hw = (num(chair.ww, 0) || 2.4) / 2;
  const hd = (num(chair.wd, 0) || 2.4) / 2;
  const pts = _chairCorners(chair, hw, hd).map(([x, z]) => project(x, h, z));
  if (!_tracePoly(pts)) return;
  const color = _colorHex(instColor(chair));
  const isSel = selectedInstId != null && selectedInstId === chair.id;
  const inGroup = multiInstIds && multiInstIds.has(chair.id);
  ctx.fillStyle = color + (isSel ? 'dd' : 'a0');
  ctx.fill();
  if (isSel || inGroup) {
    ctx.strokeStyle = 'rgba(255,255,255,0.35)';
    ctx.lineWidth = 3.5;
    ctx.stroke();
    ctx.strokeStyle = 'rgba(255,255,255,0.95)';
    ctx.lineWidth = 1.5;
  } else {
    ctx.strokeStyle = color + 'ee';
    ctx.lineWidth = 1;
  }
  ctx.stroke();
  if (labelCount >= 3) return;
  const front = Math.hypot(pts[1].sx - pts[0].sx, pts[1].sy - pts[0].sy);
  const side = Math.abs(pts[1].sy - pts[2].sy);
  const size = Math.min(11, Math.max(6.5, 0.48 * front));
  const c = project(num(chair.x, 0), h, num(chair.z, 0));
  ctx.font = '700 ' + size.toFixed(1) + 'px ' + _CHAIR_FONT_FAMILY;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.globalAlpha = 0.95;
  ctx.fillStyle = '#ffffff';
  ctx.shadowColor = 'rgba(0,0,0,0.85)';
  ctx.shadowBlur = 2;
  ctx.shadowOffsetY = 0.5;
  ctx.fillText(String(chair.label == null ? '' : chair.label), Math.round(c.sx), Math.round(c.sy + side / 10));
  // Put back by hand: save/restore per chair costs more than these four.
  ctx.globalAlpha = 1;
  ctx.shadowColor = 'rgba(0,0,0,0)';
  ctx.shadowBlur = 0;
  ctx.shadowOffsetY = 0;
  ctx.textAlign = 'start';
  ctx.textBaseline = 'alphabetic';
}

// Label counts, sums and first colours, in order of first appearance.
function _instrumentGroups() {
  const groups = new Map();
  for (const c of INSTRUMENTS) {
    const key = String(c.label == null ? '' : c.label);
    let g = groups.get(key);
    if (!g) {
      g = { label: key, n: 0, sx: 0, sz: 0, color: instColor(c) };
      groups.set(key, g);
    }
    g.n++;
    g.sx += num(c.x, 0);
    g.sz += num(c.z, 0);
  }
  return groups;
}

// Panels, risers and chairs: the part of the instrument layer that depends on
// the seating and the camera only, so the renderer may keep it in its cache.
function _drawInstrumentBody(groups) {
  _chairOrder.length = 0;
  for (const c of INSTRUMENTS) _chairOrder.push(c);
  _chairOrder.sort(_byZDesc);

  _drawPanels();
  for (const c of _chairOrder) if (_riserOf(c)) _drawRiser(c);
  for (const c of _chairOrder) {
    const g = groups.get(String(c.label == null ? '' : c.label));
    _drawChair(c, g ? g.n : 0);
  }
}

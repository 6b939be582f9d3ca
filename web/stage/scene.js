// The room: background, back wall, stage floor, lip, the area in front of the
// stage with the audience seating, the scale and the end labels.

const _HALF_W = STAGE_W / 2;
const _WALL_H = 26;
const _AUD_FLOOR_HALL = -3.5;
const _AUD_FAR_Z = -43.5;
const _SEAT_H = 1.2;
const _SEAT_BACK_H = 2.5;
const _SEAT_SPAN = 31.2;

function _audFloor() {
  return VENUE === 'studio' ? 0 : _AUD_FLOOR_HALL;
}

function _floorQuad(h, z0, z1) {
  return [project(-_HALF_W, h, z0), project(_HALF_W, h, z0), project(_HALF_W, h, z1), project(-_HALF_W, h, z1)];
}

// The background gradient depends only on the canvas size; a software
// canvas spends more time evaluating it per pixel than copying it, so it is
// painted once per size into a canvas of its own.
let _bgCache = null;

function _paintBackground(g, width, height) {
  const bg = g.createRadialGradient(width / 2, 0.44 * height, 0, width / 2, 0.44 * height, 0.85 * Math.max(width, height));
  bg.addColorStop(0, '#181410');
  bg.addColorStop(0.6, '#0c0a08');
  bg.addColorStop(1, '#050403');
  g.fillStyle = bg;
  g.fillRect(0, 0, width, height);
}

function _drawBackground(width, height) {
  const bw = canvas.width;
  const bh = canvas.height;
  if (!(width > 0 && height > 0) || typeof document === 'undefined') {
    _paintBackground(ctx, Math.max(width, 1), Math.max(height, 1));
    return;
  }
  if (!_bgCache || _bgCache.width !== bw || _bgCache.height !== bh || _bgCache.w !== width || _bgCache.h !== height) {
    const off = document.createElement('canvas');
    off.width = bw;
    off.height = bh;
    const g = off.getContext('2d');
    g.scale(bw / width, bh / height);
    _paintBackground(g, width, height);
    _bgCache = { canvas: off, width: bw, height: bh, w: width, h: height };
  }
  ctx.drawImage(_bgCache.canvas, 0, 0, width, height);
}

function _drawRoom(width, height) {
  _drawBackground(width, height);

  const wall = [project(-_HALF_W, _WALL_H, STAGE_D), project(_HALF_W, _WALL_H, STAGE_D),
    project(_HALF_W, 0, STAGE_D), project(-_HALF_W, 0, STAGE_D)];
  _fillPoly(wall, _vGrad(wall[0], wall[3], [[0, '#ddd0b0'], [0.5, '#c0b090'], [1, '#90785c']]));
  ctx.beginPath();
  for (let x = -26; x <= 25; x += 8.5) {
    const a = project(x, _WALL_H, STAGE_D);
    const b = project(x, 0, STAGE_D);
    if (!_lineOk(a, b)) continue;
    ctx.moveTo(a.sx, a.sy);
    ctx.lineTo(b.sx, b.sy);
  }
  ctx.strokeStyle = 'rgba(90,72,50,0.25)';
  ctx.lineWidth = 0.9;
  ctx.stroke();
}

// One path of many lines, stroked once: the boards and grid lines share a
// style, so stroking them together saves hundreds of canvas calls a frame.
function _strokeLines(segments, style, width) {
  let any = false;
  ctx.beginPath();
  for (const [a, b] of segments) {
    if (!_lineOk(a, b)) continue;
    ctx.moveTo(a.sx, a.sy);
    ctx.lineTo(b.sx, b.sy);
    any = true;
  }
  if (!any) return;
  ctx.strokeStyle = style;
  ctx.lineWidth = width;
  ctx.stroke();
}

// A line on the floor from (x0, z0) to (x1, z1), marked when it runs along
// an edge of the floor rectangle `area` {x0, x1, z0, z1} at height h.
function _floorLine(h, x0, z0, x1, z1, area) {
  const seg = [project(x0, h, z0), project(x1, h, z1)];
  seg.edge = (x0 === x1 && (x0 === area.x0 || x0 === area.x1)) || (z0 === z1 && (z0 === area.z0 || z0 === area.z1));
  return seg;
}

// The markings of a floor polygon q, in painting order: coats of lines
// {lines, style, width} and overlays {overlay} (a style filling q). Every
// line lies within q; those along its edges show only their inner half.
//
// The earlier way clips all of them to q. A clip that is not a rectangle
// (the floor seen at any angle but straight on) makes the software canvas
// slow to draw thin lines through, a dozen milliseconds a frame while
// orbiting, so now only the lines along the edges are clipped and the
// overlays fill q itself. The lines' ends on the edges and their crossings
// with the edge lines may differ in a few pixels' antialiasing.
function _paintFloorCoats(q, coats) {
  if (!_stageQuick.floorLines) {
    ctx.save();
    _tracePoly(q);
    ctx.clip();
    // Filling only the bounding box paints the same pixels as the whole canvas.
    const bx = Math.floor(Math.min(...q.map((p) => p.sx))) - 1;
    const by = Math.floor(Math.min(...q.map((p) => p.sy))) - 1;
    const bw = Math.ceil(Math.max(...q.map((p) => p.sx))) + 1 - bx;
    const bh = Math.ceil(Math.max(...q.map((p) => p.sy))) + 1 - by;
    for (const c of coats) {
      if (c.overlay) {
        ctx.fillStyle = c.overlay;
        ctx.fillRect(bx, by, bw, bh);
      } else {
        _strokeLines(c.lines, c.style, c.width);
      }
    }
    ctx.restore();
    return;
  }
  for (const c of coats) {
    if (c.overlay) {
      _fillPoly(q, c.overlay);
      continue;
    }
    _strokeLines(c.lines.filter((l) => !l.edge), c.style, c.width);
    const edges = c.lines.filter((l) => l.edge);
    if (!edges.length || !_tracePoly(q)) continue;
    ctx.save();
    ctx.clip();
    _strokeLines(edges, c.style, c.width);
    ctx.restore();
  }
}

function _drawStageFloor(studio) {
  const q = _floorQuad(0, 0, STAGE_D);
  const fill = studio ? '#8c5e3c'
    : _vGrad(q[0], q[3], [[0, '#ddb060'], [0.4, '#cc9844'], [1, '#a07830']]);
  if (!_fillPoly(q, fill)) return;
  const area = { x0: -_HALF_W, x1: _HALF_W, z0: 0, z1: STAGE_D };
  const major = [];
  const minor = [];
  for (let i = 1; i * 1.5 < STAGE_D; i++) {
    const z = i * 1.5;
    (i % 4 === 0 ? major : minor).push(_floorLine(0, -_HALF_W, z, _HALF_W, z, area));
  }
  const coats = [
    { lines: major, style: 'rgba(80,52,12,0.32)', width: 1 },
    { lines: minor, style: 'rgba(80,52,12,0.13)', width: 0.5 },
  ];
  if (!studio) {
    const fl = q[0];
    const fr = q[1];
    const bl = q[3];
    const cx = (fl.sx + fr.sx) / 2;
    const cy = (fl.sy + bl.sy) / 2 - 8;
    const r = Math.max(0.72 * Math.hypot(fr.sx - fl.sx, fr.sy - fl.sy), 30);
    const glow = radGrad(cx, cy, 0, cx, cy, r);
    glow.addColorStop(0, 'rgba(255,242,205,0.30)');
    glow.addColorStop(1, 'rgba(0,0,0,0)');
    coats.push({ overlay: glow });
  }
  const strong = [];
  const faint = [];
  for (let d = 0; d <= 60; d += 10) {
    (d % 20 === 0 ? strong : faint).push(_floorLine(0, -_HALF_W + d, 0, -_HALF_W + d, STAGE_D, area));
  }
  for (let z = 0; z <= 40; z += 10) {
    (z % 20 === 0 ? strong : faint).push(_floorLine(0, -_HALF_W, z, _HALF_W, z, area));
  }
  coats.push({ lines: strong, style: 'rgba(140,100,25,0.20)', width: 0.5 });
  coats.push({ lines: faint, style: 'rgba(140,100,25,0.08)', width: 0.5 });
  if (!studio) coats.push({ overlay: _vGrad(q[0], q[3], [[0, 'rgba(0,0,0,0)'], [1, 'rgba(0,0,0,0.28)']]) });
  _paintFloorCoats(q, coats);
}

function _drawStageLip() {
  const top0 = project(-_HALF_W, 0, 0);
  const top1 = project(_HALF_W, 0, 0);
  const bot1 = project(_HALF_W, _AUD_FLOOR_HALL, 0);
  const bot0 = project(-_HALF_W, _AUD_FLOOR_HALL, 0);
  _fillPoly([top0, top1, bot1, bot0], _vGrad(top0, bot0, [[0, '#c49848'], [1, '#5a4018']]));
  _strokeLine(top0, top1, 'rgba(255,238,185,1.0)', 3);
  _strokeLine(bot0, bot1, 'rgba(0,0,0,0.9)', 1.5);
}

function _drawFrontArea(studio) {
  const hA = _audFloor();
  const q = _floorQuad(hA, 0, _AUD_FAR_Z);
  const fill = studio ? '#8c5e3c' : _vGrad(q[0], q[3], [[0, '#1c1810'], [1, '#080604']]);
  if (!_fillPoly(q, fill) || !studio) return;
  // In the studio the front area is at stage height (hA is 0).
  const area = { x0: -_HALF_W, x1: _HALF_W, z0: _AUD_FAR_Z, z1: 0 };
  const major = [];
  const minor = [];
  for (let i = 1; -i * 1.5 > _AUD_FAR_Z; i++) {
    const z = -i * 1.5;
    (i % 4 === 0 ? major : minor).push(_floorLine(0, -_HALF_W, z, _HALF_W, z, area));
  }
  const across = [];
  for (let z = -10; z >= -40; z -= 10) across.push(_floorLine(0, -_HALF_W, z, _HALF_W, z, area));
  const along = [];
  for (let d = 0; d <= 60; d += 10) along.push(_floorLine(0, -_HALF_W + d, 0, -_HALF_W + d, _AUD_FAR_Z, area));
  _paintFloorCoats(q, [
    { lines: major, style: 'rgba(80,52,12,0.30)', width: 1 },
    { lines: minor, style: 'rgba(80,52,12,0.12)', width: 0.5 },
    { lines: across, style: 'rgba(140,100,25,0.16)', width: 0.5 },
    { lines: along, style: 'rgba(140,100,25,0.10)', width: 0.5 },
  ]);
  ctx.setLineDash([6, 5]);
  _strokeLine(project(-_HALF_W, 0, 0), project(_HALF_W, 0, 0), 'rgba(255,238,185,0.55)', 1.2);
  ctx.setLineDash([]);
}

// Nine rows of fourteen seats, painted from the back of the hall toward the
// stage. Seats of one row share their colours, so each row is one fill and
// one stroke per part (cushions, their edges, backs, their top edges).
function _drawAudience() {
  const hA = _AUD_FLOOR_HALL;
  const seatTop = hA + _SEAT_H;
  const backTop = hA + _SEAT_BACK_H;
  for (let e = 8; e >= 0; e--) {
    const zc = -4.5 * (e + 0.5);
    const zNear = zc + 0.8; // stage side
    const zFar = zc - 0.8;
    const s = 0.85 - 0.055 * e;
    const cR = Math.round(130 * s); const cG = Math.round(22 * s); const cB = Math.round(26 * s);
    const bR = Math.round(86 * s); const bG = Math.round(14 * s); const bB = Math.round(17 * s);
    const cushions = [];
    const backs = [];
    for (let k = 0; k < 14; k++) {
      const xc = (k + 0.5) / 14 * (2 * _SEAT_SPAN) - _SEAT_SPAN;
      const x0 = xc - 1.2;
      const x1 = xc + 1.2;
      cushions.push([project(x0, seatTop, zNear), project(x1, seatTop, zNear), project(x1, seatTop, zFar), project(x0, seatTop, zFar)]);
      backs.push([project(x0, backTop, zFar), project(x1, backTop, zFar), project(x1, seatTop, zFar), project(x0, seatTop, zFar)]);
    }
    _fillPolys(cushions, 'rgb(' + cR + ',' + cG + ',' + cB + ')');
    _strokeLines(cushions.map((q) => [q[0], q[1]]),
      'rgba(' + Math.min(255, cR + 38) + ',' + (cG + 9) + ',' + (cB + 10) + ',0.75)', 0.8);
    _fillPolys(backs, 'rgb(' + bR + ',' + bG + ',' + bB + ')');
    _strokeLines(backs.map((q) => [q[0], q[1]]),
      'rgba(' + Math.min(255, bR + 40) + ',' + (bG + 10) + ',' + (bB + 11) + ',0.88)', 0.9);
    for (const x of [-32.7, 32.7]) {
      const p = project(x, hA + 0.1, zNear);
      if (!Number.isFinite(p.sx) || !Number.isFinite(p.sy)) continue;
      const g = radGrad(p.sx, p.sy, 0, p.sx, p.sy, 5);
      g.addColorStop(0, 'rgba(255,158,28,0.44)');
      g.addColorStop(1, 'rgba(0,0,0,0)');
      ctx.fillStyle = g;
      ctx.beginPath();
      ctx.arc(p.sx, p.sy, 5, 0, Math.PI * 2);
      ctx.fill();
    }
  }
}

// Several polygons of one colour as one path (non-finite ones left out).
function _fillPolys(polys, style) {
  let any = false;
  ctx.beginPath();
  for (const pts of polys) {
    if (pts.length < 3 || !pts.every((p) => Number.isFinite(p.sx) && Number.isFinite(p.sy))) continue;
    ctx.moveTo(pts[0].sx, pts[0].sy);
    for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i].sx, pts[i].sy);
    ctx.closePath();
    any = true;
  }
  if (!any) return;
  ctx.fillStyle = style;
  ctx.fill();
}

function _drawScaleAndEnds(studio) {
  ctx.fillStyle = 'rgba(155,115,48,0.78)';
  ctx.font = '9px DM Mono, monospace';
  ctx.textAlign = 'center';
  for (let d = 0; d <= 60; d += 10) {
    const p = project(d - _HALF_W, 0, STAGE_D);
    if (Number.isFinite(p.sx) && Number.isFinite(p.sy)) ctx.fillText(d + "'", p.sx, p.sy + 13);
  }
  ctx.textAlign = 'left';
  for (let d = 0; d <= 40; d += 10) {
    const p = project(_HALF_W, 0, d);
    if (Number.isFinite(p.sx) && Number.isFinite(p.sy)) ctx.fillText(d + "'", p.sx + 5, p.sy);
  }
  ctx.font = '10px DM Mono, monospace';
  ctx.textAlign = 'center';
  const front = project(0, _audFloor(), -20.25);
  const back = project(0, 0, 46.5);
  ctx.fillStyle = 'rgba(175,130,75,0.45)';
  if (Number.isFinite(front.sx) && Number.isFinite(front.sy)) ctx.fillText(studio ? 'FRONT OF ROOM' : 'AUDIENCE', front.sx, front.sy);
  ctx.fillStyle = 'rgba(160,142,102,0.62)';
  if (Number.isFinite(back.sx) && Number.isFinite(back.sy)) ctx.fillText(studio ? 'BACK WALL' : 'UPSTAGE', back.sx, back.sy);
  ctx.textAlign = 'start';
}

// Microphones on the stage: stands, booms, heads with channel numbers, name
// labels, and the height tag and delay line of the selected microphone.

const _micOrder = []; // reused every frame
const _micHeads = [];

// Head gradients depend only on colour, radius and emphasis: they are made
// once around the origin and drawn through a translation.
const _headGradCache = new Map();
let _headGradCtx = null;

function _headGradient(color, r, emph) {
  if (_headGradCtx !== ctx || _headGradCache.size > 512) {
    _headGradCache.clear();
    _headGradCtx = ctx;
  }
  const key = color + '|' + r + '|' + (emph ? 1 : 0);
  let g = _headGradCache.get(key);
  if (!g) {
    g = radGrad(-2, -2, 0, 0, 0, r);
    g.addColorStop(0, emph ? '#fff' : lighten(color, 0.32));
    g.addColorStop(1, color);
    _headGradCache.set(key, g);
  }
  return g;
}

// Shapes that every microphone repeats, as path objects around the origin:
// the head circle of each radius and the name-label box of each size. The
// browser fills and strokes a path object it has seen before far more cheaply
// than a path traced afresh with beginPath for each of thousands of
// microphones; through a translation the pixels are the same. null while the
// quicker way is off, or where the canvas has no path objects that can trace
// a rounded rectangle.
const _shapePathCache = new Map();

function _shapePath(key, trace) {
  if (!_stageQuick.shapePaths || typeof Path2D !== 'function' || typeof Path2D.prototype.roundRect !== 'function') return null;
  let path = _shapePathCache.get(key);
  if (!path) {
    if (_shapePathCache.size > 512) _shapePathCache.clear();
    path = new Path2D();
    trace(path);
    _shapePathCache.set(key, path);
  }
  return path;
}

function _headPath(r) {
  return _shapePath('head ' + r, (path) => path.arc(0, 0, r, 0, Math.PI * 2));
}

function _labelBoxPath(w, h, r) {
  return _shapePath('box ' + w + ' ' + h + ' ' + r, (path) => path.roundRect(0, 0, w, h, r));
}

// Fills and strokes a path object, or the current path where there is none.
// (A path traced under a translation keeps its place whatever the
// translation when it is filled or stroked.)
function _fillAndStroke(path, fill, edge, lineWidth) {
  ctx.fillStyle = fill;
  if (path) ctx.fill(path);
  else ctx.fill();
  ctx.strokeStyle = edge;
  ctx.lineWidth = lineWidth;
  if (path) ctx.stroke(path);
  else ctx.stroke();
}

function _selectedMicId() {
  return selectedId;
}

function _micInGroup(m) {
  return !!multiMicIds && multiMicIds.has(m.id);
}

function _stageMicColor(m) {
  return fmtMic(m, 'color', 'stage');
}

function _isFlown(m) {
  return isFlownStand(m.stand);
}

function _drawMics(width, height) {
  _micOrder.length = 0;
  for (const m of mics) if (m && typeof m === 'object') _micOrder.push(m);
  _micOrder.sort(_byZDesc);
  _micHeads.length = 0;
  for (const m of _micOrder) {
    const x = num(m.x, 0);
    const z = num(m.z, 0);
    const h = _micHeadHeight(m);
    _micHeads.push({ m, p: project(x, h, z), foot: project(x, 0, z), x, z, h, ok: false, r: 9, emph: false, color: '' });
  }
  _beginNameLabels(_micHeads);
  const sel = _selectedMicId();
  let chFont = null;
  for (const head of _micHeads) {
    const { m, p, foot } = head;
    if (!Number.isFinite(p.sx) || !Number.isFinite(p.sy) || !Number.isFinite(foot.sx) || !Number.isFinite(foot.sy)) continue;
    const isSel = sel != null && m.id === sel;
    const emph = isSel || _micInGroup(m);
    const color = _stageMicColor(m);
    const flown = _isFlown(m);

    if (flown) ctx.setLineDash([4, 3]);
    _strokeLine(foot, p, emph ? '#fff' : (flown ? 'rgba(85,153,255,0.45)' : 'rgba(235,225,205,0.30)'), emph ? 2.2 : 1.2);
    if (flown) ctx.setLineDash([]);

    if (typeof m.stand === 'string' && /boom/i.test(m.stand)) {
      const arm = project(head.x + 2, head.h - 1, head.z);
      _strokeLine(p, arm, isSel ? color + 'cc' : 'rgba(235,225,205,0.30)', isSel ? 2 : 1.2);
    }

    const r = emph ? 11 : 9;
    if (emph) {
      const halo = radGrad(p.sx, p.sy, 0, p.sx, p.sy, 3 * r);
      halo.addColorStop(0, color + '77');
      halo.addColorStop(1, 'rgba(0,0,0,0)');
      ctx.fillStyle = halo;
      ctx.beginPath();
      ctx.arc(p.sx, p.sy, 3 * r, 0, Math.PI * 2);
      ctx.fill();
    }
    const headPath = _headPath(r);
    ctx.translate(p.sx, p.sy);
    if (!headPath) {
      ctx.beginPath();
      ctx.arc(0, 0, r, 0, Math.PI * 2);
    }
    _fillAndStroke(headPath, _headGradient(color, r, emph), emph ? '#fff' : 'rgba(255,255,255,0.42)', emph ? 2 : 1);
    ctx.translate(-p.sx, -p.sy);

    ctx.fillStyle = 'rgba(0,0,0,0.85)';
    const font = isSel ? 'bold 9px DM Mono, monospace' : 'bold 8px DM Mono, monospace';
    if (font !== chFont) {
      ctx.font = font;
      chFont = font;
    }
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    const ch = fmtMic(m, 'ch', 'stage');
    ctx.fillText(ch, p.sx, p.sy + 3);

    head.ok = true;
    head.r = r;
    head.emph = emph;
    head.color = color;
  }
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'start';
  // Name labels after all heads, in the same far-first order: no head ever
  // covers a label, and the label font is set once rather than per head.
  let selHead = null;
  for (const head of _micHeads) {
    if (!head.ok) continue;
    _drawNameLabel(head.m, head.p, head.r, head.emph, head.color, width);
    if (sel != null && head.m.id === sel) selHead = head;
  }
  if (selHead) _drawSelectedExtras(selHead.m, selHead, selHead.color);
}

function _drawSelectedExtras(m, head, color) {
  const tagAt = project(head.x, 0.55 * head.h, head.z);
  if (Number.isFinite(tagAt.sx) && Number.isFinite(tagAt.sy)) {
    const text = fmtMic({ height: head.h }, 'height', 'stage', _unitsNow());
    ctx.font = '9px DM Mono, monospace';
    const w = ctx.measureText(text).width + 8;
    ctx.beginPath();
    ctx.roundRect(tagAt.sx + 5, tagAt.sy - 7, w, 13, 2);
    ctx.fillStyle = 'rgba(6,5,3,0.76)';
    ctx.fill();
    ctx.fillStyle = color;
    ctx.textAlign = 'left';
    ctx.fillText(text, tagAt.sx + 9, tagAt.sy + 3);
  }
  if (mics.length > 1) _drawDelayLine(m, head);
}

function _drawDelayLine(m, head) {
  const delay = micDelay(m);
  const ref = _delayRefPoint();
  if (delay == null || !ref) return;
  const rp = project(num(ref.x, NaN), num(ref.y, NaN), num(ref.z, NaN));
  if (!Number.isFinite(rp.sx) || !Number.isFinite(rp.sy)) return;
  const p = head.p;
  ctx.setLineDash([4, 4]);
  _strokeLine(rp, p, 'rgba(240,216,136,0.55)', 1);
  ctx.setLineDash([]);
  ctx.beginPath();
  ctx.arc(rp.sx, rp.sy, 3, 0, Math.PI * 2);
  ctx.fillStyle = 'rgba(240,216,136,0.9)';
  ctx.fill();
  const dist = _delayDistLabel(delay);
  const time = fmtDelay(delay);
  const text = dist + ' · ' + time;
  ctx.font = '9px DM Mono, monospace';
  const w = ctx.measureText(text).width + 8;
  const mx = (rp.sx + p.sx) / 2;
  const my = (rp.sy + p.sy) / 2;
  ctx.beginPath();
  ctx.roundRect(mx - w / 2, my - 7, w, 13, 2);
  ctx.fillStyle = 'rgba(6,5,3,0.8)';
  ctx.fill();
  ctx.fillStyle = '#f0d888';
  ctx.textAlign = 'left';
  ctx.fillText(text, mx - w / 2 + 4, my - 7 + 10);
}

function _drawMarquee() {
  if (!marqueeActive) return;
  const x = Math.min(marqueeStartSX, marqueeEndSX);
  const y = Math.min(marqueeStartSY, marqueeEndSY);
  const w = Math.abs(marqueeEndSX - marqueeStartSX);
  const h = Math.abs(marqueeEndSY - marqueeStartSY);
  if (![x, y, w, h].every(Number.isFinite)) return;
  ctx.fillStyle = 'rgba(80,160,255,0.08)';
  ctx.fillRect(x, y, w, h);
  ctx.setLineDash([4, 3]);
  ctx.strokeStyle = 'rgba(120,190,255,0.9)';
  ctx.lineWidth = 1.5;
  ctx.strokeRect(x, y, w, h);
  ctx.setLineDash([]);
}

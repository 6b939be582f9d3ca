// Section pills and microphone name tags on the stage: the label memory that
// keeps them still between frames, the obstacles they avoid, and the extra
// frame that settles them after they moved.

const _secDy = new Map(); // chair label → last offset of its section pill
const _pillDy = new Map(); // microphone id → last name-label candidate key
let _namePillRects = []; // name-label boxes of the previous frame
const _secRects = []; // section pills of the current frame
let _relayoutFrame = false;
// Whether the name labels have a frame of their own behind them: not on the
// page's first paint, nor on the first after their places were forgotten.
let _labelsPlacedBefore = false;

// Extra settling frames in a row without any other redraw; labels that keep
// pushing each other around must not keep the page painting forever.
const _MAX_RELAYOUT_CHAIN = 4;
let _relayoutChain = 0;
let _inRelayoutDraw = false;

// Text widths by font and text. Web fonts arriving change them, so the
// cache is dropped then (initStageView listens for it). It holds a frame's
// texts whatever the size of the plot: measuring costs more than keeping.
const _textWidthCache = new Map();

function _textWidth(font, text) {
  const key = font + '\n' + text;
  let w = _textWidthCache.get(key);
  if (w === undefined) {
    if (_textWidthCache.size > 4000 + 3 * mics.length) _textWidthCache.clear();
    ctx.font = font;
    _labelPassFont = font;
    w = ctx.measureText(text).width;
    _textWidthCache.set(key, w);
  }
  return w;
}

const _SEC_FONT = '700 12px -apple-system, "Helvetica Neue", Arial, sans-serif';

function _micHeadHeight(m) {
  return num(m.height, 0) || 8;
}

function _headSquare(p, size, owner) {
  return { x: p.sx - size / 2, y: p.sy - size / 2, w: size, h: size, weight: 3, owner };
}

function _mobileActionsObstacle() {
  if (typeof document === 'undefined' || !canvas) return null;
  const el = document.getElementById('mobileActions');
  if (!el || !el.offsetParent) return null;
  const r = el.getBoundingClientRect();
  if (!(r.width > 0)) return null;
  const c = getCanvasRect();
  const k = _vw() / (c.width || 1);
  return { x: (r.left - c.left) * k - 6, y: (r.top - c.top) * k - 6, w: r.width * k + 12, h: r.height * k + 12 };
}

function _drawSectionLabels(groups) {
  let obstacles = null;
  for (const g of groups.values()) {
    if (g.n < 3) continue;
    if (!obstacles) {
      obstacles = _labelGrid();
      const mob = _mobileActionsObstacle();
      if (mob) _labelGridAdd(obstacles, mob);
      for (const m of mics) {
        if (!m || typeof m !== 'object') continue;
        const p = project(num(m.x, 0), _micHeadHeight(m), num(m.z, 0));
        if (Number.isFinite(p.sx) && Number.isFinite(p.sy)) _labelGridAdd(obstacles, _headSquare(p, 24));
      }
      for (const r of _namePillRects) _labelGridAdd(obstacles, r);
    }
    const anchor = project(g.sx / g.n, 0, g.sz / g.n);
    if (!Number.isFinite(anchor.sx) || !Number.isFinite(anchor.sy)) continue;
    const textW = _textWidth(_SEC_FONT, g.label);
    const placed = _placeSectionLabel(anchor, textW, _secDy.get(g.label), obstacles);
    _secDy.set(g.label, placed.dy);
    _labelGridAdd(obstacles, placed.rect);
    _secRects.push(placed.rect);
    _paintSectionPill(g, placed.rect);
  }
}

function _paintSectionPill(g, rect) {
  ctx.beginPath();
  ctx.roundRect(rect.x, rect.y, rect.w, rect.h, 10);
  ctx.fillStyle = 'rgba(8,10,14,0.78)';
  ctx.fill();
  ctx.strokeStyle = _colorHex(g.color || MIC_DEFAULT_COLOR) + 'cc';
  ctx.lineWidth = 1;
  ctx.stroke();
  ctx.save();
  ctx.font = _SEC_FONT;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillStyle = '#ffffff';
  ctx.shadowColor = 'rgba(0,0,0,0.9)';
  ctx.shadowBlur = 2;
  ctx.fillText(g.label, rect.x + rect.w / 2, rect.y + rect.h / 2 + 0.5);
  ctx.restore();
}

// Name-label pass state, rebuilt at the start of every microphone pass.
let _nameObstacles = _labelGrid();
let _labelPassFont = null; // the font last set during the label pass
const _nameRectsNow = [];

function _beginNameLabels(heads) {
  if (_pillDy.size > 4 * mics.length + 50) _pillDy.clear();
  _nameObstacles = _labelGrid();
  _nameRectsNow.length = 0;
  _labelPassFont = null;
  for (const r of _secRects) _labelGridAdd(_nameObstacles, r);
  for (const h of heads) {
    if (Number.isFinite(h.p.sx) && Number.isFinite(h.p.sy)) _labelGridAdd(_nameObstacles, _headSquare(h.p, 20, h.m));
  }
}

function _nameLabelHidden(emphasised, width) {
  return !emphasised && mics.length > 24 && width < 640 && zoom < 8;
}

function _drawNameLabel(m, head, r, emphasised, color, width) {
  if (_nameLabelHidden(emphasised, width)) return;
  const text = m.name == null || m.name === '' ? 'Unnamed' : String(m.name);
  const font = m.id === _selectedMicId() ? 'bold 11px DM Mono, monospace' : '10px DM Mono, monospace';
  const textW = _textWidth(font, text);
  const placed = _placeNameLabel({
    headX: head.sx, headY: head.sy, r, textW, canvasW: width,
    remembered: _pillDy.get(m.id), obstacles: _nameObstacles, owner: m, many: mics.length > 80,
  });
  _pillDy.set(m.id, placed.cand.key);
  const box = placed.box;
  _labelGridAdd(_nameObstacles, box);
  _nameRectsNow.push(box);
  const boxPath = _labelBoxPath(box.w, box.h, 3);
  if (boxPath) {
    ctx.translate(box.x, box.y);
  } else {
    ctx.beginPath();
    ctx.roundRect(box.x, box.y, box.w, box.h, 3);
  }
  _fillAndStroke(boxPath, 'rgba(6,5,3,0.82)', emphasised ? color + 'bb' : 'rgba(132,105,48,0.32)', 1);
  if (boxPath) ctx.translate(-box.x, -box.y);
  ctx.fillStyle = emphasised ? color : '#f0d888';
  if (_labelPassFont !== font) {
    ctx.font = font;
    _labelPassFont = font;
  }
  ctx.textAlign = 'left';
  ctx.textBaseline = 'alphabetic';
  ctx.fillText(text, placed.cand.x, box.y + 11);
}

// Forgets where every label sat: the next frame places them as on a stage
// drawn for the first time. Places kept from records that an undo or a redo
// put back would otherwise stay where the undone step pushed them.
function _forgetLabelPlaces() {
  _secDy.clear();
  _pillDy.clear();
  _namePillRects = [];
  _labelsPlacedBefore = false;
}

onSessionChanged((changed) => { if (changed.restored) _forgetLabelPlaces(); }, 'paint');

// After the microphones: when the name labels moved, settle them with one
// more frame (section pills avoid the previous frame's name labels). A large
// plot's frames cost too much to settle after every change; it settles only
// after the page's first paint, whose pills had no labels to avoid.
function _labelRelayoutCheck() {
  const differ = _nameRectsDiffer(_namePillRects, _nameRectsNow);
  _namePillRects = _nameRectsNow.slice();
  const large = mics.length > 80 && _labelsPlacedBefore;
  _labelsPlacedBefore = true;
  if (!differ || _relayoutFrame || large || _relayoutChain >= _MAX_RELAYOUT_CHAIN) return;
  _relayoutFrame = true;
  _relayoutChain++;
  requestAnimationFrame(() => {
    _inRelayoutDraw = true;
    try {
      draw();
    } finally {
      _inRelayoutDraw = false;
      _relayoutFrame = false;
    }
  });
}

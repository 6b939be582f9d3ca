// The stage renderer: draw() asks for one paint in the next animation frame
// however often it is called; _draw paints a whole frame from the current
// state with a painter's algorithm, through project, in CSS pixels.

let _rafPending = false;
// A paint was asked for since the last one began. A frame asked for finds
// nothing to do when a paint in between (a resize paints at once) has
// already shown the state it was asked for.
let _paintWanted = false;
// Whether the page's fonts had all arrived when the last paint began.
let _paintedWithFontsIn = false;

// Wraps a call so tests and the drawing benchmark can count real paints.
let _stagePaintCount = 0;

function draw() {
  if (!_inRelayoutDraw) _relayoutChain = 0;
  if (!ctx) return;
  _paintWanted = true;
  _requestPaintFrame();
}

// While the page is still being parsed, the canvas has not been sized to its
// pane and the view is not set up: the start-up sizes it and paints once the
// page is parsed, and a paint still wanted then gets its frame.
function _requestPaintFrame() {
  if (_rafPending || !_paintWanted) return;
  if (typeof document !== 'undefined' && document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', _requestPaintFrame, { once: true });
    return;
  }
  _rafPending = true;
  requestAnimationFrame(_drawFrame);
}

// Paints the whole stage afresh, its cached layers too: after the web view
// has printed the page it may have dropped the canvases' pixels.
function repaintStage() {
  _staticCache = null;
  _staticLastKey = '';
  draw();
}

function _drawFrame() {
  _rafPending = false;
  if (!ctx || !_paintWanted) return;
  ctx.save();
  try {
    _draw(_vw(), _vh());
  } catch (err) {
    console.error('draw error:', err);
  } finally {
    ctx.restore();
  }
}

// A radial gradient, or a harmless linear one when the circles are unusable
// (a non-finite point would make the canvas call throw).
function radGrad(x0, y0, r0, x1, y1, r1) {
  if ([x0, y0, x1, y1, r1].every(Number.isFinite) && r1 > 0) {
    return ctx.createRadialGradient(x0, y0, Math.max(0, Number.isFinite(r0) ? r0 : 0), x1, y1, Math.abs(r1));
  }
  return ctx.createLinearGradient(0, 0, 0, 1);
}

// Record colours as "#rrggbb": `_hex6` of the formatter (web/format/formatter.js).

// Any CSS colour (custom sections may use names or rgb()) as "#rrggbb",
// through the canvas's own colour parser; unusable or translucent colours
// fall back to the default.
const _cssColorCache = new Map();

function _colorHex(color) {
  if (_isMicColor(color)) return _hex6(color);
  if (typeof color !== 'string' || !ctx) return MIC_DEFAULT_COLOR;
  let hex = _cssColorCache.get(color);
  if (hex === undefined) {
    const before = ctx.fillStyle;
    ctx.fillStyle = MIC_DEFAULT_COLOR;
    ctx.fillStyle = color;
    const parsed = String(ctx.fillStyle);
    ctx.fillStyle = before;
    hex = /^#[0-9a-f]{6}$/i.test(parsed) ? parsed : MIC_DEFAULT_COLOR;
    if (_cssColorCache.size > 256) _cssColorCache.clear();
    _cssColorCache.set(color, hex);
  }
  return hex;
}

function lighten(hex, t) {
  const h = _hex6(hex);
  const add = Math.round(255 * t);
  const ch = (i) => Math.min(255, parseInt(h.slice(i, i + 2), 16) + add);
  return 'rgb(' + ch(1) + ',' + ch(3) + ',' + ch(5) + ')';
}

// Older canvases lack roundRect; add the same path operation.
function _installRoundRect(proto) {
  if (!proto || typeof proto.roundRect === 'function') return;
  proto.roundRect = function roundRect(x, y, w, h, r) {
    const rad = Math.max(0, Math.min(typeof r === 'number' ? r : 0, w / 2, h / 2));
    this.moveTo(x + rad, y);
    this.lineTo(x + w - rad, y);
    this.arc(x + w - rad, y + rad, rad, -Math.PI / 2, 0);
    this.lineTo(x + w, y + h - rad);
    this.arc(x + w - rad, y + h - rad, rad, 0, Math.PI / 2);
    this.lineTo(x + rad, y + h);
    this.arc(x + rad, y + h - rad, rad, Math.PI / 2, Math.PI);
    this.lineTo(x, y + rad);
    this.arc(x + rad, y + rad, rad, Math.PI, Math.PI * 1.5);
    this.closePath();
  };
}
if (typeof CanvasRenderingContext2D !== 'undefined') _installRoundRect(CanvasRenderingContext2D.prototype);

// Path of projected points; false (nothing traced) unless all are finite.
function _tracePoly(pts) {
  if (pts.length < 3) return false;
  for (const p of pts) if (!Number.isFinite(p.sx) || !Number.isFinite(p.sy)) return false;
  ctx.beginPath();
  ctx.moveTo(pts[0].sx, pts[0].sy);
  for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i].sx, pts[i].sy);
  ctx.closePath();
  return true;
}

function _fillPoly(pts, style) {
  if (!_tracePoly(pts)) return false;
  ctx.fillStyle = style;
  ctx.fill();
  return true;
}

function _lineOk(a, b) {
  return Number.isFinite(a.sx) && Number.isFinite(b.sx) && Number.isFinite(a.sy) && Number.isFinite(b.sy);
}

function _strokeLine(a, b, style, width) {
  if (!_lineOk(a, b)) return;
  ctx.beginPath();
  ctx.moveTo(a.sx, a.sy);
  ctx.lineTo(b.sx, b.sy);
  ctx.strokeStyle = style;
  ctx.lineWidth = width;
  ctx.stroke();
}

// A vertical linear gradient between two projected points.
function _vGrad(top, bottom, stops) {
  const ok = Number.isFinite(top.sy) && Number.isFinite(bottom.sy) && top.sy !== bottom.sy;
  const g = ok ? ctx.createLinearGradient(0, top.sy, 0, bottom.sy) : ctx.createLinearGradient(0, 0, 0, 1);
  for (const [at, c] of stops) g.addColorStop(at, c);
  return g;
}

function _draw(width, height) {
  _paintWanted = false;
  _paintedWithFontsIn = typeof document !== 'undefined' && !!document.fonts && document.fonts.status === 'loaded';
  _frameSize = { w: _vw(), h: _vh() };
  try {
    _drawScene(width, height);
  } finally {
    _frameSize = null;
  }
}

// The room, the floor, the audience and the chairs change only with the
// camera, the canvas size and the seating, yet they are much of a frame's
// rasterising. Once two frames in a row would paint them the same, they are
// painted into a canvas of their own and copied from it until something they
// depend on changes; while the camera moves every frame, nothing is cached and
// nothing is copied. The benchmark turns the cache off to compare.
var _stageCacheOn = true;
let _staticCache = null;
let _staticLastKey = '';

// Quicker ways of painting the same pixels, each of which can be turned off
// so that the benchmark and the tests can set the earlier way beside it:
//   chairsCached: panels, risers and chairs belong to the cached layers (the
//     cache canvas takes the page's language, which picks the fallback font
//     of their labels; without it their text would come out differently);
//   floorLines: the lines on the floor are stroked without a clip where they
//     lie inside it (see _strokeFloorCoats);
//   shapePaths: microphone heads and name-label boxes are filled and stroked
//     from a path object made once per size and drawn through a translation
//     (see _shapePath), rather than traced afresh for every microphone.
const _stageQuick = { chairsCached: true, floorLines: true, shapePaths: true };

// The language the stage canvas inherits; text is shaped by it.
function _canvasLang() {
  const el = canvas && typeof canvas.closest === 'function' ? canvas.closest('[lang]') : null;
  return el ? el.lang : '';
}

// Everything the static layers read, as one string; equal strings paint equal
// pixels. groups: the chair groups when the chairs are among them.
function _staticKey(width, height, studio, groups) {
  const probe = [[0, 0, 0], [-30, 0, 40], [30, 12, -40]].map(([x, y, z]) => {
    const p = project(x, y, z);
    return p.sx + ',' + p.sy + ',' + p.depth;
  }).join(';');
  const parts = [width, height, canvas.width, canvas.height, _dpr, studio, STAGE_W, STAGE_D, probe,
    typeof document !== 'undefined' && document.fonts ? document.fonts.status : '', _canvasLang()];
  if (groups) {
    parts.push(JSON.stringify(INSTRUMENTS), JSON.stringify(PANELS), PANELS.indexOf(selectedPanel),
      selectedInstId, [...multiInstIds].join(','), INSTRUMENTS.map(instColor).join(','));
  }
  return parts.join('|');
}

function _drawStatic(width, height, studio, groups) {
  _drawRoom(width, height);
  _drawStageFloor(studio);
  if (!studio) _drawStageLip();
  _drawFrontArea(studio);
  if (!studio) _drawAudience();
  _drawScaleAndEnds(studio);
  if (groups) _drawInstrumentBody(groups);
}

// Paints the static layers from the cache when it holds them, else directly;
// builds the cache on the second frame in a row with the same key.
function _drawStaticCached(width, height, studio, groups) {
  const key = _stageCacheOn && typeof document !== 'undefined' ? _staticKey(width, height, studio, groups) : '';
  if (key && _staticCache && _staticCache.key === key) {
    _copyStatic(_staticCache);
    return;
  }
  if (!key || key !== _staticLastKey) {
    _staticLastKey = key;
    _drawStatic(width, height, studio, groups);
    return;
  }
  let off = _staticCache && _staticCache.canvas;
  if (!off || off.width !== canvas.width || off.height !== canvas.height) {
    off = document.createElement('canvas');
    off.width = canvas.width;
    off.height = canvas.height;
  }
  off.lang = _canvasLang();
  const main = ctx;
  const g = off.getContext('2d');
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.clearRect(0, 0, off.width, off.height);
  g.setTransform(_dpr, 0, 0, _dpr, 0, 0);
  _STATIC_STATE.forEach((k) => { g[k] = main[k]; });
  g.setLineDash(main.getLineDash());
  ctx = g;
  try {
    _drawStatic(width, height, studio, groups);
  } finally {
    ctx = main;
  }
  const state = Object.fromEntries(_STATIC_STATE.map((k) => [k, g[k]]));
  state.dash = g.getLineDash();
  _staticCache = { canvas: off, key, state };
  _copyStatic(_staticCache);
}

// The drawing state the static layers leave behind; the layers drawn after
// them start from it, whether the static layers were painted or copied.
const _STATIC_STATE = ['font', 'fillStyle', 'strokeStyle', 'lineWidth', 'textAlign', 'textBaseline', 'globalAlpha',
  'lineCap', 'lineJoin', 'shadowBlur', 'shadowColor', 'shadowOffsetX', 'shadowOffsetY'];

// Device pixel for device pixel, whatever the ratio.
function _copyStatic(cache) {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(cache.canvas, 0, 0);
  ctx.restore();
  for (const k of _STATIC_STATE) ctx[k] = cache.state[k];
  ctx.setLineDash(cache.state.dash);
}

function _drawScene(width, height) {
  _stagePaintCount++;
  ctx.setTransform(_dpr, 0, 0, _dpr, 0, 0);
  ctx.clearRect(0, 0, width, height);
  ctx.setLineDash([]);
  ctx.shadowColor = 'rgba(0,0,0,0)';
  ctx.shadowBlur = 0;
  ctx.shadowOffsetX = 0;
  ctx.shadowOffsetY = 0;
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'start';
  ctx.globalAlpha = 1;
  _secRects.length = 0;

  const studio = VENUE === 'studio';
  const groups = showInstruments ? _instrumentGroups() : null;
  const chairsStatic = groups && _stageQuick.chairsCached ? groups : null;
  _drawStaticCached(width, height, studio, chairsStatic);
  if (groups) {
    if (!chairsStatic) _drawInstrumentBody(groups);
    _drawSectionLabels(groups);
  }
  _drawMics(width, height);
  _labelRelayoutCheck();
  _drawMarquee();
}

onSessionChanged((changed) => { if (changed.stage !== false) draw(); }, 'paint');

// The stage camera: an orthographic view that orbits about the stage-edge
// centre point, its projection from stage feet to canvas CSS pixels and back,
// and the camera record that sessions store.

let azimuth = 0; // degrees; 0 looks from the audience toward the back wall
let elevation = 50; // degrees above the floor
let zoom = 5; // one foot is 2 × zoom CSS pixels
let panX = 0;
let panY = 0;
let _cameraUserSet = false; // while false, resizes re-apply the default view
let _viewInitialized = false;
let _restoredCamVp = null; // {vw, vh} of the last restored camera record
let activeTool = 'orbit';
let autoRotate = false;
let rotateInterval = null;
let _dpr = 1;

// Gesture state of the camera (the mouse and touch handlers drive it).
let isDragging = false; // orbiting
let isPanning = false;
let lastMX = 0;
let lastMY = 0;

// The stage canvas and its 2D context (null without a canvas). The page's
// script runs after the stage markup, so both exist from the start.
let canvas = _findStageCanvas();
let ctx = canvas ? canvas.getContext('2d') : null;

function _findStageCanvas() {
  if (typeof document === 'undefined') return null;
  const el = document.getElementById('stage3d');
  return el && typeof el.getContext === 'function' ? el : null;
}

// Trigonometry of the current angles, recomputed only when an angle changes:
// project runs for thousands of points a frame.
let _camTrigAz = NaN;
let _camTrigEl = NaN;
let _camCosA = 1;
let _camSinA = 0;
let _camCosE = 1;
let _camSinE = 0;

function toRad(deg) {
  return deg * Math.PI / 180;
}

function _camTrig() {
  if (azimuth !== _camTrigAz) {
    _camTrigAz = azimuth;
    _camCosA = Math.cos(toRad(azimuth));
    _camSinA = Math.sin(toRad(azimuth));
  }
  if (elevation !== _camTrigEl) {
    _camTrigEl = elevation;
    _camCosE = Math.cos(toRad(elevation));
    _camSinE = Math.sin(toRad(elevation));
  }
}

// Canvas size in CSS pixels (the backing store divided by the pixel ratio).
// While a frame paints, its size is fixed, so project need not read the
// canvas for each of its thousands of points.
let _frameSize = null;

function _vw() {
  if (_frameSize) return _frameSize.w;
  return canvas ? canvas.width / _dpr : 0;
}

function _vh() {
  if (_frameSize) return _frameSize.h;
  return canvas ? canvas.height / _dpr : 0;
}

// Canvas point (CSS px) of a stage point in feet, with its depth along the
// view direction (larger is farther from the viewer).
function project(x, height, z) {
  _camTrig();
  const s = 2 * zoom;
  const u = x * _camCosA - z * _camSinA;
  const depth = x * _camSinA + z * _camCosA;
  const v = depth * _camSinE + height * _camCosE;
  const w = _frameSize ? _frameSize.w : _vw();
  const h = _frameSize ? _frameSize.h : _vh();
  return { sx: w / 2 + panX + u * s, sy: 0.42 * h + panY - v * s, depth };
}

// The floor point (height 0) under a canvas point: the inverse of project.
function stageCoordFromMouse(sx, sy) {
  _camTrig();
  const s = 2 * zoom;
  const u = (sx - (_vw() / 2 + panX)) / s;
  const d = (0.42 * _vh() + panY - sy) / (s * _camSinE);
  return { x: u * _camCosA + d * _camSinA, z: -u * _camSinA + d * _camCosA };
}

// The canvas's rectangle in the viewport, cached so pointer moves do not
// query the layout; any resize or scroll drops it.
let _canvasRectCache = null;

function getCanvasRect() {
  if (!canvas) return { left: 0, top: 0, width: 1, height: 1 };
  if (!_canvasRectCache) _canvasRectCache = canvas.getBoundingClientRect();
  return _canvasRectCache;
}

function invalidateCanvasRect() {
  _canvasRectCache = null;
}

function _cameraState() {
  return { azimuth, elevation, zoom, vw: Math.round(_vw()), vh: Math.round(_vh()) };
}

function _camClamp(v, lo, hi) {
  return Math.min(hi, Math.max(lo, v));
}

// A stored camera made safe: unusable values keep the current camera.
function _sanitizeCamera(rec) {
  if (!rec || typeof rec !== 'object') return { azimuth, elevation, zoom };
  const az = ((num(rec.azimuth, azimuth) % 360) + 360) % 360;
  const el = _camClamp(num(rec.elevation, elevation), 10, 85);
  let z = num(rec.zoom, zoom);
  if (z === 0) z = zoom;
  return { azimuth: az, elevation: el, zoom: _camClamp(z, 2, 30) };
}

function _restoredCamFrom(rec) {
  const vw = rec && typeof rec === 'object' ? num(rec.vw, 0) : 0;
  const vh = rec && typeof rec === 'object' ? num(rec.vh, 0) : 0;
  _restoredCamVp = vw > 0 && vh > 0 ? { vw, vh } : null;
}

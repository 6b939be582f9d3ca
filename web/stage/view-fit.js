// Default framing of the stage for halls, studios and small or portrait
// windows, and the rules that decide whether a stored camera still fits.

const _FIT_HEADROOM = 10; // feet shown behind the back edge of the stage
const _SIN50 = Math.sin(50 * Math.PI / 180);

function _fitStageW() {
  return typeof STAGE_W === 'number' ? STAGE_W : 66;
}

function _fitStageD() {
  return typeof STAGE_D === 'number' ? STAGE_D : 46;
}

function _isNarrowWindow() {
  return typeof window !== 'undefined' && window.innerWidth <= 768;
}

// Front of the depth range to fit: in a studio, the frontmost microphone.
function _fitZFront() {
  if (VENUE === 'studio' && mics.length > 0) {
    let minZ = Infinity;
    for (const m of mics) minZ = Math.min(minZ, num(m && m.z, 0));
    return _camClamp(minZ - 4, -44, -8);
  }
  return -8;
}

function _fitZoom(cap = 5) {
  const zf = _fitZFront();
  return Math.max(2, Math.min(cap,
    0.86 * _vh() / ((_fitStageD() + _FIT_HEADROOM - zf) * _SIN50 * 2),
    (_vw() - 70) / (2 * _fitStageW())));
}

// panY that puts the back edge of the stage at 17 % of the height at zoom 5.
function _defaultPanY() {
  return -0.25 * _vh() + _fitStageD() * _SIN50 * 10;
}

// panY that centres the fitted depth range at the given zoom.
function _centredPanY(z) {
  return 0.08 * _vh() + ((_fitStageD() + _FIT_HEADROOM + _fitZFront()) / 2) * _SIN50 * z * 2;
}

function _roundQuarter(v) {
  return Math.round(v * 4) / 4;
}

// In a studio, a frame around what stands in the room, or null.
function _studioFrame() {
  if (VENUE !== 'studio') return null;
  const pts = [];
  for (const list of [mics, INSTRUMENTS, PANELS]) {
    for (const it of list) {
      if (it && Number.isFinite(it.x) && Number.isFinite(it.z)) pts.push(it);
    }
  }
  if (pts.length < 2) return null;
  let xmin = Infinity; let xmax = -Infinity; let zmin = Infinity; let zmax = -Infinity;
  for (const p of pts) {
    xmin = Math.min(xmin, p.x); xmax = Math.max(xmax, p.x);
    zmin = Math.min(zmin, p.z); zmax = Math.max(zmax, p.z);
  }
  xmin -= 4; xmax += 4; zmin -= 4; zmax += 8;
  const r = _isNarrowWindow() ? 76 : 0;
  const z = Math.max(2, Math.min(14,
    0.82 * (_vh() - r) / ((zmax - zmin) * _SIN50 * 2),
    (_vw() - 70) / (2 * (xmax - xmin))));
  return { zoom: _roundQuarter(z), cx: (xmin + xmax) / 2, cz: (zmin + zmax) / 2, r, xmin, xmax, zmin, zmax };
}

// Writes the camera into the toolbar sliders (a slider move reads all three).
function _syncCameraSliders() {
  if (typeof document === 'undefined') return;
  const set = (id, v) => {
    const el = document.getElementById(id);
    if (el) el.value = String(v);
  };
  set('azimuth', azimuth);
  set('elevation', elevation);
  set('zoomSlider', Math.min(30, zoom));
}

function _applyDefaultView() {
  azimuth = 0;
  elevation = 50;
  panX = 0;
  const frame = _studioFrame();
  if (frame) {
    zoom = frame.zoom;
    panX = -frame.cx * zoom * 2;
    panY = 0.08 * _vh() - frame.r / 2 + frame.cz * _SIN50 * zoom * 2;
    _syncCameraSliders();
    return;
  }
  const portrait = _vh() > 1.05 * _vw();
  const f = _fitZoom(portrait ? 7 : 5);
  if (f < 5 || portrait) {
    zoom = _roundQuarter(f);
    panY = _centredPanY(zoom);
  } else {
    zoom = 5;
    panY = _defaultPanY();
  }
  _syncCameraSliders();
}

function _cameraFitsHere() {
  if (_restoredCamVp) {
    const savedLandscape = _restoredCamVp.vw > _restoredCamVp.vh;
    const hereLandscape = _vw() > _vh();
    return savedLandscape === hereLandscape && Math.abs(Math.log(_restoredCamVp.vw / _vw())) < 0.6;
  }
  const f = _fitZoom(5);
  return !(f < 5 && zoom > f + 0.01);
}

function _refitKeepingAngles() {
  const az = azimuth;
  const el = elevation;
  _cameraUserSet = false;
  _applyDefaultView();
  azimuth = az;
  elevation = el;
  _syncCameraSliders();
}

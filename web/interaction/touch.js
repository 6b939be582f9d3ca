// Touch on the stage canvas: tap to select, drag a microphone, long press for
// the mic context menu, double tap on the floor to add a microphone, one
// finger to orbit (or pan with the pan tool), two fingers to zoom and pan.
// Touch starts and moves are never handed on to the browser, so it makes no
// mouse events from them and the mouse handlers never see a finger.

const TOUCH_LIMITS = Object.freeze({
  longPressMs: 550,
  longPressSlopPx: 8,
  doubleTapMs: 350,
  doubleTapPx: 24,
  micDragSlopPx: 6,
  cameraSlopPx: 4,
  orbitDegPerPx: 0.4,
  tiltDegPerPx: 0.3,
  zoomMin: 2,
  zoomMax: 30,
  elevationMin: 10,
  elevationMax: 85,
});

let _touchPinchDist = null;
let _touchPinchMid = null;
let _touchStart = null; // {cx, cy, az, el, panX, panY}
let _touchMic = null; // {mic, start: {x, z}, floor: the floor point pressed, begun}
let _lastTap = null; // {t, cx, cy}
let _tapCandidate = null;
let _stageTouchInstalled = false;

function _touchDist(a, b) {
  return Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
}

function _touchMid(a, b) {
  return { x: (a.clientX + b.clientX) / 2, y: (a.clientY + b.clientY) / 2 };
}

function _isDoubleTap(last, now, cx, cy) {
  return !!last && now - last.t < TOUCH_LIMITS.doubleTapMs &&
    Math.hypot(cx - last.cx, cy - last.cy) < TOUCH_LIMITS.doubleTapPx;
}

// Camera after a one-finger orbit of (dx, dy) client pixels from the start.
// It turns the opposite way to the mouse orbit: the finger drags the stage.
function _touchOrbit(start, dx, dy) {
  const az = start.az - TOUCH_LIMITS.orbitDegPerPx * dx;
  return {
    azimuth: ((az % 360) + 360) % 360,
    elevation: Math.min(TOUCH_LIMITS.elevationMax, Math.max(TOUCH_LIMITS.elevationMin, start.el + TOUCH_LIMITS.tiltDegPerPx * dy)),
  };
}

// Zoom after the two fingers went from prevDist to dist apart. Two fingers
// that began on one point give no ratio: the zoom stays.
function _pinchZoom(z, prevDist, dist) {
  if (!(prevDist > 0) || !Number.isFinite(dist)) return z;
  return Math.min(TOUCH_LIMITS.zoomMax, Math.max(TOUCH_LIMITS.zoomMin, z * (dist / prevDist)));
}

function _cancelLongPress() {
  if (_lpTimer) clearTimeout(_lpTimer);
  _lpTimer = null;
}

function _startLongPress(mic, cx, cy) {
  _cancelLongPress();
  _lpPoint = { x: cx, y: cy };
  _lpTimer = setTimeout(() => {
    _lpTimer = null;
    _touchStart = null;
    _touchPinchDist = null;
    _touchPinchMid = null;
    _touchMic = null;
    showMicCtxMenu(mic.id, cx, cy);
  }, TOUCH_LIMITS.longPressMs);
}

function _placeMicByTouch(p) {
  const f = _floorAt(p);
  if (!Number.isFinite(f.x) || !Number.isFinite(f.z)) return;
  const at = _placePoint(f.x, f.z);
  placeMicAt(at.x, at.z);
}

function _finishTouchMicDrag() {
  const t = _touchMic;
  _touchMic = null;
  if (!t || !t.begun) return;
  _dropDragFeedback();
  const m = t.mic;
  const moved = m.x !== t.start.x || m.z !== t.start.z;
  if (editingId === m.id) _syncEditPosFields(m);
  commitChange(moved ? { type: 'move', kind: 'mic', id: m.id, x: t.start.x, z: t.start.z } : null, { mics: true });
  _releaseHold();
}

function _selectChairByTouch(chair) {
  clearMultiSelect();
  selectedInstId = chair.id;
  selectedId = null;
  _hideMicEditor();
  showSelectionBar('Instrument', _chairBarText(chair));
  _markSeatingRows();
  draw();
}

function _onStageTouchStart(e) {
  e.preventDefault();
  invalidateCanvasRect();
  const touches = e.touches;
  if (touches.length >= 2) {
    _touchStart = null;
    _tapCandidate = null;
    _lastTap = null;
    _cancelLongPress();
    _finishTouchMicDrag();
    _touchPinchDist = _touchDist(touches[0], touches[1]);
    _touchPinchMid = _touchMid(touches[0], touches[1]);
    return;
  }
  const t = touches[0];
  if (!t) return;
  const p = _canvasPoint(t);
  if (placingMode) {
    _placeMicByTouch(p);
    _touchStart = null;
    _touchPinchDist = null;
    _touchPinchMid = null;
    return;
  }
  const mic = hitTestMic(p.sx, p.sy);
  let chair = null;
  let panel = null;
  if (mic) _startLongPress(mic, t.clientX, t.clientY);
  else {
    chair = _layerShown() ? hitTestInstrument(p.sx, p.sy) : null;
    if (!chair && _layerShown() && PANELS.length) panel = hitTestPanel(p.sx, p.sy);
  }
  const now = Date.now();
  if (mic || chair || panel) {
    _tapCandidate = null;
  } else if (_isDoubleTap(_lastTap, now, t.clientX, t.clientY)) {
    _lastTap = null;
    _placeMicByTouch(p);
    return;
  } else {
    _tapCandidate = { t: now, cx: t.clientX, cy: t.clientY };
  }
  if (mic) {
    selectMic(mic.id);
    draw();
    _touchMic = { mic, start: { x: mic.x, z: mic.z }, floor: _floorAt(p), begun: false };
  } else if (chair) {
    _selectChairByTouch(chair);
  } else if (panel) {
    selectPanel(panel);
  }
  _touchStart = { cx: t.clientX, cy: t.clientY, az: azimuth, el: elevation, panX, panY };
  _touchPinchDist = null;
  _touchPinchMid = null;
}

function _pinchMove(touches) {
  _cameraUserSet = true;
  const dist = _touchDist(touches[0], touches[1]);
  zoom = _pinchZoom(zoom, _touchPinchDist, dist);
  const slider = _elById('zoomSlider');
  if (slider) slider.value = String(zoom);
  _touchPinchDist = dist;
  const mid = _touchMid(touches[0], touches[1]);
  if (_touchPinchMid) {
    panX += mid.x - _touchPinchMid.x;
    panY += mid.y - _touchPinchMid.y;
  }
  _touchPinchMid = mid;
  draw();
}

function _touchMicMove(t, dx, dy) {
  const drag = _touchMic;
  if (!drag.begun) {
    if (Math.hypot(dx, dy) <= TOUCH_LIMITS.micDragSlopPx) return;
    drag.begun = true;
    _cancelLongPress();
  }
  const m = drag.mic;
  // The finger carries the microphone by the point it pressed (its head,
  // drawn high above its floor spot): the move is the change of the floor
  // point under the finger.
  const f = _floorAt(_canvasPoint(t));
  if (!Number.isFinite(f.x) || !Number.isFinite(f.z)) return;
  const at = _placeIn(STAGE_AREAS.mic, drag.start.x + f.x - drag.floor.x, drag.start.z + f.z - drag.floor.z);
  m.x = at.x;
  m.z = at.z;
  draw();
  _dragFeedback(_posReadout(m.name || '', m.color, at.x, at.z), editingId === m.id ? m : null);
}

function _touchCameraMove(dx, dy) {
  if (Math.abs(dx) > TOUCH_LIMITS.cameraSlopPx || Math.abs(dy) > TOUCH_LIMITS.cameraSlopPx) {
    _cameraUserSet = true;
    _tapCandidate = null;
  }
  const s = _touchStart;
  if (_tool() === 'pan') {
    panX = s.panX + dx;
    panY = s.panY + dy;
  } else {
    const cam = _touchOrbit(s, dx, dy);
    azimuth = cam.azimuth;
    elevation = cam.elevation;
    _syncCameraSliders();
  }
  draw();
}

function _onStageTouchMove(e) {
  e.preventDefault();
  const touches = e.touches;
  if (touches.length >= 2) {
    if (_touchPinchDist != null) _pinchMove(touches);
    return;
  }
  if (touches.length !== 1 || !_touchStart) return;
  const t = touches[0];
  const dx = t.clientX - _touchStart.cx;
  const dy = t.clientY - _touchStart.cy;
  if (_touchMic) _touchMicMove(t, dx, dy);
  else _touchCameraMove(dx, dy);
}

function _onStageTouchEnd(e) {
  if (e.touches.length < 2) {
    _touchPinchDist = null;
    _touchPinchMid = null;
  }
  if (e.touches.length > 0) return;
  _touchStart = null;
  _finishTouchMicDrag();
  _lastTap = _tapCandidate;
  _tapCandidate = null;
}

function _onStageTouchCancel() {
  _touchStart = null;
  _touchPinchDist = null;
  _touchPinchMid = null;
  _finishTouchMicDrag();
}

// A long press is a finger held still: any real movement or a lift ends it,
// wherever on the page the finger went.
function _onPageTouchMoveForLongPress(e) {
  if (!_lpTimer || !_lpPoint) return;
  const t = e.touches && e.touches[0];
  if (t && Math.hypot(t.clientX - _lpPoint.x, t.clientY - _lpPoint.y) > TOUCH_LIMITS.longPressSlopPx) _cancelLongPress();
}

// Called once by the start-up sequence; safe to call again.
function _initStageTouch() {
  if (_stageTouchInstalled) return true;
  const cv = _stageCanvas();
  if (!cv) return false;
  const active = { passive: false };
  cv.addEventListener('touchstart', _onStageTouchStart, active);
  cv.addEventListener('touchmove', _onStageTouchMove, active);
  cv.addEventListener('touchend', _onStageTouchEnd);
  cv.addEventListener('touchcancel', _onStageTouchCancel);
  document.addEventListener('touchmove', _onPageTouchMoveForLongPress, { passive: true });
  document.addEventListener('touchend', _cancelLongPress, { passive: true });
  _stageTouchInstalled = true;
  return true;
}

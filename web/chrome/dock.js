// The side panel's dock on small screens: the panel can be dragged by its
// handle, docked down to the handle alone, and comes back at the height it
// had. Dock state and height are stored for the next start.
const DOCK = Object.freeze({
  dockedH: 26,      // px: only the handle shows
  dockBelow: 90,    // px: a panel this low counts as docked
  maxShare: 0.8,    // of the window height
  defaultShare: 0.42,
  tapTravel: 6,     // px: less movement than this is a tap
  smallWidth: 768,
  shortHeight: 520,
  keys: Object.freeze({ docked: STORAGE_KEYS.panelDock, height: STORAGE_KEYS.panelHeight }),
});

// The panel's height before it was docked, or null when none is known.
let _panelUndockedH = null;
// The drag in progress on the handle, or null.
let _dockDrag = null;

// Height of the panel while its handle is dragged: the start height plus the
// finger's upward travel, kept between the docked height and 80 % of the window.
function _dockDragHeight(startH, startY, currentY, windowH) {
  const h = startH + (startY - currentY);
  return Math.min(Math.max(h, DOCK.dockedH), windowH * DOCK.maxShare);
}

// What the end of a touch drag does: a tap toggles the dock, a panel dragged
// down low docks, anything else keeps the new height.
function _dockTouchOutcome(travel, height) {
  if (travel < DOCK.tapTravel) return 'toggle';
  if (height <= DOCK.dockBelow) return 'dock';
  return 'keep';
}

function _dockTargetHeight(dock, rememberedH, windowH) {
  if (dock) return DOCK.dockedH;
  return rememberedH != null ? rememberedH : Math.round(DOCK.defaultShare * windowH);
}

function _storeDockValue(key, value) {
  try {
    if (_store) _store.set(key, value);
  } catch (err) { /* storage full or blocked: the dock still works for this page */ }
}

function _setPanelHeight(panel, h) {
  panel.style.height = h + 'px';
  panel.style.maxHeight = h + 'px';
}

function _resizeStageNow() {
  resizeCanvas();
}

function _panelIsDocked() {
  const panel = document.getElementById('sidePanel');
  return !!(panel && panel.classList.contains('docked'));
}

function _panelDock(dock) {
  const panel = document.getElementById('sidePanel');
  if (!panel) return;
  if (dock) {
    const current = panel.getBoundingClientRect().height;
    if (current > DOCK.dockBelow) _panelUndockedH = current;
  }
  _setPanelHeight(panel, _dockTargetHeight(dock, _panelUndockedH, window.innerHeight));
  panel.classList.toggle('docked', !!dock);
  _storeDockValue(DOCK.keys.docked, dock ? '1' : '0');
  _resizeStageNow();
}

function _onHandleTouchStart(e) {
  const panel = document.getElementById('sidePanel');
  if (!panel || !e.touches || !e.touches.length) return;
  e.preventDefault();
  _dockDrag = { touch: true, y: e.touches[0].clientY, h: panel.getBoundingClientRect().height, travel: 0 };
}

function _onDockTouchMove(e) {
  if (!_dockDrag || !_dockDrag.touch || !e.touches || !e.touches.length) return;
  const panel = document.getElementById('sidePanel');
  if (!panel) return;
  e.preventDefault();
  const y = e.touches[0].clientY;
  _dockDrag.travel = Math.max(_dockDrag.travel, Math.abs(_dockDrag.y - y));
  const h = _dockDragHeight(_dockDrag.h, _dockDrag.y, y, window.innerHeight);
  _setPanelHeight(panel, h);
  panel.classList.toggle('docked', h <= DOCK.dockBelow);
  _resizeStageNow();
}

function _onDockTouchEnd() {
  // A finger lifted anywhere ends a pending long press on the stage.
  if (_lpTimer) clearTimeout(_lpTimer);
  if (!_dockDrag || !_dockDrag.touch) return;
  const drag = _dockDrag;
  _dockDrag = null;
  const panel = document.getElementById('sidePanel');
  if (!panel) return;
  const h = panel.getBoundingClientRect().height;
  const outcome = _dockTouchOutcome(drag.travel, h);
  if (outcome === 'toggle') {
    _panelDock(!_panelIsDocked());
  } else if (outcome === 'dock') {
    _panelDock(true);
  } else {
    _panelUndockedH = h;
    panel.classList.remove('docked');
    _storeDockValue(DOCK.keys.docked, '0');
    _storeDockValue(DOCK.keys.height, String(Math.round(h)));
  }
}

function _onHandleMouseDown(e) {
  const panel = document.getElementById('sidePanel');
  if (!panel || e.button !== 0) return;
  e.preventDefault();
  _dockDrag = { touch: false, y: e.clientY, h: panel.getBoundingClientRect().height };
}

function _onDockMouseMove(e) {
  if (!_dockDrag || _dockDrag.touch) return;
  const panel = document.getElementById('sidePanel');
  if (!panel) return;
  _setPanelHeight(panel, _dockDragHeight(_dockDrag.h, _dockDrag.y, e.clientY, window.innerHeight));
  _resizeStageNow();
}

function _onDockMouseUp() {
  if (!_dockDrag || _dockDrag.touch) return;
  _dockDrag = null;
  setTimeout(_resizeStageNow, 50);
}

function _initPanelDock() {
  const handle = document.getElementById('panelHandle');
  if (!handle) return;
  handle.addEventListener('touchstart', _onHandleTouchStart, { passive: false });
  document.addEventListener('touchmove', _onDockTouchMove, { passive: false });
  document.addEventListener('touchend', _onDockTouchEnd);
  document.addEventListener('touchcancel', _onDockTouchEnd);
  handle.addEventListener('mousedown', _onHandleMouseDown);
  document.addEventListener('mousemove', _onDockMouseMove);
  document.addEventListener('mouseup', _onDockMouseUp);
}

function _isSmallScreen() {
  const w = window.innerWidth;
  const h = window.innerHeight;
  if (w <= DOCK.smallWidth) return true;
  let coarse = false;
  try { coarse = window.matchMedia('(pointer: coarse)').matches; } catch (err) { coarse = false; }
  return h <= DOCK.shortHeight && coarse;
}

function _readStoredDock() {
  try {
    if (!_store) return { docked: false, height: NaN };
    return { docked: _store.get(DOCK.keys.docked) === '1', height: parseFloat(_store.get(DOCK.keys.height)) };
  } catch (err) {
    return { docked: false, height: NaN };
  }
}

// A small screen starts with the dock as it was left and the toolbar folded.
function _setUpSmallScreen() {
  if (!_isSmallScreen()) return;
  const panel = document.getElementById('sidePanel');
  if (panel && window.innerWidth <= DOCK.smallWidth) {
    const stored = _readStoredDock();
    if (stored.docked) _panelDock(true);
    // A height stored on a taller window must not push the stage out of view.
    else if (stored.height > DOCK.dockBelow) _setPanelHeight(panel, Math.min(stored.height, window.innerHeight * DOCK.maxShare));
  }
  _setToolbarCollapsed(true);
}

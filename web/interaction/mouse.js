// Mouse input on the stage canvas: picking, dragging single items and
// groups, the marquee, camera orbit/pan/zoom, double-click to place and the
// mic context menu. Each drag records exactly one undo step when it ends, and
// only when something moved.
//
// A dragged item moves by the change of the floor point under the pointer
// since the press, never to that point: a microphone is grabbed by its drawn
// head, high above its floor spot, and must not jump there. A press that
// travels less than DRAG_SLOP_PX moves nothing.

const DRAG_SLOP_PX = 4;

let marqueeActive = false;
let marqueeStartSX = 0;
let marqueeStartSY = 0;
let marqueeEndSX = 0;
let marqueeEndSY = 0;
let draggingMic = null;
let dragStartPos = null;
let draggingInst = null;
let instDragStart = null;
let draggingPanel = null;
let panelDragStart = null;
let _panelsBeforeDrag = null;
let multiDragActive = false;
let multiDragLastPos = null;
// The press of the item drag under way: client point and floor point.
let _grab = null;
const multiDragStartPositions = new Map();
let _stageMouseInstalled = false;

function _stageCanvas() {
  return _elById('stage3d');
}

function _canvasPoint(ev) {
  const cv = _stageCanvas();
  const rect = getCanvasRect();
  const vw = _vw();
  const vh = _vh();
  return {
    sx: (ev.clientX - rect.left) * (vw / (rect.width || 1)),
    sy: (ev.clientY - rect.top) * (vh / (rect.height || 1)),
  };
}

function _floorAt(p) {
  return stageCoordFromMouse(p.sx, p.sy);
}

function _startGrab(ev, floor) {
  _grab = { cx: ev.clientX, cy: ev.clientY, floor, begun: false };
}

// The floor offset of the pointer since the press, or null while the press
// is still within the slop (or there is no press).
function _grabOffset(ev) {
  const g = _grab;
  if (!g) return null;
  if (!g.begun) {
    if (Math.hypot(ev.clientX - g.cx, ev.clientY - g.cy) < DRAG_SLOP_PX) return null;
    g.begun = true;
  }
  const f = _floorAt(_canvasPoint(ev));
  if (!Number.isFinite(f.x) || !Number.isFinite(f.z)) return null;
  return { dx: f.x - g.floor.x, dz: f.z - g.floor.z };
}

function _setCursor(c) {
  const cv = _stageCanvas();
  if (cv) cv.style.cursor = c;
}

function _tool() {
  return activeTool;
}

function _toolCursor() {
  const t = _tool();
  return t === 'pan' ? 'move' : t === 'multi' ? 'cell' : 'grab';
}

function _readout(html) {
  _dropDragFeedback();
  setCoordDisplay(html);
}

// Feedback during a drag (the read-out text, the editor's position fields)
// touches the page layout; pointer moves can arrive many times per frame, so
// it is written at most once per animation frame, like the stage paint.
let _dragFeedbackRaf = 0;
let _pendingReadout = null;
let _pendingEditMic = null;

function _flushDragFeedback() {
  _dragFeedbackRaf = 0;
  const content = _pendingReadout;
  const m = _pendingEditMic;
  _pendingReadout = null;
  _pendingEditMic = null;
  if (m) _syncEditPosFields(m);
  if (content) setCoordDisplay(content);
}

function _dragFeedback(content, editMic) {
  _pendingReadout = content;
  if (editMic) _pendingEditMic = editMic;
  if (_dragFeedbackRaf) return;
  if (typeof requestAnimationFrame === 'function') _dragFeedbackRaf = requestAnimationFrame(_flushDragFeedback);
  else _flushDragFeedback();
}

function _dropDragFeedback() {
  if (_dragFeedbackRaf) cancelAnimationFrame(_dragFeedbackRaf);
  _dragFeedbackRaf = 0;
  _pendingReadout = null;
  _pendingEditMic = null;
}

function _idleReadout() {
  _readout(idleCoordHTML());
}

function _releaseHold() {
  _releaseCoordHold();
}

function _safeColor(c, fallback) {
  return _isMicColor(c) ? c : fallback;
}

// Names and colours come from records: handed over as text parts, never markup.
function _posReadout(label, color, x, z) {
  const pos = posLabelShort(x, z);
  return coordItemParts(label, _safeColor(color, undefined), pos);
}

function _haltAutoRotate() {
  _stopAutoRotate();
}

function snapshotGroupDragStart() {
  multiDragStartPositions.clear();
  for (const id of multiMicIds) {
    const m = _micById(id);
    if (m) multiDragStartPositions.set(id, { x: m.x, z: m.z });
  }
  for (const id of multiInstIds) {
    const c = _chairById(id);
    if (c) multiDragStartPositions.set('inst_' + id, { x: c.x, z: c.z });
  }
}

// Members of the group that still exist, with their start positions.
function _groupMembers() {
  const out = [];
  for (const id of multiMicIds) {
    const item = _micById(id);
    const start = multiDragStartPositions.get(id);
    if (item && start) out.push({ kind: 'mic', id, item, start });
  }
  for (const id of multiInstIds) {
    const item = _chairById(id);
    const start = multiDragStartPositions.get('inst_' + id);
    if (item && start) out.push({ kind: 'inst', id, item, start });
  }
  return out;
}

// Shift+press: the single selection (mic first or chair first) joins the
// group before the pressed item is toggled.
function _joinSingleSelection(chairFirst) {
  const joinMic = () => {
    if (selectedId != null && multiCount() === 0) {
      const m = _micById(selectedId);
      if (m) multiMicIds.add(m.id);
    }
  };
  const joinChair = () => {
    if (selectedInstId != null && multiCount() === 0) {
      const c = _chairById(selectedInstId);
      if (c) multiInstIds.add(c.id);
    }
  };
  if (chairFirst) { joinChair(); joinMic(); } else { joinMic(); joinChair(); }
  selectedId = null;
  selectedInstId = null;
  _hideMicEditor();
}

function _startGroupGesture(ev, floor) {
  multiDragLastPos = { x: floor.x, z: floor.z };
  _startGrab(ev, floor);
  snapshotGroupDragStart();
}

function _onStageMouseDown(ev) {
  invalidateCanvasRect();
  const p = _canvasPoint(ev);
  if (placingMode) {
    const f = _floorAt(p);
    const at = _placePoint(f.x, f.z);
    placeMicAt(at.x, at.z);
    return;
  }
  const mic = hitTestMic(p.sx, p.sy);
  if (mic) {
    _haltAutoRotate();
    if (ev.shiftKey) {
      _joinSingleSelection(false);
      addToMultiSelect(mic, 'mic');
      updateMultiSelectionBar();
      _startGroupGesture(ev, _floorAt(p));
      draw();
    } else if (multiMicIds.has(mic.id)) {
      _startGroupGesture(ev, _floorAt(p));
      _setCursor('grabbing');
      draw();
    } else {
      clearMultiSelect();
      draggingMic = mic;
      dragStartPos = { x: mic.x, z: mic.z };
      _startGrab(ev, _floorAt(p));
      selectMic(mic.id);
      _setCursor('grabbing');
    }
    return;
  }
  const chair = _layerShown() ? hitTestInstrument(p.sx, p.sy) : null;
  if (chair) {
    _haltAutoRotate();
    if (ev.shiftKey) {
      _joinSingleSelection(true);
      addToMultiSelect(chair, 'inst');
      updateMultiSelectionBar();
      _startGroupGesture(ev, _floorAt(p));
      _markSeatingRows();
      draw();
    } else if (multiInstIds.has(chair.id)) {
      _startGroupGesture(ev, _floorAt(p));
      _setCursor('grabbing');
      _markSeatingRows();
      draw();
    } else {
      clearMultiSelect();
      selectedInstId = chair.id;
      selectedId = null;
      _hideMicEditor();
      showSelectionBar('Instrument', _chairBarText(chair));
      draggingInst = chair;
      instDragStart = { x: chair.x, z: chair.z };
      _startGrab(ev, _floorAt(p));
      _setCursor('grabbing');
      _markSeatingRows();
      draw();
    }
    return;
  }
  if (!ev.shiftKey && _layerShown() && PANELS.length) {
    const panel = hitTestPanel(p.sx, p.sy);
    if (panel) {
      _haltAutoRotate();
      selectPanel(panel);
      draggingPanel = panel;
      panelDragStart = { x: panel.x, z: panel.z };
      _startGrab(ev, _floorAt(p));
      _panelsBeforeDrag = _copyAll(PANELS);
      _setCursor('grabbing');
      return;
    }
  }
  if (ev.shiftKey || _tool() === 'multi') {
    marqueeActive = true;
    marqueeStartSX = marqueeEndSX = p.sx;
    marqueeStartSY = marqueeEndSY = p.sy;
    _setCursor('crosshair');
    draw();
    return;
  }
  if (multiCount() > 0 || selectedInstId != null || selectedId != null) {
    selectedInstId = null;
    selectedId = null;
    clearMultiSelect();
    hideSelectionBar();
    _hideMicEditor();
    _markSeatingRows();
    draw();
  }
  // Orbit and pan belong to the stage view's camera.
  _cameraMouseDown(ev);
}

function _groupDragStep(ev) {
  if (!_grab) _startGrab(ev, multiDragLastPos);
  const off = _grabOffset(ev);
  if (!off) return;
  let { dx, dz } = off;
  multiDragActive = true;
  const members = _groupMembers();
  ({ dx, dz } = _limitGroupOffset(dx, dz, members.map((m) => ({ kind: m.kind, x: m.start.x, z: m.start.z }))));
  for (const m of members) {
    const grid = m.kind === 'inst' ? 0.5 : 0.1;
    m.item.x = _tidy(_snap(m.start.x + dx, grid));
    m.item.z = _tidy(_snap(m.start.z + dz, grid));
  }
  draw();
  _dragFeedback(_groupMoveReadout(members.length, dx));
}

function _endGroupDrag() {
  multiDragActive = false;
  const moves = [];
  let chairs = false;
  let micsMoved = false;
  for (const m of _groupMembers()) {
    if (m.kind === 'inst') chairs = true;
    else micsMoved = true;
    if (m.item.x !== m.start.x || m.item.z !== m.start.z) {
      moves.push({ kind: m.kind, id: m.id, x: m.start.x, z: m.start.z });
    }
  }
  multiDragStartPositions.clear();
  multiDragLastPos = null;
  _grab = null;
  commitChange(moves.length ? { type: 'move-group', moves } : null, { mics: micsMoved, seating: chairs });
  _idleReadout();
  _setCursor('grab');
}

function _dragPanelTo(ev) {
  const off = _grabOffset(ev);
  if (!off) return;
  const at = _placeIn(STAGE_AREAS.panel, panelDragStart.x + off.dx, panelDragStart.z + off.dz);
  draggingPanel.x = at.x;
  draggingPanel.z = at.z;
  draw();
  _dragFeedback(_posReadout(draggingPanel.label || 'gobo', undefined, at.x, at.z));
}

function _dragChairTo(ev) {
  const off = _grabOffset(ev);
  if (!off) return;
  const area = VENUE === 'studio' ? STAGE_AREAS.studioInst : STAGE_AREAS.inst;
  const at = _placeIn(area, instDragStart.x + off.dx, instDragStart.z + off.dz);
  draggingInst.x = at.x;
  draggingInst.z = at.z;
  draw();
  const color = instColor(draggingInst);
  _dragFeedback(_posReadout(draggingInst.label == null ? '' : draggingInst.label, color, at.x, at.z));
}

function _dragMicTo(ev) {
  const off = _grabOffset(ev);
  if (!off) return;
  const at = _placeIn(STAGE_AREAS.mic, dragStartPos.x + off.dx, dragStartPos.z + off.dz);
  draggingMic.x = at.x;
  draggingMic.z = at.z;
  draw();
  _dragFeedback(_posReadout(draggingMic.name || '', draggingMic.color, at.x, at.z),
    editingId === draggingMic.id ? draggingMic : null);
}

function _onStageMouseMove(ev) {
  const p = _canvasPoint(ev);
  const left = (ev.buttons & 1) === 1;
  if (marqueeActive) {
    if (left) {
      marqueeEndSX = p.sx;
      marqueeEndSY = p.sy;
      draw();
    } else {
      finishMarquee();
    }
    return;
  }
  if (multiCount() > 0 && multiDragLastPos && left) {
    _groupDragStep(ev);
    _setCursor('grabbing');
    return;
  }
  if (multiCount() > 0 && ev.buttons === 0) multiDragLastPos = null;
  if (draggingPanel) { _dragPanelTo(ev); return; }
  if (draggingInst) { _dragChairTo(ev); return; }
  if (draggingMic) { _dragMicTo(ev); return; }
  if (_cameraMouseMove(ev)) return;
  const overItem = hitTestMic(p.sx, p.sy) || (_layerShown() && hitTestInstrument(p.sx, p.sy));
  _setCursor(overItem ? 'grab' : _toolCursor());
  if (!placingMode) {
    const f = _floorAt(p);
    if (Number.isFinite(f.x) && Number.isFinite(f.z)) _dragFeedback('<b>' + escHtml(posLabelShort(f.x, f.z)) + '</b>');
  }
}

function _endPanelDragSafe() {
  _dropDragFeedback();
  _grab = null;
  _endPanelDrag();
}

function _endChairDrag() {
  _dropDragFeedback();
  const c = draggingInst;
  const moved = instDragStart && (c.x !== instDragStart.x || c.z !== instDragStart.z);
  const entry = moved ? { type: 'move', kind: 'inst', id: c.id, x: instDragStart.x, z: instDragStart.z } : null;
  draggingInst = null;
  instDragStart = null;
  _grab = null;
  commitChange(entry, { seating: true });
}

function _endMicDrag() {
  _dropDragFeedback();
  const m = draggingMic;
  const moved = dragStartPos && (m.x !== dragStartPos.x || m.z !== dragStartPos.z);
  const entry = moved ? { type: 'move', kind: 'mic', id: m.id, x: dragStartPos.x, z: dragStartPos.z } : null;
  if (editingId === m.id) _syncEditPosFields(m);
  draggingMic = null;
  dragStartPos = null;
  _grab = null;
  commitChange(entry, { mics: true });
}

function _cameraBusy() {
  return isPanning || isDragging;
}

function _stopCamera() {
  _cameraMouseUp();
}

function _onStageMouseUp(ev) {
  if (marqueeActive) {
    const p = _canvasPoint(ev);
    marqueeEndSX = p.sx;
    marqueeEndSY = p.sy;
    finishMarquee();
    _setCursor(_toolCursor());
    return;
  }
  if (multiDragActive) {
    _endGroupDrag();
    return;
  }
  if (multiCount() > 0) {
    multiDragLastPos = null;
    _grab = null;
    _setCursor('grab');
  }
  if (draggingPanel) {
    _endPanelDragSafe();
    _setCursor('default');
  } else if (draggingInst) {
    _endChairDrag();
    _setCursor('default');
    _releaseHold();
  } else if (draggingMic) {
    _endMicDrag();
    _setCursor('default');
    _releaseHold();
  } else {
    _stopCamera();
    _setCursor(_tool() === 'pan' ? 'move' : 'default');
  }
}

function _onStageMouseLeave() {
  if (marqueeActive || multiDragActive) return;
  if (draggingMic) _endMicDrag();
  if (draggingPanel) _endPanelDragSafe();
  if (draggingInst) _endChairDrag();
  _stopCamera();
  _releaseHold();
  _idleReadout();
}

function _onPageMouseMove(ev) {
  if (marqueeActive) {
    const p = _canvasPoint(ev);
    marqueeEndSX = p.sx;
    marqueeEndSY = p.sy;
    draw();
  } else if (multiDragLastPos && multiCount() > 0 && (ev.buttons & 1) === 1) {
    _groupDragStep(ev);
  }
}

function _onPageMouseUp(ev) {
  const active = _cameraBusy() || marqueeActive || draggingMic || draggingInst || draggingPanel || multiDragActive || multiDragLastPos;
  if (!active) return;
  _stopCamera();
  if (marqueeActive) {
    const p = _canvasPoint(ev);
    marqueeEndSX = p.sx;
    marqueeEndSY = p.sy;
    finishMarquee();
  }
  if (draggingMic) { _endMicDrag(); _releaseHold(); }
  if (draggingInst) { _endChairDrag(); _releaseHold(); }
  if (draggingPanel) _endPanelDragSafe();
  if (multiDragActive) _endGroupDrag();
  else { multiDragLastPos = null; _grab = null; }
  _setCursor(_toolCursor());
}

function _onStageWheel(ev) {
  ev.preventDefault();
  _cameraWheel(ev);
}

function finishMarquee() {
  marqueeActive = false;
  const r = _marqueeRect(marqueeStartSX, marqueeStartSY, marqueeEndSX, marqueeEndSY);
  if (r.right - r.left < 4 && r.bottom - r.top < 4) {
    draw();
    return;
  }
  if (selectedId != null && _micById(selectedId)) multiMicIds.add(selectedId);
  if (selectedInstId != null && _chairById(selectedInstId)) multiInstIds.add(selectedInstId);
  selectedId = null;
  selectedInstId = null;
  let hits = 0;
  for (const m of mics) {
    if (_inRect(r, project(num(m.x, 0), 0, num(m.z, 0)))) { multiMicIds.add(m.id); hits++; }
  }
  if (_layerShown()) {
    for (const c of _chairList()) {
      if (_inRect(r, project(num(c.x, 0), 0, num(c.z, 0)))) { multiInstIds.add(c.id); hits++; }
    }
  }
  if (hits > 0) {
    selectedId = null;
    selectedInstId = null;
    _hideMicEditor();
    snapshotGroupDragStart();
    updateMultiSelectionBar();
    _markSeatingRows();
    toast(hits + ' item' + (hits > 1 ? 's' : '') + ' selected', 'info', 1500);
  }
  draw();
}

// Double-click on the floor places a microphone, unless a microphone or a
// shown chair is within reach (panels do not block it).
function _onStageDblClick(ev) {
  if (placingMode) return;
  const p = _canvasPoint(ev);
  if (hitTestMic(p.sx, p.sy)) return;
  if (_layerShown() && hitTestInstrument(p.sx, p.sy)) return;
  const f = _floorAt(p);
  if (!Number.isFinite(f.x) || !Number.isFinite(f.z)) return;
  const at = _placePoint(f.x, f.z);
  placeMicAt(at.x, at.z);
}

function _onStageContextMenu(ev) {
  const p = _canvasPoint(ev);
  const m = hitTestMic(p.sx, p.sy);
  if (!m) return;
  ev.preventDefault();
  showMicCtxMenu(m.id, ev.clientX, ev.clientY);
}

function _onPageClickForCtxMenu(ev) {
  const menu = _elById('micCtxMenu');
  if (!menu || menu.style.display !== 'block') return;
  if (!menu.contains(ev.target)) hideMicCtxMenu();
}

// The stage view binds camera-only listeners to the canvas as well. These
// handlers run first (capture phase on the target) and call the camera's
// functions themselves for orbit, pan and zoom, so they stop the event there
// and one press never both drags a microphone and orbits the view. Moves and
// releases of a drag that began elsewhere (the side panel's resize handle
// passing over the stage) travel on to the page's own listeners.
function _gestureActive() {
  return !!(marqueeActive || draggingMic || draggingInst || draggingPanel || multiDragActive || multiDragLastPos ||
    _cameraBusy());
}

function _stopAndRun(handler, when) {
  return (ev) => {
    if (!when || when(ev)) ev.stopImmediatePropagation();
    handler(ev);
  };
}

// Called once by the start-up sequence; safe to call again.
function _installStageMouse() {
  if (_stageMouseInstalled) return true;
  const cv = _stageCanvas();
  if (!cv) return false;
  const capture = { capture: true };
  cv.addEventListener('mousedown', _stopAndRun(_onStageMouseDown), capture);
  cv.addEventListener('mousemove', _stopAndRun(_onStageMouseMove, (ev) => ev.buttons === 0 || _gestureActive()), capture);
  cv.addEventListener('mouseup', _stopAndRun(_onStageMouseUp, _gestureActive), capture);
  cv.addEventListener('mouseleave', _stopAndRun(_onStageMouseLeave), capture);
  cv.addEventListener('wheel', _stopAndRun(_onStageWheel), { capture: true, passive: false });
  cv.addEventListener('dblclick', _onStageDblClick);
  cv.addEventListener('contextmenu', _onStageContextMenu);
  document.addEventListener('mousemove', _onPageMouseMove);
  document.addEventListener('mouseup', _onPageMouseUp);
  document.addEventListener('click', _onPageClickForCtxMenu);
  _stageMouseInstalled = true;
  return true;
}

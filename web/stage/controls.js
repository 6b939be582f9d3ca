// Camera controls of the stage toolbar: sliders, auto-rotation, pointer tool
// and the view reset.

function _stageMicCopies(list) {
  return (Array.isArray(list) ? list : []).map((m) => ({ ...m }));
}

function updateCamera() {
  _cameraUserSet = true;
  const read = (id, fallback) => {
    const el = _stageEl(id);
    return el ? num(el.value, fallback) : fallback;
  };
  azimuth = read('azimuth', azimuth);
  elevation = read('elevation', elevation);
  zoom = read('zoomSlider', zoom);
  // The camera is stored with the session.
  sessionChanged({});
}

function _setRotateButton(on) {
  const b = _stageEl('btnRotate');
  if (!b) return;
  b.style.borderColor = on ? 'var(--accent)' : '';
  b.style.color = on ? 'var(--accent)' : '';
}

function toggleRotate() {
  autoRotate = !autoRotate;
  _setRotateButton(autoRotate);
  if (autoRotate) {
    rotateInterval = setInterval(() => {
      azimuth = (azimuth + 0.4) % 360;
      const s = _stageEl('azimuth');
      if (s) s.value = String(azimuth);
      draw();
    }, 30);
  } else {
    clearInterval(rotateInterval);
    rotateInterval = null;
  }
}

// Pressing on an item or starting an orbit stops the rotation.
function _stopAutoRotate() {
  if (!autoRotate) return;
  autoRotate = false;
  clearInterval(rotateInterval);
  rotateInterval = null;
  _setRotateButton(false);
}

const _TOOL_BUTTONS = { orbit: 'btnToolOrbit', pan: 'btnToolPan', multi: 'btnToolMulti' };
const _TOOL_CURSORS = { orbit: 'grab', pan: 'move', multi: 'cell' };

function setTool(tool) {
  if (!Object.prototype.hasOwnProperty.call(_TOOL_BUTTONS, tool)) return;
  const leavingMulti = activeTool === 'multi' && tool !== 'multi';
  activeTool = tool;
  for (const [t, id] of Object.entries(_TOOL_BUTTONS)) {
    const b = _stageEl(id);
    if (b) b.classList.toggle('tool-active', t === tool);
  }
  if (leavingMulti) {
    clearMultiSelect();
    hideSelectionBar();
    draw();
  }
  if (canvas) canvas.style.cursor = _TOOL_CURSORS[tool];
}

// "⌖ Reset": default view, the seating and microphones as loaded. It can
// throw away placed microphones with one click, so it is one undoable step.
function resetCamera() {
  _cameraUserSet = false;
  _applyDefaultView();
  const micsBefore = _stageMicCopies(mics);
  const instBefore = _copyInstruments(INSTRUMENTS);
  const useSnapshot = VENUE === 'studio' && _instrumentsSnapshot.length > 0;
  _refillInstruments(useSnapshot ? _instrumentsSnapshot : _instrumentsOriginal);
  if (_micsLoadedSnapshot.length > 0) mics = _stageMicCopies(_micsLoadedSnapshot);
  clearSelection();
  commitChange({
    type: 'view-reset',
    micsBefore, micsAfter: _stageMicCopies(mics),
    instBefore, instAfter: _copyInstruments(INSTRUMENTS),
  }, { mics: true, seating: true });
  toast('View, layout and mic positions reset', 'info', 2000);
}



// Camera gestures with the mouse on the empty stage: orbit (left button with
// the orbit tool), pan (middle button, or the pan tool) and wheel zoom. The
// stage's mouse handlers pick items first and hand presses on the empty
// floor, moves and wheel turns to these functions.

// Starts an orbit or a pan; answers whether one started.
function _cameraMouseDown(e) {
  if (e.button === 1) {
    isPanning = true;
    if (e.preventDefault) e.preventDefault();
    if (canvas) canvas.style.cursor = 'move';
  } else if (activeTool === 'pan') {
    isPanning = true;
    if (canvas) canvas.style.cursor = 'grabbing';
  } else if (activeTool === 'orbit') {
    isDragging = true;
    _stopAutoRotate();
  } else {
    return false;
  }
  lastMX = e.clientX;
  lastMY = e.clientY;
  return true;
}

// Moves the camera while a gesture runs; answers whether it did.
function _cameraMouseMove(e) {
  if (!isPanning && !isDragging) return false;
  const dx = e.clientX - lastMX;
  const dy = e.clientY - lastMY;
  lastMX = e.clientX;
  lastMY = e.clientY;
  _cameraUserSet = true;
  if (isPanning) {
    panX += dx;
    panY += dy;
  } else {
    azimuth = (azimuth + 0.4 * dx + 360) % 360;
    elevation = _camClamp(elevation - 0.3 * dy, 10, 85);
    _syncCameraSliders();
  }
  draw();
  return true;
}

// Ends an orbit or a pan; answers whether one was running.
function _cameraMouseUp() {
  const was = isPanning || isDragging;
  isPanning = false;
  isDragging = false;
  if (was && canvas) canvas.style.cursor = activeTool === 'pan' ? 'move' : 'default';
  return was;
}

function _cameraWheel(e) {
  if (e.preventDefault) e.preventDefault();
  _cameraUserSet = true;
  zoom = _camClamp(zoom - 0.008 * e.deltaY, 2, 30);
  _syncCameraSliders();
  draw();
}

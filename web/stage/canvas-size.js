// Sizing of the stage canvas to its pane and to the display's pixel ratio:
// the backing store is the CSS size times the ratio (capped at 2), so lines
// and labels stay sharp on HiDPI screens.

function _stageEl(id) {
  return typeof document !== 'undefined' ? document.getElementById(id) : null;
}

// Puts the placing indicator (and, on narrow windows, the read-out) just
// below the top of the canvas, under the toolbar.
function _layoutStagePills() {
  if (!canvas) return;
  const top = (canvas.offsetTop || 0) + 8;
  const ind = _stageEl('placingIndicator');
  if (ind) ind.style.top = top + 'px';
  const cd = _stageEl('coordDisplay');
  if (cd) {
    if (_isNarrowWindow()) cd.style.top = top + 'px';
    else cd.style.removeProperty('top');
  }
  _avoidHintOverlap();
}

// What a resize may change: the canvas's size in both kinds of pixel, and
// the view, which follows the size until the user sets it.
function _sizeAndView() {
  return [canvas.width, canvas.height, canvas.style.width, _dpr, azimuth, elevation, zoom, panX, panY].join(' ');
}

// Sizes the canvas to its pane and paints at once, since a new size clears
// it. A resize that changes neither the size nor the view leaves the canvas
// as it is painted (setting a size, even the same one, would clear it).
function resizeCanvas() {
  if (!canvas) return;
  const before = _sizeAndView();
  invalidateCanvasRect();
  _layoutStagePills();
  const parent = canvas.parentElement;
  const w = (parent && parent.clientWidth) || 300;
  let h = canvas.clientHeight;
  if (!h) h = ((parent && parent.clientHeight) || 400) - 40;
  const ratio = typeof window !== 'undefined' ? window.devicePixelRatio : 1;
  _dpr = Math.min(ratio || 1, 2);
  const backingW = Math.round(Math.max(w, 1) * _dpr);
  const backingH = Math.round(Math.max(h, 1) * _dpr);
  if (canvas.width !== backingW || canvas.height !== backingH) {
    canvas.width = backingW;
    canvas.height = backingH;
  }
  canvas.style.width = Math.max(w, 1) + 'px';
  const fs = _stageEl('fsFloatBtn');
  if (fs) fs.style.top = (canvas.offsetTop || 0) + 8 + 'px';

  if (!_viewInitialized && _vh() > 100) {
    if (_cameraUserSet && _cameraFitsHere()) {
      panY = Math.abs(zoom - 5) < 0.01 ? _defaultPanY() : _centredPanY(zoom);
    } else if (_cameraUserSet) {
      _refitKeepingAngles();
    } else {
      _applyDefaultView();
    }
    _viewInitialized = true;
  } else if (_viewInitialized && !_cameraUserSet && _vh() > 100) {
    _applyDefaultView();
  }

  if (_sizeAndView() === before) return;
  // Resizing cleared the canvas: paint now rather than a frame later.
  if (!ctx) return;
  try {
    ctx.save();
    try {
      _draw(_vw(), _vh());
    } finally {
      ctx.restore();
    }
  } catch (err) {
    draw();
  }
}

// The pending animation frame of a coalesced resize, 0 when none.
let _resizeRaf = 0;

// Several requests before the next frame give one resize.
function requestResize() {
  invalidateCanvasRect();
  if (_resizeRaf) return;
  _resizeRaf = requestAnimationFrame(() => {
    _resizeRaf = 0;
    try { resizeCanvas(); } catch (err) { /* the next request tries again */ }
  });
}

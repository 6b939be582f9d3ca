// Hooks the stage view up to the page once it has been parsed: the camera's
// mouse gestures and the idle read-out. Controls call their functions from
// the markup.

function initStageView() {
  if (!canvas) {
    canvas = _findStageCanvas();
    ctx = canvas ? canvas.getContext('2d') : null;
  }
  if (!canvas) return;
  _installStageMouse();
  canvas.style.cursor = _TOOL_CURSORS[activeTool];
  if (document.fonts && typeof document.fonts.addEventListener === 'function') {
    document.fonts.addEventListener('loadingdone', () => _textWidthCache.clear());
  }
  setCoordDisplay(idleCoordHTML());
}

// The expanded stage view: a layout state of the page (the stage pane covers
// the window), not the platform's full-screen mode.
let _fsExitBtn = null;

const FS_EXIT_BUTTON_STYLE = [
  'order:-1', 'padding:6px 14px', 'background:rgba(10,12,16,0.92)', 'color:#c8a96e',
  'border:1px solid #c8a96e88', 'border-radius:5px', 'font-size:12px', 'font-family:var(--mono)',
  'letter-spacing:0.04em', 'min-height:36px', 'cursor:pointer',
].join(';');

function _ensureFsExitButton() {
  if (_fsExitBtn) return _fsExitBtn;
  const btn = document.createElement('button');
  btn.type = 'button';
  btn.id = 'fsExitBtn';
  btn.textContent = 'Exit Fullscreen';
  btn.setAttribute('style', FS_EXIT_BUTTON_STYLE);
  btn.addEventListener('click', () => toggleFullscreen());
  const host = document.getElementById('stageToolbar') || document.body;
  host.insertBefore(btn, host.firstChild);
  _fsExitBtn = btn;
  return btn;
}

function _isFullscreen() {
  const pane = document.querySelector('.stage-pane');
  return !!(pane && pane.classList.contains('fake-fullscreen'));
}

function toggleFullscreen() {
  const pane = document.querySelector('.stage-pane');
  if (!pane) return;
  const on = pane.classList.toggle('fake-fullscreen');
  const bar = document.getElementById('selectionBar');
  if (bar) {
    bar.style.top = '';
    bar.style.bottom = '';
  }
  document.body.classList.toggle('has-fullscreen', on);
  if (on) _ensureFsExitButton().style.display = '';
  else if (_fsExitBtn) _fsExitBtn.style.display = 'none';
  const headerBtn = document.getElementById('btnFullscreen');
  if (headerBtn) {
    headerBtn.title = on ? 'Exit expanded view' : 'Expand stage view';
    headerBtn.classList.toggle('fs-active', on);
  }
  const floatBtn = document.getElementById('fsFloatBtn');
  if (floatBtn) {
    floatBtn.textContent = on ? '\u2715' : '\u26f6';
    const label = on ? 'Exit fullscreen' : 'Fullscreen stage';
    floatBtn.title = label;
    floatBtn.setAttribute('aria-label', label);
  }
  setTimeout(() => {
    resizeCanvas();
  }, 80);
}

// The collapsible stage toolbar strip and the channel legend: plain toggles,
// nothing stored.
let _toolbarCollapsed = false;
let _legendCollapsed = true;

function _setToolbarCollapsed(collapsed) {
  const wrap = document.getElementById('toolbarWrap');
  if (!wrap) return false;
  _toolbarCollapsed = !!collapsed;
  wrap.classList.toggle('collapsed', _toolbarCollapsed);
  const icon = document.getElementById('toolbarToggleIcon');
  if (icon) icon.textContent = _toolbarCollapsed ? '\u25b8' : '\u25be';
  const toggle = document.getElementById('toolbarToggle');
  if (toggle) toggle.setAttribute('aria-expanded', _toolbarCollapsed ? 'false' : 'true');
  return true;
}

function toggleToolbar() {
  if (!_setToolbarCollapsed(!_toolbarCollapsed)) return;
  requestResize();
}

function _setLegendCollapsed(collapsed) {
  const box = document.getElementById('legendBox');
  if (!box) return false;
  _legendCollapsed = !!collapsed;
  box.classList.toggle('collapsed', _legendCollapsed);
  const toggle = document.getElementById('legendToggle');
  if (toggle) {
    toggle.textContent = _legendCollapsed ? '\u229e' : '\u2715';
    toggle.setAttribute('aria-expanded', _legendCollapsed ? 'false' : 'true');
  }
  return true;
}

function toggleLegend() {
  _setLegendCollapsed(!_legendCollapsed);
}

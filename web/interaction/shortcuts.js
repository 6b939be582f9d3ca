// The shortcuts dialog: opened by the toolbar's "?" button, the "?" key and
// the menu's Keyboard Shortcuts; closed by Esc, its Close button or a click
// on its backdrop.

let _shortcutsReturnFocus = null;

function _shortcutsModal() {
  return _elById('shortcutsModal');
}

function openShortcuts() {
  const modal = _shortcutsModal();
  if (!modal || modal.classList.contains('active')) return;
  const active = document.activeElement;
  _shortcutsReturnFocus = active && active !== document.body ? active : null;
  modal.classList.add('active');
  const close = modal.querySelector('.shortcuts-close');
  if (close) close.focus();
}

function closeShortcuts() {
  const modal = _shortcutsModal();
  if (!modal) return;
  modal.classList.remove('active');
  const back = _shortcutsReturnFocus;
  _shortcutsReturnFocus = null;
  if (back && back.isConnected && typeof back.focus === 'function') back.focus();
}

function toggleShortcuts() {
  const modal = _shortcutsModal();
  if (!modal) return;
  if (modal.classList.contains('active')) closeShortcuts();
  else openShortcuts();
}

function _shortcutsBackdropClick(e) {
  if (e.target === e.currentTarget) closeShortcuts();
}

// Tab strips from the keyboard: Enter or Space activates the focused tab;
// the arrow keys, Home and End move to another tab of the same strip and
// activate it. Listening on the window in the capture phase keeps these keys
// from also reaching the page's shortcuts (an arrow on a tab never nudges).

const TAB_STRIP_MOVES = Object.freeze({
  ArrowRight: (i, n) => (i + 1) % n,
  ArrowLeft: (i, n) => (i - 1 + n) % n,
  Home: () => 0,
  End: (i, n) => n - 1,
});

function _isTabKey(key) {
  return key === 'Enter' || key === ' ' || Object.prototype.hasOwnProperty.call(TAB_STRIP_MOVES, key);
}

function _stripTabs(tab) {
  const parent = tab.parentElement;
  if (!parent) return [tab];
  return [...parent.children].filter((el) => el.getAttribute('role') === 'tab');
}

function _onTabStripKey(e) {
  const tab = e.target;
  if (!tab || typeof tab.getAttribute !== 'function' || tab.getAttribute('role') !== 'tab') return;
  if (!_isTabKey(e.key)) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  if (e.key === 'Enter' || e.key === ' ') {
    tab.click();
    return;
  }
  const tabs = _stripTabs(tab);
  const i = Math.max(0, tabs.indexOf(tab));
  const next = tabs[TAB_STRIP_MOVES[e.key](i, tabs.length)];
  if (!next) return;
  next.focus();
  next.click();
}

function _installTabStripKeys() {
  try {
    window.addEventListener('keydown', _onTabStripKey, true);
  } catch (err) { /* tabs still answer clicks */ }
}

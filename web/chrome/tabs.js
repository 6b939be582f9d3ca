// The three tabs of the side panel, in bar order. A tab's key names its
// content element: "tab-" + key.
const PANEL_TAB_KEYS = Object.freeze(['mics', 'export', 'stageplot']);

function _panelTabButtons() {
  const bar = document.querySelector('#sidePanel [role="tablist"]');
  return bar ? [...bar.querySelectorAll('[role="tab"]')] : [];
}

function switchTab(key) {
  const buttons = _panelTabButtons();
  PANEL_TAB_KEYS.forEach((tabKey, i) => {
    const btn = buttons[i];
    if (!btn) return;
    const on = tabKey === key;
    btn.classList.toggle('active', on);
    btn.setAttribute('aria-selected', on ? 'true' : 'false');
  });
  for (const el of document.querySelectorAll('#sidePanel .tab-content')) el.classList.remove('active');
  const content = document.getElementById('tab-' + key);
  if (content) content.classList.add('active');
  // The input list is built on demand: it may be stale after edits elsewhere.
  if (key === 'export') renderInputTable();
}

// Tabs are focusable and answer clicks, whatever markup they came with.
function _initPanelTabs() {
  _panelTabButtons().forEach((btn, i) => {
    const key = PANEL_TAB_KEYS[i];
    if (!key) return;
    if (!btn.hasAttribute('tabindex')) btn.tabIndex = 0;
    if (!btn.hasAttribute('aria-selected')) btn.setAttribute('aria-selected', btn.classList.contains('active') ? 'true' : 'false');
    if (btn.hasAttribute('onclick')) return;
    btn.addEventListener('click', () => switchTab(key));
  });
}

// The Save drop-down beside the header's Save button.

const _SAVE_MENU_WIDTH = 290;
let _saveMenuOutsideInstalled = false;

// Every item closes the menu first.
function _saveMenuRun(action, arg) {
  hideSaveMenu();
  action(arg);
}

function _saveMenuOpen() {
  const menu = document.getElementById('saveMenu');
  return !!menu && !menu.hidden;
}

function _installSaveMenuOutsideClick() {
  if (_saveMenuOutsideInstalled) return;
  _saveMenuOutsideInstalled = true;
  document.addEventListener('click', (e) => {
    if (!_saveMenuOpen()) return;
    const menu = document.getElementById('saveMenu');
    const btn = document.getElementById('saveMenuBtn');
    if (menu.contains(e.target) || (btn && btn.contains(e.target))) return;
    hideSaveMenu();
  });
}

function toggleSaveMenu(event) {
  if (event && typeof event.stopPropagation === 'function') event.stopPropagation();
  const menu = document.getElementById('saveMenu');
  const btn = document.getElementById('saveMenuBtn');
  if (!menu) return;
  if (menu.parentNode !== document.body) document.body.appendChild(menu);
  if (!menu.hidden) { hideSaveMenu(); return; }
  _installSaveMenuOutsideClick();
  menu.hidden = false;
  menu.style.display = '';
  if (btn) btn.setAttribute('aria-expanded', 'true');
  { try { _warmShare(); } catch (e) { /* only a warm-up */ } }
  const r = btn ? btn.getBoundingClientRect() : { bottom: 40, left: 10 };
  const width = Math.min(_SAVE_MENU_WIDTH, window.innerWidth - 20);
  menu.style.width = width + 'px';
  menu.style.top = Math.round(r.bottom + 6) + 'px';
  menu.style.left = Math.round(Math.max(10, Math.min(r.left, window.innerWidth - width - 10))) + 'px';
  menu.style.maxHeight = Math.max(120, window.innerHeight - r.bottom - 16) + 'px';
  menu.style.overflowY = 'auto';
  // A keyboard activation reports no clicks: move the focus into the menu.
  if (event && event.detail === 0) {
    const first = menu.querySelector('button, a');
    if (first) first.focus();
  }
}

function hideSaveMenu() {
  const menu = document.getElementById('saveMenu');
  if (!menu) return;
  const hadFocus = menu.contains(document.activeElement);
  menu.hidden = true;
  const btn = document.getElementById('saveMenuBtn');
  if (btn) btn.setAttribute('aria-expanded', 'false');
  if (hadFocus && btn) btn.focus();
}

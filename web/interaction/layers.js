// The layers Esc closes, topmost first. Only the first open one closes per
// press, so a dialog opened over a menu goes before the menu.
//
// Each layer names its element, how to tell that it is open, and how its
// owner closes it.

function _hasClass(name) {
  return (el) => el.classList.contains(name);
}

const ESC_LAYERS = Object.freeze([
  { id: 'preflightModal', isOpen: _hasClass('active'), close: () => closePreflight() },
  { id: 'historyModal', isOpen: _hasClass('active'), close: () => closeHistory() },
  { id: 'settingsModal', isOpen: _hasClass('open'), close: () => closeSettings(), openClass: 'open' },
  { id: 'photoModal', isOpen: _hasClass('active'), close: () => closePhotoModal() },
  { id: 'shortcutsModal', isOpen: _hasClass('active'), close: () => closeShortcuts() },
  { id: 'saveMenu', isOpen: (el) => !el.hidden, close: () => hideSaveMenu() },
  { id: 'micCtxMenu', isOpen: (el) => el.style.display === 'block', close: () => hideMicCtxMenu() },
]);


// Closes the topmost open layer; answers whether there was one.
function _closeTopLayer() {
  for (const layer of ESC_LAYERS) {
    const el = _elById(layer.id);
    if (!el || !layer.isOpen(el)) continue;
    try {
      layer.close();
    } catch (err) {
      // A failing owner must not leave the user stuck behind its dialog.
      if (layer.isOpen(el)) el.classList.remove(layer.openClass || 'active');
    }
    return true;
  }
  return false;
}

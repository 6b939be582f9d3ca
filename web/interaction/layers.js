// The layers Esc closes, topmost first. Only the first open one closes per
// press, so a dialog opened over a menu goes before the menu.
//
// Each layer names its element, how to tell that it is open, and the function
// of its owner that closes it. The owner's function is looked up when the key
// arrives: some of these dialogs belong to subsystems a page may lack, and a
// dialog shown without its owner's close function still closes by its class.

function _hasClass(name) {
  return (el) => el.classList.contains(name);
}

const ESC_LAYERS = Object.freeze([
  { id: 'onboardingModal', isOpen: _hasClass('active'), close: 'dismissOnboarding' },
  { id: 'preflightModal', isOpen: _hasClass('active'), close: 'closePreflight' },
  { id: 'historyModal', isOpen: _hasClass('active'), close: 'closeHistory' },
  { id: 'settingsModal', isOpen: _hasClass('open'), close: 'closeSettings', openClass: 'open' },
  { id: 'photoModal', isOpen: _hasClass('active'), close: 'closePhotoModal' },
  { id: 'templatesModal', isOpen: _hasClass('active'), close: 'closeTemplatesModal' },
  { id: 'shortcutsModal', isOpen: _hasClass('active'), close: 'closeShortcuts' },
  { id: 'installModal', isOpen: _hasClass('active'), close: 'closeInstallPanel' },
  { id: 'installCoach', isOpen: _hasClass('active'), close: 'closeInstallCoach' },
  { id: 'saveMenu', isOpen: (el) => !el.hidden, close: 'hideSaveMenu' },
  { id: 'micCtxMenu', isOpen: (el) => el.style.display === 'block', close: 'hideMicCtxMenu' },
]);

function _closeLayer(layer, el) {
  const fn = globalThis[layer.close];
  if (typeof fn === 'function') fn();
  else if (layer.id === 'saveMenu') el.hidden = true;
  else if (layer.id === 'micCtxMenu') el.style.display = 'none';
  else el.classList.remove(layer.openClass || 'active');
}

// Closes the topmost open layer; answers whether there was one.
function _closeTopLayer() {
  for (const layer of ESC_LAYERS) {
    const el = _elById(layer.id);
    if (!el || !layer.isOpen(el)) continue;
    try {
      _closeLayer(layer, el);
    } catch (err) {
      // A failing owner must not leave the user stuck behind its dialog.
      if (layer.isOpen(el)) el.classList.remove(layer.openClass || 'active');
    }
    return true;
  }
  return false;
}

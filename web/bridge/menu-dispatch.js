// What each item of the native menu bar does in the document. The host only
// forwards the item's id; the bridge script hands it to _dispatchMenu.
// The actions are arrows so the table can be built before the subsystems it
// calls have loaded.
const MENU_ACTIONS = Object.freeze({
  // The clear button asks for a second press; two calls arm and confirm it,
  // so New Session clears at once (undoable). With the button already armed,
  // the first call clears and the second finds nothing.
  new: () => {
    if (!_keepBeforeNewSession()) return;
    clearAllMics();
    clearAllMics();
  },
  open: () => loadSession(),
  save: () => saveSessionHtml(),
  backup: () => saveSession(),
  print: () => printChecked('plot'),
  undo: () => undo(),
  redo: () => redo(),
  templates: () => openTemplatesModal(),
  ai: () => openPhotoModal('mics'),
  settings: () => openSettings(),
  shortcuts: () => {
    const modal = document.getElementById('shortcutsModal');
    if (modal) modal.classList.add('active');
  },
});

// Runs the action of a menu id; anything else (unknown id, no id, a name of
// Object.prototype) does nothing. Errors of an action, thrown or rejected,
// are discarded: the action reports its own failures where it has any.
function _dispatchMenu(id) {
  if (typeof id !== 'string' || !Object.prototype.hasOwnProperty.call(MENU_ACTIONS, id)) return;
  try {
    const result = MENU_ACTIONS[id]();
    if (result && typeof result.then === 'function') result.then(null, () => {});
  } catch (err) { /* silent by design */ }
}

// What each item of the native menu bar does in the document. The host only
// forwards the item's id; the bridge script hands it to _dispatchMenu.
//
// Each action names the document functions it needs and checks them at call
// time: the table is built before the subsystems it calls are all present
// (and in a plain browser some never are).
const MENU_ACTIONS = Object.freeze({
  // The clear button asks for a second press; two calls arm and confirm it,
  // so New Session clears at once (undoable). With the button already armed,
  // the first call clears and the second finds nothing.
  new: () => {
    if (typeof clearAllMics !== 'function') return;
    clearAllMics();
    clearAllMics();
  },
  open: () => { if (typeof loadSession === 'function') return loadSession(); },
  save: () => { if (typeof saveSessionHtml === 'function') return saveSessionHtml(); },
  backup: () => { if (typeof saveSession === 'function') return saveSession(); },
  print: () => {
    if (typeof printChecked === 'function') return printChecked('plot');
    return window.print();
  },
  undo: () => { if (typeof undo === 'function') return undo(); },
  redo: () => { if (typeof redo === 'function') return redo(); },
  templates: () => { if (typeof openTemplatesModal === 'function') return openTemplatesModal(); },
  ai: () => { if (typeof openPhotoModal === 'function') return openPhotoModal('mics'); },
  settings: () => { if (typeof openSettings === 'function') return openSettings(); },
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

// Creating and removing microphones: placing on the stage, duplicating,
// the editor's two-click Delete, the two-click clear of all microphones and
// the mic context menu.

function addMic() {
  try { _layoutStagePills(); } catch (e) { /* layout only */ }
  hideSelectionBar();
  placingMode = true;
  const ind = _elById('placingIndicator');
  if (ind) ind.classList.add('active');
  const pane = _elById('stagePane');
  if (pane) pane.classList.add('placing');
  _setStageCursor('crosshair');
}

function cancelPlacing() {
  placingMode = false;
  const ind = _elById('placingIndicator');
  if (ind) ind.classList.remove('active');
  const pane = _elById('stagePane');
  if (pane) pane.classList.remove('placing');
  _setStageCursor('grab');
}

function _setStageCursor(c) {
  const cv = _elById('stage3d');
  if (cv) cv.style.cursor = c;
}

function placeMicAt(x, z) {
  const m = _newMicAt(x, z);
  mics.push(m);
  cancelPlacing();
  selectMic(m.id);
  commitChange({ type: 'add-mic', mic: { ...m } }, { mics: true });
  return m;
}

function duplicateMic(id) {
  const src = _micById(id);
  if (!src) return null;
  const { copy, mirrored, sourceName } = _duplicateOf(src);
  mics.push(copy);
  selectMic(copy.id);
  commitChange({ type: 'add-mic', mic: { ...copy } }, { mics: true });
  const tail = copy.name + ' (CH ' + copy.ch + ')';
  toast(mirrored ? 'Mirrored ' + sourceName + ' → ' + tail : 'Duplicated → ' + tail, 'ok', 2200);
  return copy;
}

function _editorDeleteBtn() {
  const f = _elById('editForm');
  return f ? f.querySelector('.btn.danger') : null;
}

function _disarmDelete() {
  clearTimeout(_delConfirmTimer);
  _delConfirmTimer = null;
  _delConfirmPending = false;
  const b = _editorDeleteBtn();
  if (b) {
    b.textContent = 'Delete';
    b.style.background = '';
    b.style.color = '';
  }
}

function deleteMic() {
  if (!_delConfirmPending) {
    _delConfirmPending = true;
    const b = _editorDeleteBtn();
    if (b) {
      b.textContent = '⚠ Confirm?';
      b.style.background = 'var(--accent3)';
      b.style.color = '#0a0c0f';
    }
    clearTimeout(_delConfirmTimer);
    _delConfirmTimer = setTimeout(_disarmDelete, 2500);
    return;
  }
  _disarmDelete();
  const m = _micById(editingId);
  if (!m) {
    cancelEdit();
    return;
  }
  _deleteOneMic(m, 'mic');
}

// Deleting one microphone, from the editor or from the stage selection: one
// undo step, the editor and the selection bar closed, and a notification
// that offers the undo. `unnamed` is the word shown for a mic without a name.
function _deleteOneMic(m, unnamed) {
  _removeMicById(m.id);
  selectedId = null;
  editingId = null;
  _hideMicEditor();
  hideSelectionBar();
  commitChange({ type: 'delete-mic', mic: { ...m } }, { mics: true });
  toast((m.name || unnamed) + ' deleted', 'info', 5000, _undoAction());
}

function _clearButtonLabel(btn) {
  if (!btn) return '✕ Clear';
  if (btn.dataset.clearLabel === undefined) btn.dataset.clearLabel = btn.textContent;
  return btn.dataset.clearLabel || '✕ Clear';
}

function _disarmClear() {
  clearTimeout(clearConfirmTimer);
  clearConfirmTimer = null;
  clearConfirmPending = false;
  const b = _clearArmedBtn;
  _clearArmedBtn = null;
  if (b) {
    b.textContent = _clearButtonLabel(b);
    b.style.background = '';
    b.style.borderColor = '';
    b.style.color = '';
  }
}

function clearAllMics(btn) {
  if (!mics.length) return;
  const isEl = btn && typeof btn === 'object' && btn.nodeType === 1;
  const button = isEl ? btn : _elById('clearBtn');
  if (!clearConfirmPending) {
    _clearButtonLabel(button);
    clearConfirmPending = true;
    _clearArmedBtn = button;
    if (button) {
      button.textContent = '⚠ Confirm Clear?';
      button.style.background = 'var(--accent3)';
      button.style.borderColor = 'var(--accent3)';
      button.style.color = '#0a0c0f';
    }
    clearConfirmTimer = setTimeout(_disarmClear, 3000);
    return;
  }
  _disarmClear();
  const before = mics.map((m) => ({ ...m }));
  mics = [];
  selectedId = null;
  editingId = null;
  _hideMicEditor();
  // The stored session is replaced by the autosave that follows, never
  // deleted first: a write that fails (or is held) must leave it as it was.
  hideSelectionBar();
  commitChange({ type: 'mics-set', label: 'clear all mics', before, after: [] }, { mics: true });
  toast('All mics cleared', 'info', 6000, _undoAction());
}

function showMicCtxMenu(id, clientX, clientY) {
  const menu = _elById('micCtxMenu');
  if (!menu) return;
  _ctxMicId = id;
  menu.style.display = 'block';
  let w = menu.offsetWidth;
  let h = menu.offsetHeight;
  if (!w || !h) { w = 170; h = 120; }
  const x = Math.max(8, Math.min(clientX, window.innerWidth - w - 8));
  const y = Math.max(8, Math.min(clientY, window.innerHeight - h - 8));
  menu.style.left = Math.round(x) + 'px';
  menu.style.top = Math.round(y) + 'px';
}

function hideMicCtxMenu() {
  const menu = _elById('micCtxMenu');
  if (menu) menu.style.display = 'none';
  _ctxMicId = null;
}

function ctxMenuAct(action) {
  const id = _ctxMicId;
  hideMicCtxMenu();
  if (id == null || !_micById(id)) return;
  if (action === 'edit') selectMic(id);
  else if (action === 'dup') duplicateMic(id);
  else if (action === 'delete') {
    selectMic(id);
    deleteSelected();
  }
}

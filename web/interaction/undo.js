// Undo and redo. Every edit of the stage records one entry describing how to
// go back; undo reverses the newest and hands it to the redo stack, redo
// re-applies it. The stacks live only as long as the page.

const MAX_UNDO = 50;
let undoStack = [];
let redoStack = [];

function _shallowCopy(rec) {
  return rec && typeof rec === 'object' ? { ...rec } : rec;
}

function _copyAll(list) {
  return Array.isArray(list) ? list.map(_shallowCopy) : [];
}

// Short form: pushUndo(id, x, z, kind) records a single move.
function pushUndo(entry, x, z, kind) {
  if (!entry || typeof entry !== 'object' || Array.isArray(entry)) {
    entry = { type: 'move', kind: kind || 'mic', id: entry, x, z };
  }
  undoStack.push(entry);
  while (undoStack.length > MAX_UNDO) undoStack.shift();
  redoStack.length = 0;
  _syncHistoryBtns();
}

function _undoDesc(e) {
  if (!e) return '';
  if (e.label) return String(e.label);
  switch (e.type) {
    case 'delete-mic': return 'delete ' + ((e.mic && e.mic.name) || 'mic');
    case 'delete-inst': return 'delete ' + ((e.inst && e.inst.label) || 'inst');
    case 'move-group': return 'move ' + (Array.isArray(e.moves) ? e.moves.length : 0) + ' items';
    case 'add-mic': return 'add ' + ((e.mic && e.mic.name) || 'mic');
    case 'edit-mic': return 'edit ' + ((e.after && e.after.name) || 'mic');
    case 'layout-set': return 'seating template';
    case 'mics-set': return 'mic template';
    case 'venue': return 'room change';
    case 'sketch-import': return 'sketch import';
    case 'view-reset': return 'view reset';
    case 'move': return 'move ' + (e.kind || 'item');
    default: return e.kind ? 'move ' + e.kind : e.type || 'change';
  }
}

function _syncHistoryBtns() {
  const pairs = [['btnUndo', undoStack, 'Undo: ', 'Nothing to undo'], ['btnRedo', redoStack, 'Redo: ', 'Nothing to redo']];
  for (const [id, stack, prefix, none] of pairs) {
    const btn = _elById(id);
    if (!btn) continue;
    const empty = stack.length === 0;
    btn.disabled = empty;
    btn.style.opacity = empty ? '0.4' : '1';
    btn.title = empty ? none : prefix + _undoDesc(stack[stack.length - 1]) + ' (' + stack.length + ')';
  }
}

function _micById(id) {
  return mics.find((m) => m.id === id) || null;
}

function _chairById(id) {
  return _chairList().find((c) => c.id === id) || null;
}

function _itemOf(kind, id) {
  return kind === 'inst' ? _chairById(id) : _micById(id);
}

function _sortMicsByChannel() {
  mics.sort((a, b) => num(a.ch, 0) - num(b.ch, 0));
}

function _removeMicById(id) {
  const i = mics.findIndex((m) => m.id === id);
  if (i >= 0) mics.splice(i, 1);
  return i >= 0;
}

function _removeChairById(id) {
  const list = _chairList();
  const i = list.findIndex((c) => c.id === id);
  if (i >= 0) list.splice(i, 1);
  return i >= 0;
}

function _refillChairs(list) {
  const chairs = _chairList();
  chairs.length = 0;
  for (const c of _copyAll(list)) chairs.push(c);
}

function _setPanels(list) {
  PANELS = _copyAll(list);
  selectedPanel = null;
  hideSelectionBar();
}

function _plural(n, word) {
  return n + ' ' + word + (n > 1 ? 's' : '');
}

// "move": returns the entry for the other stack, or null when the item is gone.
function _swapMove(e) {
  const kind = e.kind || 'mic';
  const item = _itemOf(kind, e.id);
  if (!item) return null;
  const back = { type: 'move', kind, id: e.id, x: item.x, z: item.z };
  item.x = e.x;
  item.z = e.z;
  if (kind === 'inst') _rebuildSeating();
  else _rebuildMicViews();
  return back;
}

function _swapMoveGroup(e) {
  const moves = [];
  let chairMoved = false;
  let micMoved = false;
  for (const mv of Array.isArray(e.moves) ? e.moves : []) {
    const kind = mv.kind || 'mic';
    const item = _itemOf(kind, mv.id);
    if (!item) continue;
    moves.push({ kind, id: mv.id, x: item.x, z: item.z });
    item.x = mv.x;
    item.z = mv.z;
    if (kind === 'inst') chairMoved = true;
    else micMoved = true;
  }
  if (chairMoved) _rebuildSeating();
  if (micMoved) _rebuildMicViews();
  return { type: 'move-group', moves };
}

function _restoreGroup(e) {
  for (const m of e.mics || []) mics.push(_shallowCopy(m));
  _sortMicsByChannel();
  const chairs = _chairList();
  const insts = (e.insts || []).slice().sort((a, b) => a.index - b.index);
  for (const { inst, index } of insts) {
    if (index <= chairs.length) chairs.splice(index, 0, _shallowCopy(inst));
    else chairs.push(_shallowCopy(inst));
  }
  _rebuildMicViews();
  _rebuildSeating();
  return (e.mics || []).length + insts.length;
}

function _removeGroup(e) {
  for (const m of e.mics || []) _removeMicById(m.id);
  for (const { inst } of e.insts || []) _removeChairById(inst.id);
  _rebuildMicViews();
  _rebuildSeating();
  return (e.mics || []).length + (e.insts || []).length;
}

function _replaceMic(rec) {
  const i = mics.findIndex((m) => m.id === rec.id);
  if (i >= 0) mics[i] = _shallowCopy(rec);
  if (editingId === rec.id && i >= 0) selectMic(rec.id);
  _rebuildMicViews();
}

function _applySketch(e, micsList, instList) {
  if (e.touchedMics) {
    mics = _copyAll(micsList);
    selectedId = null;
    _rebuildMicViews();
  }
  if (e.touchedInst) {
    _refillChairs(instList);
    selectedInstId = null;
    _rebuildSeating();
  }
}

function _applyViewReset(micsList, instList) {
  mics = _copyAll(micsList);
  _refillChairs(instList);
  selectedId = null;
  selectedInstId = null;
  _rebuildMicViews();
  _rebuildSeating();
}

function _venueWord(v) {
  return v === 'studio' ? 'studio' : 'concert hall';
}

function _setVenueSilently(v) {
  setVenue(v, true);
  _saveSoon();
}

// Reverses one entry; returns the entry for the redo stack (null drops it).
function _undoEntry(e) {
  switch (e.type) {
    case 'move': return _swapMove(e);
    case 'move-group': return _swapMoveGroup(e);
    case 'add-mic': {
      const id = e.mic && e.mic.id;
      _removeMicById(id);
      if (selectedId === id) { selectedId = null; _hideMicEditor(); }
      _rebuildMicViews();
      _tryToast('Undo: removed ' + ((e.mic && e.mic.name) || 'mic'), 'info', 2000);
      return { type: 'add-mic', mic: e.mic };
    }
    case 'delete-mic':
      mics.push(_shallowCopy(e.mic));
      _sortMicsByChannel();
      _rebuildMicViews();
      _tryToast('Undo: restored ' + (e.mic.name || 'mic'), 'info', 2000);
      return { type: 'delete-mic', mic: e.mic };
    case 'delete-inst': {
      const chairs = _chairList();
      if (e.index < chairs.length) chairs.splice(e.index, 0, _shallowCopy(e.inst));
      else chairs.push(_shallowCopy(e.inst));
      _rebuildSeating();
      _tryToast('Undo: restored ' + (e.inst.label == null ? '' : e.inst.label), 'info', 2000);
      return { type: 'delete-inst', inst: e.inst, index: e.index };
    }
    case 'delete-group': {
      const n = _restoreGroup(e);
      _tryToast('Undo: restored ' + _plural(n, 'item'), 'info', 2000);
      return { type: 'delete-group', mics: e.mics, insts: e.insts };
    }
    case 'edit-mic':
      _replaceMic(e.before);
      _tryToast('Undo: edit ' + (e.before.name || 'mic') + ' reverted', 'info', 2000);
      return e;
    case 'mics-set':
      mics = _copyAll(e.before);
      selectedId = null;
      _rebuildMicViews();
      _tryToast('Undo: mic setup restored', 'info', 1800);
      return e;
    case 'layout-set':
      _refillChairs(e.before);
      if (Array.isArray(e.panelsBefore)) _setPanels(e.panelsBefore);
      selectedInstId = null;
      _rebuildSeating();
      _tryToast('Undo: seating restored', 'info', 1800);
      return e;
    case 'venue':
      _setVenueSilently(e.before);
      _tryToast('Undo: room back to ' + _venueWord(e.before), 'info', 1800);
      return e;
    case 'sketch-import':
      _applySketch(e, e.micsBefore, e.instBefore);
      _tryToast('Undo: sketch import reverted', 'info', 1800);
      return e;
    case 'view-reset':
      _applyViewReset(e.micsBefore, e.instBefore);
      _tryToast('Undo: reset reverted', 'info', 1800);
      return e;
    default:
      return null;
  }
}

// Re-applies one entry; returns the entry for the undo stack.
function _redoEntry(e) {
  switch (e.type) {
    case 'move': return _swapMove(e);
    case 'move-group': return _swapMoveGroup(e);
    case 'add-mic':
      mics.push(_shallowCopy(e.mic));
      _sortMicsByChannel();
      _rebuildMicViews();
      return { type: 'add-mic', mic: e.mic };
    case 'delete-mic':
      _removeMicById(e.mic.id);
      _rebuildMicViews();
      _tryToast('Redo: deleted ' + (e.mic.name || 'mic'), 'info', 2000);
      return { type: 'delete-mic', mic: e.mic };
    case 'delete-inst':
      _removeChairById(e.inst.id);
      _rebuildSeating();
      _tryToast('Redo: removed ' + (e.inst.label == null ? '' : e.inst.label), 'info', 2000);
      return { type: 'delete-inst', inst: e.inst, index: e.index };
    case 'delete-group': {
      const n = _removeGroup(e);
      _tryToast('Redo: deleted ' + _plural(n, 'item'), 'info', 2000);
      return { type: 'delete-group', mics: e.mics, insts: e.insts };
    }
    case 'edit-mic':
      _replaceMic(e.after);
      _tryToast('Redo: edit ' + (e.after.name || 'mic') + ' re-applied', 'info', 2000);
      return e;
    case 'mics-set':
      mics = _copyAll(e.after);
      selectedId = null;
      _rebuildMicViews();
      return e;
    case 'layout-set':
      _refillChairs(e.after);
      if (Array.isArray(e.panelsAfter)) _setPanels(e.panelsAfter);
      selectedInstId = null;
      _rebuildSeating();
      return e;
    case 'venue':
      _setVenueSilently(e.after);
      _tryToast('Redo: room set to ' + _venueWord(e.after), 'info', 1800);
      return e;
    case 'sketch-import':
      _applySketch(e, e.micsAfter, e.instAfter);
      return e;
    case 'view-reset':
      _applyViewReset(e.micsAfter, e.instAfter);
      return e;
    default:
      return null;
  }
}

function _afterHistoryStep() {
  _paintSoon();
  _syncHistoryBtns();
  _saveSoon();
}

function undo() {
  if (!undoStack.length) return;
  const back = _undoEntry(undoStack.pop());
  if (back) redoStack.push(back);
  _afterHistoryStep();
}

function redo() {
  if (!redoStack.length) return;
  const again = _redoEntry(redoStack.pop());
  if (again) {
    undoStack.push(again);
    while (undoStack.length > MAX_UNDO) undoStack.shift();
  }
  _afterHistoryStep();
}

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

// The short description of an entry for the buttons' tooltips.
function _undoDesc(e) {
  if (!e) return '';
  if (e.label) return String(e.label);
  const cmd = _undoCommand(e);
  if (cmd && cmd.describe) return cmd.describe(e);
  return e.kind ? 'move ' + e.kind : e.type || 'change';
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
  _retireUndoOffers();
}

function _itemOf(kind, id) {
  return kind === 'inst' ? _chairById(id) : _micById(id);
}

// In place, by the one channel order (web/model/fields.js), no channel first.
function _sortMicsByChannel() {
  const sorted = _sortByChannel(mics, { missing: 0 });
  mics.splice(0, mics.length, ...sorted);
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

// "move": moves the item back and answers the entry for the other stack, or
// null when the item is gone.
function _swapMove(e) {
  const kind = e.kind || 'mic';
  const item = _itemOf(kind, e.id);
  if (!item) return { entry: null, changed: {} };
  const back = { type: 'move', kind, id: e.id, x: item.x, z: item.z };
  item.x = e.x;
  item.z = e.z;
  return { entry: back, changed: kind === 'inst' ? { seating: true } : { mics: true } };
}

function _swapMoveGroup(e) {
  const moves = [];
  const changed = {};
  for (const mv of Array.isArray(e.moves) ? e.moves : []) {
    const kind = mv.kind || 'mic';
    const item = _itemOf(kind, mv.id);
    if (!item) continue;
    moves.push({ kind, id: mv.id, x: item.x, z: item.z });
    item.x = mv.x;
    item.z = mv.z;
    if (kind === 'inst') changed.seating = true;
    else changed.mics = true;
  }
  return { entry: { type: 'move-group', moves }, changed };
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
  return (e.mics || []).length + insts.length;
}

function _removeGroup(e) {
  for (const m of e.mics || []) _removeMicById(m.id);
  for (const { inst } of e.insts || []) _removeChairById(inst.id);
  return (e.mics || []).length + (e.insts || []).length;
}

function _replaceMic(rec) {
  const i = mics.findIndex((m) => m.id === rec.id);
  if (i >= 0) mics[i] = _shallowCopy(rec);
  if (editingId === rec.id && i >= 0) selectMic(rec.id);
}

function _applySketch(e, micsList, instList) {
  if (e.touchedMics) {
    mics = _copyAll(micsList);
    selectedId = null;
  }
  if (e.touchedInst) {
    _refillChairs(instList);
    selectedInstId = null;
  }
  return { mics: !!e.touchedMics, seating: !!e.touchedInst };
}

function _applyViewReset(micsList, instList) {
  mics = _copyAll(micsList);
  _refillChairs(instList);
  selectedId = null;
  selectedInstId = null;
}

function _venueWord(v) {
  return v === 'studio' ? 'studio' : 'concert hall';
}

function _restoreLayout(list, panels) {
  _refillChairs(list);
  if (Array.isArray(panels)) _setPanels(panels);
  selectedInstId = null;
}

// The section table back to a copy taken earlier (custom sections the add
// form created come and go with the step that made them).
function _restoreSections(copy) {
  if (!copy || typeof copy !== 'object') return;
  for (const k of Object.keys(INST_SECTIONS)) delete INST_SECTIONS[k];
  for (const k of Object.keys(copy)) INST_SECTIONS[k] = _shallowCopy(copy[k]);
}

function _sectionsCopy() {
  const out = {};
  for (const k of Object.keys(INST_SECTIONS)) out[k] = _shallowCopy(INST_SECTIONS[k]);
  return out;
}

// An edit of the Stage Plot tab (reset, clear, quick add, the add form) as
// one step: the chairs and sections before and after.
function _seatingStep(e, list, sections) {
  _refillChairs(list);
  _restoreSections(sections);
  if (selectedInstId != null && !_chairById(selectedInstId)) {
    selectedInstId = null;
    hideSelectionBar();
  }
  for (const id of [...multiInstIds]) if (!_chairById(id)) multiInstIds.delete(id);
  return e;
}

const _MICS = Object.freeze({ mics: true });
const _SEATING = Object.freeze({ seating: true });
const _BOTH = Object.freeze({ mics: true, seating: true });

// Every kind of undo entry: how to take it back (revert), how to do it again
// (apply) and how to describe it. Redo says what it did wherever undo does
// (moves, seen on the stage as they happen, say nothing either way). revert and apply change the records and
// answer { entry: the entry for the other stack (null drops it), changed:
// what to rebuild, toast: [text, ms] or none }.
const UNDO_COMMANDS = Object.freeze({
  move: {
    describe: (e) => 'move ' + (e.kind || 'item'),
    revert: _swapMove,
    apply: _swapMove,
  },
  'move-group': {
    describe: (e) => 'move ' + (Array.isArray(e.moves) ? e.moves.length : 0) + ' items',
    revert: _swapMoveGroup,
    apply: _swapMoveGroup,
  },
  'add-mic': {
    describe: (e) => 'add ' + ((e.mic && e.mic.name) || 'mic'),
    revert(e) {
      const id = e.mic && e.mic.id;
      _removeMicById(id);
      if (selectedId === id) { selectedId = null; _hideMicEditor(); }
      return { entry: { type: 'add-mic', mic: e.mic }, changed: _MICS, toast: ['Undo: removed ' + ((e.mic && e.mic.name) || 'mic'), 2000] };
    },
    apply(e) {
      mics.push(_shallowCopy(e.mic));
      _sortMicsByChannel();
      return { entry: { type: 'add-mic', mic: e.mic }, changed: _MICS, toast: ['Redo: added ' + ((e.mic && e.mic.name) || 'mic'), 2000] };
    },
  },
  'delete-mic': {
    describe: (e) => 'delete ' + ((e.mic && e.mic.name) || 'mic'),
    revert(e) {
      mics.push(_shallowCopy(e.mic));
      _sortMicsByChannel();
      return { entry: { type: 'delete-mic', mic: e.mic }, changed: _MICS, toast: ['Undo: restored ' + (e.mic.name || 'mic'), 2000] };
    },
    apply(e) {
      _removeMicById(e.mic.id);
      return { entry: { type: 'delete-mic', mic: e.mic }, changed: _MICS, toast: ['Redo: deleted ' + (e.mic.name || 'mic'), 2000] };
    },
  },
  'delete-inst': {
    describe: (e) => 'delete ' + ((e.inst && e.inst.label) || 'inst'),
    revert(e) {
      const chairs = _chairList();
      if (e.index < chairs.length) chairs.splice(e.index, 0, _shallowCopy(e.inst));
      else chairs.push(_shallowCopy(e.inst));
      const label = e.inst.label == null ? '' : e.inst.label;
      return { entry: { type: 'delete-inst', inst: e.inst, index: e.index }, changed: _SEATING, toast: ['Undo: restored ' + label, 2000] };
    },
    apply(e) {
      _removeChairById(e.inst.id);
      const label = e.inst.label == null ? '' : e.inst.label;
      return { entry: { type: 'delete-inst', inst: e.inst, index: e.index }, changed: _SEATING, toast: ['Redo: removed ' + label, 2000] };
    },
  },
  'delete-group': {
    revert(e) {
      const n = _restoreGroup(e);
      return { entry: { type: 'delete-group', mics: e.mics, insts: e.insts }, changed: _BOTH, toast: ['Undo: restored ' + _plural(n, 'item'), 2000] };
    },
    apply(e) {
      const n = _removeGroup(e);
      return { entry: { type: 'delete-group', mics: e.mics, insts: e.insts }, changed: _BOTH, toast: ['Redo: deleted ' + _plural(n, 'item'), 2000] };
    },
  },
  'edit-mic': {
    describe: (e) => 'edit ' + ((e.after && e.after.name) || 'mic'),
    revert(e) {
      _replaceMic(e.before);
      return { entry: e, changed: _MICS, toast: ['Undo: edit ' + (e.before.name || 'mic') + ' reverted', 2000] };
    },
    apply(e) {
      _replaceMic(e.after);
      return { entry: e, changed: _MICS, toast: ['Redo: edit ' + (e.after.name || 'mic') + ' re-applied', 2000] };
    },
  },
  'mics-set': {
    describe: () => 'mic template',
    revert(e) {
      mics = _copyAll(e.before);
      selectedId = null;
      return { entry: e, changed: _MICS, toast: ['Undo: mic setup restored', 1800] };
    },
    apply(e) {
      mics = _copyAll(e.after);
      selectedId = null;
      return { entry: e, changed: _MICS, toast: ['Redo: mic setup re-applied', 1800] };
    },
  },
  'layout-set': {
    describe: () => 'seating template',
    revert(e) {
      _restoreLayout(e.before, e.panelsBefore);
      return { entry: e, changed: _SEATING, toast: ['Undo: seating restored', 1800] };
    },
    apply(e) {
      _restoreLayout(e.after, e.panelsAfter);
      return { entry: e, changed: _SEATING, toast: ['Redo: seating re-applied', 1800] };
    },
  },
  'seating-edit': {
    describe: (e) => String(e.what || 'seating'),
    revert(e) {
      return { entry: _seatingStep(e, e.before, e.sectionsBefore), changed: _SEATING, toast: ['Undo: ' + (e.what || 'seating') + ' reverted', 1800] };
    },
    apply(e) {
      return { entry: _seatingStep(e, e.after, e.sectionsAfter), changed: _SEATING, toast: ['Redo: ' + (e.what || 'seating'), 1800] };
    },
  },
  venue: {
    describe: () => 'room change',
    revert(e) {
      setVenue(e.before, true);
      return { entry: e, changed: _SEATING, toast: ['Undo: room back to ' + _venueWord(e.before), 1800] };
    },
    apply(e) {
      setVenue(e.after, true);
      return { entry: e, changed: _SEATING, toast: ['Redo: room set to ' + _venueWord(e.after), 1800] };
    },
  },
  'sketch-import': {
    describe: () => 'sketch import',
    revert(e) {
      return { entry: e, changed: _applySketch(e, e.micsBefore, e.instBefore), toast: ['Undo: sketch import reverted', 1800] };
    },
    apply(e) {
      return { entry: e, changed: _applySketch(e, e.micsAfter, e.instAfter), toast: ['Redo: sketch import re-applied', 1800] };
    },
  },
  'view-reset': {
    describe: () => 'view reset',
    revert(e) {
      _applyViewReset(e.micsBefore, e.instBefore);
      return { entry: e, changed: _BOTH, toast: ['Undo: reset reverted', 1800] };
    },
    apply(e) {
      _applyViewReset(e.micsAfter, e.instAfter);
      return { entry: e, changed: _BOTH, toast: ['Redo: reset re-applied', 1800] };
    },
  },
});

function _undoCommand(e) {
  return e && typeof e.type === 'string' && Object.prototype.hasOwnProperty.call(UNDO_COMMANDS, e.type)
    ? UNDO_COMMANDS[e.type] : null;
}

// One step of history in either direction: the command changes the records,
// its entry moves to the other stack, then one "session changed" rebuilds,
// paints and saves (an entry of an unknown kind is dropped, and the page is
// still refreshed). The records are put back, not edited: what the views kept
// from their last look at them goes (restored).
function _historyStep(from, to, direction) {
  if (!from.length) return;
  const e = from.pop();
  const cmd = _undoCommand(e);
  const step = cmd ? cmd[direction](e) : null;
  if (step && step.entry) {
    to.push(step.entry);
    while (to.length > MAX_UNDO) to.shift();
  }
  if (step && step.toast) toast(step.toast[0], 'info', step.toast[1]);
  sessionChanged({ ...(step ? step.changed : {}), restored: true });
}

// The "Undo" action offered after destructive edits. It belongs to the step
// just recorded: it undoes that step while it is still the newest, and the
// offer is withdrawn from the notification as soon as another step (or an
// undo) comes after it, so an older notification never undoes a newer edit.
// An undo that fails must not surface as a second error from inside the
// notification.
let _undoOfferSeq = 0;
const _undoOffers = new Map(); // offer id -> the entry it undoes

function _undoAction() {
  const entry = undoStack[undoStack.length - 1];
  if (!entry) return undefined;
  const id = 'undo-' + (++_undoOfferSeq);
  _undoOffers.set(id, entry);
  return {
    label: 'Undo',
    tag: id,
    onClick: () => {
      const mine = _undoOffers.get(id) === undoStack[undoStack.length - 1];
      _undoOffers.delete(id);
      if (!mine) return;
      try { undo(); } catch (e) { /* nothing to add */ }
    },
  };
}

// Withdraws the offers whose step is no longer the newest, and forgets
// those whose notification has gone.
function _retireUndoOffers() {
  if (!_undoOffers.size) return;
  const top = undoStack[undoStack.length - 1];
  for (const [id, entry] of [..._undoOffers]) {
    const btn = document.querySelector('.toast button[data-offer="' + id + '"]');
    if (!btn) _undoOffers.delete(id);
    else if (entry !== top) {
      _undoOffers.delete(id);
      btn.remove();
    }
  }
}

function undo() {
  _historyStep(undoStack, redoStack, 'revert');
}

function redo() {
  _historyStep(redoStack, undoStack, 'apply');
}

// Forgets every step: a loaded session starts a history of its own.
function clearHistory() {
  undoStack.length = 0;
  redoStack.length = 0;
  _syncHistoryBtns();
}

// The end of every edit of the session: records its undo entry (none for
// edits that are not undoable) and raises one "session changed".
function commitChange(entry, changed) {
  if (entry) pushUndo(entry);
  sessionChanged(changed);
}

onSessionChanged(_syncHistoryBtns);

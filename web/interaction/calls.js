// Guarded calls into neighbouring subsystems. The stage view, the seating
// panel, autosave and notifications are built elsewhere; while one of them is
// missing (early in development, or in a stripped-down test page) an edit must
// still complete, so every cross-subsystem call made from interaction and
// microphone code goes through these.

function _paintSoon() {
  draw();
}

function _saveSoon() {
  autosave();
}

function _tryToast(text, kind, ms, action) {
  if (action) toast(text, kind, ms, action);
  else toast(text, kind, ms);
}

// The "Undo" action offered after destructive edits; an undo that fails must
// not surface as a second error from inside the notification.
function _undoAction() {
  return { label: 'Undo', onClick: () => { try { undo(); } catch (e) { /* nothing to add */ } } };
}

// Mic list and input table: rebuilt together after any microphone change.
function _rebuildMicViews() {
  renderMicList();
  renderInputTable();
}

// The Stage Plot tab (it autosaves itself).
function _rebuildSeating() {
  buildStagePlotPanel();
}

function _markSeatingRows() {
  try { syncSpListHighlight(); } catch (e) { /* rows are cosmetic */ }
}

function _chairList() {
  return Array.isArray(INSTRUMENTS) ? INSTRUMENTS : [];
}

function _layerShown() {
  return !!showInstruments;
}

function _elById(id) {
  return document.getElementById(id);
}

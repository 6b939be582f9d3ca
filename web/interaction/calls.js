// Guarded calls into neighbouring subsystems. The stage view, the seating
// panel, autosave and notifications are built elsewhere; while one of them is
// missing (early in development, or in a stripped-down test page) an edit must
// still complete, so every cross-subsystem call made from interaction and
// microphone code goes through these.

function _paintSoon() {
  if (typeof draw === 'function') draw();
}

function _saveSoon() {
  if (typeof autosave === 'function') autosave();
}

function _tryToast(text, kind, ms, action) {
  if (typeof toast !== 'function') return;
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
  if (typeof renderMicList === 'function') renderMicList();
  if (typeof renderInputTable === 'function') renderInputTable();
}

// The Stage Plot tab (it autosaves itself).
function _rebuildSeating() {
  if (typeof buildStagePlotPanel === 'function') buildStagePlotPanel();
}

function _markSeatingRows() {
  if (typeof syncSpListHighlight === 'function') {
    try { syncSpListHighlight(); } catch (e) { /* rows are cosmetic */ }
  }
}

function _chairList() {
  return typeof INSTRUMENTS !== 'undefined' && Array.isArray(INSTRUMENTS) ? INSTRUMENTS : [];
}

function _layerShown() {
  return typeof showInstruments === 'undefined' ? true : !!showInstruments;
}

function _elById(id) {
  return typeof document === 'undefined' ? null : document.getElementById(id);
}

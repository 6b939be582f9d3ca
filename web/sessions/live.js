// Reads the live session out of the page's shared state, for the writers.

function _sessionNameField() {
  return document.getElementById('sessionName');
}

function _sessionNameValue() {
  const el = _sessionNameField();
  return el && typeof el.value === 'string' ? el.value : '';
}

function _liveCamera() {
  try { return _cameraState(); } catch (e) { return undefined; }
}

function _liveSession() {
  return {
    session: _sessionNameValue(),
    mics: Array.isArray(mics) ? mics : [],
    instruments: Array.isArray(INSTRUMENTS) ? INSTRUMENTS : [],
    panels: Array.isArray(PANELS) ? PANELS : [],
    camera: _liveCamera(),
    venue: VENUE === 'studio' ? 'studio' : 'hall',
    delay: DELAY,
  };
}

// Storage through the shared wrapper; a full or blocked storage is an answer
// (false), not an exception, for every writer here.
function _sessionStoreGet(key) {
  try { return _store.get(key); } catch (e) { return null; }
}

function _sessionStoreSet(key, text) {
  try { _store.set(key, text); return true; } catch (e) { return false; }
}

function _sessionToast(message, kind, ms, action) {
  try {
    if (action) toast(message, kind, ms, action);
    else toast(message, kind, ms);
  } catch (e) { /* a notification must never break a save or a load */ }
}

function _isViewOnlyNow() {
  return !!_viewOnly;
}

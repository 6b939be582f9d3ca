// Reads the live session out of the page's shared state, for the writers.

function _sessionNameField() {
  return typeof document !== 'undefined' ? document.getElementById('sessionName') : null;
}

function _sessionNameValue() {
  const el = _sessionNameField();
  return el && typeof el.value === 'string' ? el.value : '';
}

function _liveCamera() {
  if (typeof _cameraState !== 'function') return undefined;
  try { return _cameraState(); } catch (e) { return undefined; }
}

function _liveSession() {
  return {
    session: _sessionNameValue(),
    mics: Array.isArray(mics) ? mics : [],
    instruments: typeof INSTRUMENTS !== 'undefined' && Array.isArray(INSTRUMENTS) ? INSTRUMENTS : [],
    panels: Array.isArray(PANELS) ? PANELS : [],
    camera: _liveCamera(),
    venue: VENUE === 'studio' ? 'studio' : 'hall',
    delay: typeof DELAY !== 'undefined' ? DELAY : undefined,
  };
}

// Storage through the shared wrapper; a full or blocked storage is an answer
// (false), not an exception, for every writer here.
function _sessionStoreGet(key) {
  try { return typeof _store !== 'undefined' ? _store.get(key) : null; } catch (e) { return null; }
}

function _sessionStoreSet(key, text) {
  if (typeof _store === 'undefined') return false;
  try { _store.set(key, text); return true; } catch (e) { return false; }
}

function _sessionToast(message, kind, ms, action) {
  if (typeof toast !== 'function') return;
  try {
    if (action) toast(message, kind, ms, action);
    else toast(message, kind, ms);
  } catch (e) { /* a notification must never break a save or a load */ }
}

function _isViewOnlyNow() {
  return typeof _viewOnly !== 'undefined' && !!_viewOnly;
}

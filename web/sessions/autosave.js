// Autosave: every change schedules one write of the whole session 800 ms after
// the last change; leaving the page writes a pending change at once. At start
// the session comes back from the app file's slot or from the stored record.

const _AUTOSAVE_KEY = STORAGE_KEYS.autosave;
const _AUTOSAVE_DELAY = 800;
const _AUTOSAVE_MSG_PARTIAL = 'Storage is nearly full — autosaving mics only (seating not saved). Use ⬇ Save to keep everything.';
const _AUTOSAVE_MSG_NONE = 'Autosave unavailable (storage full or blocked). Use ⬇ Save to protect your session.';

let _autosaveTimer = null;
let _autosaveFailWarned = false;
let _autosaveFlushInstalled = false;

function autosave() {
  if (_autosaveTimer !== null) {
    clearTimeout(_autosaveTimer);
    _autosaveTimer = null;
  }
  if (_isViewOnlyNow()) return;
  _installAutosaveFlush();
  _autosaveTimer = setTimeout(() => {
    _autosaveTimer = null;
    _autosaveNow();
  }, _AUTOSAVE_DELAY);
}

function _flushAutosave() {
  if (_autosaveTimer === null) return;
  clearTimeout(_autosaveTimer);
  _autosaveTimer = null;
  _autosaveNow();
}

// Installed with the first scheduled write: before that there is nothing to
// flush. Hiding is the last moment a mobile browser reliably lets a page run.
function _installAutosaveFlush() {
  if (_autosaveFlushInstalled || typeof window === 'undefined' || typeof document === 'undefined'
    || typeof window.addEventListener !== 'function') return;
  _autosaveFlushInstalled = true;
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') _flushAutosave();
  });
  window.addEventListener('pagehide', _flushAutosave);
  window.addEventListener('beforeunload', _flushAutosave);
}

function _autosaveWarn(message, ms) {
  if (_autosaveFailWarned) return;
  _autosaveFailWarned = true;
  _sessionToast(message, 'err', ms);
}

// Writes the autosave record now. Answers 'full', 'partial' (seating left out)
// or false (nothing written); never throws, since it runs from timers and page
// events.
function _autosaveNow() {
  if (_isViewOnlyNow()) return false;
  // A direct write carries the latest state; a pending one would only repeat it.
  if (_autosaveTimer !== null) {
    clearTimeout(_autosaveTimer);
    _autosaveTimer = null;
  }
  try { _historyMaybeSnapshot(); } catch (e) { /* the write below matters more */ }
  { try { _askPersist(); } catch (e) { /* optional */ } }
  let texts;
  try {
    texts = _autosaveTexts(_liveSession(), Date.now());
  } catch (e) {
    _autosaveWarn(_AUTOSAVE_MSG_NONE, 7000);
    return false;
  }
  if (_sessionStoreSet(_AUTOSAVE_KEY, texts.full)) {
    _autosaveFailWarned = false;
    return 'full';
  }
  if (_sessionStoreSet(_AUTOSAVE_KEY, texts.micsOnly)) {
    _autosaveWarn(_AUTOSAVE_MSG_PARTIAL, 6000);
    return 'partial';
  }
  _autosaveWarn(_AUTOSAVE_MSG_NONE, 7000);
  return false;
}

// The age wording of the restore notification; null when the record has no time.
function _restoredAgeText(savedAt, now) {
  const t = Number(savedAt);
  if (!Number.isFinite(t) || t === 0) return null;
  const minutes = Math.round((now - t) / 60000);
  if (minutes < 60) return '';
  return minutes < 2880 ? Math.round(minutes / 60) + ' h ago' : Math.round(minutes / 1440) + ' days ago';
}

function _restoreMessage(count, olderBuild, ageText) {
  if (olderBuild) return 'Session restored from an older build · ' + count + ' mics (seating reset to default)';
  if (ageText === '') return null;
  return 'Session restored' + (ageText ? ' · saved ' + ageText : '') + ' · ' + count + ' mics';
}

// An app file shows its own session at every start, and the renders that
// follow rewrite the autosave with it. Whatever the user had stored is kept as
// an earlier version first, unless it is the same session.
function _keepStoredBeforeFileStart(fileRecord) {
  const stored = _sessionStoreGet(_AUTOSAVE_KEY);
  if (typeof stored !== 'string' || stored === '') return;
  let rec;
  try { rec = JSON.parse(stored); } catch (e) { return; }
  if (!_sessionHasContent(rec) || _sameSessionContent(rec, fileRecord)) return;
  if (!_historyKept('load', stored)) {
    _sessionToast('Storage is full, so the session this browser had autosaved could not be kept as an earlier version. Use ⬇ Save now if you still need it.', 'err', 12000);
  }
}

function _embeddedSessionText() {
  if (_EMBEDDED_SESSION === null || _EMBEDDED_SESSION === undefined) return null;
  return typeof _EMBEDDED_SESSION === 'string' ? _EMBEDDED_SESSION : JSON.stringify(_EMBEDDED_SESSION);
}

// The app file's own session, or null when the page carries none or it cannot
// be used (the stored session is shown instead, and the user is told).
function _embeddedRecord() {
  const text = _embeddedSessionText();
  let rec = null;
  if (text !== null) {
    try { rec = JSON.parse(text); } catch (e) { rec = null; }
    if (!_sessionHasContent(rec)) rec = null;
  }
  if (_embeddedSlot.damaged || (text !== null && !rec)) {
    _sessionToast('The session saved in this file could not be read; showing the session stored in this browser instead.', 'err', 8000);
  }
  return rec;
}

// Brings back the session at start. True when one was put on stage: any
// record with microphones, seating, panels or a name counts, so a session
// whose microphones were cleared is not replaced by the sample set.
function restoreAutosave() {
  try {
    let rec = _embeddedRecord();
    const fromFile = rec !== null;
    if (!fromFile) {
      const text = _sessionStoreGet(_AUTOSAVE_KEY);
      if (typeof text !== 'string' || text === '') return false;
      rec = JSON.parse(text);
      if (!_sessionHasContent(rec)) return false;
    }
    const olderBuild = !fromFile && _recordVersion(rec) < _AUTOSAVE_VERSION;
    const prepared = _prepareSession(rec, { limits: _RESTORE_LIMITS, dropSeating: olderBuild, restore: true });
    if (fromFile) _keepStoredBeforeFileStart(rec);
    _commitSession(prepared, { restore: true });
    const message = _restoreMessage(prepared.mics.length, olderBuild, _restoredAgeText(rec._savedAt, Date.now()));
    if (message) _sessionToast(message, 'info', 4000);
    if (olderBuild) autosave();
    return true;
  } catch (e) {
    return false;
  }
}

onSessionChanged(() => autosave(), 'save');

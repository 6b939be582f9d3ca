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
// The stored text this page last read or wrote (undefined until the start has
// read it). A stored text that differs was written by another window.
let _autosaveKnownText;
// Set while the stored session could not be kept aside and must not be
// overwritten: { message, label, release } until the user chooses.
let _autosaveHold = null;
let _autosaveHoldShownAt = 0;
let _otherWindowNoticed = false;
const _AUTOSAVE_HOLD_REMIND_MS = 60000;
const _OTHER_WINDOW_MSG = 'This session was changed in another Orvane window. Your next change here replaces it; the other window’s version is kept in Settings → Earlier versions.';
const _OTHER_WINDOW_NO_ROOM = 'This session was changed in another Orvane window, and storage is full, so that version could not be kept as an earlier version. Nothing here is autosaved over it until you choose Replace it.';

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

function _showAutosaveHold() {
  const hold = _autosaveHold;
  if (!hold) return;
  _autosaveHoldShownAt = Date.now();
  _sessionToast(hold.message, 'err', 20000, {
    label: hold.label,
    onClick: () => { if (_autosaveHold === hold) hold.release(); },
  });
}

// Keeps the stored session from being overwritten until the user chooses.
// `release` runs when they do; the default lets the next write replace it.
function _holdAutosave(message, label, release) {
  const hold = { message, label, release: null };
  hold.release = () => {
    if (_autosaveHold !== hold) return;
    if (release) release();
    else _releaseAutosaveHold();
  };
  _autosaveHold = hold;
  noteAutosaveState(false);
  _showAutosaveHold();
}

// The user chose to let this page's session replace the stored one.
function _releaseAutosaveHold() {
  _autosaveHold = null;
  _autosaveKnownText = _sessionStoreGet(_AUTOSAVE_KEY);
  _autosaveNow();
}

// A write that is held reminds the user now and then, never on every change.
function _remindAutosaveHold() {
  if (Date.now() - _autosaveHoldShownAt >= _AUTOSAVE_HOLD_REMIND_MS) _showAutosaveHold();
}

// Before this page overwrites a session another window stored, that session is
// kept as an earlier version. False when it could not be kept: the write is
// then held until the user chooses.
function _keepOtherWindowsSession() {
  if (_autosaveKnownText === undefined) return true;
  const stored = _sessionStoreGet(_AUTOSAVE_KEY);
  if (typeof stored !== 'string' || stored === '' || stored === _autosaveKnownText) return true;
  if (_historyKept('other', stored)) return true;
  _holdAutosave(_OTHER_WINDOW_NO_ROOM, 'Replace it');
  return false;
}

function _onAutosaveStorageEvent(event) {
  if (!event || event.key !== _AUTOSAVE_KEY) return;
  if (typeof event.newValue !== 'string' || event.newValue === _autosaveKnownText) return;
  if (_otherWindowNoticed || _isViewOnlyNow()) return;
  _otherWindowNoticed = true;
  _sessionToast(_OTHER_WINDOW_MSG, 'info', 9000);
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
  if (_autosaveHold) {
    _remindAutosaveHold();
    return false;
  }
  let otherKept;
  try { otherKept = _keepOtherWindowsSession(); } catch (e) { otherKept = false; }
  if (!otherKept) return false;
  try { _historyMaybeSnapshot(); } catch (e) { /* the write below matters more */ }
  { try { _askPersist(); } catch (e) { /* optional */ } }
  let texts;
  try {
    texts = _autosaveTexts(_liveSession(), Date.now());
  } catch (e) {
    noteAutosaveState(false);
    _autosaveWarn(_AUTOSAVE_MSG_NONE, 7000);
    return false;
  }
  if (_sessionStoreSet(_AUTOSAVE_KEY, texts.full)) {
    _autosaveWritten(texts.full, true);
    _autosaveFailWarned = false;
    return 'full';
  }
  if (_sessionStoreSet(_AUTOSAVE_KEY, texts.micsOnly)) {
    _autosaveWritten(texts.micsOnly, false);
    _autosaveWarn(_AUTOSAVE_MSG_PARTIAL, 6000);
    return 'partial';
  }
  noteAutosaveState(false);
  _autosaveWarn(_AUTOSAVE_MSG_NONE, 7000);
  return false;
}

function _autosaveWritten(text, complete) {
  _autosaveKnownText = text;
  _otherWindowNoticed = false;
  noteAutosaveState(complete);
}

// The age wording of the restore notification; null when the record has no time.
function _restoredAgeText(savedAt, now) {
  const t = Number(savedAt);
  if (!Number.isFinite(t) || t === 0) return null;
  const minutes = Math.round((now - t) / 60000);
  if (minutes < 60) return '';
  return minutes < 2880 ? Math.round(minutes / 60) + ' h ago' : Math.round(minutes / 1440) + ' days ago';
}

// countText: "9 mics", or "5000 of 6120 mics" when the caps left some out;
// a cut restore is always announced.
function _restoreMessage(countText, olderBuild, ageText, cut) {
  if (olderBuild) return 'Session restored from an older build · ' + countText + ' (seating reset to default)';
  if (ageText === '' && !cut) return null;
  return 'Session restored' + (ageText ? ' · saved ' + ageText : '') + ' · ' + countText;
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
    // The stored session is not on screen and has no copy: it stays stored,
    // and this file's session is not autosaved over it until the user says so.
    _holdAutosave('Storage is full, so the session this browser had autosaved could not be kept as an earlier version. It stays stored as it was: this file’s session is not autosaved over it until you choose Autosave this file.', 'Autosave this file');
  }
}

// An autosave that cannot be read is set aside under a key of its own before
// the samples take its place, and the user is told. When there is no room for
// it, it stays where it is and nothing is autosaved over it until the user
// has saved it as a file.
function _setAsideUnreadable(text) {
  const saveIt = async (then) => {
    const result = await _downloadBlob(new Blob([text], { type: 'text/plain' }), 'Orvane_unreadable_autosave.txt',
      'Saved the unreadable autosave as a file');
    if (result !== 'cancelled' && result !== 'failed' && then) then();
  };
  if (_sessionStoreSet(STORAGE_KEYS.autosaveUnreadable, text)) {
    _sessionToast('The autosaved session could not be read, so Orvane starts with the sample plot. The unreadable text is kept aside on this device.',
      'err', 15000, { label: 'Save it as a file', onClick: () => { saveIt(null).catch(() => {}); } });
    return;
  }
  _holdAutosave('The autosaved session could not be read, and there is no room to keep it aside. It stays stored as it was: nothing is autosaved over it until you save it as a file.',
    'Save it as a file', () => { saveIt(_releaseAutosaveHold).catch(() => {}); });
}


function _embeddedSessionText() {
  if (_EMBEDDED_SESSION === null || _EMBEDDED_SESSION === undefined) return null;
  return typeof _EMBEDDED_SESSION === 'string' ? _EMBEDDED_SESSION : JSON.stringify(_EMBEDDED_SESSION);
}

// The app file's own session: { rec, problem }. rec is null when the page
// carries none or it cannot be used; problem is then 'damaged' or 'empty'
// when the file did carry one.
function _embeddedRecord() {
  const text = _embeddedSessionText();
  if (_embeddedSlot.damaged) return { rec: null, problem: 'damaged' };
  if (text === null) return { rec: null, problem: null };
  let rec;
  try { rec = JSON.parse(text); } catch (e) { return { rec: null, problem: 'damaged' }; }
  if (!_isPlainObject(rec)) return { rec: null, problem: 'damaged' };
  if (!_sessionHasContent(rec)) return { rec: null, problem: 'empty' };
  return { rec, problem: null };
}

// Tells the user that the file's own session is not what is on screen, naming
// what is.
function _embeddedProblemNotice(problem, storedShown) {
  if (!problem) return;
  const what = problem === 'empty' ? 'The session saved in this file is empty' : 'The session saved in this file could not be read';
  const shown = storedShown ? 'showing the session stored in this browser instead.' : 'showing the sample plot instead.';
  _sessionToast(what + '; ' + shown, 'err', 8000);
}

// The stored autosave, parsed: { rec } or { rec: null } when there is none or
// it holds no work. Unreadable text is set aside before anything replaces it.
function _storedRecordAtStart() {
  const text = _sessionStoreGet(_AUTOSAVE_KEY);
  _autosaveKnownText = text;
  if (typeof text !== 'string' || text === '') return null;
  let rec;
  try { rec = JSON.parse(text); } catch (e) { rec = undefined; }
  if (!_isPlainObject(rec)) {
    _setAsideUnreadable(text);
    return null;
  }
  return _sessionHasContent(rec) ? rec : null;
}

// Brings back the session at start. True when one was put on stage: any
// record with microphones, seating, panels or a name counts, so a session
// whose microphones were cleared is not replaced by the sample set.
function restoreAutosave() {
  let problem = null;
  let restored = false;
  try {
    const embedded = _embeddedRecord();
    problem = embedded.problem;
    let rec = embedded.rec;
    const fromFile = rec !== null;
    if (!fromFile) rec = _storedRecordAtStart();
    else _autosaveKnownText = _sessionStoreGet(_AUTOSAVE_KEY);
    if (!rec) return false;
    const olderBuild = !fromFile && _recordVersion(rec) < _AUTOSAVE_VERSION;
    const prepared = _prepareSession(rec, { limits: _APPLY_LIMITS, dropSeating: olderBuild, restore: true });
    if (fromFile) _keepStoredBeforeFileStart(rec);
    _commitSession(prepared, { restore: true });
    restored = true;
    if (!fromFile && !_autosaveHold) noteAutosaveState(true);
    const message = _restoreMessage(_loadedCountText(prepared), olderBuild, _restoredAgeText(rec._savedAt, Date.now()),
      _loadWasCut(prepared));
    if (message) _sessionToast(message, 'info', 4000);
    if (olderBuild) autosave();
    return true;
  } catch (e) {
    return false;
  } finally {
    _embeddedProblemNotice(problem, restored);
  }
}

function _installStorageListener() {
  if (typeof window === 'undefined' || typeof window.addEventListener !== 'function') return;
  window.addEventListener('storage', _onAutosaveStorageEvent);
}

_installStorageListener();

onSessionChanged(() => autosave(), 'save');

// Autosave: every change schedules one write of the whole session 800 ms after
// the last change; leaving the page writes a pending change at once. At start
// the session comes back from the app file's slot or from the stored record.
//
// Inside the desktop host each write also goes to a file the host keeps in
// its data folder. Local storage accepts a write at once and reaches the disk
// later, in another process, without telling anyone when that fails; the
// host answers only once the file is on the disk, so in the host its answer
// says whether the session is kept, and at start the newer of the two
// stored records comes back.

const _AUTOSAVE_KEY = STORAGE_KEYS.autosave;
const _AUTOSAVE_DELAY = 800;
const _AUTOSAVE_MSG_PARTIAL = 'Storage is nearly full — autosaving mics only (seating not saved). Use ⬇ Save to keep everything.';
const _AUTOSAVE_MSG_NONE = 'Autosave unavailable (storage full or blocked). Use ⬇ Save to protect your session.';
const _AUTOSAVE_MSG_BACK = 'Autosave is working again.';
// Why the browser's storage did not keep the session, for the status line.
const _AUTOSAVE_REASON_LOCAL_PARTIAL = 'this browser’s storage is nearly full, so the seating is not saved';
const _AUTOSAVE_REASON_LOCAL_NONE = 'this browser’s storage is full or blocked';

function _autosaveDiskMessage(reason, code) {
  const what = code === 'no-space' ? 'free some space, or use ⬇ Save to keep them elsewhere.' : 'use ⬇ Save to keep them elsewhere.';
  return 'Couldn’t autosave: ' + reason + '. Your latest changes are not kept on this computer; ' + what;
}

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
// Why the latest write did not keep the whole session (null when it did),
// shown by the storage status line until a write succeeds again.
let _autosaveProblem = null;
// The host's file: the text last known to be on the disk (undefined until
// first asked for), the number of the newest write sent, and what the
// newest write came to ('full' or false; the local result outside the host).
let _diskAutosaveText;
let _diskWriteSeq = 0;
let _autosaveOutcome = Promise.resolve(null);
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
}

function _autosaveWarn(message, ms) {
  if (_autosaveFailWarned) return;
  _autosaveFailWarned = true;
  _sessionToast(message, 'err', ms);
}

// The bridge's autosave file, inside the host only.
function _hostAutosave() {
  let bridge = null;
  try { bridge = _native(); } catch (e) { bridge = null; }
  return bridge && typeof bridge.writeAutosave === 'function' ? bridge : null;
}

// The text the host has on the disk: what it handed over at start, then what
// this page has written since.
function _diskStoredText() {
  if (_diskAutosaveText === undefined) {
    const bridge = _hostAutosave();
    _diskAutosaveText = bridge && typeof bridge.storedAutosave === 'string' ? bridge.storedAutosave : null;
  }
  return _diskAutosaveText;
}

// The status line and the error notice follow the latest write.
function _setAutosaveProblem(reason) {
  const was = _autosaveProblem;
  _autosaveProblem = reason || null;
  if (was !== _autosaveProblem) {
    try { _syncStorageStatus(); } catch (e) { /* the line catches up when Settings opens */ }
    _syncAutosaveSign();
  }
}

// Why the session on screen is not autosaved (null while it is): the latest
// write failed, or autosave holds back until the user chooses.
function _autosaveStoppedReason() {
  if (_autosaveHold) return _autosaveHold.message;
  return _autosaveProblem;
}

// The lasting sign beside ⬇ Save while autosave is stopped: the notices go,
// the sign stays until a write succeeds. Pressed, it offers what helps:
// the held choice again, else saving a file.
function _syncAutosaveSign() {
  let sign = null;
  try { sign = document.getElementById('autosaveStopped'); } catch (e) { sign = null; }
  if (!sign) return;
  const reason = _autosaveStoppedReason();
  sign.hidden = !reason;
  sign.title = reason
    ? (_autosaveHold ? reason : 'Autosave stopped: ' + reason + '. Your latest changes are not kept on this device. Click to save them to a file.')
    : '';
}

function onAutosaveSign() {
  if (_autosaveHold) {
    _showAutosaveHold();
    return;
  }
  saveSession().catch(() => {});
}

// The desktop host asks before it quits, and waits for the answer:
//   "check"  a pending change is written first; {state: "kept"} when the
//            session on screen is on the disk, else {state: "unsaved",
//            detail} with why, for the host's question;
//   "save"   the user chose to save a file: {state} is saveSession's answer.
async function _answerQuit(question) {
  if (question === 'save') return { state: String(await saveSession()) };
  if (question !== 'check') return null;
  // A shared plot is not the user's work: their own is stored untouched.
  if (_isViewOnlyNow()) return { state: 'kept' };
  _flushAutosave();
  try { await _autosaveSettled(); } catch (e) { /* the state below says it */ }
  const reason = _autosaveStoppedReason();
  if (!reason) return { state: 'kept' };
  const detail = _autosaveHold ? reason : 'Orvane could not autosave them: ' + reason + '. Save them to a file, or they are lost when Orvane quits.';
  return { state: 'unsaved', detail };
}

// In a browser, leaving the page while the newest changes are not kept asks
// first; the host asks its own question instead.
function _onBeforeUnload(event) {
  _flushAutosave();
  let host = null;
  try { host = _native(); } catch (e) { host = null; }
  if (host || !_autosaveStoppedReason() || !event) return;
  event.preventDefault();
  event.returnValue = '';
}

// A write that kept the whole session: the warning is armed again, and a
// user who was told of a failure is told that it works again.
function _autosaveKept() {
  const hadProblem = _autosaveProblem !== null && _autosaveFailWarned;
  _autosaveFailWarned = false;
  _setAutosaveProblem(null);
  if (hadProblem) _sessionToast(_AUTOSAVE_MSG_BACK, 'ok', 3000);
}

// Sends the text to the host's file. Only the answer to the newest write
// counts: an older one settling later says nothing about what is on screen.
function _autosaveToDisk(bridge, text) {
  const seq = ++_diskWriteSeq;
  noteAutosaveState(false);
  let sent;
  try { sent = bridge.writeAutosave(text); } catch (e) { sent = Promise.reject(e); }
  _autosaveOutcome = Promise.resolve(sent).then(() => {
    _diskAutosaveText = text;
    if (seq !== _diskWriteSeq) return 'full';
    noteAutosaveState(true);
    _autosaveKept();
    return 'full';
  }, (err) => {
    // A write the host dropped for a newer one is always older than the
    // newest, and says nothing.
    if (seq !== _diskWriteSeq) return false;
    const code = _hostErrorCode(err);
    const reason = _autosaveFailReason(code);
    noteAutosaveState(false);
    _setAutosaveProblem(reason);
    _autosaveWarn(_autosaveDiskMessage(reason, code), 10000);
    return false;
  });
  return _autosaveOutcome;
}

// What the newest write came to once it has settled: 'full', 'partial' or
// false. Outside the host, the answer of local storage.
function _autosaveSettled() {
  return _autosaveOutcome;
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
  _syncAutosaveSign();
  _showAutosaveHold();
}

// The user chose to let this page's session replace the stored one.
function _releaseAutosaveHold() {
  _autosaveHold = null;
  _syncAutosaveSign();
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

// Writes the autosave record now. Answers what local storage took: 'full',
// 'partial' (seating left out) or false (nothing written); inside the host
// the disk's answer follows (_autosaveSettled). Never throws, since it runs
// from timers and page events.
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
    _setAutosaveProblem(_AUTOSAVE_REASON_LOCAL_NONE);
    _autosaveWarn(_AUTOSAVE_MSG_NONE, 7000);
    _autosaveOutcome = Promise.resolve(false);
    return false;
  }
  const bridge = _hostAutosave();
  const local = _autosaveLocally(texts, !bridge);
  if (bridge) _autosaveToDisk(bridge, texts.full);
  return local;
}

// The write to local storage. Outside the host it is the only one, and its
// result is what the user is told; inside, the host's file is.
function _autosaveLocally(texts, tell) {
  if (_sessionStoreSet(_AUTOSAVE_KEY, texts.full)) {
    _autosaveWritten(texts.full, true, tell);
    if (tell) _autosaveOutcome = _confirmBrowserWrite(++_diskWriteSeq, texts.full);
    return 'full';
  }
  if (_sessionStoreSet(_AUTOSAVE_KEY, texts.micsOnly)) {
    _autosaveWritten(texts.micsOnly, false, tell);
    if (tell) {
      ++_diskWriteSeq;
      _autosaveOutcome = Promise.resolve('partial');
      _setAutosaveProblem(_AUTOSAVE_REASON_LOCAL_PARTIAL);
      _autosaveWarn(_AUTOSAVE_MSG_PARTIAL, 6000);
    }
    return 'partial';
  }
  if (tell) {
    ++_diskWriteSeq;
    _autosaveOutcome = Promise.resolve(false);
    noteAutosaveState(false);
    _setAutosaveProblem(_AUTOSAVE_REASON_LOCAL_NONE);
    _autosaveWarn(_AUTOSAVE_MSG_NONE, 7000);
  }
  return false;
}

function _autosaveWritten(text, complete, tell) {
  _autosaveKnownText = text;
  _otherWindowNoticed = false;
  if (tell) noteAutosaveState(complete);
}

// Outside the host, local storage takes a write even when the browser cannot
// put it on the disk: Chromium on a full disk accepts it, reads it back, and
// has lost it (with what was stored before) at the next start, while its
// storage estimate still shows room. What it does report is a failed
// IndexedDB write, so the same text is written there too, and a write that
// fails means the autosave cannot be trusted to survive.
const _DISK_CHECK_DB = 'orvane_autosave_check';
const _DISK_CHECK_STORE = 'session';
const _AUTOSAVE_REASON_BROWSER_DISK = 'this browser could not write its storage to the disk (it may be full)';
const _AUTOSAVE_MSG_BROWSER_DISK = 'Autosave may not survive: this browser could not write its storage to the disk (it may be full). Free some space, or use ⬇ Save to keep your session in a file.';

function _browserDiskCheck(text) {
  let idb = null;
  try { idb = typeof indexedDB === 'undefined' ? null : indexedDB; } catch (e) { idb = null; }
  if (!idb || typeof idb.open !== 'function') return null;
  return new Promise((resolve, reject) => {
    let request;
    try { request = idb.open(_DISK_CHECK_DB, 1); } catch (e) { reject(e); return; }
    request.onupgradeneeded = () => {
      try { request.result.createObjectStore(_DISK_CHECK_STORE); } catch (e) { /* the write below fails */ }
    };
    request.onerror = () => reject(request.error || new Error('open failed'));
    request.onsuccess = () => {
      const db = request.result;
      let tx;
      try {
        tx = db.transaction(_DISK_CHECK_STORE, 'readwrite');
        tx.objectStore(_DISK_CHECK_STORE).put(String(text), 'autosave');
      } catch (e) {
        try { db.close(); } catch (e2) { /* closing anyway */ }
        reject(e);
        return;
      }
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onabort = () => { try { db.close(); } catch (e) { /* closing anyway */ } reject(tx.error || new Error('aborted')); };
    };
  });
}

// After local storage took the whole session: kept, unless the browser
// reports that it cannot write to its disk. Only the newest check counts.
function _confirmBrowserWrite(seq, text) {
  let check = null;
  try { check = _browserDiskCheck(text); } catch (e) { check = null; }
  if (!check) {
    _autosaveKept();
    return Promise.resolve('full');
  }
  return check.then(() => {
    if (seq === _diskWriteSeq) _autosaveKept();
    return 'full';
  }, () => {
    if (seq !== _diskWriteSeq) return false;
    noteAutosaveState(false);
    _setAutosaveProblem(_AUTOSAVE_REASON_BROWSER_DISK);
    _autosaveWarn(_AUTOSAVE_MSG_BROWSER_DISK, 10000);
    return false;
  });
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
async function _saveUnreadable(text, then) {
  const result = await _downloadBlob(new Blob([text], { type: 'text/plain' }), 'Orvane_unreadable_autosave.txt',
    'Saved the unreadable autosave as a file');
  if (result !== 'cancelled' && result !== 'failed' && then) then();
}

function _setAsideUnreadable(text, restoredOther = false) {
  const saveIt = (then) => _saveUnreadable(text, then);
  if (_sessionStoreSet(STORAGE_KEYS.autosaveUnreadable, text)) {
    _sessionToast(_unreadableAutosaveMessage(restoredOther),
      'err', 15000, { label: 'Save it as a file', onClick: () => { saveIt(null).catch(() => {}); } });
    return;
  }
  _holdAutosave(_UNREADABLE_NO_ROOM, 'Save it as a file', () => { saveIt(_releaseAutosaveHold).catch(() => {}); });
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

function _parsedRecord(text) {
  if (typeof text !== 'string' || text === '') return null;
  try {
    const rec = JSON.parse(text);
    return _isPlainObject(rec) ? rec : undefined;
  } catch (e) {
    return undefined;
  }
}

function _savedAtOf(rec) {
  const t = Number(rec && rec._savedAt);
  return Number.isFinite(t) ? t : 0;
}

// A record stamped later than this past now was not saved then (a clock that
// was ahead, a file edited by hand): its time does not make it the newer.
const _SAVED_AT_FUTURE_MS = 5 * 60000;

function _trustedSavedAt(rec, now) {
  const t = _savedAtOf(rec);
  return t > now + _SAVED_AT_FUTURE_MS ? -Infinity : t;
}

// Of the record in local storage and the one in the host's file (either may
// be null), the one saved last; on a tie the host's, which is known to be on
// the disk.
function _newerRecord(localRec, diskRec, now = Date.now()) {
  if (!localRec) return diskRec || null;
  if (!diskRec) return localRec;
  return _trustedSavedAt(localRec, now) > _trustedSavedAt(diskRec, now) ? localRec : diskRec;
}

// The stored record not brought back at start is kept as an earlier version
// when it holds other work, before the next autosave writes over it. When
// there is no room for it, nothing is autosaved until the user says so.
function _keepRecordNotRestored(rec, text, restored) {
  if (!rec || rec === restored || !_sessionHasContent(rec) || _sameSessionContent(rec, restored)) return;
  if (_historyKept('copy', text)) return;
  _holdAutosave('Storage is full, so the other autosaved copy of your session could not be kept as an earlier version. Nothing is autosaved over it until you choose Autosave anyway.', 'Autosave anyway');
}

// The host found its stored file unreadable at start and kept it aside
// (under `keptAs`, or nowhere when it could not move it).
function _unreadableDiskAutosave() {
  const bridge = _hostAutosave();
  const found = bridge ? bridge.unreadableAutosave : null;
  return found && typeof found === 'object' ? found : null;
}

function _tellUnreadableDisk(found, restoredOther) {
  const text = typeof found.text === 'string' ? found.text : null;
  if (!found.keptAs) {
    // Still where the next write would go: kept as an unreadable local one is.
    if (text !== null) _setAsideUnreadable(text, restoredOther);
    else _holdAutosave(_UNREADABLE_NOT_MOVED, 'Autosave anyway');
    return;
  }
  _sessionToast(_unreadableAutosaveMessage(restoredOther), 'err', 15000,
    text === null ? undefined : { label: 'Save it as a file', onClick: () => { _saveUnreadable(text, null).catch(() => {}); } });
}

// The stored autosave, parsed, or null when there is none or it holds no
// work. Inside the host the newer of local storage and the host's file.
// Unreadable text in local storage is set aside before anything replaces
// it, unless the host's file holds the session.
function _storedRecordAtStart() {
  const text = _sessionStoreGet(_AUTOSAVE_KEY);
  _autosaveKnownText = text;
  let localRec = _parsedRecord(text);
  const diskText = _diskStoredText();
  let diskRec = _parsedRecord(diskText);
  // The host hands over only a file it could read as a record.
  if (diskRec === undefined) diskRec = null;
  const diskUnreadable = _unreadableDiskAutosave();
  if (localRec === undefined) {
    if (!diskRec) {
      _setAsideUnreadable(text);
      if (diskUnreadable) _tellUnreadableDisk(diskUnreadable, false);
      return null;
    }
    localRec = null;
  }
  const rec = _newerRecord(localRec, diskRec);
  const chosen = rec && _sessionHasContent(rec) ? rec : null;
  if (diskUnreadable) _tellUnreadableDisk(diskUnreadable, !!chosen);
  if (chosen) {
    if (rec === diskRec) _keepRecordNotRestored(localRec, text, rec);
    else _keepRecordNotRestored(diskRec, diskText, rec);
  }
  return chosen;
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
if (typeof window !== 'undefined' && typeof window.addEventListener === 'function') {
  window.addEventListener('beforeunload', _onBeforeUnload);
}

onSessionChanged(() => autosave(), 'save');

// Autosave: every change schedules one write of the whole session 800 ms after
// the last one, to local storage and, inside the desktop host, to the host's
// own file; what the newest write came to is what the user is told.
//
// Local storage accepts a write at once and reaches the disk later, in
// another process, without telling anyone when that fails. The host answers
// only once its file is on the disk, so inside the host its answer says
// whether the session is kept (autosave-disk.js).
//
// This file uses the hold (autosave-hold.js) and the disk's writes
// (autosave-disk.js), and is used by the start and leaving; what the others
// need to know of it they read from the status (web/base/autosave-status.js).

const _AUTOSAVE_DELAY = 800;
const _AUTOSAVE_MSG_PARTIAL = 'Storage is nearly full — autosaving mics only (seating not saved). Use ⬇ Save to keep everything.';
const _AUTOSAVE_MSG_NONE = 'Autosave unavailable (storage full or blocked). Use ⬇ Save to protect your session.';
const _AUTOSAVE_MSG_BACK = 'Autosave is working again.';
// Why the browser's storage did not keep the session, for the status line.
const _AUTOSAVE_REASON_LOCAL_PARTIAL = 'this browser’s storage is nearly full, so the seating is not saved';
const _AUTOSAVE_REASON_LOCAL_NONE = 'this browser’s storage is full or blocked';

// The pending write (a timer), or null; set through _setAutosaveTimer only,
// which tells the status whether a write is due.
let _autosaveTimer = null;
// A warning has been shown since the last write that kept the whole session.
let _autosaveFailWarned = false;
// Why the latest write did not keep the whole session (null when it did),
// shown by the storage status line until a write succeeds again.
let _autosaveProblem = null;
// What the newest write came to once settled: 'full', 'partial' or false.
let _autosaveOutcome = Promise.resolve(null);

function _setAutosaveTimer(timer) {
  if (_autosaveTimer !== null && _autosaveTimer !== timer) clearTimeout(_autosaveTimer);
  _autosaveTimer = timer;
  noteAutosaveDue(timer !== null);
}

function autosave() {
  if (_isViewOnlyNow()) {
    _setAutosaveTimer(null);
    return;
  }
  _setAutosaveTimer(setTimeout(() => {
    _setAutosaveTimer(null);
    _autosaveNow();
  }, _AUTOSAVE_DELAY));
}

// The pending write, if any, is dropped unwritten.
function _cancelAutosave() {
  _setAutosaveTimer(null);
}

function _flushAutosave() {
  if (_autosaveTimer === null) return;
  _setAutosaveTimer(null);
  _autosaveNow();
}

// Writes the autosave record now. Answers what local storage took: 'full',
// 'partial' (seating left out) or false (nothing written); inside the host
// the disk's answer follows (_autosaveSettled). Never throws, since it runs
// from timers and page events.
function _autosaveNow() {
  if (_isViewOnlyNow()) return false;
  // A direct write carries the latest state; a pending one would only repeat it.
  _setAutosaveTimer(null);
  if (_autosaveHold) {
    _remindAutosaveHold();
    return false;
  }
  let otherKept;
  try { otherKept = _keepOtherWindowsSession(_releaseAutosaveHold); } catch (e) { otherKept = false; }
  if (!otherKept) return false;
  try { _historyMaybeSnapshot(); } catch (e) { /* the write below matters more */ }
  { try { _askPersist(); } catch (e) { /* optional */ } }
  let texts;
  try {
    texts = _autosaveTexts(_liveSession(), Date.now());
  } catch (e) {
    _autosaveOutcome = Promise.resolve(false);
    _autosaveNotKept(noteAutosaveWrite(), _AUTOSAVE_REASON_LOCAL_NONE, _AUTOSAVE_MSG_NONE, 7000);
    return false;
  }
  const bridge = _hostAutosave();
  const local = _autosaveLocally(texts, !bridge);
  if (bridge) {
    _autosaveOutcome = _autosaveToDisk(bridge, texts.full).then((answer) => {
      if (answer.kept && answer.write === _autosaveWriteNumber()) noteAutosaveState(true);
      return _tellWriteAnswer(answer);
    });
  }
  return local;
}

// The user chose to let this page's session replace the stored one that
// held autosave back: it is written now.
function _releaseAutosaveHold() {
  _endAutosaveHold();
  _autosaveNow();
}

// The write to local storage. Outside the host it is the only one, and its
// result is what the user is told; inside, the host's file is.
function _autosaveLocally(texts, tell) {
  if (_sessionStoreSet(_AUTOSAVE_KEY, texts.full)) {
    _autosaveWritten(texts.full, true, tell);
    if (tell) _autosaveOutcome = _confirmBrowserWrite(noteAutosaveWrite(), texts.full);
    return 'full';
  }
  if (_sessionStoreSet(_AUTOSAVE_KEY, texts.micsOnly)) {
    _autosaveWritten(texts.micsOnly, false, tell);
    if (tell) {
      _autosaveOutcome = Promise.resolve('partial');
      _autosaveNotKept(noteAutosaveWrite(), _AUTOSAVE_REASON_LOCAL_PARTIAL, _AUTOSAVE_MSG_PARTIAL, 6000);
    }
    return 'partial';
  }
  if (tell) {
    _autosaveOutcome = Promise.resolve(false);
    _autosaveNotKept(noteAutosaveWrite(), _AUTOSAVE_REASON_LOCAL_NONE, _AUTOSAVE_MSG_NONE, 7000);
  }
  return false;
}

function _autosaveWritten(text, complete, tell) {
  _wroteStoredText(text);
  if (tell) noteAutosaveState(complete);
}

// Local storage took the whole session (write `write`): kept, unless the
// browser reports that it cannot write to its disk.
function _confirmBrowserWrite(write, text) {
  const check = _checkBrowserWrite(write, text);
  if (!check) {
    _autosaveKept(write);
    return Promise.resolve('full');
  }
  return check.then(_tellWriteAnswer);
}

// The answer of a write that says whether it reached the disk
// (autosave-disk.js) is told when it is the newest write's: an older one
// settling later says nothing about what is on screen. What it came to:
// 'full' or false.
function _tellWriteAnswer(answer) {
  if (answer.write === _autosaveWriteNumber()) {
    if (answer.kept) _autosaveKept(answer.write);
    else _autosaveNotKept(answer.write, answer.reason, answer.message, answer.ms);
  }
  return answer.kept ? 'full' : false;
}

// What the newest write came to once it has settled: 'full', 'partial' or
// false. Outside the host, the answer of local storage. A write that starts
// while an older one is still on its way is the newest: its answer is the
// one waited for, so that a caller never hears an older write's answer,
// which was not told, as the state of the session on screen.
async function _autosaveSettled() {
  let outcome;
  do {
    outcome = _autosaveOutcome;
    await outcome;
  } while (outcome !== _autosaveOutcome);
  return outcome;
}

// The status line and the status below the features (the sign, the mic
// editor's notice) follow the latest write.
function _setAutosaveProblem(reason) {
  const was = _autosaveProblem;
  _autosaveProblem = reason || null;
  if (was !== _autosaveProblem) {
    try { _syncStorageStatus(); } catch (e) { /* the line catches up when Settings opens */ }
  }
  noteAutosaveFailed(_autosaveProblem);
}

// Write `write`, the newest, kept the whole session: the warning is armed
// again, and a user who was told of a failure is told that it works again.
function _autosaveKept(write) {
  const news = _autosaveProblem !== null && _autosaveFailWarned ? { message: _AUTOSAVE_MSG_BACK, kind: 'ok', ms: 3000 } : null;
  _autosaveFailWarned = false;
  _setAutosaveProblem(null);
  tellAutosaveAnswer(write, true, news);
}

// Write `write`, the newest, did not keep the whole session: why (`reason`,
// for the status line), and the warning, told once until a write succeeds.
function _autosaveNotKept(write, reason, message, ms) {
  noteAutosaveState(false);
  _setAutosaveProblem(reason);
  let news = null;
  if (!_autosaveFailWarned) {
    _autosaveFailWarned = true;
    news = { message, kind: 'err', ms };
  }
  tellAutosaveAnswer(write, false, news);
}

// The start found that no write can be kept, and has told the user why:
// autosave counts as stopped from the first moment, without a second warning.
function _autosaveStoppedAtStart(reason) {
  _autosaveFailWarned = true;
  noteAutosaveState(false);
  _setAutosaveProblem(reason);
}

onSessionChanged(() => autosave(), 'save');

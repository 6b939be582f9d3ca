// What the page knows of its autosave, kept below every feature so that any
// of them may ask without calling the autosave itself: whether the session on
// screen is stored, why autosave has stopped, whether a change still waits
// for a write, and each write's answer as it comes. The autosave
// (web/sessions) is the only writer.

// Whether the session on screen is stored: set after each write (and by the
// restore at start). The error notice promises that the data is autosaved
// only while this holds.
let _autosaveUpToDate = false;
// Why the session on screen is not autosaved: autosave holds back until the
// user chooses (_autosaveHeldWhy), else the latest write failed
// (_autosaveFailedWhy). Null while autosave works.
let _autosaveStopped = null;
let _autosaveHeldWhy = null;
let _autosaveFailedWhy = null;
// The number of the newest write started; an answer names the write it is for.
let _autosaveWrites = 0;
// The number of the newest write whose answer has been told.
let _autosaveAnswered = 0;
// A write is scheduled: a change waits for it.
let _autosaveDue = false;
const _autosaveStatusListeners = [];

function noteAutosaveState(stored) {
  _autosaveUpToDate = !!stored;
}

function _autosaveStoppedReason() {
  return _autosaveStopped;
}

function _autosaveWriteNumber() {
  return _autosaveWrites;
}

// Whether the latest change has yet to hear how its write went: a write is
// scheduled, or the newest write started has not answered.
function _autosaveAwaited() {
  return _autosaveDue || _autosaveAnswered < _autosaveWrites;
}

// listener(change) hears every change of the status: change.stopped is the
// reason now (or null), change.due whether a write is scheduled. The answer
// to a write adds write (its number), kept (whether the session it carried is
// stored) and news: {message, kind, ms}, what the autosave has to tell about
// it, or null. A listener that tells the news in a notice of its own (an
// edit's notice, reworded) returns true, and the news is not shown a second
// time.
function onAutosaveStatus(listener) {
  _autosaveStatusListeners.push(listener);
}

function _autosaveStatusChanged(change) {
  let told = false;
  for (const listener of _autosaveStatusListeners) {
    try {
      if (listener(change) === true) told = true;
    } catch (e) { /* one listener failing does not silence the others */ }
  }
  return told;
}

function _autosaveStatusNow(more) {
  return { stopped: _autosaveStopped, due: _autosaveDue, ...more };
}

function _syncAutosaveStopped() {
  const now = _autosaveHeldWhy || _autosaveFailedWhy || null;
  if (now === _autosaveStopped) return;
  _autosaveStopped = now;
  _autosaveStatusChanged(_autosaveStatusNow());
}

// Autosave holds back until the user chooses (`reason`, what they are told),
// or no longer (null). A hold outweighs a failed write.
function noteAutosaveHeld(reason) {
  _autosaveHeldWhy = reason || null;
  _syncAutosaveStopped();
}

// Why the latest write did not keep the session, or null when it did.
function noteAutosaveFailed(reason) {
  _autosaveFailedWhy = reason || null;
  _syncAutosaveStopped();
}

// A write is scheduled (true), or no longer (false: it started, or was
// cancelled).
function noteAutosaveDue(due) {
  const now = !!due;
  if (now === _autosaveDue) return;
  _autosaveDue = now;
  _autosaveStatusChanged(_autosaveStatusNow());
}

// A write that carries the session as it is on screen now starts: its number.
function noteAutosaveWrite() {
  _autosaveWrites += 1;
  return _autosaveWrites;
}

// The answer to write `write`, the newest one's only (an older write's answer
// says nothing about what is on screen). News no listener told is shown as a
// notice of its own.
function tellAutosaveAnswer(write, kept, news) {
  if (write > _autosaveAnswered) _autosaveAnswered = write;
  const told = _autosaveStatusChanged(_autosaveStatusNow({ write, kept: !!kept, news: news || null }));
  if (!news || told) return;
  try { toast(news.message, news.kind, news.ms); } catch (e) { /* a notice must never break a write */ }
}

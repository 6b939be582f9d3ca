// Leaving while the newest changes are not on the disk: a pending write goes
// out when the page is hidden, the desktop host's quit question is answered,
// a browser asks before unloading, and meanwhile "⚠ Not autosaved" stays
// beside ⬇ Save.

let _autosaveFlushInstalled = false;

// Installed when the first write is scheduled (the status says a write is
// due): before that there is nothing to flush. Hiding is the last moment a
// mobile browser reliably lets a page run.
function _installAutosaveFlush() {
  if (_autosaveFlushInstalled || typeof window === 'undefined' || typeof document === 'undefined'
    || typeof window.addEventListener !== 'function') return;
  _autosaveFlushInstalled = true;
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') _flushAutosave();
  });
  window.addEventListener('pagehide', _flushAutosave);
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

onAutosaveStatus((change) => {
  if (change.due) _installAutosaveFlush();
  _syncAutosaveSign();
});
if (typeof window !== 'undefined' && typeof window.addEventListener === 'function') {
  window.addEventListener('beforeunload', _onBeforeUnload);
}

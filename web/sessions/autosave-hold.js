// Autosave never writes over a stored session of which there is no copy: a
// session another window stored is kept as an earlier version first, and
// when a copy cannot be kept, writes wait (the hold) until the user chooses.
// Below it only the status (web/base/autosave-status.js): it calls none of
// the other autosave files, and its variables change only through its own
// functions.

// Where local storage keeps the autosave record.
const _AUTOSAVE_KEY = STORAGE_KEYS.autosave;
const _AUTOSAVE_HOLD_REMIND_MS = 60000;
const _OTHER_WINDOW_MSG = 'This session was changed in another Orvane window. Your next change here replaces it; the other window’s version is kept in Settings → Earlier versions.';
const _OTHER_WINDOW_NO_ROOM = 'This session was changed in another Orvane window, and storage is full, so that version could not be kept as an earlier version. Nothing here is autosaved over it until you choose Replace it.';

// The stored text this page last read or wrote (undefined until the start has
// read it). A stored text that differs was written by another window.
let _autosaveKnownText;
let _otherWindowNoticed = false;
// Set while the stored session could not be kept aside and must not be
// overwritten: { message, label, release } until the user chooses.
let _autosaveHold = null;
let _autosaveHoldShownAt = 0;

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
// `release` runs when they do (the button labelled `label`); letting this
// page's session replace the stored one is _releaseAutosaveHold (autosave.js).
function _holdAutosave(message, label, release) {
  const hold = { message, label, release: null };
  hold.release = () => {
    if (_autosaveHold === hold) release();
  };
  _autosaveHold = hold;
  noteAutosaveState(false);
  noteAutosaveHeld(message);
  _showAutosaveHold();
}

// The hold ends: what is stored now is what this page knows, and the next
// write may replace it.
function _endAutosaveHold() {
  _autosaveHold = null;
  noteAutosaveHeld(null);
  _knowStoredText(_sessionStoreGet(_AUTOSAVE_KEY));
}

// The stored text as this page read it (undefined: not read yet).
function _knowStoredText(text) {
  _autosaveKnownText = text;
}

// This page stored `text`: a change another window makes after it is told again.
function _wroteStoredText(text) {
  _autosaveKnownText = text;
  _otherWindowNoticed = false;
}

// A write that is held reminds the user now and then, never on every change.
function _remindAutosaveHold() {
  if (Date.now() - _autosaveHoldShownAt >= _AUTOSAVE_HOLD_REMIND_MS) _showAutosaveHold();
}

// Before this page overwrites a session another window stored, that session is
// kept as an earlier version. False when it could not be kept: the write is
// then held until the user chooses Replace it, which runs `release`.
function _keepOtherWindowsSession(release) {
  if (_autosaveKnownText === undefined) return true;
  const stored = _sessionStoreGet(_AUTOSAVE_KEY);
  if (typeof stored !== 'string' || stored === '' || stored === _autosaveKnownText) return true;
  if (_historyKept('other', stored)) return true;
  _holdAutosave(_OTHER_WINDOW_NO_ROOM, 'Replace it', release);
  return false;
}

function _onAutosaveStorageEvent(event) {
  if (!event || event.key !== _AUTOSAVE_KEY) return;
  if (typeof event.newValue !== 'string' || event.newValue === _autosaveKnownText) return;
  if (_otherWindowNoticed || _isViewOnlyNow()) return;
  _otherWindowNoticed = true;
  _sessionToast(_OTHER_WINDOW_MSG, 'info', 9000);
}

function _installStorageListener() {
  if (typeof window === 'undefined' || typeof window.addEventListener !== 'function') return;
  window.addEventListener('storage', _onAutosaveStorageEvent);
}

_installStorageListener();

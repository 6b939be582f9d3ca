// The autosave's writes that tell whether they reached the disk: inside the
// desktop host the host's own file, whose answer says whether the session is
// kept; in a browser a copy in IndexedDB, whose failure is the one sign a
// browser gives of a full disk. Each answer goes back to the write that asked
// for it (autosave.js), as a value: this file calls no autosave file above it.

// The host's file: the text last known to be on the disk (undefined until
// first asked for).
let _diskAutosaveText;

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

// The host found its stored file unusable at start and kept it aside
// (under `keptAs`, or nowhere when it could not move it).
function _unreadableDiskAutosave() {
  const bridge = _hostAutosave();
  const found = bridge ? bridge.unreadableAutosave : null;
  return found && typeof found === 'object' ? found : null;
}

// The host's file is a link the host could not move aside, so no write to
// it can succeed until the user removes the link.
function _autosaveFileIsLink() {
  const found = _unreadableDiskAutosave();
  return !!found && found.link === true && !found.keptAs;
}

function _autosaveDiskMessage(reason, code) {
  const what = code === 'no-space' ? 'free some space, or use ⬇ Save to keep them elsewhere.' : 'use ⬇ Save to keep them elsewhere.';
  return 'Couldn’t autosave: ' + reason + '. Your latest changes are not kept on this computer; ' + what;
}

// Sends the text to the host's file, as a new write (its number from the
// status). Resolves to the host's answer, never rejects: { write, kept } and,
// when the file was not written, why (reason, for the status line) and what
// the user is told (message, ms). autosave.js tells it (only the newest
// write's answer counts).
function _autosaveToDisk(bridge, text) {
  const write = noteAutosaveWrite();
  noteAutosaveState(false);
  let sent;
  try { sent = bridge.writeAutosave(text); } catch (e) { sent = Promise.reject(e); }
  return Promise.resolve(sent).then(() => {
    _diskAutosaveText = text;
    return { write, kept: true };
  }, (err) => {
    // A write the host dropped for a newer one is older than the newest, and
    // its answer is not told.
    const code = _hostErrorCode(err);
    const reason = _autosaveFailReason(code, _autosaveFileIsLink());
    return { write, kept: false, reason, message: _autosaveDiskMessage(reason, code), ms: 10000 };
  });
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

// After local storage took the whole session (write `write`): resolves to
// the answer as _autosaveToDisk's, kept unless the browser reports that it
// cannot write to its disk; null when the browser has no way to tell (the
// write counts as kept at once).
function _checkBrowserWrite(write, text) {
  let check = null;
  try { check = _browserDiskCheck(text); } catch (e) { check = null; }
  if (!check) return null;
  return check.then(() => ({ write, kept: true }), () => ({
    write, kept: false, reason: _AUTOSAVE_REASON_BROWSER_DISK, message: _AUTOSAVE_MSG_BROWSER_DISK, ms: 10000,
  }));
}

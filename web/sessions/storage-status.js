// The page's storage and connection: asking the browser to keep our data,
// the status line in Settings, and the offline and online notices.

const _STORAGE_MSG_PERSISTENT = ' Protected: the browser won’t clear it to free up space.';
const _STORAGE_MSG_CLEARABLE = ' The browser can clear site data when the device is low on space or the site goes unused for weeks, so ⬇ Save a file for anything you need to keep.';
const _NET_MSG_OFFLINE = 'You’re offline. Orvane keeps working and saving on this device; only AI Import needs a connection.';

let _persistAsked = false;

// Served over HTTP or HTTPS, outside the host: only there does the browser
// manage (and may clear) the page's storage.
function _isWebPage() {
  try {
    if (_native()) return false;
    return /^https?:$/.test(location.protocol);
  } catch (e) {
    return false;
  }
}

function _storageManager() {
  try {
    const sm = navigator.storage;
    return sm && typeof sm.persisted === 'function' ? sm : null;
  } catch (e) {
    return null;
  }
}

function _runsStandalone() {
  try {
    return typeof matchMedia === 'function' && matchMedia('(display-mode: standalone)').matches;
  } catch (e) {
    return false;
  }
}

// Firefox asks the user with a prompt, which a plain tab should not get on
// every first autosave.
function _persistAllowedHere() {
  try {
    const firefox = /firefox\//i.test(String(navigator.userAgent || ''));
    return !firefox || _runsStandalone();
  } catch (e) {
    return false;
  }
}

function _askPersist() {
  if (_persistAsked) return;
  _persistAsked = true;
  if (!_isWebPage()) return;
  const sm = _storageManager();
  if (!sm || typeof sm.persist !== 'function' || !_persistAllowedHere()) return;
  try {
    sm.persisted().then((kept) => (kept ? kept : sm.persist())).catch(() => {});
  } catch (e) { /* answers and failures are ignored */ }
}

// `problem`: why the latest autosave did not keep the session (the disk is
// full, say), or nothing while autosaving works.
function _storageStatusText(versions, problem) {
  let text = problem
    ? 'Autosave stopped: ' + problem + '. Your latest changes are not kept on this device'
    : 'Sessions autosave on this device';
  if (versions > 0) text += ' · ' + versions + ' earlier version' + (versions === 1 ? '' : 's') + ' kept';
  return text + '.';
}

function _syncStorageStatus() {
  const line = document.getElementById('storageStatus');
  if (!line) return;
  let versions = 0;
  try { versions = _historyList().length; } catch (e) { versions = 0; }
  const problem = _autosaveProblem;
  const base = _storageStatusText(versions, problem);
  line.textContent = base;
  line.classList.toggle('settings-hint-problem', !!problem);
  _syncLinkedAutosaveNote(problem);
  const sm = _isWebPage() ? _storageManager() : null;
  if (!sm) return;
  try {
    sm.persisted().then((kept) => {
      line.textContent = base + (kept ? _STORAGE_MSG_PERSISTENT : _STORAGE_MSG_CLEARABLE);
    }, () => {});
  } catch (e) { /* the line keeps its first part */ }
}

// Inside the host, an autosave file that was a link at start: where it led
// and where the link is now, for as long as the page runs. A link that could
// not be moved aside is spoken of only while autosave still fails.
function _syncLinkedAutosaveNote(problem) {
  const note = document.getElementById('storageLinkNote');
  if (!note) return;
  let found = null;
  try { found = _unreadableDiskAutosave(); } catch (e) { found = null; }
  const keptAs = found && typeof found.keptAs === 'string' ? found.keptAs : '';
  const shown = !!found && found.link === true && (keptAs !== '' || !!problem);
  note.hidden = !shown;
  note.textContent = shown ? _linkedAutosaveNote(keptAs, { folder: found.folder, target: found.linkTarget }) : '';
  note.classList.toggle('settings-hint-problem', shown && !keptAs);
}

function _onWentOffline() {
  try { _syncOfflineNote(); } catch (e) { /* the dialog's note catches up when it opens */ }
  _sessionToast(_NET_MSG_OFFLINE, 'info', 6000);
}

function _onCameOnline() {
  try { _syncOfflineNote(); } catch (e) { /* the dialog's note catches up when it opens */ }
  _sessionToast('Back online', 'ok', 2500);
}

// Saving and opening session files: the app file (.html, a copy of this page
// with the session in its slot), the data backup (.json), and the one routine
// through which every file leaves the page.

const _MSG_BACKUP_SAVED = 'Data backup saved (.json) — restore it anytime with ⬆ Load';
const _MSG_APP_SAVED = 'Saved as HTML — open that file to restore this session';
const _MSG_LOAD_FAILED_HOST = 'Could not load that file: no Orvane session in it — your current plot is unchanged.';
const _LOAD_ACCEPT = '.json,.html,application/json,text/html,.csv,.tsv,text/csv,text/tab-separated-values';
// The largest file Load opens: the host's read limit, from the one setting
// both read (config/settings.json), so a browser refuses what the host
// refuses, before reading a byte of it.
const _LOAD_MAX_BYTES = Number(ORVANE_SETTINGS.fileReadLimit);

function _backupFileName(name) {
  return (name || 'Untitled Session').replace(/\s+/g, '_') + '_orvane.json';
}

function _appFileName(name) {
  return (name || 'Orvane').replace(/\s+/g, '_') + '.html';
}

function _isMobileShareTarget() {
  if (typeof navigator.share !== 'function') return false;
  const ios = /iPad|iPhone|iPod/.test(navigator.userAgent || '');
  return ios || /Android/i.test(navigator.userAgent || '');
}

function _downloadBlobClassic(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  setTimeout(() => {
    try { a.remove(); } catch (e) { /* already gone */ }
    try { URL.revokeObjectURL(url); } catch (e) { /* nothing to release */ }
  }, 1000);
}

// A failed write says why in plain words when the host's code tells;
// otherwise in the system's words.
function _saveFailed(err) {
  const code = _hostErrorCode(err);
  const reason = _hostCodeWords(code, 'save');
  if (reason) {
    const name = typeof err.chosenName === 'string' && err.chosenName ? err.chosenName : 'the file';
    const more = code === 'no-space' ? ' Free some space and save again.' : '';
    _sessionToast('Could not save ' + name + ': ' + reason + ' — nothing was saved.' + more, 'err', 9000);
    return 'failed';
  }
  const why = err && err.message ? ': ' + _cutText(err.message, 120) : '';
  _sessionToast('Could not save the file' + why + ' — nothing was saved.', 'err', 7000);
  return 'failed';
}

// Resolves to "saved", "shared", "downloaded", "cancelled" or "failed". Only a
// save that really happened (or a download the browser accepted) shows the
// success message.
async function _downloadBlob(blob, name, okMessage) {
  const ok = () => { if (okMessage) _sessionToast(okMessage, 'ok', 4000); };
  const host = _native();
  if (host && typeof host.saveFile === 'function') {
    // Inside the host a browser download is not a dependable fallback, so a
    // failed write is reported as what it is.
    let result;
    try {
      result = await host.saveFile({ name, mime: blob.type || 'application/octet-stream', blob });
    } catch (err) {
      return _saveFailed(err);
    }
    if (result === 'cancelled') {
      _sessionToast('Save cancelled — nothing saved', 'info', 2500);
      return 'cancelled';
    }
    if (result === 'saved') { ok(); return 'saved'; }
    return _saveFailed(new Error('the file was not written'));
  }
  if (_isMobileShareTarget() && typeof File === 'function' && typeof navigator.canShare === 'function') {
    try {
      const file = new File([blob], name, { type: blob.type || 'application/octet-stream' });
      if (navigator.canShare({ files: [file] })) {
        await navigator.share({ files: [file], title: name });
        ok();
        return 'shared';
      }
    } catch (err) {
      if (err && err.name === 'AbortError') {
        _sessionToast('Share cancelled — nothing saved', 'info', 2500);
        return 'cancelled';
      }
      /* otherwise download instead */
    }
  }
  try {
    _downloadBlobClassic(blob, name);
  } catch (err) {
    return _saveFailed(err);
  }
  ok();
  return 'downloaded';
}

async function saveSession() {
  let text;
  let name;
  try {
    const live = _liveSession();
    name = live.session;
    text = _backupText(live);
  } catch (err) {
    return _saveFailed(err);
  }
  return _downloadBlob(new Blob([text], { type: 'application/json' }), _backupFileName(name), _MSG_BACKUP_SAVED);
}

async function saveSessionHtml() {
  let text;
  let name;
  try {
    const live = _liveSession();
    name = live.session;
    text = _appFileText(_appFileRecord(live, Date.now()));
  } catch (err) {
    return _saveFailed(err);
  }
  return _downloadBlob(new Blob([text], { type: 'text/html' }), _appFileName(name), _MSG_APP_SAVED);
}

// Opens a session text: read and sanitise it, keep the current session as an
// earlier version, then replace. A text without a session changes nothing.
// `unreadable` names a file of which some characters could not be read: the
// user is told, once the session is open.
function _openSessionText(text, failMessage, failMs, unreadable) {
  let prepared;
  try {
    prepared = _prepareSession(_parseSessionText(text), { limits: _APPLY_LIMITS });
  } catch (err) {
    _sessionToast(failMessage, 'err', failMs);
    return false;
  }
  // kept: the session replaced is in Earlier versions, and the notice says so.
  const replace = (kept) => {
    _commitSession(prepared);
    _replacedNotice('Session loaded · ' + _loadedCountText(prepared), kept, _loadWasCut(prepared) ? 7000 : 3000);
    if (unreadable) _sessionToast(_unreadableCharsMessage(unreadable) + ' Check the names before you save.', 'info', 10000);
  };
  return _replaceKeepingCopy('load', replace, {
    text: 'Storage is full, so your current session could not be kept as an earlier version. Save it with ⬇ Save first, or open the file anyway.',
    label: 'Open anyway',
  });
}

function _browserLoadFailMessage(file) {
  const name = file && file.name ? file.name : 'that file';
  return 'Could not load ' + name + ': no Orvane session in it. Load an Orvane .json backup or a saved App file (.html); your current plot is unchanged.';
}

// The host's own words for a file past its read limit, so both say the same.
function _loadTooLargeMessage(name) {
  return 'Could not load ' + (name || 'that file') + ': the file is too large to open (the limit is '
    + Math.round(_LOAD_MAX_BYTES / (1024 * 1024)) + ' MB) — your current plot is unchanged.';
}

function _isTooLargeRefusal(err) {
  return _hostErrorCode(err) === 'too-large';
}

const _LOAD_UNCHANGED = ' — your current plot is unchanged.';

// What a failed Open in the host says: a file the host could not read says
// why (a table file as the table import would), a dialog that failed says
// only that.
function _hostOpenFailed(err) {
  const name = err && typeof err.chosenName === 'string' ? err.chosenName : '';
  const table = !!name && _isTableFile({ name });
  if (_isTooLargeRefusal(err)) {
    if (table) _clearDocPreview(_tableTooLargeMessage(name));
    else _sessionToast(_loadTooLargeMessage(name), 'err', 7000);
  } else if (name) {
    if (table) _clearDocPreview(_fileReadFailedMessage(err, name));
    else _sessionToast(_fileReadFailedMessage(err, name, _LOAD_UNCHANGED), 'err', 7000);
  } else {
    _sessionToast('Could not open file', 'err', 3000);
  }
  return false;
}

function _chooseFileInBrowser() {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = _LOAD_ACCEPT;
  input.style.display = 'none';
  input.addEventListener('change', () => {
    const file = input.files && input.files[0];
    if (!file) { input.remove(); return; }
    // An input list from a spreadsheet becomes a draft in the AI import dialog.
    if (_isTableFile(file)) { input.remove(); importTableFile({ target: { files: [file] } }); return; }
    if (file.size > _LOAD_MAX_BYTES) {
      input.remove();
      _sessionToast(_loadTooLargeMessage(file.name), 'err', 7000);
      return;
    }
    _readTextFile(file).then((read) => {
      input.remove();
      _openSessionText(read.text, _browserLoadFailMessage(file), 7000, read.unreadable ? _toText(file.name) || 'that file' : '');
    }, (err) => {
      input.remove();
      _sessionToast(_fileReadFailedMessage(err, file.name, _LOAD_UNCHANGED), 'err', 7000);
    });
  });
  document.body.appendChild(input);
  input.click();
  return input;
}

async function loadSession() {
  const host = _native();
  if (host && typeof host.openFile === 'function') {
    let result;
    try {
      result = await host.openFile({ extensions: ['json', 'html', 'csv', 'tsv'] });
    } catch (err) {
      return _hostOpenFailed(err);
    }
    if (!result) return false;
    const unreadable = result.unreadable === true ? _toText(result.name) || 'that file' : '';
    if (_isTableFile(result)) return _importTableFileText(result.text, result.name, !!unreadable);
    return _openSessionText(typeof result.text === 'string' ? result.text : '', _MSG_LOAD_FAILED_HOST, 6000, unreadable);
  }
  _chooseFileInBrowser();
  return false;
}

// The Earlier versions dialog: lists the copies and restores one, with an
// Undo that returns to the session that was on screen.

const _HISTORY_EMPTY_TEXT = 'No earlier versions yet. They appear here as you work.';

function _fmtWhen(ms, now = Date.now()) {
  const d = new Date(ms);
  const time = d.toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
  const today = new Date(now);
  const yesterday = new Date(now - 86400000);
  const sameDay = (a, b) => a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
  if (sameDay(d, today)) return 'Today ' + time;
  if (sameDay(d, yesterday)) return 'Yesterday ' + time;
  const opts = { month: 'short', day: 'numeric' };
  if (d.getFullYear() !== today.getFullYear()) opts.year = 'numeric';
  return d.toLocaleDateString(undefined, opts) + ' ' + time;
}

function _historyMeta(entry) {
  const n = Number(entry.n) || 0;
  let text = _fmtWhen(entry.t) + ' · ' + n + (n === 1 ? ' mic' : ' mics');
  if (Object.prototype.hasOwnProperty.call(_HISTORY_WHY, entry.why)) text += ' · ' + _HISTORY_WHY[entry.why];
  return text;
}

// An entry's identity: the list moves under an open dialog when a copy
// lands, so a row names its entry, never a position.
function _historyEntryKey(entry) {
  return [entry.at, entry.t, entry.n, entry.data.length].join(':');
}

function _historyRowsHtml(list) {
  if (!list.length) return '<p class="history-empty">' + escHtml(_HISTORY_EMPTY_TEXT) + '</p>';
  return list.map((entry) => {
    const name = typeof entry.name === 'string' && entry.name ? entry.name : 'Untitled Session';
    const label = 'Restore ' + name + ' from ' + _fmtWhen(entry.t);
    return '<div class="history-item">'
      + '<div class="history-text"><b class="history-name">' + escHtml(name) + '</b>'
      + '<span class="history-meta">' + escHtml(_historyMeta(entry)) + '</span></div>'
      + '<button type="button" class="btn history-restore" aria-label="' + escHtml(label) + '"'
      + ' data-key="' + escHtml(_historyEntryKey(entry)) + '">Restore</button></div>';
  }).join('');
}

function openHistory() {
  const modal = document.getElementById('historyModal');
  const listEl = document.getElementById('historyList');
  if (!modal || !listEl) return;
  listEl.innerHTML = _historyRowsHtml(_historyList());
  listEl.querySelectorAll('.history-restore').forEach((btn) => {
    btn.addEventListener('click', () => restoreHistory(btn.dataset.key));
  });
  modal.classList.add('active');
  requestAnimationFrame(() => {
    const target = modal.querySelector('.history-restore') || modal.querySelector('button');
    if (target) target.focus();
  });
}

// The button of a notice that says where a session went: it opens the list.
function _earlierVersionsAction() {
  return { label: 'Earlier versions', onClick: () => { openHistory(); } };
}

function closeHistory() {
  const modal = typeof document !== 'undefined' ? document.getElementById('historyModal') : null;
  if (modal) modal.classList.remove('active');
}

// key: the entry's identity (`_historyEntryKey`).
function restoreHistory(key) {
  const entry = _historyList().find((e) => _historyEntryKey(e) === key);
  if (!entry) {
    _sessionToast('That version is no longer kept.', 'err', 4000);
    return false;
  }
  let version;
  try {
    version = JSON.parse(entry.data);
    if (!_isPlainObject(version)) throw new Error('not a session');
    if (_recordVersion(version) < _AUTOSAVE_VERSION) delete version.instruments;
    version = { record: version, prepared: _prepareSession(version, { limits: _APPLY_LIMITS }) };
  } catch (e) {
    _sessionToast('That version could not be read.', 'err', 4000);
    return false;
  }
  // The dialog promises that the current session is kept; without that copy
  // nothing is replaced.
  if (!_snapshotBeforeReplace('restore')) {
    _sessionToast('Storage is full, so your current session could not be kept as an earlier version. Nothing was restored; save it with ⬇ Save first.', 'err', 9000);
    return false;
  }
  const before = _currentSessionJson();
  _commitSession(version.prepared);
  _autosaveNow();
  closeHistory();
  { try { closeSettings(); } catch (e) { /* already closed */ } }
  const name = typeof version.record.session === 'string' && version.record.session ? version.record.session : 'the session';
  _sessionToast('Restored ' + name + ' from ' + _fmtWhen(entry.t) + ' · ' + _loadedCountText(version.prepared), 'ok', 9000, {
    label: 'Undo',
    onClick: () => {
      try {
        applySessionData(JSON.parse(before));
        _autosaveNow();
        _sessionToast('Back to where you were', 'ok', 2500);
      } catch (e) { /* the restored version stays */ }
    },
  });
  return true;
}

// Earlier versions: up to twelve copies of the session, newest first, taken
// every ten minutes of work and before anything replaces the session.

const _HISTORY_KEY = STORAGE_KEYS.history;
const _HISTORY_MAX = 12;
// Copies that are not import copies keep to this many places, so that the
// places left always hold import copies without pushing any of them out
// (_historyFit).
const _HISTORY_OTHERS_MAX = _HISTORY_MAX - 2;
const _HISTORY_GAP = 600000;
const _HISTORY_NAME_MAX = 80;
const _HISTORY_WHY = Object.freeze({
  load: 'before opening a file',
  restore: 'before a restore',
  shared: 'before keeping a shared plot',
  new: 'before a new session',
  other: 'from another window',
  copy: 'the other autosaved copy, not restored',
  import: 'before an import',
});
const _MSG_PREVIOUS_KEPT = 'Your previous session is kept in Earlier versions.';

let _histLastAt = null;

function _historyList() {
  try {
    const raw = _sessionStoreGet(_HISTORY_KEY);
    if (!raw) return [];
    const list = JSON.parse(raw);
    if (!Array.isArray(list)) return [];
    return list.filter((e) => e !== null && typeof e === 'object' && typeof e.data === 'string'
      && typeof e.t === 'number');
  } catch (e) {
    return [];
  }
}

// Stores the list as given. When storage refuses it, the stored list stays as
// it was: a full storage must never cost the user versions already kept.
function _historyWrite(list) {
  return _sessionStoreSet(_HISTORY_KEY, JSON.stringify(list));
}

function _currentSessionJson() {
  return _autosaveTexts(_liveSession(), Date.now()).full;
}

const _SAVED_AT_FIELD = /"_savedAt":\d+,?/;

function _withoutSavedAt(text) {
  return String(text).replace(_SAVED_AT_FIELD, () => '');
}

function _isImportCopy(entry) {
  return entry.why === 'import';
}

// The list cut to its twelve places, once a copy has been put at its front.
// An import may be tried again and again (an AI reading run once more, a
// sheet pasted again after fixing it), and each takes a copy; those copies
// never push out the user's own versions:
// - copies that are not import copies (every ten minutes, before opening a
//   file, a restore, ...) keep to _HISTORY_OTHERS_MAX places and push out
//   their own oldest; a list an earlier build stored with more of them is cut
//   to that at its next copy;
// - import copies have the places left (two at least). A run of imports is
//   the import copies next to each other in the list, no other copy between
//   them; the oldest of a run holds the session from before the first import
//   of that run. When import copies must make room, the copy just added stays
//   and so does the oldest of the newest run; of the others the oldest go
//   first, copies inside a run before the oldest copies of earlier runs.
// The copy just added therefore always stays: a notice that says it is kept
// is true.
function _historyFit(list) {
  const out = list.slice();
  let others = out.filter((e) => !_isImportCopy(e)).length;
  for (let i = out.length - 1; i > 0 && others > _HISTORY_OTHERS_MAX; i--) {
    if (_isImportCopy(out[i])) continue;
    out.splice(i, 1);
    others -= 1;
  }
  while (out.length > _HISTORY_MAX) {
    const i = _historyImportToDrop(out);
    if (i < 0) return out.slice(0, _HISTORY_MAX);
    out.splice(i, 1);
  }
  return out;
}

// The import copy that makes room (see _historyFit), or -1 when none may.
function _historyImportToDrop(list) {
  const start = list.findIndex(_isImportCopy);
  let newestRunFirst = start;
  while (newestRunFirst >= 0 && newestRunFirst + 1 < list.length && _isImportCopy(list[newestRunFirst + 1])) newestRunFirst += 1;
  let oldestFirst = -1;
  for (let i = list.length - 1; i > 0; i--) {
    if (!_isImportCopy(list[i]) || i === newestRunFirst) continue;
    const insideRun = i + 1 < list.length && _isImportCopy(list[i + 1]);
    if (insideRun) return i;
    if (oldestFirst < 0) oldestFirst = i;
  }
  return oldestFirst;
}

// Keeps a copy of a session text (the stored autosave when none is given).
// Answers 'added', 'duplicate' (the newest entry already holds it), 'nothing'
// (no session work in it) or 'failed' (storage refused; nothing was kept).
function _historyKeep(reason, text) {
  const data = typeof text === 'string' ? text : _sessionStoreGet(_AUTOSAVE_KEY);
  if (typeof data !== 'string' || data === '') return 'nothing';
  let rec;
  try { rec = JSON.parse(data); } catch (e) { return 'nothing'; }
  if (!_sessionHasContent(rec)) return 'nothing';
  const list = _historyList();
  if (list.length && _withoutSavedAt(list[0].data) === _withoutSavedAt(data)) return 'duplicate';
  const now = Date.now();
  const savedAt = Number(rec._savedAt);
  const entry = {
    t: Number.isFinite(savedAt) && savedAt !== 0 ? savedAt : now,
    at: now,
    name: typeof rec.session === 'string' ? _cutText(rec.session, _HISTORY_NAME_MAX) : '',
    n: Array.isArray(rec.mics) ? rec.mics.length : 0,
    why: reason || '',
    data,
  };
  if (!_historyWrite(_historyFit([entry, ...list]))) return 'failed';
  _histLastAt = now;
  return 'added';
}

// As _historyKeep, never throwing: 'kept' when the copy is in the list
// (added now or already the newest entry), 'nothing' or 'failed'.
function _historyKeepCopy(reason, text) {
  let result;
  try { result = _historyKeep(reason, text); } catch (e) { return 'failed'; }
  return result === 'added' || result === 'duplicate' ? 'kept' : result;
}

function _historySnapshot(reason, text) {
  try { return _historyKeep(reason, text) === 'added'; } catch (e) { return false; }
}

// True when the copy is in the list (added now or already there) or there was
// nothing to keep; false only when a copy was needed and could not be stored.
function _historyKept(reason, text) {
  return _historyKeepCopy(reason, text) !== 'failed';
}

function _historyMaybeSnapshot() {
  if (_histLastAt === null) {
    const newest = _historyList()[0];
    _histLastAt = newest ? (typeof newest.at === 'number' ? newest.at : newest.t) : 0;
  }
  if (Date.now() - _histLastAt < _HISTORY_GAP) return;
  // A refused copy waits for the next gap instead of retrying on every write.
  if (_historyKeep('', undefined) === 'failed') _histLastAt = Date.now();
}

// Ends view-only mode before the user's own work replaces a shared plot.
function _leaveSharedView() {
  if (!_isViewOnlyNow()) return;
  try { _leaveView(); } catch (e) { /* the replace goes ahead */ }
}

// The copy taken before a session is replaced: 'kept' when the user's
// session is in the list, 'nothing' when there was no work to keep, 'failed'
// when storage refused it.
function _keepBeforeReplace(reason) {
  if (_isViewOnlyNow()) {
    // The session on screen is someone else's; the user's own is the stored
    // one. The view is left only once that is safe, since leaving it lets the
    // next write replace the stored session.
    const kept = _historyKeepCopy(reason, undefined);
    if (kept !== 'failed') _leaveSharedView();
    return kept;
  }
  let text;
  try { text = _currentSessionJson(); } catch (e) { return 'failed'; }
  return _historyKeepCopy(reason, text);
}

// True when the user's session is safe in the list (or there was nothing to
// keep); callers that promise "nothing is lost" check it.
function _snapshotBeforeReplace(reason) {
  return _keepBeforeReplace(reason) !== 'failed';
}

// The notice of a session replaced: with `kept` (the session replaced is in
// Earlier versions) it says so and offers the list. The notice of an earlier
// replace still on screen goes: the copy it spoke of may have made room for
// this one (_historyFit).
const _REPLACED_KEPT_TAG = 'replaced-kept';

function _replacedNotice(text, kept, ms) {
  _withdrawToasts(_REPLACED_KEPT_TAG);
  if (kept) _sessionToast(text + '. ' + _MSG_PREVIOUS_KEPT, 'ok', 9000, { ..._earlierVersionsAction(), tag: _REPLACED_KEPT_TAG });
  else _sessionToast(text, 'ok', ms);
}

// The offer of the question asked when a replace cannot keep a copy.
const _REPLACE_UNKEPT_TAG = 'replace-unkept';

// Every replace of the session the user asks for (opening a file, an import
// that replaces the mics or the seating) goes through here: the session is
// kept in Earlier versions first, under `reason`, then `replace(kept)` runs
// and says what it did with _replacedNotice. When storage refuses the copy
// nothing is replaced: the user is asked (`ask.text`), and the question stays
// until answered: ⬇ Save in it saves the session as the header's ⬇ Save does
// (on a phone that one is behind the import sheet), and `ask.label` goes
// ahead all the same. A question still open from an earlier replace is taken
// back: its answer would replace the session with what that one held.
// True when the session was replaced now.
function _replaceKeepingCopy(reason, replace, ask) {
  _withdrawToasts(_REPLACE_UNKEPT_TAG);
  const kept = _keepBeforeReplace(reason);
  if (kept === 'failed') {
    _sessionToast(ask.text, 'err', TOAST_UNTIL_ANSWERED, [
      { label: '⬇ Save', onClick: () => { saveSessionHtml().catch(() => {}); return false; } },
      { label: ask.label, tag: _REPLACE_UNKEPT_TAG, onClick: () => { _leaveSharedView(); replace(false); } },
    ]);
    return false;
  }
  replace(kept === 'kept');
  return true;
}

const _MSG_IMPORT_NOT_KEPT = 'Storage is full, so your current session could not be kept as an earlier version. Save it with ⬇ Save first, or import anyway.';

// An import that replaces the mics or the seating: `apply(kept)` imports and
// gives its notice with _replacedNotice.
function _importReplacing(apply) {
  return _replaceKeepingCopy('import', apply, { text: _MSG_IMPORT_NOT_KEPT, label: 'Import anyway' });
}

// File ▸ New Session clears the session at once (undoably). The session is
// kept as an earlier version first, so it survives a restart. False when
// clearing would delete a stored session that has no copy (a shared plot on
// screen, or writes held): nothing is cleared then.
function _keepBeforeNewSession() {
  if (!Array.isArray(mics) || !mics.length) return true;
  // Clearing deletes the stored session, which has no copy while writes are
  // held: the user decides about it first.
  if (_autosaveHold) {
    _showAutosaveHold();
    return false;
  }
  if (_snapshotBeforeReplace('new')) return true;
  if (_isViewOnlyNow()) {
    _sessionToast('Storage is full, so your own session could not be kept as an earlier version. Nothing was cleared; use ⬇ Save first.', 'err', 9000);
    return false;
  }
  _sessionToast('Storage is full, so this session could not be kept as an earlier version. Undo brings it back while this window is open; ⬇ Save keeps it for good.', 'err', 9000);
  return true;
}

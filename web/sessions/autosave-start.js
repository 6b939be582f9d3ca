// The session at start: the app file's own, else the newer of the stored
// records (local storage, and inside the host its file). A stored record that
// cannot be used is kept aside before anything can replace it, and the user
// is told what it was; the record not brought back is kept as an earlier
// version.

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
    _holdAutosave('Storage is full, so the session this browser had autosaved could not be kept as an earlier version. It stays stored as it was: this file’s session is not autosaved over it until you choose Autosave this file.', 'Autosave this file',
      _releaseAutosaveHold);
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
    _sessionToast(_unusableAutosaveMessage('unreadable', restoredOther),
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

const _OTHER_COPY_KEPT = 'Your session was autosaved in two copies that differ, and a clock that was set ahead makes their times unreliable: Orvane restored one and kept the other in Earlier versions. If your newest work is missing, restore it from there.';

// The stored record not brought back at start is kept as an earlier version
// when it holds other work, before the next autosave writes over it. When
// either record is stamped later than now, the times that chose between them
// cannot be trusted, so the user is told where the other went. When there is
// no room for it, nothing is autosaved until the user says so.
function _keepRecordNotRestored(rec, text, restored, now = Date.now()) {
  if (!rec || rec === restored || !_sessionHasContent(rec) || _sameSessionContent(rec, restored)) return;
  const kept = _historyKeepCopy('copy', text);
  if (kept === 'kept' && (_savedAtOf(rec) > now || _savedAtOf(restored) > now)) {
    _sessionToast(_OTHER_COPY_KEPT, 'info', 15000, _earlierVersionsAction());
  }
  if (kept !== 'failed') return;
  _holdAutosave('Storage is full, so the other autosaved copy of your session could not be kept as an earlier version. Nothing is autosaved over it until you choose Autosave anyway.', 'Autosave anyway',
    _releaseAutosaveHold);
}

// What the host found unusable at start is told as what it was: a file it
// could not read, or a link (which the host never reads or writes through).
// A link is told until the user closes the notice: it names files they need
// to find again (Settings says it too, _syncStorageStatus).
function _tellUnreadableDisk(found, restoredOther) {
  if (found.link === true) {
    const keptAs = typeof found.keptAs === 'string' ? found.keptAs : '';
    const places = { folder: found.folder, target: found.linkTarget };
    if (keptAs) {
      // The host writes a file of its own from now on: nothing holds.
      _sessionToast(_unusableAutosaveMessage('link', restoredOther, keptAs, places), 'info', TOAST_UNTIL_ANSWERED);
      return;
    }
    // Every write will fail until the user removes the link: said once, here.
    _sessionToast(_unusableAutosaveMessage('link-stuck', restoredOther, '', places), 'err', TOAST_UNTIL_ANSWERED);
    _autosaveStoppedAtStart(_autosaveFailReason('not-a-file', true));
    return;
  }
  const text = typeof found.text === 'string' ? found.text : null;
  if (!found.keptAs) {
    // Still where the next write would go: kept as an unreadable local one is.
    if (text !== null) _setAsideUnreadable(text, restoredOther);
    else _holdAutosave(_UNREADABLE_NOT_MOVED, 'Autosave anyway', _releaseAutosaveHold);
    return;
  }
  _sessionToast(_unusableAutosaveMessage('unreadable', restoredOther), 'err', 15000,
    text === null ? undefined : { label: 'Save it as a file', onClick: () => { _saveUnreadable(text, null).catch(() => {}); } });
}

// The stored autosave, parsed, or null when there is none or it holds no
// work. Inside the host the newer of local storage and the host's file.
// Unreadable text in local storage is set aside before anything replaces
// it, unless the host's file holds the session.
function _storedRecordAtStart() {
  const text = _sessionStoreGet(_AUTOSAVE_KEY);
  _knowStoredText(text);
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
    else _knowStoredText(_sessionStoreGet(_AUTOSAVE_KEY));
    if (!rec) return false;
    const olderBuild = !fromFile && _recordVersion(rec) < _AUTOSAVE_VERSION;
    const prepared = _prepareSession(rec, { limits: _APPLY_LIMITS, dropSeating: olderBuild, restore: true });
    if (fromFile) _keepStoredBeforeFileStart(rec);
    _commitSession(prepared, { restore: true });
    restored = true;
    if (!fromFile && !_autosaveStoppedReason()) noteAutosaveState(true);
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

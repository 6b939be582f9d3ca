// The textual forms a session takes when it leaves the page. Each form has its
// own key order; readers elsewhere (older builds, other tools) may rely on it,
// so the builders list the keys explicitly instead of copying one object.

const _AUTOSAVE_VERSION = 4;

// Data backup (.json): no version, no time; written indented for people.
function _backupRecord(live) {
  return {
    session: live.session, mics: live.mics, instruments: live.instruments, panels: live.panels,
    camera: live.camera, venue: live.venue, delay: live.delay,
  };
}

function _backupText(live) {
  return JSON.stringify(_backupRecord(live), null, 2);
}

// The session carried in an app file's slot.
function _appFileRecord(live, now) {
  return {
    session: live.session, mics: live.mics, instruments: live.instruments, panels: live.panels,
    camera: live.camera, venue: live.venue, delay: live.delay,
    _v: _AUTOSAVE_VERSION, _savedAt: now,
  };
}

// Autosave record and earlier-version text. The seating is the largest part
// and the first thing dropped when storage is short, so it goes last and the
// record without it is written once and reused for both texts.
function _autosaveTexts(live, now) {
  const head = JSON.stringify({
    session: live.session, mics: live.mics, camera: live.camera, venue: live.venue,
    panels: live.panels, delay: live.delay, _savedAt: now, _v: _AUTOSAVE_VERSION,
  });
  const seating = JSON.stringify(Array.isArray(live.instruments) ? live.instruments : []);
  return { micsOnly: head, full: head.slice(0, -1) + ',"instruments":' + seating + '}' };
}

// View and print links: no camera (the receiver's screen decides) and no time.
function _viewLinkRecord(live) {
  return {
    session: live.session, mics: live.mics, venue: live.venue, panels: live.panels,
    delay: live.delay, instruments: live.instruments, _v: _AUTOSAVE_VERSION,
  };
}

function _isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function _nonEmptyArray(value) {
  return Array.isArray(value) && value.length > 0;
}

// Whether a stored record holds any of the user's work. A session whose
// microphones were all cleared can still carry a seating, panels or a name
// that took effort, so microphones alone do not decide it.
function _sessionHasContent(rec) {
  if (!_isPlainObject(rec)) return false;
  return _nonEmptyArray(rec.mics) || _nonEmptyArray(rec.instruments) || _nonEmptyArray(rec.panels)
    || (typeof rec.session === 'string' && rec.session.trim() !== '');
}

// The format version of a record; missing or non-numeric reads as 0.
function _recordVersion(rec) {
  const v = rec && typeof rec === 'object' ? Number(rec._v) : NaN;
  return Number.isFinite(v) ? v : 0;
}

// Two records hold the same work when everything but the camera, the time and
// the version agrees (the variants differ in key order, so compare by field).
function _sameSessionContent(a, b) {
  if (!_isPlainObject(a) || !_isPlainObject(b)) return false;
  const pick = (r) => JSON.stringify([r.session, r.mics, r.instruments, r.panels, r.venue, r.delay]);
  return pick(a) === pick(b);
}

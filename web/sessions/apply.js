// Replacing the live session with a loaded one. Everything is read and
// sanitised first (`_prepareSession`, which touches nothing); only when that
// has succeeded is the live session replaced in one step (`_commitSession`).
// A damaged record therefore fails with the user's session as it was.

// Opened files, restored versions and shared views.
const _APPLY_LIMITS = Object.freeze({ mics: 5000, instruments: 2000, panels: 60 });
// The autosave and an app file's own session at start: the user's own data,
// never cut except for the panels.
const _RESTORE_LIMITS = Object.freeze({ mics: Infinity, instruments: Infinity, panels: 60 });

const _UNTITLED_SESSION = 'Untitled Session';

// opts.limits: caps; opts.dropSeating: keep the current seating whatever the
// record holds; opts.restore: the start-up rules (a missing name leaves the
// field alone).
function _prepareSession(doc, opts = {}) {
  if (!_isPlainObject(doc)) throw new Error('no session found');
  const limits = opts.limits || _APPLY_LIMITS;
  const objects = (list, cap) => {
    const out = [];
    const n = Math.min(list.length, cap);
    for (let i = 0; i < n; i++) {
      const v = list[i];
      if (v !== null && typeof v === 'object' && !Array.isArray(v)) out.push(v);
    }
    return out;
  };
  const prepared = {};
  prepared.mics = Array.isArray(doc.mics) ? objects(doc.mics, limits.mics).map((m) => _sanitizeMic(m)) : [];
  prepared.instruments = !opts.dropSeating && _nonEmptyArray(doc.instruments)
    ? objects(doc.instruments, limits.instruments).map((c) => _sanitizeInst(c))
    : null;
  if (opts.restore) {
    prepared.name = typeof doc.session === 'string' && doc.session !== '' ? doc.session : null;
  } else {
    const name = typeof doc.session === 'string' ? doc.session : '';
    prepared.name = name === _UNTITLED_SESSION ? '' : name;
  }
  prepared.venue = doc.venue === 'studio' ? 'studio' : 'hall';
  prepared.panels = Array.isArray(doc.panels)
    ? doc.panels.map((p) => _sanitizePanel(p)).filter((p) => p).slice(0, limits.panels)
    : [];
  prepared.delay = _sanitizeDelay(doc.delay);
  prepared.camera = null;
  if (doc.camera !== undefined) {
    prepared.camera = { angles: _sanitizeCamera(doc.camera), saved: doc.camera };
  }
  return prepared;
}

// Each call into a neighbouring subsystem is separate: after the data has been
// replaced, a failing list or drawing must not turn a completed load into a
// reported failure.
function _sessionTry(fn) {
  try { fn(); } catch (e) { /* the data is in place; only a view is stale */ }
}


function _setSlider(id, value) {
  const el = document.getElementById(id);
  if (el) el.value = String(value);
}

function _applyCamera(cam) {
  if (!cam) return;
  _sessionTry(() => {
    azimuth = cam.angles.azimuth;
    elevation = cam.angles.elevation;
    zoom = cam.angles.zoom;
    _cameraUserSet = true;
    _restoredCamFrom(cam.saved);
    const sized = _viewInitialized && _vh() > 100;
    if (sized && !_cameraFitsHere()) {
      _refitKeepingAngles();
    }
    _setSlider('azimuth', azimuth);
    _setSlider('elevation', elevation);
    _setSlider('zoomSlider', zoom);
  });
}

// Replaces the live session. Only plain assignments happen before the views
// are refreshed, so the data is either all old or all new.
function _commitSession(p, opts = {}) {
  mics = p.mics;
  if (p.instruments) {
    INSTRUMENTS.length = 0;
    for (const c of p.instruments) INSTRUMENTS.push(c);
  }
  PANELS = p.panels;
  VENUE = p.venue;
  if (p.delay && DELAY && typeof DELAY === 'object') Object.assign(DELAY, p.delay);
  const nameField = _sessionNameField();
  if (nameField && p.name !== null) nameField.value = p.name;

  _sessionTry(() => {
    _micsLoadedSnapshot = p.mics.map((m) => ({ ...m }));
  });
  _sessionTry(() => {
    const select = document.getElementById('settingsVenue');
    if (select) select.value = p.venue;
  });
  const seating = !!(p.instruments || opts.restore);
  if (seating) _sessionTry(saveResetSnapshot);
  _sessionTry(applyMetricUI);
  _applyCamera(p.camera);
  if (opts.restore) {
    // The restored session is the stored one: shown, not stored again.
    if (seating) _sessionTry(buildStagePlotPanel);
    _sessionTry(renderMicList);
    _sessionTry(renderInputTable);
    _sessionTry(draw);
    return;
  }
  _sessionTry(clearSelection);
  // The room may have changed: the Stage Plot tab's wording follows it.
  _sessionTry(() => sessionChanged({ mics: true, seating: true }));
}

// Replaces the live session by a record (an opened file, a restored version,
// a shared view). Neither records nor clears undo steps.
function applySessionData(doc) {
  const prepared = _prepareSession(doc, { limits: _APPLY_LIMITS });
  _commitSession(prepared);
  return prepared;
}

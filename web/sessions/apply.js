// Replacing the live session with a loaded one. Everything is read and
// sanitised first (`_prepareSession`, which touches nothing); only when that
// has succeeded is the live session replaced in one step (`_commitSession`).
// A damaged record therefore fails with the user's session as it was.

// Every way a session comes in (opened files, the autosave and an app file's
// own session at start, restored versions, shared views) has the same caps:
// beyond them the page cannot draw or list in reasonable time. What a cap
// leaves out is counted, and the notice of the load says so.
const _APPLY_LIMITS = Object.freeze({ mics: 5000, instruments: 2000, panels: 60 });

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
  const countObjects = (list) => list.reduce((n, v) => n + (v !== null && typeof v === 'object' && !Array.isArray(v) ? 1 : 0), 0);
  const prepared = {};
  prepared.mics = Array.isArray(doc.mics) ? _withUniqueIds(objects(doc.mics, limits.mics).map((m) => _sanitizeMic(m))) : [];
  prepared.instruments = !opts.dropSeating && _nonEmptyArray(doc.instruments)
    ? objects(doc.instruments, limits.instruments).map((c) => _sanitizeInst(c))
    : null;
  // What the caps left out (entries that are not records at all are not
  // counted: there was nothing in them to keep).
  prepared.totals = {
    mics: Array.isArray(doc.mics) && doc.mics.length > limits.mics ? countObjects(doc.mics) : prepared.mics.length,
    instruments: prepared.instruments && doc.instruments.length > limits.instruments
      ? countObjects(doc.instruments) : (prepared.instruments ? prepared.instruments.length : 0),
    panels: 0,
  };
  if (opts.restore) {
    prepared.name = typeof doc.session === 'string' && doc.session !== '' ? doc.session : null;
  } else {
    const name = typeof doc.session === 'string' ? doc.session : '';
    prepared.name = name === _UNTITLED_SESSION ? '' : name;
  }
  prepared.venue = doc.venue === 'studio' ? 'studio' : 'hall';
  const validPanels = Array.isArray(doc.panels) ? doc.panels.map((p) => _sanitizePanel(p)).filter((p) => p) : [];
  prepared.panels = validPanels.slice(0, limits.panels);
  prepared.totals.panels = validPanels.length;
  prepared.delay = _sanitizeDelay(doc.delay);
  prepared.camera = null;
  if (doc.camera !== undefined) {
    prepared.camera = { angles: _sanitizeCamera(doc.camera), saved: doc.camera };
  }
  return prepared;
}

// Two microphones with one id make a click on one edit the other: every id
// after the first gets a fresh one that no microphone of the list holds.
function _withUniqueIds(list) {
  const taken = new Set(list.map((m) => String(m.id)));
  const seen = new Set();
  for (const m of list) {
    const id = String(m.id);
    if (seen.has(id)) {
      let fresh;
      do { fresh = 'mic_' + _randomSuffix(7); } while (taken.has(fresh));
      m.id = fresh;
      taken.add(fresh);
    }
    seen.add(String(m.id));
  }
  return list;
}

// "5000 mics", or "5000 of 6120 mics" when the caps left some out; chairs and
// panels are named only when some were left out.
function _loadedCountText(p) {
  const t = p.totals || {};
  const part = (kept, total, word) => (total > kept ? kept + ' of ' + total : String(kept)) + ' ' + word;
  let text = part(p.mics.length, t.mics || 0, 'mics');
  if (p.instruments && t.instruments > p.instruments.length) text += ' · ' + part(p.instruments.length, t.instruments, 'chairs');
  if (t.panels > p.panels.length) text += ' · ' + part(p.panels.length, t.panels, 'panels');
  return text;
}

// True when the caps left records out.
function _loadWasCut(p) {
  const t = p.totals || {};
  return t.mics > p.mics.length || (!!p.instruments && t.instruments > p.instruments.length) || t.panels > p.panels.length;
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
  _sessionTry(() => applyMetricUI({ lists: false }));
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
  // Steps recorded on the session that was replaced would change the loaded
  // one: a load starts a fresh history.
  _sessionTry(clearHistory);
  // The room may have changed: the Stage Plot tab's wording follows it.
  _sessionTry(() => sessionChanged({ mics: true, seating: true }));
}

// Replaces the live session by a record (an opened file, a restored version,
// a shared view). Records no undo step and clears the undo and redo history.
function applySessionData(doc) {
  const prepared = _prepareSession(doc, { limits: _APPLY_LIMITS });
  _commitSession(prepared);
  return prepared;
}

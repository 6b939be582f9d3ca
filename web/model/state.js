// The session's live state, shared by every subsystem of the page.
let mics = [];
let PANELS = [];
let VENUE = 'hall';
// The seating. Replacing it empties and refills this same list, so every
// holder of a reference keeps seeing the live seating.
const INSTRUMENTS = [];

function _micById(id) {
  return mics.find((m) => m.id === id) || null;
}

function _chairById(id) {
  return INSTRUMENTS.find((c) => c.id === id) || null;
}

function _chairList() {
  return INSTRUMENTS;
}

// The session's microphones as they are now (`mics` is replaced, not refilled,
// when a session is loaded: read it through here, never keep it).
function _micList() {
  return mics;
}

// The stage's size in feet. Every stored length is in feet; the metric
// setting changes only what is shown and how typed values are read.
const STAGE_W = 66;
const STAGE_D = 46;
const FT_TO_M = 0.3048;

function getStageW() { return STAGE_W; }
function getStageD() { return STAGE_D; }

// Read once while the page loads; only the Settings dialog's Save changes it.
function _readMetricSetting() {
  try {
    return _store.get(STORAGE_KEYS.metric) === '1';
  } catch (e) {
    return false;
  }
}
let useMetric = _readMetricSetting();

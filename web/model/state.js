// The session's live state, shared by every subsystem of the page.
let mics = [];
let PANELS = [];
let VENUE = 'hall';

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
    return _store.get('orvane_metric') === '1';
  } catch (e) {
    return false;
  }
}
let useMetric = _readMetricSetting();

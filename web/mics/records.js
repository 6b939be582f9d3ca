// Building new microphone records: placing, duplicating with left/right
// mirroring, ids, channels and default colours. Records built here are the
// page's own and do not pass the sanitiser.

// The placing area of a microphone (the stage width, from the field table).
const _PLACE_X_MAX = STAGE_AREAS.mic.xMax;
const _PLACE_Z_MIN = STAGE_AREAS.mic.zMin;
const _PLACE_Z_MAX = STAGE_AREAS.mic.zMax;

function _round1(v) {
  return (Math.round(v * 10) / 10) || 0;
}

function _clampNum(v, lo, hi) {
  return Math.min(hi, Math.max(lo, v));
}

// The floor point a click places a microphone at: on the stage, 0.1 ft grid.
function _placePoint(x, z) {
  return { x: _round1(_clampNum(x, -_PLACE_X_MAX, _PLACE_X_MAX)), z: _round1(_clampNum(z, _PLACE_Z_MIN, _PLACE_Z_MAX)) };
}

function nextColor() {
  return MIC_COLORS[mics.length % MIC_COLORS.length];
}

// Ids are the creation time in milliseconds; two microphones made within the
// same millisecond (a quick double place, a scripted burst of duplicates)
// would share it, so a counter is appended until the id is free.
function _freshMicId(base) {
  const taken = new Set(mics.map((m) => String(m.id)));
  if (!taken.has(base)) return base;
  for (let n = 2; ; n++) {
    if (!taken.has(base + '_' + n)) return base + '_' + n;
  }
}

function _newMicAt(x, z, now = Date.now()) {
  const n = mics.length + 1;
  return {
    id: _freshMicId(String(now)),
    ch: n,
    name: 'Mic ' + n,
    model: '',
    preamp: '',
    gain: '',
    stand: '',
    height: 6,
    x,
    z,
    color: nextColor(),
    notes: '',
  };
}

function _highestChannel() {
  return mics.reduce((hi, m) => Math.max(hi, num(m.ch, 0)), 0);
}

// A copy of src for the duplicate command. Names ending in a capital L or R
// swap sides (x mirrored about the centre line); anything else lands 2 ft to
// the right. A copy never sits exactly on its source.
function _duplicateOf(src, now = Date.now()) {
  const copy = { ...src, id: _freshMicId(String(now) + '_d') };
  const name = String(src.name == null ? '' : src.name).trim();
  const sx = num(src.x, 0);
  const sz = num(src.z, 0);
  const last = name.slice(-1);
  let mirrored = false;
  if (last === 'L' || last === 'R') {
    mirrored = true;
    copy.name = name.slice(0, -1) + (last === 'L' ? 'R' : 'L');
    copy.x = _round1(-sx);
  } else {
    copy.name = (name || 'Mic') + ' copy';
    copy.x = Math.min(_PLACE_X_MAX, _round1(sx + 2));
  }
  if (copy.x === sx && num(copy.z, 0) === sz) {
    let nx = _round1(copy.x - 2);
    if (nx < -_PLACE_X_MAX) nx = _round1(copy.x + 2);
    if (nx === sx) copy.z = _round1(sz + 2);
    else copy.x = nx;
  }
  copy.ch = _highestChannel() + 1;
  return { copy, mirrored, sourceName: name };
}

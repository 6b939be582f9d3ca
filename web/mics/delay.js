// Time alignment: for each microphone, the delay that lines its channel up
// with the main array, from the straight-line distance to the reference point
// and the speed of sound at the chosen air temperature.

const DELAY_RATES = [44100, 48000, 88200, 96000, 176400, 192000];
const _DELAY_MAX_REFS = 8;
const _FT_PER_M = 3.280839895;

// Whole-word name patterns for the automatic reference: the main array first,
// then a stereo pair; the exclusions keep outriggers, surrounds and spots out.
const _DELAY_MAIN_RE = /\b(main|mains|tree|decca)\b/i;
const _DELAY_PAIR_RE = /\b(ortf|a-?b|xy|blumlein|m-?s|omni pair|pair)\b/i;
const _DELAY_EXCLUDE_RE = /\b(out|outrigger|outriggers|surround|surr|room|hall|amb|ambience|ambient|rear|flank|flanks|wide|spot|choir|height)\b/i;

let DELAY = { ref: [], tempC: 20, rate: 48000 };

function _delayDefaults() {
  return { ref: [], tempC: 20, rate: 48000 };
}

function _sanitizeDelay(rec) {
  if (!rec || typeof rec !== 'object' || Array.isArray(rec)) return _delayDefaults();
  const ref = Array.isArray(rec.ref)
    ? rec.ref.filter((id) => typeof id === 'string' && _SAFE_ID.test(id)).slice(0, _DELAY_MAX_REFS)
    : [];
  const tempC = Math.min(50, Math.max(-30, num(rec.tempC, 20)));
  let rate = num(rec.rate, 48000);
  if (!DELAY_RATES.includes(rate)) rate = 48000;
  return { ref, tempC, rate };
}

// Feet per millisecond at T °C (331.3 m/s at 0 °C, +0.606 m/s per degree).
function _soundFtPerMs(tempC) {
  const t = num(tempC, 20);
  return _FT_PER_M * (331.3 + 0.606 * t) / 1000;
}

// A reference microphone by name, or by its channel when it has none.
function _micRefName(m) {
  return m.name ? String(m.name) : 'CH ' + fmtChannel(m.ch, { missing: '', zero: 'show' });
}

function _delayAutoRefIds() {
  const named = (re) => mics.filter((m) => {
    const name = String(m.name == null ? '' : m.name);
    return re.test(name) && !_DELAY_EXCLUDE_RE.test(name);
  });
  const mains = named(_DELAY_MAIN_RE);
  if (mains.length) return mains.map((m) => m.id);
  const pairs = named(_DELAY_PAIR_RE);
  if (pairs.length) return pairs.map((m) => m.id);
  return _sortByChannel(mics.filter((m) => num(m.ch, 0) > 0))
    .slice(0, 2)
    .map((m) => m.id);
}

function _delayRefIds() {
  const stored = Array.isArray(DELAY.ref) ? DELAY.ref : [];
  const alive = stored.filter((id) => mics.some((m) => m.id === id));
  return alive.length ? alive : _delayAutoRefIds();
}

function _delayRefPoint() {
  const ids = _delayRefIds();
  const wanted = new Set(ids);
  const refs = mics.filter((m) => wanted.has(m.id));
  if (!refs.length) return null;
  const mean = (f) => refs.reduce((s, m) => s + num(m[f], 0), 0) / refs.length;
  return { x: mean('x'), y: mean('height'), z: mean('z'), ids, names: refs.map(_micRefName) };
}

// The ids of a reference point as a set, made once per point (a session
// named "Main …" throughout has as many references as microphones).
const _delayRefSets = new WeakMap();

function _isDelayRef(p, id) {
  let set = _delayRefSets.get(p);
  if (!set) {
    set = new Set(p.ids);
    _delayRefSets.set(p, set);
  }
  return set.has(id);
}

// How far in front of the reference point a microphone must stand to count as
// downstage of it: the mean of several references carries rounding noise
// (0.1, 0.2 and 0.3 average to 0.20000000000000004), and a mic level with
// the mains must not read as in front of them.
const _DELAY_LEVEL_FT = 1e-6;

// The reference point is worked out once per call; callers that loop over
// many microphones may pass it in. A microphone downstage of the reference
// point (toward the audience) hears the orchestra after the mains: its delay
// is negative, the same size in ms and in samples as the distance gives.
function micDelay(mic, refPoint) {
  const p = refPoint === undefined ? _delayRefPoint() : refPoint;
  if (!p || !mic || _isDelayRef(p, mic.id)) return null;
  const dx = num(mic.x, 0) - p.x;
  const dy = num(mic.height, 0) - p.y;
  const dz = num(mic.z, 0) - p.z;
  const ft = Math.sqrt(dx * dx + dy * dy + dz * dz);
  const ms = ft / _soundFtPerMs(DELAY.tempC);
  const samples = Math.round(ms * DELAY.rate / 1000);
  if (dz < -_DELAY_LEVEL_FT) return { ft, ms: -ms, samples: samples ? -samples : 0 };
  return { ft, ms, samples };
}

function _delayMetric() {
  return !!useMetric;
}

function _delayDistLabel(d) {
  return fmtDelayDistance(d, _unitsNow());
}

function _delayTempLabel() {
  return fmtTemperature(DELAY.tempC, _unitsNow());
}

function _delayNoteText() {
  const v = _soundFtPerMs(DELAY.tempC);
  const speed = _delayMetric() ? (304.8 * v).toFixed(0) + ' m/s' : (1000 * v).toFixed(0) + ' ft/s';
  return 'Delay = distance from the capsule to the reference ÷ speed of sound (' + speed + ' at ' +
    _delayTempLabel() + '). Add it to the channel to line it up with the mains; samples at ' +
    DELAY.rate / 1000 + ' kHz. ' + DELAY_NEGATIVE_NOTE;
}

// A long session would put thousands of entries into the reference menu on
// every rebuild of the input list; the menu then holds only the entries it
// can show closed and gets the others as it is about to be used (focused or
// pressed), which is the only time anyone sees them.
let _delayRefShort = false;
let _delayRefListening = false;

function _delayRefOptionsHtml(current, all) {
  const ref = Array.isArray(DELAY.ref) ? DELAY.ref : [];
  const autoIds = new Set(_delayAutoRefIds());
  const autoNames = mics.filter((m) => autoIds.has(m.id)).map(_micRefName);
  let html = '<option value="">' + escHtml('Auto — ' + (autoNames.length ? autoNames.join(' + ') : 'none yet')) + '</option>';
  if (ref.length > 1) html += '<option value="__multi__">' + escHtml('Centre of ' + ref.length + ' mics') + '</option>';
  const listed = all ? _sortByChannel(mics) : mics.filter((m) => m.id === current);
  for (const m of listed) {
    const ch = fmtMic(m, 'ch', 'select');
    html += '<option value="' + escHtml(m.id) + '">' + escHtml((ch ? ch + ' ' : '') + fmtMic(m, 'name', 'select')) + '</option>';
  }
  return html;
}

function _fillDelayRefOptions() {
  if (!_delayRefShort) return;
  const sel = _elById('delayRef');
  if (!sel) return;
  const value = sel.value;
  _delayRefShort = false;
  sel.innerHTML = _delayRefOptionsHtml(value, true);
  sel.value = value;
}

function _listenToDelayRef(sel) {
  if (_delayRefListening) return;
  _delayRefListening = true;
  for (const type of ['focus', 'pointerdown', 'mousedown', 'touchstart', 'keydown']) {
    sel.addEventListener(type, _fillDelayRefOptions, { passive: true });
  }
}

function renderDelayControls() {
  const sel = _elById('delayRef');
  if (!sel) return;
  const ref = Array.isArray(DELAY.ref) ? DELAY.ref : [];
  const current = ref.length === 1 ? ref[0] : ref.length > 1 ? '__multi__' : '';
  const all = mics.length <= LIST_WINDOW.whole || document.activeElement === sel;
  if (!all) _listenToDelayRef(sel);
  sel.innerHTML = _delayRefOptionsHtml(current, all);
  _delayRefShort = !all;
  sel.value = current;
  if (sel.value !== current) sel.value = '';

  const temp = _elById('delayTemp');
  if (temp && document.activeElement !== temp) temp.value = _delayTempText();
  const unit = _elById('delayTempUnit');
  if (unit) unit.textContent = _delayMetric() ? '°C' : '°F';
  const rate = _elById('delayRate');
  if (rate) rate.value = String(DELAY.rate);
  const note = _elById('delayNote');
  if (note) note.textContent = _delayNoteText();
}

// The delay settings are part of the session but not undoable.
function _afterDelayChange() {
  sessionChanged({ mics: true });
}

function setDelayRef(value) {
  if (value === '__multi__') return;
  DELAY.ref = value ? [String(value)] : [];
  _afterDelayChange();
}

// The air temperature as the field shows it, in the page's units.
function _delayTempText() {
  return fmtTemperatureNumber(DELAY.tempC, _unitsNow());
}

// A typed air temperature in °C, or NaN. A unit typed with the number is the
// number's unit, whatever the page shows ("20 C", "68 °F", "20c", "20 ℃"); a
// number alone, or with a bare degree sign, is in the page's unit. The
// decimal point may be a comma and the minus a document's ("−2,5"; see
// _numberText).
function _readDelayTemp(text) {
  const t = _numberText(text == null ? '' : text).trim().replace(/\u2103/g, '°C').replace(/\u2109/g, '°F');
  const m = /^([+-]?)\s*(\d+(?:\.\d*)?|\.\d+)\s*[°º]?\s*([cf]?)$/i.exec(t);
  if (!m) return NaN;
  const v = Number(m[1] + m[2]);
  const unit = m[3] ? m[3].toUpperCase() : _delayMetric() ? 'C' : 'F';
  return unit === 'C' ? v : (v - 32) * 5 / 9;
}

// A typed temperature. One that is not a number keeps the old one, and the
// field shows the kept value again (with a note), never the rejected text.
function setDelayTemp(text) {
  const c = _readDelayTemp(text);
  const field = _elById('delayTemp');
  if (!Number.isFinite(c)) {
    if (field) field.value = _delayTempText();
    toast('Air temperature "' + String(text) + '" not understood — kept ' + _delayTempLabel(), 'info', 4000);
    return;
  }
  DELAY.tempC = Math.min(50, Math.max(-30, c));
  if (field) field.value = _delayTempText();
  _afterDelayChange();
}

function setDelayRate(value) {
  const r = Number(value);
  if (!DELAY_RATES.includes(r)) return;
  DELAY.rate = r;
  sessionChanged({ mics: true });
}

// Shared records (microphones, chairs, panels), their sanitisers and the small
// helpers every subsystem uses. Records from outside the running page (opened
// sessions, the autosave, halls, imports) pass through a sanitiser; records the
// page builds itself do not.

// Ids that may be written into markup and inline handlers: nothing here can
// close a quote, start an entity or break out of a script string.
const _SAFE_ID = /^[A-Za-z0-9_.:-]{1,80}$/;

// Text fields of a microphone and the length each is cut to.
const _MIC_STR_FIELDS = ['name', 'stand', 'notes', 'preamp', 'model', 'pattern', 'brand', 'input', 'id'];
const _MIC_STR_MAX = {
  name: 120, stand: 80, notes: 2000, preamp: 80, model: 120,
  pattern: 40, brand: 80, input: 80, id: 80,
};

const _MIC_DEFAULT_COLOR = '#c8a96e';
const _MIC_COLOR = /^#[0-9a-fA-F]{3,8}$/;
const _MIC_DEFAULT_HEIGHT = 6;

// Keys that would reach an object's prototype machinery when copied by
// assignment; a hostile session may carry them as plain JSON keys.
const _UNSAFE_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

// Ordinary numeric conversion that never throws (symbols and objects whose
// valueOf throws count as not-a-number).
function _toNumber(value) {
  try { return Number(value); } catch (e) { return NaN; }
}

// Text form that never throws.
function _toText(value) {
  try { return String(value); } catch (e) { return ''; }
}

function num(value, fallback = 0) {
  const n = _toNumber(value);
  return Number.isFinite(n) ? n : fallback;
}

function _clamp(v, lo, hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

function escHtml(value) {
  if (value === null || value === undefined) return '';
  return _toText(value)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

function _jsId(value) {
  if (value === null || value === undefined) return '';
  const text = _toText(value);
  return _SAFE_ID.test(text) ? text : '';
}

function isFlownStand(stand) {
  if (stand === null || stand === undefined) return false;
  return /susp|flown|fly|hang/i.test(_toText(stand));
}

function _randomSuffix(length) {
  const chars = '0123456789abcdefghijklmnopqrstuvwxyz';
  let out = '';
  for (let i = 0; i < length; i++) out += chars[Math.floor(Math.random() * chars.length)];
  return out;
}

function _isRecordLike(value) {
  return value !== null && typeof value === 'object';
}

function _has(obj, key) {
  return Object.prototype.hasOwnProperty.call(obj, key);
}

// A fresh plain object with the value's own enumerable entries, leaving out
// the keys that could swap the result's prototype.
function _safeCopy(value) {
  const out = {};
  if (value === null || value === undefined) return out;
  let source;
  let keys;
  try {
    source = Object(value);
    keys = Object.keys(source);
  } catch (e) {
    return out;
  }
  for (const key of keys) {
    if (_UNSAFE_KEYS.has(key)) continue;
    try { out[key] = source[key]; } catch (e) { /* a throwing getter loses that field only */ }
  }
  return out;
}

// Text rule of microphone fields: absent and null stay; numbers and booleans
// become their text; any other non-text becomes empty; text is cut.
function _micText(value, max) {
  if (value === null || value === undefined) return value;
  let text;
  if (typeof value === 'string') text = value;
  else if (typeof value === 'number' || typeof value === 'boolean') text = String(value);
  else text = '';
  return text.length > max ? text.slice(0, max) : text;
}

// Channel and gain: absent, null and empty text stay; anything else becomes a
// finite number or the empty text.
function _micNumberOrBlank(value) {
  if (value === null || value === undefined || value === '') return value;
  const n = _toNumber(value);
  return Number.isFinite(n) ? n : '';
}

function _sanitizeMic(input) {
  const rec = _isRecordLike(input) ? _safeCopy(input) : {};
  if (!(typeof rec.id === 'string' && _SAFE_ID.test(rec.id))) rec.id = 'mic_' + _randomSuffix(7);
  rec.x = num(rec.x, 0);
  rec.z = num(rec.z, 0);
  rec.height = (rec.height === undefined || rec.height === null || rec.height === '')
    ? _MIC_DEFAULT_HEIGHT
    : num(rec.height, _MIC_DEFAULT_HEIGHT);
  for (const field of _MIC_STR_FIELDS) {
    if (_has(rec, field)) rec[field] = _micText(rec[field], _MIC_STR_MAX[field]);
  }
  if (!rec.id) rec.id = 'mic_' + _randomSuffix(7);
  if (_has(rec, 'ch')) rec.ch = _micNumberOrBlank(rec.ch);
  if (_has(rec, 'gain')) rec.gain = _micNumberOrBlank(rec.gain);
  rec.color = (typeof rec.color === 'string' && _MIC_COLOR.test(rec.color)) ? rec.color : _MIC_DEFAULT_COLOR;
  if (rec.stand === undefined || rec.stand === null) rec.stand = '';
  rec.stand = rec.stand.replace('Suspended / flown', 'Suspended / Flown');
  return rec;
}

const _INST_LABEL_MAX = 60;
const _RISER_MAX_H = 6;

function _sanitizeRiser(riser) {
  if (!_isRecordLike(riser)) return undefined;
  const h = num(riser.h, 0);
  if (!(h > 0)) return undefined;
  return {
    h: Math.min(_RISER_MAX_H, h),
    w: _clamp(num(riser.w, 4), 1, 40),
    d: _clamp(num(riser.d, 4), 1, 40),
    a: _clamp(num(riser.a, 0), -180, 180),
  };
}

function _sectionKnown(section) {
  if (!_isRecordLike(INST_SECTIONS)) return true;
  return typeof section === 'string' && _has(INST_SECTIONS, section);
}

function _sanitizeInst(input) {
  const rec = _safeCopy(input);
  rec.x = num(rec.x, 0);
  rec.z = num(rec.z, 10);
  rec.ww = num(rec.ww, 2) || 2;
  rec.wd = num(rec.wd, 2) || 2;
  if (!(typeof rec.id === 'string' && _SAFE_ID.test(rec.id))) rec.id = 'inst_' + _randomSuffix(6);
  const label = (rec.label === undefined || rec.label === null) ? 'Inst' : _toText(rec.label);
  rec.label = label.slice(0, _INST_LABEL_MAX);
  if (_has(rec, 'riser')) {
    const riser = _sanitizeRiser(rec.riser);
    if (riser) rec.riser = riser;
    else delete rec.riser;
  }
  if (rec.facing !== undefined && rec.facing !== null) {
    const facing = num(rec.facing, NaN);
    if (Number.isFinite(facing)) rec.facing = _clamp(facing, -180, 180);
    else delete rec.facing;
  }
  if (!_sectionKnown(rec.section)) rec.section = 'strings';
  return rec;
}

const _PANEL_LABEL_MAX = 40;

function _sanitizePanel(input) {
  if (!_isRecordLike(input)) return null;
  const x = num(input.x, NaN);
  const z = num(input.z, NaN);
  if (!Number.isFinite(x) || !Number.isFinite(z)) return null;
  const label = (input.label === undefined || input.label === null) ? '' : _toText(input.label);
  return {
    x: _clamp(x, -60, 60),
    z: _clamp(z, -60, 60),
    w: _clamp(num(input.w, 4), 0.3, 30),
    d: _clamp(num(input.d, 0.5), 0.1, 4),
    a: _clamp(num(input.a, 0), -180, 180),
    h: _clamp(num(input.h, 6.5), 0, 20),
    label: label.slice(0, _PANEL_LABEL_MAX),
  };
}

// Floor corners of a panel, shared by the renderer, the hit test and the
// printouts so they always agree.
function _panelCorners(panel) {
  const a = num(panel.a, 0) * Math.PI / 180;
  const cos = Math.cos(a);
  const sin = Math.sin(a);
  const hw = panel.w / 2;
  const hd = panel.d / 2;
  return [[-hw, hd], [hw, hd], [hw, -hd], [-hw, -hd]].map(([u, v]) => [
    panel.x + u * cos + v * sin,
    panel.z - u * sin + v * cos,
  ]);
}

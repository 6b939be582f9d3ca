// Shared records (microphones, chairs, panels), their sanitisers and the small
// helpers every subsystem uses. Records from outside the running page (opened
// sessions, the autosave, halls, imports) pass through a sanitiser; records the
// page builds itself do not.

// Ids that may be written into markup and inline handlers: nothing here can
// close a quote, start an entity or break out of a script string.
const _SAFE_ID = /^[A-Za-z0-9_.:-]{1,80}$/;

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

// A MicRecord from an untrusted object, by the field table (web/model/fields.js):
// a shallow copy with each field cleaned; other fields are carried through.
function _sanitizeMic(input) {
  const rec = _isRecordLike(input) ? _safeCopy(input) : {};
  return _cleanFields(rec, MIC_FIELDS);
}

function _sectionKnown(section) {
  if (!_isRecordLike(INST_SECTIONS)) return true;
  return typeof section === 'string' && _has(INST_SECTIONS, section);
}

function _sanitizeInst(input) {
  return _cleanFields(_safeCopy(input), CHAIR_FIELDS);
}

// A PanelRecord holds exactly the fields of its table; null when the input is
// not an object or a required coordinate is not a finite number.
function _sanitizePanel(input) {
  if (!_isRecordLike(input)) return null;
  const out = {};
  for (const f of PANEL_FIELDS.list) {
    let v = input[f.name];
    if (f.required) {
      v = num(v, NaN);
      if (!Number.isFinite(v)) return null;
    }
    out[f.name] = f.clean(v);
  }
  return out;
}

// Floor corners of a panel, shared by the renderer, the hit test and the
// printouts so they always agree.
function _panelCorners(panel) {
  return _footprintCorners(panel.x, panel.z, panel.w / 2, panel.d / 2, num(panel.a, 0) * Math.PI / 180);
}

// The four floor corners [x, z] of a footprint of half width hw and half depth
// hd centred on (x, z), turned by `turn` radians: (-hw, +hd), (+hw, +hd),
// (+hw, -hd), (-hw, -hd) in its own frame.
function _footprintCorners(x, z, hw, hd, turn) {
  const cos = Math.cos(turn);
  const sin = Math.sin(turn);
  return [[-hw, hd], [hw, hd], [hw, -hd], [-hw, -hd]].map(([u, v]) => [
    x + u * cos + v * sin,
    z - u * sin + v * cos,
  ]);
}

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

// Fields a record's table does not know are carried through as they are, but
// only while small: nested no deeper than this (a plain value is depth 0, a
// flat list or object 1) and no longer than this as JSON text. A deeper or
// longer one is dropped when the record is sanitised, so every loaded session
// can be written again, and quickly.
const _EXTRA_FIELD_MAX_DEPTH = 8;
const _EXTRA_FIELD_MAX_JSON = 4096;

// True when a value stays within the bounds above. The walk keeps its own
// list of what is left to visit, charges every value at least one character
// of the budget and stops at the first bound passed, so a value nested
// thousands deep, a huge one or a cyclic one costs no more than a small one.
function _extraFieldFits(value) {
  let budget = _EXTRA_FIELD_MAX_JSON;
  const todo = [value, 0];
  try {
    while (todo.length) {
      const depth = todo.pop();
      const v = todo.pop();
      if (typeof v === 'string') budget -= v.length + 2;
      else if (typeof v === 'bigint') return false;
      else if (v === null || typeof v !== 'object') budget -= 4;
      else {
        if (depth >= _EXTRA_FIELD_MAX_DEPTH) return false;
        budget -= 2;
        if (Array.isArray(v)) {
          if (v.length > budget) return false;
          budget -= v.length;
          for (let i = 0; i < v.length; i++) todo.push(v[i], depth + 1);
        } else {
          for (const key of Object.keys(v)) {
            budget -= key.length + 4;
            if (budget < 0) return false;
            todo.push(v[key], depth + 1);
          }
        }
      }
      if (budget < 0) return false;
    }
    // Escapes make the text longer than the walk counted; the value is small
    // and shallow by now, so writing it to measure is cheap.
    const text = JSON.stringify(value);
    return text === undefined || text.length <= _EXTRA_FIELD_MAX_JSON;
  } catch (e) {
    return false;
  }
}

const _TABLE_NAMES = new WeakMap();

// Drops the fields of `rec` that `table` does not know and that do not fit.
function _dropUnfitExtras(rec, table) {
  let known = _TABLE_NAMES.get(table);
  if (!known) {
    known = new Set(table.list.map((f) => f.name));
    _TABLE_NAMES.set(table, known);
  }
  for (const key of Object.keys(rec)) {
    if (!known.has(key) && !_extraFieldFits(rec[key])) delete rec[key];
  }
  return rec;
}

// A MicRecord from an untrusted object, by the field table (web/model/fields.js):
// a shallow copy with each field cleaned; other fields are carried through
// while small.
function _sanitizeMic(input) {
  const rec = _isRecordLike(input) ? _safeCopy(input) : {};
  return _cleanFields(_dropUnfitExtras(rec, MIC_FIELDS), MIC_FIELDS);
}

function _sectionKnown(section) {
  if (!_isRecordLike(INST_SECTIONS)) return true;
  return typeof section === 'string' && _has(INST_SECTIONS, section);
}

function _sanitizeInst(input) {
  return _cleanFields(_dropUnfitExtras(_safeCopy(input), CHAIR_FIELDS), CHAIR_FIELDS);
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

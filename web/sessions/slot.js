// The embedded-session slot: a non-executing script element placed just before
// the main script. A plain page holds the statement with `null`; an app file
// holds the session as a JSON string literal. The statement is read as text,
// never run, so a saved file cannot smuggle code into the page through it.

const _SLOT_ID = 'orvaneEmbeddedSession';
// Built from pieces so that this script's own text never contains a statement
// of the slot's shape (the readers below scan whole files for it).
const _SLOT_PREFIX = ['const', '_EMBEDDED' + '_SESSION', '='].join(' ') + ' ';
const _SLOT_PREFIX_RE = _SLOT_PREFIX.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const _SLOT_DQ = '"[^"\\\\]*(?:\\\\[\\s\\S][^"\\\\]*)*"';
// The statement in any form a build has written: null, a double-quoted
// literal, a single-quoted literal, or (older builds) an object literal.
const _SLOT_STATEMENT_RE = new RegExp(_SLOT_PREFIX_RE + '(null|' + _SLOT_DQ + "|'[^']*'|\\{[\\s\\S]*?\\});");
const _SLOT_LITERALS_RE = new RegExp(_SLOT_PREFIX_RE + '(' + _SLOT_DQ + ');', 'g');
const _SLOT_LEGACY_RE = new RegExp(_SLOT_PREFIX_RE + '(\\{[\\s\\S]*?\\});\\r?\\n');

// The statement that carries `record` in an app file. "<" is written as an
// escape so that no text of the session can end the element it sits in.
function _slotStatement(record) {
  const literal = JSON.stringify(JSON.stringify(record)).split('<').join('\\u003c');
  return _SLOT_PREFIX + literal + ';';
}

// Reads the value a slot statement carries: null, the session's JSON text, or
// an older build's session object. Throws when the statement is damaged.
function _slotValue(text) {
  const m = _SLOT_STATEMENT_RE.exec(String(text));
  if (!m) throw new Error('no session slot');
  const v = m[1];
  if (v === 'null') return null;
  if (v.charAt(0) === '"') {
    const s = JSON.parse(v);
    if (typeof s !== 'string') throw new Error('no session slot');
    return s;
  }
  if (v.charAt(0) === "'") return v.slice(1, -1);
  return JSON.parse(v);
}

// Finds the session in the text of an opened file: a data backup (the whole
// text is JSON) or an app file (a slot literal; older files an object literal).
function _parseSessionText(text) {
  const src = String(text == null ? '' : text);
  let candidate;
  let found = false;
  try {
    candidate = JSON.parse(src);
    found = true;
  } catch (e) { /* not a backup; look for a slot */ }
  if (!found) {
    const literals = [];
    _SLOT_LITERALS_RE.lastIndex = 0;
    for (let m; (m = _SLOT_LITERALS_RE.exec(src));) literals.push(m[1]);
    // From the last one back: the page's own script may hold statements of the
    // same shape that are not sessions.
    for (let i = literals.length - 1; i >= 0 && !found; i--) {
      try {
        const inner = JSON.parse(literals[i]);
        if (typeof inner !== 'string') continue;
        const obj = JSON.parse(inner);
        if (obj !== null && typeof obj === 'object') { candidate = obj; found = true; }
      } catch (e) { /* not this one */ }
    }
  }
  if (!found) {
    const legacy = _SLOT_LEGACY_RE.exec(src);
    if (legacy) { candidate = JSON.parse(legacy[1]); found = true; }
  }
  if (!found || !_isPlainObject(candidate)
    || !(Array.isArray(candidate.mics) || Array.isArray(candidate.instruments) || Array.isArray(candidate.panels))) {
    throw new Error('no session found');
  }
  return candidate;
}

// The slot of the running page, read once while the main script starts.
function _readEmbeddedSlot(doc) {
  const out = { value: null, damaged: false };
  try {
    const el = doc && doc.getElementById(_SLOT_ID);
    if (!el) return out;
    out.value = _slotValue(el.textContent);
  } catch (e) {
    out.damaged = true;
  }
  return out;
}

const _embeddedSlot = _readEmbeddedSlot(typeof document !== 'undefined' ? document : null);
// The session an app file carries: null on a plain page, the session's JSON
// text, or an older build's object.
const _EMBEDDED_SESSION = _embeddedSlot.value;

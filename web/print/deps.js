// Access to what the rest of the document provides, for the printouts and
// exports. Every neighbour is looked up by name at call time, so the printouts
// keep working (and keep escaping) while a neighbour is missing, e.g. in the
// node tests or in a build without that subsystem.

const _PR_FLOWN_RE = /susp|flown|fly|hang/i;
const _PR_HEX_RE = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i;
// Colour texts a printout may place into an attribute when they are not hex:
// plain names and rgb()/hsl() with numbers only. Nothing else can carry markup.
const _PR_CSS_COLOR_RE = /^(?:[a-z]{3,20}|(?:rgb|hsl)a?\([0-9.,%\s]{1,60}\))$/i;

function _prEsc(v) {
  if (typeof escHtml === 'function') return escHtml(v);
  return String(v == null ? '' : v).replace(/&/g, '&amp;').replace(/</g, '&lt;')
    .replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

function _prNum(v, fallback = 0) {
  if (typeof num === 'function') return num(v, fallback);
  if (v === undefined || (typeof v === 'object' && v !== null && !Array.isArray(v))) return fallback;
  const n = Number(v);
  return Number.isFinite(n) ? n : fallback;
}

function _prFlown(stand) {
  if (typeof isFlownStand === 'function') return !!isFlownStand(stand);
  return stand != null && _PR_FLOWN_RE.test(String(stand));
}

function _prStageW() { return typeof STAGE_W === 'number' ? STAGE_W : (typeof getStageW === 'function' ? getStageW() : 66); }
function _prStageD() { return typeof STAGE_D === 'number' ? STAGE_D : (typeof getStageD === 'function' ? getStageD() : 46); }
function _prMetric() { return typeof useMetric !== 'undefined' && !!useMetric; }
function _prStudio() { return typeof VENUE !== 'undefined' && VENUE === 'studio'; }
function _prMics() { return typeof mics !== 'undefined' && Array.isArray(mics) ? mics : []; }
function _prChairs() { return typeof INSTRUMENTS !== 'undefined' && Array.isArray(INSTRUMENTS) ? INSTRUMENTS : []; }
function _prPanels() { return typeof PANELS !== 'undefined' && Array.isArray(PANELS) ? PANELS : []; }

function _prToast(msg, kind, ms) {
  if (typeof toast === 'function') toast(msg, kind, ms);
}

function _prStoreGet(key) {
  try {
    if (typeof _store !== 'undefined' && _store) return _store.get(key);
    return typeof localStorage !== 'undefined' ? localStorage.getItem(key) : null;
  } catch (e) { return null; }
}

// Raises when the storage refuses, like the store itself: callers report it.
function _prStoreSet(key, value) {
  if (typeof _store !== 'undefined' && _store) return _store.set(key, value);
  if (typeof localStorage !== 'undefined') localStorage.setItem(key, value);
}

// Length for lists: feet'inches" or metres, as the rest of the document shows it.
function _prFtIn(ft) {
  if (typeof ftIn === 'function') return ftIn(ft);
  if (ft == null || ft === '' || !Number.isFinite(Number(ft))) return '—';
  const v = Number(ft);
  if (_prMetric()) return (v * 0.3048).toFixed(2) + 'm';
  const a = Math.abs(v);
  let n = Math.floor(a);
  let i = Math.round(12 * (a - n));
  if (i === 12) { n += 1; i = 0; }
  return (v < 0 ? '-' : '') + n + "'" + i + '"';
}

// The session title as typed in the header, or the placeholder wording.
function _prSessionTitle() {
  const el = typeof document !== 'undefined' ? document.getElementById('sessionName') : null;
  const v = el && typeof el.value === 'string' ? el.value : '';
  return v.trim() ? v : 'Untitled Session';
}

function _prLongDate(d = new Date()) {
  return d.toLocaleDateString('en-US', { year: 'numeric', month: 'long', day: 'numeric' });
}

// Section colour of a chair: by own key only, a missing section counts as strings.
function _prSectionColor(chair) {
  const table = typeof INST_SECTIONS !== 'undefined' && INST_SECTIONS ? INST_SECTIONS : null;
  const key = chair && chair.section;
  const own = (k) => table && typeof k === 'string' && Object.prototype.hasOwnProperty.call(table, k) && table[k];
  const info = own(key) || own('strings');
  const col = info && typeof info.color === 'string' ? info.color : '#d4894a';
  return _prSafeColor(col, '#d4894a');
}

// A colour that may enter an attribute: hex or a plain CSS colour, else the fallback.
function _prSafeColor(col, fallback) {
  const s = typeof col === 'string' ? col.trim() : '';
  if (_PR_HEX_RE.test(s) || _PR_CSS_COLOR_RE.test(s)) return s;
  return fallback;
}

// Fill/stroke attribute with a two-digit alpha: appended to hex colours, given as
// an opacity attribute for named ones.
function _prPaint(attr, col, alphaHex) {
  let c = _prSafeColor(col, '#d4894a');
  if (/^#[0-9a-f]{3}$/i.test(c)) c = '#' + c[1] + c[1] + c[2] + c[2] + c[3] + c[3];
  if (/^#[0-9a-f]{6}$/i.test(c)) return `${attr}="${c}${alphaHex}"`;
  const op = (parseInt(alphaHex, 16) / 255).toFixed(3);
  return `${attr}="${c}" ${attr}-opacity="${op}"`;
}

// Marker colour of a microphone in every printout.
function _prMicColor(m) {
  if (_prFlown(m && m.stand)) return '#5599dd';
  const c = m && typeof m.color === 'string' ? m.color.trim() : '';
  return c ? _prSafeColor(c, '#c8a96e') : '#c8a96e';
}

function _prChairFacing(c) {
  if (typeof _chairFacing === 'function') return _chairFacing(c);
  if (c && typeof c.facing === 'number' && Number.isFinite(c.facing)) return c.facing * Math.PI / 180;
  if (_prStudio()) return 0;
  if (c && ['strings', 'woodwind', 'brass'].includes(c.section)) return Math.atan2(_prNum(c.x), _prNum(c.z) - 2.5);
  return 0;
}

function _prChairCorners(c, hw, hd) {
  if (typeof _chairCorners === 'function') return _chairCorners(c, hw, hd);
  const t = _prChairFacing(c);
  const co = Math.cos(t); const s = Math.sin(t);
  const x = _prNum(c.x); const z = _prNum(c.z);
  return [[-hw, hd], [hw, hd], [hw, -hd], [-hw, -hd]].map(([u, v]) => [x + u * co + v * s, z - u * s + v * co]);
}

function _prPanelCorners(p) {
  if (typeof _panelCorners === 'function') return _panelCorners(p);
  const a = _prNum(p.a) * Math.PI / 180;
  const w = _prNum(p.w, 4) / 2; const d = _prNum(p.d, 0.5) / 2;
  const x = _prNum(p.x); const z = _prNum(p.z);
  return [[-w, d], [w, d], [w, -d], [-w, -d]].map(([u, v]) => [x + u * Math.cos(a) + v * Math.sin(a), z - u * Math.sin(a) + v * Math.cos(a)]);
}

// A riser counts only with a positive height.
function _prRiser(c) {
  const r = c && c.riser;
  if (!r || typeof r !== 'object') return null;
  const h = _prNum(r.h, 0);
  if (!(h > 0)) return null;
  return { h, w: _prNum(r.w, 4), d: _prNum(r.d, 4), a: _prNum(r.a, 0) };
}

// Channel text: null/absent is empty, then trimmed. 0 is a channel.
function _prChText(ch) {
  return ch == null ? '' : String(ch).trim();
}

// Sort key of the printouts: a missing, empty or 0 channel counts as 999.
function _prChKey(m) {
  const t = _prChText(m && m.ch);
  if (t === '') return 999;
  const n = _prNum(t, 999);
  return n === 0 ? 999 : n;
}

// The session's microphones in printout order; equal keys keep the session's order.
function _printSortedMics(list = _prMics()) {
  return list.map((m, i) => [m, i]).sort((a, b) => (_prChKey(a[0]) - _prChKey(b[0])) || (a[1] - b[1])).map((e) => e[0]);
}

// CSS background with a two-digit alpha for hex colours; other colours go
// without a tint.
function _prAlphaCss(col, alphaHex) {
  let c = _prSafeColor(col, '#c8a96e');
  if (/^#[0-9a-f]{3}$/i.test(c)) c = '#' + c[1] + c[1] + c[2] + c[2] + c[3] + c[3];
  return /^#[0-9a-f]{6}$/i.test(c) ? c + alphaHex : 'transparent';
}

function _prPlural(n, word) {
  return n + ' ' + word + (n === 1 ? '' : 's');
}

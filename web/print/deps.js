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
  return escHtml(v);
}

function _prNum(v, fallback = 0) {
  return num(v, fallback);
}

function _prFlown(stand) {
  return !!isFlownStand(stand);
}

function _prStageW() { return typeof STAGE_W === 'number' ? STAGE_W : (getStageW()); }
function _prStageD() { return typeof STAGE_D === 'number' ? STAGE_D : (getStageD()); }
function _prMetric() { return !!useMetric; }
function _prStudio() { return VENUE === 'studio'; }
function _prMics() { return Array.isArray(mics) ? mics : []; }
function _prChairs() { return Array.isArray(INSTRUMENTS) ? INSTRUMENTS : []; }
function _prPanels() { return Array.isArray(PANELS) ? PANELS : []; }

function _prToast(msg, kind, ms) {
  toast(msg, kind, ms);
}

function _prStoreGet(key) {
  try {
    if (_store) return _store.get(key);
    return localStorage.getItem(key);
  } catch (e) { return null; }
}

// Raises when the storage refuses, like the store itself: callers report it.
function _prStoreSet(key, value) {
  if (_store) return _store.set(key, value);
  if (typeof localStorage !== 'undefined') localStorage.setItem(key, value);
}

// Length for lists: feet'inches" or metres, as the rest of the document shows it.
function _prFtIn(ft) {
  return ftIn(ft);
}

// The session title as typed in the header, or the placeholder wording.
function _prSessionTitle() {
  const el = document.getElementById('sessionName');
  const v = el && typeof el.value === 'string' ? el.value : '';
  return v.trim() ? v : 'Untitled Session';
}

function _prLongDate(d = new Date()) {
  return d.toLocaleDateString('en-US', { year: 'numeric', month: 'long', day: 'numeric' });
}

// Section colour of a chair: by own key only, a missing section counts as strings.
function _prSectionColor(chair) {
  const table = INST_SECTIONS ? INST_SECTIONS : null;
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
  return _chairFacing(c);
}

function _prChairCorners(c, hw, hd) {
  return _chairCorners(c, hw, hd);
}

function _prPanelCorners(p) {
  return _panelCorners(p);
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

// The one formatter: every text a microphone field, a length, a position, a
// delay or a colour is shown as, in every view. The views differ on purpose
// (each has its own form: the printed input list is always in feet
// and inches, the mic plot prints a gain of 0 as "0dB", the input table
// shortens stands differently from the mic plot, …); those differences are
// options of these functions, gathered per view in MIC_VIEWS, never copies.
//
// Nothing here reads the page's state. Units come in as formatter options
// `u` = {metric, studio, stageW}: metres or feet, studio or hall wording, and
// the stage width the hall wording measures edges from. `_unitsNow()`
// (web/format/units.js) gives the page's current ones.

const FMT_DASH = '—';
const FLOWN_COLOR_SCREEN = '#5599ff';
const FLOWN_COLOR_PRINT = '#5599dd';

function _isBlank(v) {
  return v === null || v === undefined || v === '';
}

// ---- lengths

// A stored length as a number, or NaN when it is blank or not a number.
function _lengthValue(feet) {
  return _isBlank(feet) ? NaN : _toNumber(feet);
}

// Feet and rounded inches of |v|; 12 rounded inches carry into the feet.
function _feetAndInches(v) {
  const a = Math.abs(v);
  let feet = Math.floor(a);
  let inches = Math.round(12 * (a - feet));
  if (inches === 12) { feet += 1; inches = 0; }
  return { feet, inches };
}

// One decimal in feet, two in metres, a bare ".0" / ".00" dropped, as the
// position wording shows them.
function _posNumber(feet, metric) {
  return metric ? (feet * FT_TO_M).toFixed(2).replace(/\.00$/, '') : feet.toFixed(1).replace(/\.0$/, '');
}

const _LENGTH_STYLES = {
  // Lists, the stage, the text export: 14'6" (signed) or 4.27m; "—" when missing.
  ftin: {
    missing: FMT_DASH,
    show(v, metric) {
      if (!Number.isFinite(v)) return null;
      if (metric) return (v * FT_TO_M).toFixed(2) + 'm';
      const { feet, inches } = _feetAndInches(v);
      return (v < 0 ? '-' : '') + feet + "'" + inches + '"';
    },
  },
  // The mic plot: unsigned, 6'  6"  6'6" with straight marks, or metres; a
  // value that is not a number counts as 0.
  plot: {
    missing: FMT_DASH,
    show(v, metric) {
      const a = Math.abs(Number.isFinite(v) ? v : 0);
      if (metric) return (a * FT_TO_M).toFixed(2) + 'm';
      const { feet, inches } = _feetAndInches(a);
      if (inches === 0) return feet + "'";
      if (feet === 0) return inches + '"';
      return feet + "'" + inches + '"';
    },
  },
  // The printed input list: 6′  5′6″  0′6″ (prime signs), inches left out when 0.
  prime: {
    missing: FMT_DASH,
    show(v) {
      if (!Number.isFinite(v)) return null;
      const { feet, inches } = _feetAndInches(v);
      return feet + '′' + (inches ? inches + '″' : '');
    },
  },
  // The editor's height text: 14.5, 14 (trailing zeros dropped) or metres with
  // two decimals; empty when missing.
  edit: {
    missing: '',
    show(v, metric) {
      if (!Number.isFinite(v)) return null;
      if (metric) return (v * FT_TO_M).toFixed(2);
      return v.toFixed(2).replace(/0+$/, '').replace(/\.$/, '');
    },
  },
  // The editor's X and Z: one decimal in feet, two in metres; a value that is
  // not a number counts as 0; empty when missing.
  coord: {
    missing: '',
    show(v, metric, raw) {
      const n = num(raw, 0);
      return (metric ? n * FT_TO_M : n).toFixed(metric ? 2 : 1);
    },
  },
};

// options: style (ftin, plot, prime, edit, coord; default ftin), metric
// (false for "always feet"), zero: 'missing' (0 and values that are not
// numbers count as missing), missing (the text for a missing value; each style
// has its own), prefix (put before a shown length).
function fmtLength(feet, options = {}) {
  const style = _LENGTH_STYLES[options.style || 'ftin'];
  const missing = options.missing !== undefined ? options.missing : style.missing;
  const v = _lengthValue(feet);
  if (options.zero === 'missing' && !(Number.isFinite(v) && v !== 0)) return missing;
  if (_isBlank(feet) && options.style !== 'plot') return missing;
  const text = style.show(v, !!options.metric, feet);
  return text === null ? missing : (options.prefix || '') + text;
}

// ---- positions

// Position wording. style 'long' (posLabel; options verbose, sep)
// or 'short' (posLabelShort).
const POS_SEP = '  \u00b7  ';

function _hasZ(z) {
  return typeof z === 'number' && !Number.isNaN(z);
}

function fmtPosition(x, z, u, options = {}) {
  const metric = !!u.metric;
  const suffix = metric ? 'm' : "'";
  const half = (Number.isFinite(u.stageW) ? u.stageW : STAGE_W) / 2;
  const n = (feet) => _posNumber(feet, metric);
  if (options.style === 'short') {
    let tag;
    if (Math.abs(x) < 0.05) {
      tag = 'CL';
    } else {
      const side = x < 0 ? 'LEFT' : 'RIGHT';
      tag = u.studio ? n(Math.abs(x)) + suffix + ' ' + side + ' OF CL' : n(half - Math.abs(x)) + suffix + ' FROM ' + side + ' EDGE';
    }
    if (_hasZ(z)) {
      const word = z >= 0 ? (u.studio ? ' BEHIND LINE' : ' UPSTAGE') : (u.studio ? ' IN FRONT' : ' INTO AUDIENCE');
      tag += POS_SEP + n(Math.abs(z)) + suffix + word;
    }
    return tag;
  }
  const sep = options.sep !== undefined ? options.sep : POS_SEP;
  const parts = [];
  if (x === 0 || Math.abs(x) < 0.05) {
    parts.push('Centreline');
  } else {
    const right = x > 0;
    let part = n(Math.abs(x)) + suffix + ' ' + (right ? 'right of centre' : 'left of centre');
    if (options.verbose && !u.studio) part += ' (' + n(half - Math.abs(x)) + suffix + ' from the ' + (right ? 'right' : 'left') + ' edge)';
    parts.push(part);
  }
  if (_hasZ(z)) {
    parts.push(n(Math.abs(z)) + suffix + (z >= 0 ? ' upstage' : u.studio ? ' in front of the line' : ' into audience'));
  }
  return parts.join(sep);
}

// One coordinate as a cell.
//   'plot' (mic plot table): x "CTR" within 0.1 ft of the centre line, else the
//          plot length + " L" / " R"; z "0" within 0.1 ft of the line, else the
//          plot length + UP/AUD (hall) or BEHIND/FRONT (studio)
//   'csv'  (always feet): x the distance from the left edge, or with
//          options.edge 'right' from the right edge, 1 decimal; z the depth with
//          1 decimal, in front of the line "-" + |z| + " (audience)"
function fmtOffset(value, axis, u, options = {}) {
  const v = num(value, 0);
  if (options.style === 'csv') {
    if (axis === 'x') {
      const half = u.stageW / 2;
      return (options.edge === 'right' ? half - v : half + v).toFixed(1);
    }
    return v >= 0 ? v.toFixed(1) : '-' + Math.abs(v).toFixed(1) + ' (audience)';
  }
  const len = fmtLength(v, { style: 'plot', metric: u.metric });
  if (axis === 'x') return Math.abs(v) < 0.1 ? 'CTR' : len + (v < 0 ? ' L' : ' R');
  if (Math.abs(v) < 0.1) return '0';
  const word = u.studio ? (v > 0 ? 'BEHIND' : 'FRONT') : (v > 0 ? 'UP' : 'AUD');
  return len + ' ' + word;
}

// ---- channel, gain, texts, stand

// Channel text: absent, null or blank is missing; options.zero 'missing'
// (default) counts 0 as missing too, 'show' prints it. options.missing: the
// text for a missing channel ('row' puts options.row there).
function fmtChannel(ch, options = {}) {
  const t = ch === null || ch === undefined ? '' : _toText(ch).trim();
  const zeroMissing = options.zero !== 'show';
  if (t === '' || (zeroMissing && num(t, NaN) === 0)) {
    if (options.missing === 'row') return String(options.row);
    return options.missing !== undefined ? options.missing : FMT_DASH;
  }
  return t;
}

// Gain + "dB" (options.unit), or the missing text. What counts as unset:
//   zero 'number' (lists, editor): the number 0 (the text 0 shows as 0dB)
//   zero 'any'    (printed input list, text export): any zero value
//   zero 'show'   (mic plot): nothing; a gain of 0 prints "0dB"
function fmtGain(g, options = {}) {
  const missing = options.missing !== undefined ? options.missing : FMT_DASH;
  const unit = options.unit !== undefined ? options.unit : 'dB';
  const zero = options.zero || 'number';
  if (_isBlank(g)) return missing;
  if (zero === 'number' && g === 0) return missing;
  if (zero === 'any' && num(g, NaN) === 0) return missing;
  return _toText(g) + unit;
}

// A text field, or the missing text when it is absent or empty.
function fmtText(v, options = {}) {
  if (_isBlank(v)) return options.missing !== undefined ? options.missing : FMT_DASH;
  return _toText(v);
}

// Stand abbreviations: the first occurrence of each, in table order.
//   list  the input table: "Suspended / Flown" in any case → "Flown"
//   plot  the mic plot: "Suspended / Flown" → "Susp/Flown"
const STAND_SHORT = Object.freeze({
  list: [[/suspended \/ flown/i, 'Flown'], ['Regular Boom', 'Reg Boom'], ['Medium Boom', 'Med Boom'],
    ["Manfrotto 12'", "Manf 12'"], ["Manfrotto 11'", "Manf 11'"]],
  plot: [['Suspended / Flown', 'Susp/Flown'], ["Manfrotto 12'", "Manf 12'"], ["Manfrotto 11'", "Manf 11'"],
    ['Regular Boom', 'Reg Boom']],
});

function fmtStand(stand, options = {}) {
  if (_isBlank(stand)) return options.missing !== undefined ? options.missing : FMT_DASH;
  let s = _toText(stand);
  for (const [long, short] of STAND_SHORT[options.short] || []) s = s.replace(long, short);
  return s;
}

// ---- delays

// A microphone downstage of the delay reference has a negative delay (its
// channel already arrives after the mains), shown with a minus sign.
const DELAY_NEGATIVE_NOTE = 'A negative delay means the channel already arrives after the mains.';

// The milliseconds of a delay: 2 decimals below 10 ms, 1 from 10 ms up (by
// size, so -24.1 and 24.1 alike), or options.decimals; then options.unit
// (" ms" by default). The minus sign is a plain hyphen-minus, which
// spreadsheets read as a number.
function _delayMs(ms, options = {}) {
  const decimals = options.decimals !== undefined ? options.decimals : Math.abs(ms) < 10 ? 2 : 1;
  return ms.toFixed(decimals) + (options.unit !== undefined ? options.unit : ' ms');
}

// True when a delay is negative (the microphone is downstage of the reference).
function _delayIsNegative(d) {
  return !!d && d.ms < 0;
}

function fmtDelay(d, withSamples, options = {}) {
  if (!d) return FMT_DASH;
  return _delayMs(d.ms, options) + (withSamples ? ' · ' + d.samples : '');
}

// A delay cell: "—" when the session has no reference at all, options.ref
// ("ref" by default) for a reference microphone (no delay), else the delay;
// options.part 'ms' or 'samples' gives that part alone (CSV columns).
function fmtDelayCell(d, hasRef, options = {}) {
  if (!hasRef) return FMT_DASH;
  if (!d) return options.ref !== undefined ? options.ref : 'ref';
  if (options.part === 'samples') return String(d.samples);
  if (options.part === 'ms') return _delayMs(d.ms, { unit: '', ...options });
  return fmtDelay(d, options.samples !== false, options);
}

function fmtDelayDistance(d, u) {
  if (!d) return '';
  return u.metric ? (d.ft * FT_TO_M).toFixed(1) + ' m' : d.ft.toFixed(1) + '′';
}

// An air temperature in the page's unit, °C in metric and °F otherwise, as
// stored: up to two decimals, none when whole (21.5, 68).
function fmtTemperatureNumber(tempC, u) {
  const v = u.metric ? tempC : 9 * tempC / 5 + 32;
  return String(Math.round(v * 100) / 100 || 0);
}

function fmtTemperature(tempC, u) {
  return fmtTemperatureNumber(tempC, u) + (u.metric ? ' °C' : ' °F');
}

// ---- colours

// A record colour without its alpha digits: #rgb and #rrggbb as they are,
// #rgba and #rrggbbaa cut to #rgb and #rrggbb; null for anything else.
function _opaqueColor(c) {
  if (!_isMicColor(c)) return null;
  const h = c.slice(1);
  if (h.length === 3 || h.length === 6) return c;
  if (h.length === 4 || h.length === 8) return '#' + h.slice(0, h.length === 4 ? 3 : 6);
  return null;
}

// "#rrggbb" of a record colour (the canvas form), or the default colour.
function _hex6(color) {
  const c = _opaqueColor(color);
  if (!c) return MIC_DEFAULT_COLOR;
  const h = c.slice(1);
  return h.length === 3 ? '#' + h[0] + h[0] + h[1] + h[1] + h[2] + h[2] : c;
}

// Drawing colour of a microphone. options.flown: the colour of a flown stand
// (FLOWN_COLOR_SCREEN in the lists and on the stage, FLOWN_COLOR_PRINT in the
// printouts, null: no flown rule); options.form: 'raw' (the record colour as
// stored, the default), 'print' (without alpha digits, so an alpha can be
// appended) or 'hex6' (#rrggbb). A colour that is not a record colour gives
// the default colour.
function fmtMicColor(m, options = {}) {
  if (options.flown && isFlownStand(m && m.stand)) return options.flown;
  const raw = m && typeof m.color === 'string' ? m.color.trim() : '';
  if (options.form === 'hex6') return _hex6(raw);
  if (options.form === 'print') return _opaqueColor(raw) || MIC_DEFAULT_COLOR;
  return _isMicColor(raw) ? raw : MIC_DEFAULT_COLOR;
}

// Any CSS colour a printout may place into an attribute (section colours may
// be names): hex, a plain name, or rgb()/hsl() with numbers only; else the fallback.
const _CSS_HEX_RE = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i;
const _CSS_COLOR_RE = /^(?:[a-z]{3,20}|(?:rgb|hsl)a?\([0-9.,%\s]{1,60}\))$/i;

function fmtCssColor(col, fallback) {
  const s = typeof col === 'string' ? col.trim() : '';
  return _CSS_HEX_RE.test(s) || _CSS_COLOR_RE.test(s) ? s : fallback;
}

// Fill or stroke attribute with a two-digit alpha: appended to hex colours,
// given as an opacity attribute for named ones.
function fmtPaint(attr, col, alphaHex, fallback) {
  let c = fmtCssColor(col, fallback);
  if (/^#[0-9a-f]{3}$/i.test(c)) c = '#' + c[1] + c[1] + c[2] + c[2] + c[3] + c[3];
  if (/^#[0-9a-f]{6}$/i.test(c)) return `${attr}="${c}${alphaHex}"`;
  const op = (parseInt(alphaHex, 16) / 255).toFixed(3);
  return `${attr}="${c}" ${attr}-opacity="${op}"`;
}

// CSS background with a two-digit alpha for hex colours; other colours go
// without a tint.
function fmtAlphaCss(col, alphaHex, fallback) {
  let c = fmtCssColor(col, fallback);
  if (/^#[0-9a-f]{3}$/i.test(c)) c = '#' + c[1] + c[1] + c[2] + c[2] + c[3] + c[3];
  return /^#[0-9a-f]{6}$/i.test(c) ? c + alphaHex : 'transparent';
}

// ---- microphones, view by view

// The form of each microphone field in each view: the deliberate
// differences between views. Field options are those of the formatter function of the field's
// kind (MIC_FIELDS[field].format); `units: 'feet'` shows lengths in feet
// whatever the unit setting.
const MIC_VIEWS = Object.freeze({
  // Mic List cards
  card: {
    ch: {}, name: { missing: 'Unnamed' }, model: { missing: '' }, preamp: {}, gain: { zero: 'number' },
    stand: {}, height: { style: 'ftin' }, notes: { missing: '' }, color: { flown: FLOWN_COLOR_SCREEN },
  },
  // The stage legend: "CH" + channel + " " when set, and the name
  legend: { ch: { missing: '' }, name: { missing: '' }, color: { flown: FLOWN_COLOR_SCREEN } },
  // The selection bar: "CH" + channel, or "?"
  bar: { ch: { missing: '?' }, name: { missing: 'Mic' } },
  // Input List table
  table: {
    ch: {}, name: {}, model: {}, stand: { short: 'list' }, preamp: {}, gain: { zero: 'number' },
    height: { style: 'ftin', zero: 'missing' }, color: {},
  },
  // Mic editor fields: empty when absent or 0
  editor: {
    ch: { missing: '' }, name: { missing: '' }, preamp: { missing: '' }, gain: { zero: 'number', missing: '', unit: '' },
    height: { style: 'edit', zero: 'missing' }, notes: { missing: '' }, x: { style: 'coord' }, z: { style: 'coord' }, color: {},
  },
  // Mic plot channel table; the badge shows the row number when
  // there is no channel
  plot: {
    ch: { missing: 'row', zero: 'show' }, name: {}, model: {}, stand: { short: 'plot' },
    height: { style: 'plot', zero: 'missing', prefix: '↕ ', missing: '↕ —' }, x: { style: 'plot' }, z: { style: 'plot' },
    preamp: {}, gain: { zero: 'show' }, notes: { missing: '' }, color: { flown: FLOWN_COLOR_PRINT, form: 'print' },
  },
  // Mic plot plan: the marker (empty for no channel or 0) and the label lines
  marker: { ch: { missing: '' }, color: { flown: FLOWN_COLOR_PRINT, form: 'print' } },
  label: { ch: { missing: '', zero: 'show' }, name: { missing: '' }, height: { style: 'plot' } },
  // Printed input list: always feet and inches
  list: {
    ch: {}, name: {}, model: {}, stand: {}, preamp: {}, gain: { zero: 'any' },
    height: { style: 'prime', zero: 'missing', units: 'feet' }, notes: { missing: '' },
  },
  // Stage plot printout: the dot shows the channel, or "?"
  dot: { ch: { missing: '?', zero: 'show' }, color: { flown: FLOWN_COLOR_PRINT, form: 'print' } },
  // Plain-text export, in display units
  text: {
    ch: { missing: '' }, name: { missing: '' }, model: {}, preamp: {}, gain: { zero: 'any' }, stand: {},
    height: { style: 'ftin' }, notes: { missing: '' },
  },
  // The stage
  stage: { ch: { missing: '?' }, height: { style: 'ftin' }, color: { flown: FLOWN_COLOR_SCREEN, form: 'hex6' } },
  // The delay reference list: channel + " " when set (0 counts)
  select: { ch: { missing: '', zero: 'show' }, name: { missing: 'Unnamed' } },
});

// The text of one field of a microphone in a view. u: formatter options.
// extra: options of this call (e.g. {row} for the plot badge).
function fmtMic(m, field, view, u, extra) {
  const spec = MIC_VIEWS[view] && MIC_VIEWS[view][field];
  if (!spec) throw new Error('no form for ' + field + ' in the ' + view + ' view');
  const o = extra ? { ...spec, ...extra } : spec;
  const v = m ? m[field] : undefined;
  const kind = MIC_FIELDS[field] ? MIC_FIELDS[field].format : 'text';
  switch (kind) {
    case 'channel': return fmtChannel(v, o);
    case 'gain': return fmtGain(v, o);
    case 'stand': return fmtStand(v, o);
    case 'color': return fmtMicColor(m, o);
    case 'length':
    case 'coord': {
      const metric = o.units === 'feet' ? false : !!(u && u.metric);
      if (o.style === 'plot' && kind === 'coord') return fmtOffset(v, field, u);
      return fmtLength(v, { ...o, metric });
    }
    default: return fmtText(v, o);
  }
}

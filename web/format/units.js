// Units and position wording. Every stored length is in feet; the metric
// setting changes only what is shown and how typed values are read.

function toDisp(feet) { return useMetric ? feet * FT_TO_M : feet; }
function fromDisp(value) { return useMetric ? value / FT_TO_M : value; }
function unitSuffix() { return useMetric ? 'm' : "'"; }

// Leading decimal number of a text ("1.5m" -> 1.5, "7 ft" -> 7); NaN when the
// text does not start with one. Infinite values count as unreadable.
function _leadingNumber(text) {
  const n = parseFloat(text);
  return Number.isFinite(n) ? n : NaN;
}

const _FT_IN = /^(\d+(?:\.\d*)?|\.\d+)'\s*(\d+(?:\.\d*)?|\.\d+)"?$/;
const _INCHES = /^(\d+(?:\.\d*)?|\.\d+)\s*(?:"|in)$/i;

// A typed length in display units (metres in metric, feet otherwise), or NaN.
// Feet accept 5'3, 5' 3", 63", 63in, -1'6 and the typographic marks.
function parseHeightInput(text) {
  const s = (text === null || text === undefined ? '' : String(text)).trim()
    .replace(/[\u2032\u2019\u00B4]/g, "'")
    .replace(/[\u2033\u201D]/g, '"');
  if (!s) return NaN;
  if (useMetric) return _leadingNumber(s);
  const negative = s.startsWith('-');
  const rest = (negative ? s.slice(1) : s).trim();
  const sign = negative ? -1 : 1;
  let m = _FT_IN.exec(rest);
  if (m) return sign * (parseFloat(m[1]) + parseFloat(m[2]) / 12);
  m = _INCHES.exec(rest);
  if (m) return sign * (parseFloat(m[1]) / 12);
  return _leadingNumber(s);
}

function _isBlankLength(value) {
  return value === null || value === undefined || value === '';
}

// Editor text for a stored length: metres with 2 decimals, or feet without
// trailing zeros (14.50 -> 14.5, 14.00 -> 14).
function formatHeightDisp(feet) {
  if (_isBlankLength(feet)) return '';
  const n = Number(feet);
  if (!Number.isFinite(n)) return '';
  if (useMetric) return (n * FT_TO_M).toFixed(2);
  return n.toFixed(2).replace(/0+$/, '').replace(/\.$/, '');
}

// A length for lists, printouts and the stage: 4.27m or 14'6".
function ftIn(feet) {
  if (_isBlankLength(feet)) return '—';
  const v = Number(feet);
  if (!Number.isFinite(v)) return '—';
  if (useMetric) return (v * FT_TO_M).toFixed(2) + 'm';
  const a = Math.abs(v);
  let whole = Math.floor(a);
  let inches = Math.round(12 * (a - whole));
  if (inches === 12) { whole += 1; inches = 0; }
  return (v < 0 ? '-' : '') + whole + "'" + inches + '"';
}

function _isStudio() {
  return VENUE === 'studio';
}

// Position numbers: 1 decimal in feet, 2 in metres, a bare ".0"/".00" dropped.
function _posNum(feet) {
  const shown = toDisp(feet);
  return useMetric ? shown.toFixed(2).replace(/\.00$/, '') : shown.toFixed(1).replace(/\.0$/, '');
}

const POS_SEP = '  \u00b7  ';

function _hasZ(z) {
  return typeof z === 'number' && !Number.isNaN(z);
}

function posLabel(x, z, options = {}) {
  const sep = options && options.sep !== undefined ? options.sep : POS_SEP;
  const verbose = !!(options && options.verbose);
  const suffix = unitSuffix();
  const studio = _isStudio();
  const parts = [];
  if (x === 0 || Math.abs(x) < 0.05) {
    parts.push('Centreline');
  } else {
    const right = x > 0;
    let part = _posNum(Math.abs(x)) + suffix + ' ' + (right ? 'right of centre' : 'left of centre');
    if (verbose && !studio) {
      part += ' (' + _posNum(getStageW() / 2 - Math.abs(x)) + suffix + ' from the ' + (right ? 'right' : 'left') + ' edge)';
    }
    parts.push(part);
  }
  if (_hasZ(z)) {
    const d = _posNum(Math.abs(z)) + suffix;
    parts.push(d + (z >= 0 ? ' upstage' : studio ? ' in front of the line' : ' into audience'));
  }
  return parts.join(sep);
}

function posLabelShort(x, z) {
  const suffix = unitSuffix();
  const studio = _isStudio();
  let tag;
  if (Math.abs(x) < 0.05) {
    tag = 'CL';
  } else {
    const side = x < 0 ? 'LEFT' : 'RIGHT';
    tag = studio
      ? _posNum(Math.abs(x)) + suffix + ' ' + side + ' OF CL'
      : _posNum(getStageW() / 2 - Math.abs(x)) + suffix + ' FROM ' + side + ' EDGE';
  }
  if (_hasZ(z)) {
    const word = z >= 0 ? (studio ? ' BEHIND LINE' : ' UPSTAGE') : (studio ? ' IN FRONT' : ' INTO AUDIENCE');
    tag += POS_SEP + _posNum(Math.abs(z)) + suffix + word;
  }
  return tag;
}

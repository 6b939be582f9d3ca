// Units and position wording in the page's current units and
// room. Every stored length is in feet; the metric setting changes only what is
// shown and how typed values are read. The texts themselves are the
// formatter's (web/format/formatter.js); these are its forms with the page's
// settings filled in.

// The formatter options of the page as it is now.
function _unitsNow() {
  return { metric: !!useMetric, studio: VENUE === 'studio', stageW: getStageW() };
}

function toDisp(feet) { return useMetric ? feet * FT_TO_M : feet; }
function fromDisp(value) { return useMetric ? value / FT_TO_M : value; }
function unitSuffix() { return useMetric ? 'm' : "'"; }

// A typed length in display units (metres in metric, feet otherwise), or NaN.
function parseHeightInput(text) {
  return _parseLength(text, !!useMetric);
}

// Editor text for a stored length: metres with 2 decimals, or feet without
// trailing zeros (14.50 -> 14.5, 14.00 -> 14).
function formatHeightDisp(feet) {
  return fmtLength(feet, { style: 'edit', metric: !!useMetric });
}

// A length for lists, printouts and the stage: 4.27m or 14'6".
function ftIn(feet) {
  return fmtLength(feet, { style: 'ftin', metric: !!useMetric });
}

// A panel's size in the selection bar: always feet, as 4', 4'6" or 0'10".
// The tiny offset keeps values such as 4.9999999 (left over from metric
// round trips) from reading as 4'12".
function fmtFtIn(feet) {
  const v = num(feet, 0);
  const whole = Math.floor(v + 0.000001);
  const inches = Math.round((v - whole) * 12);
  if (inches === 12) return (whole + 1) + "'";
  if (!inches) return whole + "'";
  return whole + "'" + inches + '"';
}

function _isStudio() {
  return VENUE === 'studio';
}

function posLabel(x, z, options = {}) {
  const o = options || {};
  return fmtPosition(x, z, _unitsNow(), { style: 'long', sep: o.sep, verbose: !!o.verbose });
}

function posLabelShort(x, z) {
  return fmtPosition(x, z, _unitsNow(), { style: 'short' });
}

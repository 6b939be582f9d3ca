// The page's wording that follows the units and the room: the editor's
// position note and height hint, field labels, and the views that show lengths.

// The mic editor's position note under the X/Z fields.
function updatePosNote(x, z, _stageW) {
  const el = document.getElementById('posFromEdgeNote');
  if (!el) return;
  if (Number.isNaN(x) && Number.isNaN(z)) { el.textContent = ''; return; }
  el.textContent = posLabel(Number.isNaN(x) ? 0 : x, Number.isNaN(z) ? null : z, { verbose: true });
}

// Typing in X or Z: the note shows the position Save would give, each field
// read as Save reads it: a typed position kept on the stage, and where Save
// cannot read the text (or the field is empty), the position it keeps.
function onXCentreChange(text) {
  const m = _micById(editingId);
  const zField = document.getElementById('f_z');
  const saved = (field, typed) => {
    const old = m ? num(m[field], NaN) : NaN;
    const r = MIC_FIELDS[field].parse(typed, { old, metric: !!useMetric, show: formatHeightDisp });
    return Object.prototype.hasOwnProperty.call(r, 'value') ? r.value : old;
  };
  updatePosNote(saved('x', text), saved('z', zField ? zField.value : ''), getStageW());
}

function _syncHeightHint() {
  const hint = document.getElementById('f_height_hint');
  if (!hint) return;
  const field = document.getElementById('f_height');
  const text = field ? String(field.value || '') : '';
  let out = '';
  if (!useMetric && text.trim() && !/['\u2032\u2019\u00B4]/.test(text)) {
    const v = parseHeightInput(text);
    if (!Number.isNaN(v)) out = '= ' + ftIn(v);
  }
  hint.textContent = out;
}

// Label text followed by a hint span, built without markup parsing.
function _setLabelWithHint(label, text, hintText, hintId) {
  label.textContent = text;
  const hint = document.createElement('span');
  hint.className = 'lbl-hint';
  if (hintId) hint.id = hintId;
  hint.textContent = hintText;
  label.appendChild(hint);
}

// opts.lists false: the caller rebuilds the lists and paints itself (a
// session being applied), so they are not built twice.
function applyMetricUI(opts = {}) {
  const studio = _isStudio();
  try {
    const coord = document.getElementById('coordDisplay');
    if (coord && (!coord.textContent || coord.textContent.startsWith('Stage '))) {
      setCoordDisplay(idleCoordHTML());
    }
  } catch (e) { /* the read-out is cosmetic */ }
  document.querySelectorAll('.unit-label').forEach((el) => { el.textContent = useMetric ? 'm' : 'ft'; });
  document.querySelectorAll('.unit-label-h').forEach((el) => { el.textContent = useMetric ? 'm' : 'ft / ft\'in"'; });
  const lx = document.getElementById('label_x');
  if (lx) {
    const side = studio ? '+ = right · − = left of the centre line' : '+ = right · − = left, as seen from the audience';
    _setLabelWithHint(lx, 'X — from centre ', '(' + side + (useMetric ? ', metres' : '') + ')');
  }
  const lz = document.getElementById('label_z');
  if (lz) {
    const unit = useMetric ? '(m)' : '(ft)';
    if (studio) _setLabelWithHint(lz, 'Z — from the front line ' + unit + ' ', '0 = the line · negative = in front of it');
    else _setLabelWithHint(lz, 'Z — from the stage edge ' + unit + ' ', '0 = stage edge · negative = into the audience');
  }
  const lh = document.getElementById('label_height');
  if (lh) _setLabelWithHint(lh, useMetric ? 'Height (m) ' : 'Height (ft / ft\'in") ', '', 'f_height_hint');
  try { _syncHeightHint(); } catch (e) { /* the hint is cosmetic */ }
  const metricBox = document.getElementById('settingsMetric');
  if (metricBox) metricBox.checked = useMetric;
  if (opts.lists === false) return;
  renderMicList();
  renderInputTable();
  draw();
}

// The mic editor: filling it from a microphone, writing it back on Save, and
// its small field helpers. Typed values that cannot be used never block a
// save; the old value stays and the notification says why.

function _metricOn() {
  return !!useMetric;
}

function _fieldVal(id) {
  const el = _elById(id);
  return el ? String(el.value) : '';
}

function _setField(id, v) {
  const el = _elById(id);
  if (el) el.value = v == null ? '' : String(v);
}

function _showEl(id, on) {
  const el = _elById(id);
  if (el) el.style.display = on ? '' : 'none';
}

// The tab carries "editor-open" so small screens can show the editor in
// place of the list.
function _showMicEditor() {
  const f = _elById('editForm');
  if (!f) return;
  f.style.display = 'block';
  const tab = _elById('tab-mics');
  if (tab) tab.classList.add('editor-open');
}

// Closing the editor by any way but Cancel (another card, the stage, ✕, a
// selection change) applies what was typed and not yet saved.
function _hideMicEditor() {
  const f = _elById('editForm');
  if (!f) return;
  _applyPendingEdit();
  _editorClean = null;
  f.style.display = 'none';
  const tab = _elById('tab-mics');
  if (tab) tab.classList.remove('editor-open');
}

// Field texts are the formatter's editor forms (web/format/formatter.js).
function _editText(m, field) {
  return fmtMic(m, field, 'editor', _unitsNow());
}

function _posText(feet) {
  return _editText({ x: feet }, 'x');
}

function _refreshPosNote(m) {
  try {
    updatePosNote(num(m.x, NaN), num(m.z, NaN), 66);
  } catch (e) { /* the note is a courtesy */ }
}

function _syncEditPosFields(m) {
  if (!m) return;
  _setField('f_x', _posText(m.x));
  _setField('f_z', _posText(m.z));
  if (_editorClean && _editorMicId === m.id) {
    _editorClean.f_x = _fieldVal('f_x');
    _editorClean.f_z = _fieldVal('f_z');
  }
  _refreshPosNote(m);
}

// Unsaved typing in the editor: the field texts as last filled or saved,
// and the microphone they belong to. Edits are never dropped silently.
const _EDITOR_FIELD_IDS = ['f_ch', 'f_name', 'f_model', 'f_model_other', 'f_preamp', 'f_gain', 'f_stand',
  'f_stand_other', 'f_height', 'f_notes', 'f_x', 'f_z', 'f_color'];
let _editorClean = null;
let _editorMicId = null;
let _applyingEdit = false;

function _markEditorClean(id) {
  _editorMicId = id;
  _editorClean = {};
  for (const fid of _EDITOR_FIELD_IDS) _editorClean[fid] = _fieldVal(fid);
}

function _editorDirty() {
  const f = _elById('editForm');
  if (!_editorClean || !f || f.style.display === 'none') return false;
  return _EDITOR_FIELD_IDS.some((fid) => _fieldVal(fid) !== _editorClean[fid]);
}

// Saves what was typed for the microphone the editor shows, when anything
// was; answers whether it did.
function _applyPendingEdit() {
  if (_applyingEdit || !_editorDirty() || !_micById(_editorMicId)) return false;
  _applyingEdit = true;
  try {
    _saveMicFields(_editorMicId);
  } finally {
    _applyingEdit = false;
  }
  return true;
}

function _syncHeightHintSafe() {
  try { _syncHeightHint(); } catch (e) { /* hint only */ }
}

function _editHeightText(h) {
  return _editText({ height: h }, 'height');
}

// What the editor's fields accept is what the record keeps (the field table's
// limits): text lengths, and the channel spinner's bounds.
const _EDITOR_TEXT_LIMITS = [['f_name', 'name'], ['f_preamp', 'preamp'], ['f_notes', 'notes'],
  ['f_model_other', 'model'], ['f_stand_other', 'stand']];

function _applyEditorLimits() {
  for (const [id, field] of _EDITOR_TEXT_LIMITS) {
    const el = _elById(id);
    if (el) el.maxLength = MIC_FIELDS[field].max;
  }
  const ch = _elById('f_ch');
  if (ch) { ch.min = String(MIC_FIELDS.ch.spin.min); ch.max = String(MIC_FIELDS.ch.spin.max); }
}

// Reads one typed field through the field table: takes the value or keeps the
// old one, and collects the editor's note.
function _takeField(m, field, text, notes) {
  const r = MIC_FIELDS[field].parse(text, { old: m[field], metric: _metricOn(), show: formatHeightDisp });
  if (r.note) notes.push(r.note);
  if (Object.prototype.hasOwnProperty.call(r, 'value')) m[field] = r.value;
}

function _fillStandField(stand) {
  let s = String(stand == null ? '' : stand);
  if (s === 'Suspended / flown') s = 'Suspended / Flown';
  const key = s.trim().toLowerCase();
  const match = key === '' ? '' : MIC_STANDS.find((o) => o.toLowerCase() === key);
  if (match !== undefined) {
    _setField('f_stand', match);
    _setField('f_stand_other', '');
    _showEl('f_stand_other', false);
  } else {
    _setField('f_stand', '__other__');
    _setField('f_stand_other', s);
    _showEl('f_stand_other', true);
  }
}

function _fillModelField(model) {
  const sel = _ensureModelOptions();
  const opt = _findModelOption(model);
  let value = '';
  if (opt) value = opt.value;
  else if (model) value = '__other__';
  if (sel) sel.value = value;
  _setField('f_model_other', value === '__other__' ? model : '');
  _showEl('f_model_other', value === '__other__');
  _editModelInitial = value;
}

function _fillEditor(m) {
  const title = _elById('editFormTitle');
  if (title) title.textContent = 'Edit — ' + (m.name || 'Microphone');
  _applyEditorLimits();
  _setField('f_ch', _editText(m, 'ch'));
  _setField('f_name', _editText(m, 'name'));
  _setField('f_preamp', _editText(m, 'preamp'));
  _setField('f_gain', _editText(m, 'gain'));
  _fillStandField(m.stand);
  _setField('f_height', _editText(m, 'height'));
  _syncHeightHintSafe();
  _setField('f_notes', _editText(m, 'notes'));
  _setField('f_x', _editText(m, 'x'));
  _setField('f_z', _editText(m, 'z'));
  _refreshPosNote(m);
  _setField('f_color', _editText(m, 'color'));
  _fillModelField(m.model || '');
  _markEditorClean(m.id);
}

function _markMicListSelection() {
  if (!(_syncMicListSelection())) {
    renderMicList();
  }
}

function selectMic(id) {
  _applyPendingEdit();
  try {
    if (_panelIsDocked()) _panelDock(false);
  } catch (e) { /* undocking is a courtesy */ }
  selectedId = id;
  editingId = id;
  selectedInstId = null;
  const m = _micById(id);
  if (!m) return;
  showSelectionBar('Microphone', _micBarText(m));
  _fillEditor(m);
  _showMicEditor();
  _markMicListSelection();
  // The editor sits under the list; bring it into the panel's view.
  try {
    const f = _elById('editForm');
    if (f && typeof f.scrollIntoView === 'function') f.scrollIntoView({ block: 'nearest' });
  } catch (e) { /* scrolling is a courtesy */ }
  draw();
  switchTab('mics');
}

// Cancel: what was typed is dropped on purpose.
function cancelEdit() {
  _editorClean = null;
  selectedId = null;
  editingId = null;
  hideSelectionBar();
  _hideMicEditor();
  _markMicListSelection();
  draw();
}

// ✕: close the editor, keeping what was typed.
function closeMicEditor() {
  _applyPendingEdit();
  cancelEdit();
}

function saveMic() {
  _saveMicFields(editingId);
}

function _saveMicFields(id) {
  const m = _micById(id);
  if (!m) return;
  const before = { ...m };
  const notes = [];

  _takeField(m, 'ch', _fieldVal('f_ch'), notes);
  _takeField(m, 'name', _fieldVal('f_name'), notes);

  const modelValue = _fieldVal('f_model');
  if (modelValue === '__other__') {
    const other = _fieldVal('f_model_other').trim();
    if (other) _takeField(m, 'model', other, notes);
  } else if (modelValue && modelValue !== _editModelInitial) {
    m.model = _modelLabel(modelValue);
  }

  _takeField(m, 'preamp', _fieldVal('f_preamp'), notes);
  _takeField(m, 'gain', _fieldVal('f_gain'), notes);
  _takeField(m, 'stand', getStandValue(), notes);
  _takeField(m, 'height', _fieldVal('f_height'), notes);
  _takeField(m, 'notes', _fieldVal('f_notes'), notes);
  _takeField(m, 'x', _fieldVal('f_x'), notes);
  _takeField(m, 'z', _fieldVal('f_z'), notes);
  _takeField(m, 'color', _fieldVal('f_color'), notes);

  try {
    _setField('f_ch', m.ch);
    _setField('f_name', m.name);
    _setField('f_height', _editHeightText(m.height));
    _syncHeightHintSafe();
    _syncEditPosFields(m);
  } catch (e) { /* the record is saved; the fields are cosmetic */ }
  _markEditorClean(m.id);

  const edited = Object.keys(before).some((k) => before[k] !== m[k]);

  const title = _elById('editFormTitle');
  if (title) title.textContent = 'Edit — ' + (m.name || 'Microphone');
  _refreshPosNote(m);
  commitChange(edited ? { type: 'edit-mic', before, after: { ...m } } : null, { mics: true });

  // Named as the selection bar names it: "CH?" and "Mic" for what is missing.
  const u = _unitsNow();
  _tellMicSaved('CH' + fmtMic(m, 'ch', 'bar', u) + ' · ' + fmtMic(m, 'name', 'bar', u), notes.join('; '));
}

function onModelSelect(value) {
  const other = value === '__other__';
  _showEl('f_model_other', other);
  if (other) {
    const el = _elById('f_model_other');
    if (el) el.focus();
    return;
  }
  const g = _modelGain(value);
  if (Number.isFinite(g)) _setField('f_gain', g.toFixed(1));
}

function onStandChange(value) {
  const other = value === '__other__';
  _showEl('f_stand_other', other);
  if (other) {
    const el = _elById('f_stand_other');
    if (el) el.focus();
  }
}

function getStandValue() {
  const v = _fieldVal('f_stand');
  if (v === '__other__') return _fieldVal('f_stand_other').trim() || 'Other';
  return v;
}

function flipSign(fieldId) {
  const el = _elById(fieldId);
  if (!el) return;
  const t = String(el.value).trim();
  if (!t) return;
  // The minus may be a document's (−2,5), which the length reader takes too.
  el.value = _numberText(t).startsWith('-') ? t.slice(1).trim() : '-' + t;
  el.dispatchEvent(new Event('input', { bubbles: true }));
  el.focus();
}

// Standard HSL to RGB, hue in degrees, saturation and lightness 0..1.
function _hslToHex(h, s, l) {
  const a = s * Math.min(l, 1 - l);
  const channel = (n) => {
    const k = (n + h / 30) % 12;
    const v = l - a * Math.max(Math.min(k - 3, 9 - k, 1), -1);
    return Math.round(v * 255).toString(16).padStart(2, '0');
  };
  return '#' + channel(0) + channel(8) + channel(4);
}

function _randomInt(lo, hi) {
  return lo + Math.floor(Math.random() * (hi - lo + 1));
}

function _randomColor(sLo, sHi, lLo, lHi) {
  return _hslToHex(_randomInt(0, 359), _randomInt(sLo, sHi) / 100, _randomInt(lLo, lHi) / 100);
}

function randomMicColor() {
  _setField('f_color', _randomColor(55, 84, 55, 74));
}

function randomInstColor() {
  _setField('addInstCustomColor', _randomColor(45, 74, 50, 69));
}

function onInstSectionChange(value) {
  const custom = value === '__custom__';
  _showEl('addInstCustomRow', custom);
  if (custom) {
    const el = _elById('addInstCustomSection');
    if (el) el.focus();
  }
}

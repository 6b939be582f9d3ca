// What is selected on the stage (one microphone, one chair, one panel, or a
// group of microphones and chairs), the selection bar, turning and deleting.

let selectedInstId = null;
let selectedPanel = null;
const multiMicIds = new Set();
const multiInstIds = new Set();

function clearMultiSelect() {
  multiMicIds.clear();
  multiInstIds.clear();
}

// Nothing selected and nothing being edited: no microphone, chair or group,
// the editor closed and the selection bar hidden. (A selected panel stays
// until the bar hides.)
function clearSelection() {
  clearMultiSelect();
  selectedId = null;
  selectedInstId = null;
  editingId = null;
  _hideMicEditor();
  hideSelectionBar();
}

function addToMultiSelect(item, kind) {
  if (!item) return;
  const set = kind === 'mic' ? multiMicIds : multiInstIds;
  if (set.has(item.id)) set.delete(item.id);
  else set.add(item.id);
}

function multiCount() {
  return multiMicIds.size + multiInstIds.size;
}

function _sectionLabel(chair) {
  const secs = typeof INST_SECTIONS === 'object' && INST_SECTIONS ? INST_SECTIONS : {};
  const own = (k) => Object.prototype.hasOwnProperty.call(secs, k);
  const info = own(chair.section) ? secs[chair.section] : own('strings') ? secs.strings : null;
  return info && info.label ? info.label : 'Strings';
}

function _chairBarText(chair) {
  return (chair.label == null ? '' : chair.label) + ' — ' + _sectionLabel(chair);
}

function _micBarText(m) {
  return 'CH' + fmtMic(m, 'ch', 'bar') + ' — ' + fmtMic(m, 'name', 'bar');
}

// The bar's kind and text for the group: [kind, text], or null when the
// group is empty.
function _groupBar() {
  const n = multiCount();
  if (n > 1) {
    const parts = [];
    if (multiMicIds.size) parts.push(_plural(multiMicIds.size, 'mic'));
    if (multiInstIds.size) parts.push(_plural(multiInstIds.size, 'instrument'));
    return ['Group selection', parts.join(' + ') + ' — drag any to move all'];
  }
  if (n === 1) {
    const mid = [...multiMicIds][0];
    const m = mid !== undefined ? _micById(mid) : null;
    const c = m ? null : _chairById([...multiInstIds][0]);
    if (m) return ['Microphone', _micBarText(m)];
    if (c) return ['Instrument', _chairBarText(c)];
  }
  return null;
}

function updateMultiSelectionBar() {
  const shown = _groupBar();
  if (shown) showSelectionBar(shown[0], shown[1]);
  else hideSelectionBar();
}

// Forgets every selected item the session no longer holds (an undo or redo
// took it away, or put back copies in its place): a microphone, a chair, a
// panel, members of the group, and the mic the editor holds, whose editor
// closes.
function _dropGoneFromSelection() {
  for (const id of [...multiMicIds]) if (!_micById(id)) multiMicIds.delete(id);
  for (const id of [...multiInstIds]) if (!_chairById(id)) multiInstIds.delete(id);
  if (selectedId != null && !_micById(selectedId)) selectedId = null;
  if (selectedInstId != null && !_chairById(selectedInstId)) selectedInstId = null;
  if (selectedPanel && !(Array.isArray(PANELS) && PANELS.includes(selectedPanel))) selectedPanel = null;
  if (editingId != null && !_micById(editingId)) {
    editingId = null;
    _hideMicEditor();
  }
}

// After an edit, an undo or a redo the bar names what is selected as it now
// is, or goes when nothing it named is selected any more: it never offers
// to turn or delete something that is not there.
function _refreshSelectionBar() {
  _dropGoneFromSelection();
  const bar = _elById('selectionBar');
  if (!bar || !bar.classList.contains('visible')) return;
  const m = selectedId != null ? _micById(selectedId) : null;
  const c = !m && selectedInstId != null ? _chairById(selectedInstId) : null;
  let shown = null;
  if (m) shown = ['Microphone', _micBarText(m)];
  else if (c) shown = ['Instrument', _chairBarText(c)];
  else if (multiCount() > 0) shown = _groupBar();
  else if (selectedPanel) shown = ['Gobo / diffuser', _panelBarText(selectedPanel)];
  if (!shown) {
    hideSelectionBar();
    return;
  }
  const kind = _elById('selBarLabel');
  const name = _elById('selBarName');
  if (kind) kind.textContent = shown[0];
  if (name) name.textContent = shown[1];
  _syncSelRot();
}

onSessionChanged(_refreshSelectionBar);

function _finePointer() {
  try { return window.matchMedia('(pointer: fine)').matches; } catch (e) { return true; }
}

function showSelectionBar(kind, text) {
  const bar = _elById('selectionBar');
  try {
    const pane = _elById('stagePane');
    const expanded = pane && pane.classList.contains('fake-fullscreen');
    const tb = _elById('toolbarWrap') || _elById('stageToolbar');
    if (bar && tb && _finePointer() && !expanded) {
      bar.style.top = (tb.offsetHeight + 10) + 'px';
      bar.style.bottom = 'auto';
    }
  } catch (e) { /* placement is cosmetic */ }
  if (kind !== 'Gobo / diffuser') selectedPanel = null;
  const label = _elById('selBarLabel');
  if (label) label.textContent = kind;
  const name = _elById('selBarName');
  if (name) name.textContent = text;
  _syncSelRot();
  if (bar) bar.classList.add('visible');
  _keepSelectionBarClear(bar);
}

// The stage points of what is selected: a microphone's floor spot and head,
// or a chair.
function _selectedStagePoints() {
  const m = selectedId != null ? _micById(selectedId) : null;
  if (m) return [[num(m.x, 0), 0, num(m.z, 0)], [num(m.x, 0), num(m.height, 6), num(m.z, 0)]];
  const c = selectedInstId != null ? _chairById(selectedInstId) : null;
  if (c) return [[num(c.x, 0), 0, num(c.z, 0)]];
  return [];
}

// The bar stands at one end of the stage (top with a mouse, bottom on touch
// screens); when it would cover what was just selected or placed, it moves to
// the other end.
function _keepSelectionBarClear(bar) {
  if (!bar) return;
  try {
    const pane = _elById('stagePane');
    if (pane && pane.classList.contains('fake-fullscreen')) return;
    if (!_finePointer()) { bar.style.top = ''; bar.style.bottom = ''; }
    const cv = _elById('stage3d');
    if (!cv) return;
    const r = cv.getBoundingClientRect();
    const b = bar.getBoundingClientRect();
    const pad = 12;
    const covered = _selectedStagePoints().some(([x, h, z]) => {
      const p = project(x, h, z);
      const cx = r.left + p.sx * r.width / _vw();
      const cy = r.top + p.sy * r.height / _vh();
      return cx > b.left - pad && cx < b.right + pad && cy > b.top - pad && cy < b.bottom + pad;
    });
    if (!covered) return;
    const atTop = b.top - r.top < r.bottom - b.bottom;
    if (atTop) {
      bar.style.top = 'auto';
      bar.style.bottom = '16px';
    } else {
      const tb = _elById('toolbarWrap');
      bar.style.top = ((tb && pane && pane.contains(tb) ? tb.offsetHeight : 0) + 10) + 'px';
      bar.style.bottom = 'auto';
    }
  } catch (e) { /* placement is cosmetic */ }
}

function hideSelectionBar() {
  selectedPanel = null;
  const bar = _elById('selectionBar');
  if (bar) bar.classList.remove('visible');
}

function _instFacingDeg(chair) {
  const rad = _chairFacing(chair);
  return Math.round(rad * 180 / Math.PI) || 0;
}

function _syncSelRot() {
  const rot = _elById('selBarRot');
  const val = _elById('selBarRotVal');
  const chair = selectedInstId != null && multiCount() === 0 ? _chairById(selectedInstId) : null;
  const show = !!chair || !!selectedPanel;
  if (rot) rot.style.display = show ? '' : 'none';
  if (!val || !show) return;
  val.textContent = (selectedPanel ? Math.round(num(selectedPanel.a, 0)) : _instFacingDeg(chair)) + '°';
}

// Angles wrap into -180 (included) .. 180 (excluded), on a 0.1° grid.
function _wrapAngle(v) {
  const w = ((((v + 180) % 360) + 360) % 360) - 180;
  return (Math.round(w * 10) / 10) || 0;
}

function rotateSelectedInst(degrees) {
  const pi = selectedPanel ? PANELS.indexOf(selectedPanel) : -1;
  if (pi >= 0) {
    const before = _copyAll(PANELS);
    const turned = { ...selectedPanel, a: _wrapAngle(num(selectedPanel.a, 0) + degrees) };
    PANELS[pi] = turned;
    selectedPanel = turned;
    _syncSelRot();
    commitChange(_panelsEntry('turn gobo', before), { seating: true });
    return;
  }
  const chairs = _chairList();
  const ci = chairs.findIndex((c) => c.id === selectedInstId);
  if (ci < 0) return;
  const chair = chairs[ci];
  const before = _copyAll(chairs);
  const turned = { ...chair, facing: _wrapAngle(_instFacingDeg(chair) + degrees) };
  if (chair.riser && typeof chair.riser === 'object') {
    turned.riser = { ...chair.riser, a: _wrapAngle(num(chair.riser.a, 0) + degrees) };
  }
  chairs[ci] = turned;
  _syncSelRot();
  commitChange({ type: 'layout-set', label: 'turn ' + (chair.label || 'player'), before, after: _copyAll(chairs) }, { seating: true });
}

function _markSeatingRows() {
  try { syncSpListHighlight(); } catch (e) { /* rows are cosmetic */ }
}

function _deleteGroup() {
  const groupMics = mics.filter((m) => multiMicIds.has(m.id)).map(_shallowCopy);
  const chairs = _chairList();
  const insts = [];
  for (const id of multiInstIds) {
    const index = chairs.findIndex((c) => c.id === id);
    if (index >= 0) insts.push({ inst: _shallowCopy(chairs[index]), index });
  }
  insts.sort((a, b) => b.index - a.index);
  for (const m of groupMics) _removeMicById(m.id);
  for (const { inst } of insts) _removeChairById(inst.id);
  clearSelection();
  const n = groupMics.length + insts.length;
  // A group whose members are all gone already deletes nothing: no empty step.
  commitChange(n ? { type: 'delete-group', mics: groupMics, insts } : null, { mics: true, seating: true });
  if (n > 0) toast(n + ' item' + (n === 1 ? '' : 's') + ' deleted', 'info', 5000, _undoAction());
}

function deleteSelected() {
  if (multiCount() > 0) {
    _deleteGroup();
    return;
  }
  if (selectedPanel) {
    removePanel(selectedPanel);
    return;
  }
  if (selectedInstId != null) {
    removeInstrument(selectedInstId);
    selectedInstId = null;
    hideSelectionBar();
    return;
  }
  if (selectedId == null) return;
  const m = _micById(selectedId);
  if (m) {
    _deleteOneMic(m, 'Mic');
    return;
  }
  selectedId = null;
  editingId = null;
  _hideMicEditor();
  hideSelectionBar();
  draw();
}

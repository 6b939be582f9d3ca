// The Stage Plot tab: the list of chairs and gobo panels, and the buttons and
// forms that add, remove, clear and reset the seating. The list is rebuilt
// from INSTRUMENTS, INST_SECTIONS and PANELS after every change anywhere.

let _spClearPending = false;
let _spClearTimer = null;

function _spEl(id) {
  return document.getElementById(id);
}

function _spNode(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function _spDot(color, className) {
  const dot = _spNode('span', className || 'sp-dot');
  dot.style.background = color;
  return dot;
}

function _spNewId(prefix, suffix) {
  return prefix + Date.now() + '_' + suffix;
}

function _spRandomTail() {
  let s = '';
  while (s.length < 4) s += Math.floor(Math.random() * 36).toString(36);
  return s;
}

function _spLegend(legend) {
  legend.textContent = '';
  for (const key of Object.keys(INST_SECTIONS)) {
    const info = INST_SECTIONS[key];
    const badge = _spNode('span', 'sp-legend-item');
    badge.append(_spDot(info.color, 'sp-legend-dot'), document.createTextNode(String(info.label)));
    legend.append(badge);
  }
}

function _spGroupHeader(color, text, squareColor) {
  const head = _spNode('div', 'sp-group-header');
  head.style.color = color;
  head.append(_spDot(squareColor || color, 'sp-square'), document.createTextNode(text));
  return head;
}

function _spDelButton(title, onClick, ariaLabel) {
  const del = _spNode('button', 'sp-row-del', '✕');
  del.type = 'button';
  del.title = title;
  if (ariaLabel) del.setAttribute('aria-label', ariaLabel);
  del.addEventListener('click', (e) => {
    e.stopPropagation();
    onClick();
  });
  return del;
}

function _spChairRow(color, label, chairs, studio, stageW) {
  const ids = chairs.map((c) => c.id);
  const row = _spNode('div', 'sp-row');
  row.dataset.ids = JSON.stringify(ids);
  row.append(_spDot(color), _spNode('span', 'sp-label', label == null ? '' : String(label)));
  if (chairs.length > 1) {
    const count = _spNode('span', 'sp-count', '×' + chairs.length);
    count.style.color = color;
    row.append(count, _spNode('span', 'sp-pos', _spRangeText(chairs, studio, stageW)));
    const lastId = ids[ids.length - 1];
    row.append(_spDelButton('Remove one', () => removeInstrumentFromPlot(lastId)));
  } else {
    row.append(_spNode('span', 'sp-pos', _spSingleText(chairs[0], studio, stageW)));
    row.append(_spDelButton('Remove', () => removeInstrumentFromPlot(ids[0])));
  }
  _spFocusable(row, label == null ? '' : String(label) + (chairs.length > 1 ? ' ×' + chairs.length : ''));
  row.addEventListener('click', (e) => spRowClick(e, ids.join(',')));
  return row;
}

// Rows are reached with Tab and picked with Enter or Space (the page's
// keyboard handler turns those into a click of the focused row).
function _spFocusable(row, name) {
  row.tabIndex = 0;
  row.setAttribute('role', 'group');
  row.setAttribute('aria-label', name + ' — select on stage');
}

function _spPanelRow(panel) {
  const row = _spNode('div', 'sp-row sp-panel-row');
  let pos = posLabelShort(Number(panel.x), Number(panel.z));
  const angle = Math.round(Number(panel.a) || 0);
  if (angle !== 0) pos += ' · ' + angle + '°';
  const label = panel.label == null || panel.label === '' ? 'gobo' : String(panel.label);
  row.append(_spDot(SP_GOBO_COLOR), _spNode('span', 'sp-label', label), _spNode('span', 'sp-pos', pos));
  row.append(_spDelButton('Remove', () => removePanel(panel), 'Remove gobo'));
  _spFocusable(row, label);
  row.addEventListener('click', (e) => {
    e.stopPropagation();
    selectPanel(panel);
  });
  return row;
}

// Rebuilding must not make the panel jump: remember the scroll of the list
// and of the boxes around it, and put back whatever the rebuild changed.
function _spScrollHolders(list) {
  const holders = [list];
  if (list.parentElement) holders.push(list.parentElement);
  const outer = list.closest('.tab-content, .panel-body, .side-panel');
  if (outer && !holders.includes(outer)) holders.push(outer);
  return holders.map((el) => ({ el, top: el.scrollTop }));
}

function buildStagePlotPanel() {
  const legend = _spEl('spLegend');
  if (!legend) return;
  _spLegend(legend);
  const groups = _spGroupChairs(INSTRUMENTS, INST_SECTIONS);
  const list = _spEl('spList');
  if (!list) return;
  const studio = VENUE === 'studio';
  const stageW = getStageW();
  const frag = document.createDocumentFragment();
  let listed = 0;
  for (const group of groups) {
    const info = INST_SECTIONS[group.key];
    frag.append(_spGroupHeader(info.color, String(info.label) + ' (' + group.chairs.length + ')'));
    for (const { label, chairs } of group.labels) frag.append(_spChairRow(info.color, label, chairs, studio, stageW));
    listed += group.chairs.length;
  }
  const panels = Array.isArray(PANELS) ? PANELS : [];
  if (panels.length) {
    frag.append(_spGroupHeader(SP_GOBO_HEADER_COLOR, 'Gobos / diffusers (' + panels.length + ')', SP_GOBO_COLOR));
    for (const p of panels) if (p) frag.append(_spPanelRow(p));
  }
  // A list filled for the first time has no scroll position to keep, and
  // reading one would lay the page out while it is being parsed.
  const scrolls = list.firstElementChild ? _spScrollHolders(list) : [];
  list.textContent = '';
  list.append(frag);
  for (const s of scrolls) if (s.el.scrollTop !== s.top) s.el.scrollTop = s.top;
  const footer = _spEl('spFooter');
  if (footer) footer.textContent = listed + ' positions · Drag squares on stage to reposition';
  syncSpListHighlight();
}

function _spRowIds(row) {
  try {
    const ids = JSON.parse(row.dataset.ids || '[]');
    return Array.isArray(ids) ? ids : [];
  } catch (e) {
    return [];
  }
}

function syncSpListHighlight() {
  const list = _spEl('spList');
  if (!list) return;
  for (const row of list.querySelectorAll('.sp-row[data-ids]')) {
    const on = _spRowIds(row).some((id) => id === selectedInstId || multiInstIds.has(id));
    row.classList.toggle('sp-selected', on);
  }
}

function _spClearMicSelection() {
  selectedId = null;
  editingId = null;
  _hideMicEditor();
}

function spRowClick(event, idsText) {
  if (event && typeof event.stopPropagation === 'function') event.stopPropagation();
  const ids = String(idsText == null ? '' : idsText).split(',').filter((s) => s !== '');
  if (!ids.length) return;
  if (event && event.shiftKey) {
    if (selectedInstId != null && multiCount() === 0) multiInstIds.add(selectedInstId);
    selectedInstId = null;
    _spClearMicSelection();
    for (const id of ids) {
      if (multiInstIds.has(id)) multiInstIds.delete(id);
      else multiInstIds.add(id);
    }
    updateMultiSelectionBar();
  } else {
    clearMultiSelect();
    _spClearMicSelection();
    if (ids.length === 1) {
      selectedInstId = ids[0];
      const chair = _chairById(ids[0]);
      if (chair) showSelectionBar('Instrument', _chairBarText(chair));
    } else {
      for (const id of ids) multiInstIds.add(id);
      selectedInstId = null;
      updateMultiSelectionBar();
    }
  }
  syncSpListHighlight();
  draw();
}

// Runs one edit of the seating and records it as one undoable step (none
// when nothing changed). what: the step's name in the Undo tooltip.
function _spSeatingEdit(what, edit) {
  const before = _copyAll(INSTRUMENTS);
  const sectionsBefore = _sectionsCopy();
  edit();
  const after = _copyAll(INSTRUMENTS);
  const sectionsAfter = _sectionsCopy();
  const same = JSON.stringify(before) === JSON.stringify(after) && JSON.stringify(sectionsBefore) === JSON.stringify(sectionsAfter);
  commitChange(same ? null : { type: 'seating-edit', what, before, after, sectionsBefore, sectionsAfter }, { seating: true });
  return !same;
}

function _spNewChair(id, label, section, pos) {
  return { id, label, section, x: pos.x, z: pos.z, ww: SP_NEW_CHAIR_SIZE, wd: SP_NEW_CHAIR_SIZE };
}

function addInstrumentToPlot() {
  const sel = _spEl('addInstSelect');
  if (!sel || !sel.value) return;
  const cut = sel.value.lastIndexOf('|');
  const label = sel.value.slice(0, cut);
  const section = sel.value.slice(cut + 1);
  const pos = _spQuickAddPosition(label, section, INSTRUMENTS);
  _spSeatingEdit('add ' + label, () => {
    INSTRUMENTS.push(_spNewChair(_spNewId('inst_', _spRandomTail()), label, section, pos));
  });
}

// A custom section takes the typed name as its label; typing the name of an
// existing section only recolours it.
function _spApplyCustomSection(name, color) {
  const key = _spCustomSectionKey(name);
  if (_spOwn(INST_SECTIONS, key)) INST_SECTIONS[key].color = color;
  else INST_SECTIONS[key] = { color, label: name };
  return key;
}

function confirmAddInstrument() {
  const nameEl = _spEl('addInstLabel');
  const countEl = _spEl('addInstCount');
  const name = nameEl ? nameEl.value.trim() : '';
  if (!name) {
    if (nameEl) nameEl.focus();
    return;
  }
  _spSeatingEdit('add ' + name, () => {
    let section = _spEl('addInstSection') ? _spEl('addInstSection').value : 'strings';
    if (section === SP_CUSTOM_SECTION_VALUE) {
      const customEl = _spEl('addInstCustomSection');
      const custom = customEl ? customEl.value.trim() : '';
      const colorEl = _spEl('addInstCustomColor');
      section = custom ? _spApplyCustomSection(custom, colorEl ? colorEl.value : '#a0c878') : 'strings';
    }
    const count = _spParseCount(countEl ? countEl.value : '');
    const k0 = INSTRUMENTS.filter((c) => c && c.label === name).length;
    const stamp = Date.now();
    _spFormPositions(section, k0, count).forEach((pos, a) => {
      INSTRUMENTS.push(_spNewChair('custom_' + stamp + '_' + a, name, section, pos));
    });
  });
  nameEl.value = '';
  if (countEl) countEl.value = '1';
  closeAddInstForm();
}

function _spResetSectionChoice() {
  const sel = _spEl('addInstSection');
  if (sel) sel.value = 'strings';
  const row = _spEl('addInstCustomRow');
  if (row) row.style.display = 'none';
}

function openAddInstrument() {
  const form = _spEl('addInstForm');
  if (!form) return;
  const open = !form.classList.contains('open');
  form.classList.toggle('open', open);
  if (!open) return;
  const sel = _spEl('addInstSection');
  if (sel && sel.value === SP_CUSTOM_SECTION_VALUE) _spResetSectionChoice();
  const name = _spEl('addInstLabel');
  if (name) name.focus();
}

function closeAddInstForm() {
  const form = _spEl('addInstForm');
  if (form) form.classList.remove('open');
  _spResetSectionChoice();
}

function removeInstrumentFromPlot(id) {
  const index = INSTRUMENTS.findIndex((c) => c && c.id === id);
  if (index < 0) return;
  const chair = INSTRUMENTS[index];
  INSTRUMENTS.splice(index, 1);
  if (selectedInstId === id) {
    selectedInstId = null;
    hideSelectionBar();
  }
  multiInstIds.delete(id);
  commitChange({ type: 'delete-inst', inst: { ...chair }, index }, { seating: true });
  toast('Instrument removed', 'info', 5000, _undoAction());
}

// The same operation under the name the delete-selection code uses.
function removeInstrument(id) {
  removeInstrumentFromPlot(id);
}

function _spDisarmClear() {
  clearTimeout(_spClearTimer);
  _spClearTimer = null;
  _spClearPending = false;
  const btn = _spEl('spClearBtn');
  if (!btn) return;
  btn.textContent = '✕ Clear';
  btn.style.background = '';
  btn.style.color = 'var(--accent3)';
}

// Two presses: the first only arms the button for a few seconds.
function clearStagePlot() {
  if (!INSTRUMENTS.length) return;
  if (!_spClearPending) {
    _spClearPending = true;
    const btn = _spEl('spClearBtn');
    if (btn) {
      btn.textContent = '⚠ Confirm?';
      btn.style.background = 'var(--accent3)';
      btn.style.color = '#0a0c0f';
    }
    _spClearTimer = setTimeout(_spDisarmClear, SP_CLEAR_ARM_MS);
    return;
  }
  _spDisarmClear();
  if (_spSeatingEdit('clear seating', () => { INSTRUMENTS.length = 0; })) {
    toast('Stage plot cleared', 'info', 6000, _undoAction());
  }
}

function resetOrchestraLayout() {
  if (_spSeatingEdit('reset seating', () => _refillInstruments(_instrumentsOriginal))) {
    toast('Layout reset to default', 'info', 6000, _undoAction());
  } else {
    toast('Layout reset to default', 'info', 2000);
  }
}

onSessionChanged((changed) => { if (changed.seating) buildStagePlotPanel(); });

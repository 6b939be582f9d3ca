// The "Your halls" section of the Templates dialog: the save form, the hall
// cards, removing a hall (with Undo) and loading one onto the stage. The
// stored list is read afresh by every operation and written whole.

function _hallFormEl() {
  return _elById('hallForm');
}

// open: true or false sets the form's state; without it the form toggles.
function toggleHallForm(open) {
  const form = _hallFormEl();
  if (!form) return;
  const now = open === undefined ? !form.classList.contains('open') : !!open;
  form.classList.toggle('open', now);
  if (now) {
    setTimeout(() => {
      const name = _elById('hallName');
      if (name) name.focus();
    }, 0);
  }
}

function _checkedHallMics() {
  const checked = document.querySelector('input[name="hallMics"]:checked');
  return checked ? checked.value : 'flown';
}

function _hallFieldText(id) {
  const el = _elById(id);
  return el ? String(el.value) : '';
}

function saveHallFromForm() {
  const name = _hallFieldText('hallName').trim();
  if (!name) {
    toast('Give the hall a name first.', 'info', 3000);
    const field = _elById('hallName');
    if (field) field.focus();
    return;
  }
  const seating = _elById('hallSeating');
  const panels = _elById('hallPanels');
  const hall = _hallFromStage(name, {
    seating: seating ? seating.checked : true,
    panels: panels ? panels.checked : true,
    mics: _checkedHallMics(),
    notes: _hallFieldText('hallNotes'),
  });
  if (!hall) return;
  const list = loadHalls().filter((h) => !_sameHallName(h.name, hall.name));
  if (list.length >= _HALLS_MAX) {
    toast(_HALL_MSG_FULL, 'info', 4000);
    return;
  }
  list.unshift(hall);
  if (!_writeHalls(list)) return;
  for (const id of ['hallName', 'hallNotes']) {
    const el = _elById(id);
    if (el) el.value = '';
  }
  toggleHallForm(false);
  renderHallCards();
  let text = 'Hall saved: ' + hall.name + ' — ' + hall.instruments.length + ' seats';
  if (hall.panels.length) text += ', ' + _hallCount(hall.panels.length, 'panel');
  if (hall.mics.length) text += ', ' + _hallCount(hall.mics.length, 'house mic');
  toast(text, 'ok', 4000);
}

function deleteHall(id) {
  const list = loadHalls();
  const hall = list.find((h) => h.id === id);
  if (!hall) return;
  if (!_writeHalls(list.filter((h) => h !== hall))) return;
  renderHallCards();
  toast('Hall removed: ' + hall.name, 'info', 6000, { label: 'Undo', onClick: () => _undoHallRemoval(hall) });
}

function _undoHallRemoval(hall) {
  const list = loadHalls();
  if (list.some((h) => h.id === hall.id)) {
    renderHallCards();
    return;
  }
  if (list.length >= _HALLS_MAX) {
    toast(_HALL_MSG_FULL, 'info', 4000);
    return;
  }
  list.unshift(hall);
  if (_writeHalls(list)) renderHallCards();
}

function loadHallById(id) {
  const hall = loadHalls().find((h) => h.id === id);
  if (hall) applyHall(hall);
}

function _setStageSizeFields(hall) {
  try {
    const w = _elById('ctx_w');
    const d = _elById('ctx_d');
    if (w) w.value = String(hall.stageW);
    if (d) d.value = String(hall.stageD);
  } catch (e) { /* the AI dialog keeps its own sizes */ }
}

// Puts a hall on the stage: its seating (when it has one), its panels
// (always), its house mics merged into the plot, its room and stage size.
function applyHall(input) {
  const hall = _sanitizeHall(input);
  if (!hall) return false;
  const chairsBefore = _copyInstruments(INSTRUMENTS);
  const panelsBefore = PANELS.map((p) => ({ ...p }));
  if (hall.instruments.length) {
    INSTRUMENTS.length = 0;
    for (const c of _copyInstruments(hall.instruments)) INSTRUMENTS.push(c);
  }
  PANELS = hall.panels.map((p) => ({ ...p }));
  pushUndo({ type: 'layout-set', before: chairsBefore, after: _copyInstruments(INSTRUMENTS), panelsBefore, panelsAfter: PANELS.map((p) => ({ ...p })) });
  saveResetSnapshot();
  let added = 0;
  if (hall.mics.length) {
    const before = mics.map((m) => ({ ...m }));
    const merged = _mergeHallMics(mics, hall.mics);
    added = merged.added;
    if (added) {
      mics = merged.list;
      pushUndo({ type: 'mics-set', label: 'hall mics', before, after: mics.map((m) => ({ ...m })) });
    }
  }
  setVenue(hall.venue, true);
  _setStageSizeFields(hall);
  selectedInstId = null;
  clearMultiSelect();
  hideSelectionBar();
  commitChange(null, { mics: true, seating: true });
  closeTemplatesModal();
  let text = hall.name + ' loaded';
  if (hall.instruments.length) text += ' · ' + hall.instruments.length + ' seats';
  if (added) text += ' · ' + _hallCount(added, 'house mic') + ' added';
  else if (hall.mics.length) text += ' · house mics already on the plot';
  toast(text, 'ok', 4000);
  return true;
}

// "Studio · 66 × 46 ft · 89 seats · 2 panels · 1 house mic".
function _hallCardLine(hall) {
  const parts = [hall.venue === 'studio' ? 'Studio' : 'Concert hall', hall.stageW + ' × ' + hall.stageD + ' ft'];
  if (hall.instruments.length) parts.push(hall.instruments.length + ' seats');
  if (hall.panels.length) parts.push(_hallCount(hall.panels.length, 'panel'));
  if (hall.mics.length) parts.push(_hallCount(hall.mics.length, 'house mic'));
  return parts.join(' · ');
}

function _hallSavedText(savedAt) {
  const d = new Date(savedAt);
  if (!Number.isFinite(d.getTime())) return 'saved ';
  try {
    return 'saved ' + d.toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' });
  } catch (e) {
    return 'saved ';
  }
}

function _hallTextEl(tag, className, text) {
  const el = document.createElement(tag);
  el.className = className;
  el.textContent = text;
  return el;
}

function _hallButton(label, className, onClick, attrs = {}) {
  const btn = document.createElement('button');
  btn.type = 'button';
  btn.className = className;
  btn.textContent = label;
  for (const [k, v] of Object.entries(attrs)) btn.setAttribute(k, v);
  btn.addEventListener('click', onClick);
  return btn;
}

// Every text of a card is set as text: names and notes may come from a link.
function _hallCard(hall) {
  const card = document.createElement('div');
  card.className = 'tpl-card hall-card';
  card.append(_hallTextEl('div', 'tpl-name', hall.name), _hallTextEl('p', 'tpl-desc', _hallCardLine(hall)));
  if (hall.notes) card.appendChild(_hallTextEl('p', 'hall-notes', hall.notes));
  card.appendChild(_hallTextEl('p', 'hall-when', _hallSavedText(hall.savedAt)));
  const row = document.createElement('div');
  row.className = 'tpl-actions';
  const id = hall.id;
  row.append(
    _hallButton('Load', 'btn primary', () => loadHallById(id)),
    _hallButton('Share link', 'btn', () => { shareHall(id).catch(() => {}); }, { title: 'Copy a link that adds this hall on another device' }),
    _hallButton('✕', 'btn hall-del', () => deleteHall(id), { title: 'Remove this hall', 'aria-label': 'Remove ' + hall.name }),
  );
  card.appendChild(row);
  return card;
}

function renderHallCards() {
  const grid = _elById('tplHallGrid');
  if (!grid) return;
  const halls = loadHalls();
  if (!halls.length) {
    grid.replaceChildren(_hallTextEl('p', 'hall-empty', 'No halls saved yet. Set up a stage — room, seating, risers, gobos, the flown mains — then save it here and load it next time in one click.'));
    return;
  }
  grid.replaceChildren(...halls.map(_hallCard));
}

// A pending session draft: its preview in the AI import dialog and its import
// into the session as one mic step and one seating step of undo.

// The documents tab's pending SessionDraft, or null.
let docImportResult = null;

function _docMicRowHtml(m) {
  let marker = '';
  if (m._src === 'seating') marker = ' <span class="doc-marker" title="Placed on its section in the current seating">◇</span>';
  else if (m._src === 'unplaced') marker = ' <span class="doc-marker" title="Not on the plot — placed in a row at the front">?</span>';
  else if (m._src === 'kept') marker = ' <span class="doc-marker" title="Kept as it is in your current mics">=</span>';
  const line2 = [escHtml(m.model || '—') + (m.stand ? ' · ' + escHtml(m.stand) : '')];
  const pre = [m.preamp ? escHtml(m.preamp) : '', typeof m.gain === 'number' ? escHtml(m.gain) + '\u00a0dB' : ''].filter(Boolean);
  if (pre.length) line2.push(pre.join(' · '));
  let height = '↕ ' + escHtml(ftIn(m.height));
  if (m._heightText) {
    height += ' <span class="doc-marker doc-unread" title="' + escHtml('Height "' + m._heightText + "\" not understood — the stand's default is used")
      + '">⚠</span>';
  }
  line2.push(height);
  return '<div class="doc-row">'
    + '<span class="doc-ch" style="background:' + escHtml(_isMicColor(m.color) ? m.color : MIC_DEFAULT_COLOR) + '">' + escHtml(m.ch) + '</span>'
    + '<div class="doc-row-text"><div class="doc-name">' + escHtml(m.name) + marker + '</div>'
    + '<div class="doc-sub">' + line2.join(' · ') + '</div></div></div>';
}

// Fills the results area of a tab of the AI import dialog with the draft.
function _renderDocPreview(draft, tab = 'docs') {
  const box = _elById('aiResults-' + tab);
  if (!box || !_isRecordLike(draft)) return;
  const d = draft;
  let html = '';
  const title = [d.session ? '<b>' + escHtml(d.session) + '</b>' : '', escHtml(d.date || ''), escHtml(d.people || '')].filter(Boolean);
  if (title.length) html += '<div class="doc-title">' + title.join(' · ') + '</div>';
  const chairs = Array.isArray(d.instruments) ? d.instruments : [];
  const panels = Array.isArray(d.panels) ? d.panels : [];
  let room = d.venue === 'studio' ? '🎙 Studio / live room' : '🏛 Concert stage';
  if (chairs.length) {
    const labels = [];
    for (const c of chairs) if (!labels.includes(c.label)) labels.push(c.label);
    room += ' · players: ' + labels.map(escHtml).join(', ');
  }
  if (panels.length) room += ' · ' + panels.length + (panels.length === 1 ? ' gobo / panel' : ' gobos / panels');
  if (d.reference) room += '<br>Reference: ' + escHtml(d.reference);
  html += '<div class="doc-room">' + room + '</div>';
  html += '<div class="doc-list" style="max-height:220px;overflow-y:auto">' + (d.mics || []).map(_docMicRowHtml).join('') + '</div>';
  const notes = Array.isArray(d.notes) ? d.notes : [];
  if (notes.length) html += '<div class="doc-notes">' + notes.map((n) => '• ' + escHtml(n)).join('<br>') + '</div>';
  box.innerHTML = html;
}

function _docImportToast(d, chairs) {
  let text = d.mics.length + ' channels imported';
  if (chairs) text += ' · ' + _plural2(chairs, 'player', 'players');
  const u = d.mics.filter((m) => m._src === 'unplaced').length;
  if (u) text += ' · ' + u + ' to place by hand';
  return text;
}

// Applies the pending draft, once the session it replaces is kept in
// Earlier versions: the mics as one step of undo, the chairs and panels as
// another; the room type changes silently. True when it was imported now.
function importDocumentResults() {
  const d = docImportResult;
  if (!_isRecordLike(d)) return false;
  return _importReplacing((kept) => _applyDocumentDraft(d, kept));
}

// kept: the session replaced is in Earlier versions (the notice says so).
function _applyDocumentDraft(d, kept) {
  const draftMics = Array.isArray(d.mics) ? d.mics : [];
  const draftChairs = Array.isArray(d.instruments) ? d.instruments : [];
  const draftPanels = Array.isArray(d.panels) ? d.panels : [];
  const entries = [];
  const changed = {};
  if (draftMics.length) {
    const before = _copyAll(mics);
    mics = draftMics.map((m) => {
      const copy = { ...m };
      delete copy._src;
      delete copy._heightText;
      return _sanitizeMic(copy);
    });
    selectedId = null;
    editingId = null;
    _hideMicEditor();
    entries.push({ type: 'mics-set', label: 'document import', before, after: _copyAll(mics) });
    _micsLoadedSnapshot = _copyAll(mics);
    changed.mics = true;
  }
  if (draftChairs.length || draftPanels.length) {
    const before = _copyInstruments(INSTRUMENTS);
    const panelsBefore = _copyAll(PANELS);
    if (draftChairs.length) _refillInstruments(draftChairs.map((c) => _sanitizeInst({ ...c })));
    PANELS = draftPanels.map(_sanitizePanel).filter(Boolean);
    entries.push({ type: 'layout-set', before, after: _copyInstruments(INSTRUMENTS), panelsBefore, panelsAfter: _copyAll(PANELS) });
    saveResetSnapshot();
    selectedInstId = null;
    changed.seating = true;
  }
  const nameField = _elById('sessionName');
  if (d.session && nameField && (nameField.value === '' || nameField.value === 'Untitled Session')) {
    nameField.value = String(d.session);
  }
  setVenue(d.venue, true);
  changed.seating = true;
  entries.slice(0, -1).forEach((e) => pushUndo(e));
  commitChange(entries.length ? entries[entries.length - 1] : null, changed);
  closePhotoModal();
  _replacedNotice(_docImportToast(d, draftChairs.length), kept, 4000);
  if (mics.length) selectMic(mics[0].id);
}

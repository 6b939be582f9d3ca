// The three roads of a spreadsheet into the documents tab: the paste box, the
// "Open .csv…" button (and a CSV chosen in a document slot), and Load. No AI:
// the draft is built here and previewed like a document reading.

// A table file larger than this is not read: no input list comes near it.
const _TABLE_FILE_MAX_BYTES = 2 * 1024 * 1024;

// Drops the pending draft and its preview; with a message, says why.
function _clearDocPreview(message) {
  docImportResult = null;
  const box = _elById('aiResults-docs');
  if (box) box.replaceChildren();
  const btn = _elById('btnImport-docs');
  if (btn) btn.disabled = true;
  if (message) {
    toast(message, 'err', 6000);
    try { showError(message, 'docs'); } catch (e) { /* the notification said it */ }
  }
}

// Text → a previewed draft in the documents tab; false when there was none.
// `unreadable`: some characters of the file could not be read, which the
// draft's notes say first.
function _importTableText(text, sourceName, unreadable) {
  const result = _tableDraft(text, sourceName && sourceName !== 'the pasted rows' ? sourceName : null);
  if (result.error) {
    _clearDocPreview(result.error);
    return false;
  }
  const draft = result.draft;
  if (unreadable) draft.notes.unshift(_unreadableCharsMessage(sourceName) + ' Check the names and models before you import.');
  docImportResult = draft;
  try {
    const modal = _elById('photoModal');
    if (!modal || !modal.classList.contains('active')) openPhotoModal('docs');
    setVisionMode('docs');
  } catch (e) { /* the preview below still fills the tab */ }
  _renderDocPreview(draft, 'docs');
  const btn = _elById('btnImport-docs');
  if (btn) btn.disabled = false;
  showDone(draft.mics.length + ' channels from ' + (sourceName || 'your spreadsheet'),
    'No AI used: works offline. Review below, then Import; everything stays editable.', 'docs');
  try {
    if (btn) btn.scrollIntoView({ block: 'nearest' });
  } catch (e) { /* scrolling is a courtesy */ }
  return true;
}

function importTableFromPaste() {
  const box = _elById('tablePaste');
  const text = box ? box.value : '';
  if (!text || !text.trim()) {
    toast('Paste the rows from your spreadsheet into the box first.', 'info', 4000);
    if (box) box.focus();
    return false;
  }
  return _importTableText(text, 'the pasted rows');
}

// What a table file over the size limit is told.
function _tableTooLargeMessage(name) {
  return name + ' is too large for an input list (the limit is ' + Math.round(_TABLE_FILE_MAX_BYTES / (1024 * 1024))
    + ' MB). Export just the sheet with the channels as CSV and load it again.';
}

// A table file's text read by the host (which knows no table limit) → a
// previewed draft, or the same refusal a browser gives before reading.
function _importTableFileText(text, name, unreadable) {
  const body = typeof text === 'string' ? text : '';
  if (body.length > _TABLE_FILE_MAX_BYTES / 3 && _utf8Size(body) > _TABLE_FILE_MAX_BYTES) {
    _clearDocPreview(_tableTooLargeMessage(_cellText(name) || 'That file'));
    return false;
  }
  return _importTableText(body, name, unreadable);
}

// Reads the first file of the event's target as a table (decoded as
// _decodeText reads files: UTF-16 after its mark, UTF-8, or the Windows code
// page); the field is cleared so the same file can be chosen again.
async function importTableFile(event) {
  const target = event && event.target;
  const file = target && target.files && target.files[0];
  if (!file) return false;
  const name = _cellText(file.name) || 'that file';
  const clearField = () => {
    try { target.value = ''; } catch (e) { /* a minimal event has no field to clear */ }
  };
  if (file.size > _TABLE_FILE_MAX_BYTES) {
    clearField();
    _clearDocPreview(_tableTooLargeMessage(_cellText(file.name) || 'That file'));
    return false;
  }
  let read;
  try {
    read = await _readTextFile(file);
  } catch (err) {
    // A file that went, or cannot be read, says so: it is not a table
    // without rows.
    clearField();
    _clearDocPreview(_fileReadFailedMessage(err, name));
    return false;
  }
  clearField();
  return _importTableText(read.text, name, read.unreadable);
}

// The documents tab: an input list and/or a mic plot (PDF or image) are read
// by the AI service, one request after the other, and the readings become a
// pending session draft.

// The attached documents by slot key: {base64, mimeType, isPdf, name} or null.
// base64 holds a PDF's bytes or the prepared JPEG, without a data-address prefix.
const docFiles = { inputList: null, orvane: null };
const _DOC_SLOT_IDS = {
  inputList: { file: 'docInputListFile', clear: 'clearDocInputList', preview: 'docInputListPreview', thumb: 'docInputListThumb', name: 'docInputListName' },
  orvane: { file: 'docOrvaneFile', clear: 'clearDocOrvane', preview: 'docOrvanePreview', thumb: 'docOrvaneThumb', name: 'docOrvaneName' },
};
// The service takes PDFs up to 32 MB; a larger file is refused before it is read.
const _DOC_PDF_MAX_BYTES = 32 * 1024 * 1024;
const _DOC_SYSTEM = 'You are a meticulous assistant to a professional recording engineer. You transcribe input lists and read mic plots exactly as drawn and written; you never invent data. Respond ONLY with the JSON requested.';

const _DOC_LIST_PROMPT = [
  'This is a microphone INPUT LIST for a recording session (orchestra, chamber music, studio or live — any venue).',
  '',
  'Copy the table faithfully: one entry in "channels" for every numbered row, top to bottom. For each row give "ch" (the channel number),'
    + ' "source" (the source or instrument name exactly as written, e.g. "MainA L", "Vln L", "Height R", "Surr L"), and "mic", "stand",'
    + ' "preamp", "fader", "gain", "height", "comments": the cell texts exactly as printed.',
  '',
  'Rules:',
  '1. Verbatim: do not correct spellings, convert units or tidy anything. Keep cells such as "34.5", "-25" or "MKH 800" as printed.',
  '2. Ditto marks ("//", "\u3003", \'"\', "ditto", "do.") stay exactly as printed, with any text after them. Do not resolve them; the application does.',
  '3. Spare rows that hold only a channel number and a preamp are returned with empty cells.',
  '4. An empty cell or a missing column is an empty text.',
  '5. "header": the title, dates, venue, people (producer, engineers) and recording format (sample rate, bit depth, file type); empty texts when absent.',
  '6. "extras": anything printed below or beside the table (who brings which mics, notes, revision) as one line.',
].join('\n');

function _docPlotPrompt(lines) {
  const parts = ['This is a MIC PLOT / STAGE PLOT — a top-down drawing of a recording setup (concert stage, studio, scoring stage or other room).', ''];
  if (lines && lines.length) parts.push('The session\'s input list (channel · source · mic · stand · height):', ...lines, '');
  parts.push(
    'Output frame, in feet:',
    '- x across: 0 on the set-up\'s centre line (a drawn centre line, else the midpoint between the outermost performers); negative on the left side of the drawing as seen with the performers at the top and the listening or control-room side at the bottom (stage left in concert terms).',
    '- z in depth: 0 on the front reference line (a drawn line such as a white line, a tape mark or the stage lip, else the front edge of the performers); positive toward the performers and the back wall, negative toward the listening side.',
    '- A drawing oriented otherwise is rotated mentally; say how in "orientation".',
    '',
    'Reading rules:',
    '1. Written measurements are ground truth: calibrate every position against the dimension arrows and numbers, and interpolate unlabelled positions.',
    '2. Map every input-list channel that appears on the drawing to a "placement"; one symbol may carry several channels: list them all in "channels".',
    '3. A stereo pair or bar gets one placement per channel, split left and right by half the stated width.',
    '4. "height" only when a height is written next to the symbol, else null.',
    '5. "performers": every player or instrument drawn, with its centre and the number of players; for a riser its height in inches, its drawn size in feet and its angle when drawn rotated (null otherwise). "facing_deg" (how far the player is turned from facing the front line) and "riser_angle_deg" (how far the riser is turned from square) are positive when the front swings toward -x: a violin on the left and a cello on the right turned in toward each other are about -40 and +40; null when drawn square.',
    '6. "panels": every gobo, baffle, diffuser, absorber, flat or acoustic screen drawn as a rectangle that is not a mic, player or riser: one entry per rectangle with its centre, long side "w_ft", thickness "d_ft" and "angle_deg" from lying parallel to the front line (positive clockwise as drawn with the players at the top; an upright flat is 90), labelled as written, else "gobo". Never the room\'s walls or wall treatment. An empty list when there are none.',
    '7. "setting": "studio" for a studio, scoring stage or live room; "concert_stage" when a stage lip and an audience or hall are drawn; else "other".',
    '8. "reference": one line on what served as z = 0 and x = 0.',
    '9. "notes": riser heights, ceiling and room settings, gobos and anything an engineer would keep, and which channels could not be found on the drawing. Never invent mics that are not drawn.');
  return parts.join('\n');
}

function _docSlotFilled() {
  return !!(docFiles.inputList || docFiles.orvane);
}

function _syncDocAnalyseButton() {
  const btn = _elById('btnAnalyse-docs');
  if (btn) btn.disabled = !_docSlotFilled();
}

function _showDocSlot(key) {
  const ids = _DOC_SLOT_IDS[key];
  const slot = docFiles[key];
  const preview = _elById(ids.preview);
  const clear = _elById(ids.clear);
  const thumb = _elById(ids.thumb);
  const name = _elById(ids.name);
  if (preview) preview.hidden = !slot;
  if (clear) clear.hidden = !slot;
  if (name) name.textContent = slot ? (slot.isPdf ? '📄 ' : '🖼 ') + slot.name : '';
  if (thumb) {
    thumb.hidden = !slot || slot.isPdf;
    if (slot && !slot.isPdf) thumb.src = 'data:' + slot.mimeType + ';base64,' + slot.base64;
    else thumb.removeAttribute('src');
  }
  _syncDocAnalyseButton();
}

function _readFileAsDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error('Could not read ' + (file && file.name ? file.name : 'that file') + '.'));
    reader.readAsDataURL(file);
  });
}

function _docIsPdf(file) {
  return _cellText(file.type).toLowerCase() === 'application/pdf' || /\.pdf$/i.test(_cellText(file.name));
}

// Attaches the first chosen file to a slot; a CSV or TSV is read as a
// spreadsheet instead and the slot stays as it was.
async function loadDocFile(key, event) {
  const input = event && event.target;
  const file = input && input.files && input.files[0];
  if (!file || !_has(_DOC_SLOT_IDS, key)) return;
  if (_isTableFile(file)) {
    await importTableFile(event);
    return;
  }
  const name = _cellText(file.name) || 'document';
  try {
    if (_docIsPdf(file)) {
      if (file.size > _DOC_PDF_MAX_BYTES) {
        throw new Error(name + ' is larger than 32 MB, too large to send. Save a smaller PDF (fewer pages or lower resolution) and attach it again.');
      }
      const url = await _readFileAsDataUrl(file);
      docFiles[key] = { base64: url.slice(url.indexOf(',') + 1), mimeType: 'application/pdf', isPdf: true, name };
    } else {
      const img = await _imageFileForApi(file, 2000);
      docFiles[key] = { base64: img.base64, mimeType: img.mimeType || 'image/jpeg', isPdf: false, name };
    }
  } catch (err) {
    toast(err && err.message ? err.message : String(err), 'err', 8000);
    return;
  }
  _showDocSlot(key);
}

function clearDocFile(key) {
  if (!_has(_DOC_SLOT_IDS, key)) return;
  docFiles[key] = null;
  const field = _elById(_DOC_SLOT_IDS[key].file);
  if (field) {
    try { field.value = ''; } catch (e) { /* the same file can still be chosen */ }
  }
  _showDocSlot(key);
}

function docToContentBlock(slot, title) {
  if (!slot) return null;
  if (slot.isPdf) return { type: 'document', source: { type: 'base64', media_type: 'application/pdf', data: slot.base64 }, title };
  return { type: 'image', source: { type: 'base64', media_type: slot.mimeType, data: slot.base64 } };
}

function _docListLines(list) {
  return _docResolveDitto((list.channels || []).filter(_isRecordLike))
    .filter((r) => _cellText(r.source))
    .map((r) => '  ' + [_cellText(r.ch), _cellText(r.source), r.mic || '—', r.stand || '—', r.height || '—'].join(' · '));
}

async function analyseFromDocuments() {
  const tab = 'docs';
  const listSlot = docFiles.inputList;
  const plotSlot = docFiles.orvane;
  if (!listSlot && !plotSlot) {
    showError('Please attach at least one document (Input List or Mic Plot).', tab);
    return;
  }
  const both = !!(listSlot && plotSlot);
  showAnalysing('Reading documents…', both ? 'Step 1 of 2 — reading the input list…' : 'Reading…', false, tab);
  docImportResult = null;
  const importBtn = _elById('btnImport-docs');
  if (importBtn) importBtn.disabled = true;
  try {
    let list = null;
    let plot = null;
    if (listSlot) {
      const text = await callClaude([docToContentBlock(listSlot, 'Microphone input list'), { type: 'text', text: _DOC_LIST_PROMPT }],
        _DOC_SYSTEM, { schema: SCHEMA_DOC_LIST });
      list = parseJsonRobust(text);
      if (!_isRecordLike(list) || !Array.isArray(list.channels)) throw new Error('No channel table found in the input list — is it the right document?');
    }
    if (plotSlot) {
      if (both) setBodyText('Step 2 of 2 — reading the plot (' + list.channels.length + ' rows found)…', tab);
      const lines = list ? _docListLines(list) : [];
      const text = await callClaude([docToContentBlock(plotSlot, 'Mic / stage plot'), { type: 'text', text: _docPlotPrompt(lines) }],
        _DOC_SYSTEM, { schema: SCHEMA_DOC_PLOT });
      plot = parseJsonRobust(text);
      if (!_isRecordLike(plot)) plot = null;
    }
    const draft = _docBuildSession(list, plot, null);
    if (!draft.mics.length && !draft.instruments.length) {
      throw new Error('Nothing importable found — check that the documents are an input list and/or a mic plot.');
    }
    docImportResult = draft;
    _renderDocPreview(draft, tab);
    if (importBtn) importBtn.disabled = false;
    const fromPlot = draft.mics.filter((m) => m._src === 'plot').length;
    let title = draft.mics.length + ' channels · ' + fromPlot + ' placed from the plot';
    if (draft.instruments.length) title += ' · ' + _plural2(draft.instruments.length, 'player', 'players');
    showDone(title, (draft.venue === 'studio' ? 'Studio layout. ' : '') + 'Review below, then Import — everything stays editable.', tab);
  } catch (err) {
    if (err && err.name === 'CancelledError') showError('Cancelled', tab);
    else showError('Document import: ' + (err && err.message ? err.message : String(err)), tab);
  }
}

AI_TAB_HANDLERS.docs = { analyse: analyseFromDocuments, importResult: importDocumentResults };

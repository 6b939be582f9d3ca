// The hand-drawn tab: photos of a sketch (napkin plot, notebook page,
// whiteboard) are read in one request into mics and instrument sections;
// the import replaces the mics and/or the seating in one step of undo.

const _SKETCH_MAX_PAGES = 6;
const _SKETCH_NOTHING = 'Nothing recognisable found — try a clearer photo, or add measurement labels to the sketch.';

// The pending reading: {mics, sections}.
let detectedSketch = { mics: [], sections: [] };

function _sketchPrompt(w, d) {
  return [
    'You are an expert orchestral recording engineer reading a HAND-DRAWN stage sketch: a napkin plot, a notebook page or a whiteboard photo, with rough proportions, handwritten labels and symbols instead of realistic objects.',
    '',
    'Coordinates of the output, in feet:',
    '- X from the stage centre line: negative to stage left as seen from the audience, positive to the right.',
    '- Z from the downstage edge: 0 at the front lip, larger upstage, negative in front of the stage on the audience side.',
    '- The stage is ' + w + ' ft wide and ' + d + ' ft deep.',
    '',
    'Reading rules:',
    '1. Find the front edge first: the words audience, house or FOH, a conductor symbol, an arrow, or an input-list table drawn below. If the sketch is drawn from behind or sideways, rotate it mentally and give your reasoning in "notes".',
    '2. Written measurements (dimension arrows and numbers, spacing notes, stated stage sizes) override the drawn proportions; interpolate unlabelled positions between calibrated ones.',
    '3. Mic symbols are circles, dots, X marks or small squares, usually with a channel number inside or beside; a dashed circle often means flown; a number alone next to a symbol is the channel.',
    '4. Instrument sections are labelled regions. Spell out the shorthand: V1/V2 violins, VLA violas, VC or celli cellos, CB/DB/KB basses, WW woodwinds, FL OB CL BN, HN horns, TPT/TP trumpets, TBN/TB trombones, PERC percussion, HP harp, PNO piano, CEL celesta.',
    '5. A handwritten input-list table is merged with the drawn symbols by channel number or name and supplies model, stand and notes.',
    '6. Illegible text gets your best guess with "(?)" appended. Invent nothing.',
    '',
    'Return JSON: {"orientation": text, "stage": {"width": ft, "depth": ft}, "mics": [{"ch", "name", "model", "stand", "height", "x", "z", "notes"}],'
      + ' "sections": [{"label", "x", "z", "count", "spanW", "spanD"}], "notes": text, "confidence": "high" | "medium" | "low"}.',
    'For sections: x and z are the region\'s centre; count is the number of players when written or countable, else estimated from the region\'s size; spanW and spanD are the drawn region\'s size in feet when it can be inferred.',
  ].join('\n');
}

// Every frame of every library item, in library order, with its item's name.
function _sketchPages() {
  const pages = [];
  for (const item of Array.isArray(mediaItems) ? mediaItems : []) {
    for (const frame of item && Array.isArray(item.frames) ? item.frames : []) pages.push({ frame, name: item.name });
  }
  return pages;
}

function _isNumber(v) {
  return typeof v === 'number' && Number.isFinite(v);
}

// The answer → a SketchReading, with the stage-size fields updated first and
// then read.
function _sketchReading(answer) {
  const a = _isRecordLike(answer) ? answer : {};
  const mics = Array.isArray(a.mics) ? a.mics : [];
  const sections = Array.isArray(a.sections) ? a.sections : [];
  if (!mics.length && !sections.length) throw new Error(_SKETCH_NOTHING);
  const stage = _isRecordLike(a.stage) ? a.stage : {};
  const wField = _elById('ctx_w');
  const dField = _elById('ctx_d');
  if (_isNumber(stage.width) && stage.width >= 10 && stage.width <= 200 && wField) wField.value = String(stage.width);
  if (_isNumber(stage.depth) && stage.depth >= 10 && stage.depth <= 130 && dField) dField.value = String(stage.depth);
  const { w, d } = _aiStageSize();
  const now = Date.now();
  return {
    mics: mics.map((raw, i) => {
      const m = _isRecordLike(raw) ? raw : {};
      return {
        id: 'sk' + now + '_' + i,
        ch: _isNumber(m.ch) ? m.ch : i + 1,
        name: _cut(m.name, 60) || 'Mic ' + (i + 1),
        model: _cut(m.model, 60),
        preamp: '',
        gain: '',
        stand: _cut(m.stand, 40),
        height: _clamp(_isNumber(m.height) ? m.height : 10, 0, 30),
        x: _clamp(_isNumber(m.x) ? m.x : 0, -w / 2, w / 2),
        z: _clamp(_isNumber(m.z) ? m.z : 0, -AUDIENCE_DEPTH, d),
        color: '#5599dd',
        notes: _cut(m.notes, 120),
      };
    }),
    sections: sections.map((raw) => {
      const s = _isRecordLike(raw) ? raw : {};
      return {
        label: _cut(s.label, 24) || 'Section',
        x: _clamp(_isNumber(s.x) ? s.x : 0, -w / 2, w / 2),
        z: _clamp(_isNumber(s.z) ? s.z : 0, 0, d),
        count: _clamp(Math.round(_isNumber(s.count) ? s.count : 4), 1, 24),
        spanW: _isNumber(s.spanW) && s.spanW !== 0 ? s.spanW : null,
        spanD: _isNumber(s.spanD) && s.spanD !== 0 ? s.spanD : null,
      };
    }),
  };
}

async function analyseForSketch() {
  const tab = 'sketch';
  const all = _sketchPages();
  if (!all.length) return;
  const pages = all.slice(0, _SKETCH_MAX_PAGES);
  const { w: w0, d: d0 } = _aiStageSize();
  showAnalysing('Reading ' + pages.length + (pages.length === 1 ? ' sketch page…' : ' sketch pages…'),
    'Interpreting handwriting, symbols and measurements…', false, tab);
  try {
    const content = [];
    pages.forEach((p, k) => {
      content.push({ type: 'text', text: 'Sketch page ' + (k + 1) + ' (' + (_cellText(p.name) || 'image') + '):' });
      content.push({ type: 'image', source: { type: 'base64', media_type: p.frame.mimeType || 'image/jpeg', data: p.frame.base64 } });
    });
    content.push({ type: 'text', text: 'Read the sketch(es) and return the JSON now.' });
    const answer = parseJsonRobust(await callClaude(content, _sketchPrompt(w0, d0), { schema: SCHEMA_SKETCH }));
    detectedSketch = _sketchReading(answer);
    renderSketchResults(answer);
    const m = detectedSketch.mics.length;
    const s = detectedSketch.sections.length;
    const confidence = _isRecordLike(answer) && answer.confidence ? 'Confidence: ' + _cellText(answer.confidence) : '';
    showDone('Read: ' + _plural2(m, 'mic', 'mics') + ' + ' + _plural2(s, 'section', 'sections'), confidence, tab);
    const btn = _elById('btnImport-sketch');
    if (btn) btn.disabled = false;
  } catch (err) {
    showError(err && err.name === 'CancelledError' ? 'Cancelled' : (err && err.message ? err.message : String(err)), tab);
  }
}

function renderSketchResults(answer) {
  const box = _elById('aiResults-sketch');
  if (!box) return;
  const a = _isRecordLike(answer) ? answer : {};
  const confidence = _cellText(a.confidence) || 'medium';
  const tone = confidence === 'high' ? 'var(--green, #8ec97e)' : confidence === 'low' ? 'var(--red, #c97e7e)' : 'var(--accent, #c8a96e)';
  let html = '<div class="sketch-head"><b style="color:' + tone + '">' + escHtml(confidence.toUpperCase()) + ' CONFIDENCE</b>';
  if (a.orientation) html += ' · ' + escHtml(a.orientation);
  if (a.notes) html += '<div class="sketch-notes">' + escHtml(a.notes) + '</div>';
  html += '</div>';
  const { mics: found, sections } = detectedSketch;
  if (found.length) {
    html += '<div class="sketch-heading">🎙 ' + found.length + (found.length === 1 ? ' microphone' : ' microphones') + '</div>';
    html += found.map((m) => '<div class="doc-row"><span class="doc-ch">CH ' + escHtml(m.ch) + '</span> <span class="doc-name">' + escHtml(m.name)
      + '</span> <small>' + escHtml(m.model) + '</small> <span class="doc-sub">' + escHtml(posLabelShort(m.x, m.z)) + '</span></div>').join('');
  }
  if (sections.length) {
    const total = sections.reduce((n, s) => n + s.count, 0);
    html += '<div class="sketch-heading">🎻 ' + sections.length + (sections.length === 1 ? ' section' : ' sections') + ' → ' + total + ' positions</div>';
    html += sections.map((s) => {
      const color = INST_SECTIONS[_sketchSectionKey(s.label)].color;
      return '<div class="doc-row"><span class="sketch-swatch" style="display:inline-block;width:10px;height:10px;border-radius:2px;background:' + escHtml(color) + '"></span> '
        + '<span class="doc-name">' + escHtml(s.label) + '</span> <small>× ' + escHtml(s.count) + '</small> <span class="doc-sub">'
        + escHtml(posLabelShort(s.x, s.z)) + '</span></div>';
    }).join('');
  }
  box.innerHTML = html;
}

// Applies the pending reading, once the session is kept in Earlier versions:
// its mics and/or its sections as chairs, in one step of undo. The reading
// stays, so it can be imported again.
function importSketchResults() {
  const reading = detectedSketch;
  if (!reading.mics.length && !reading.sections.length) return false;
  return _importReplacing((kept) => _applySketchReading(reading, kept));
}

function _applySketchReading(reading, kept) {
  const hasMics = reading.mics.length > 0;
  const hasSections = reading.sections.length > 0;
  const micsBefore = _copyAll(mics);
  const instBefore = _copyInstruments(INSTRUMENTS);
  if (hasMics) {
    const sorted = _sortByChannel(reading.mics, { missing: 0 });
    mics = sorted.map((m, i) => _sanitizeMic({ ...m, ch: num(m.ch, 0) || i + 1 }));
    selectedId = null;
    editingId = null;
    _hideMicEditor();
  }
  if (hasSections) {
    const chairs = reading.sections.flatMap((s, i) => _sketchExpandSection(s, i));
    _refillInstruments(chairs.map((c) => _sanitizeInst(c)));
    saveResetSnapshot();
    selectedInstId = null;
  }
  commitChange({
    type: 'sketch-import',
    micsBefore,
    micsAfter: _copyAll(mics),
    instBefore,
    instAfter: _copyInstruments(INSTRUMENTS),
    touchedMics: hasMics,
    touchedInst: hasSections,
  }, { mics: hasMics, seating: hasSections });
  closePhotoModal();
  const parts = [];
  if (hasMics) parts.push(mics.length + ' mics');
  if (hasSections) parts.push(INSTRUMENTS.length + ' positions');
  _replacedNotice('Sketch imported: ' + parts.join(' + '), kept, 3000);
}

AI_TAB_HANDLERS.sketch = { analyse: analyseForSketch, importResult: importSketchResults };
onMediaCleared(() => { detectedSketch = { mics: [], sections: [] }; });

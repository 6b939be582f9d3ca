// Microphone detection from photos (the Mic Positions tab): an optional pass
// over a reference mic plot, batches of three frames one after another, and
// a synthesis of the batches into one channel list.

const MIC_BATCH_SIZE = 3;
const MIC_SAMPLE_MAX = 24;
const MIC_SYSTEM = 'You are an expert orchestral recording engineer with 20 years of experience placing and identifying microphones on concert stages. Respond with ONLY valid JSON.';

let detectedMics = [];

// Readable names of the section keys the batch answers use.
const _SECTION_LABELS = Object.freeze(Object.assign(Object.create(null), {
  violin_I: 'Violins I', violin_II: 'Violins II', viola: 'Violas', cello: 'Cellos', bass: 'Basses',
  woodwinds: 'Woodwinds', brass: 'Brass', percussion: 'Percussion', harp: 'Harp', piano: 'Piano',
  main_array: 'Main array', room: 'Room',
}));

function _micSectionLabel(key) {
  if (key === null || key === undefined || key === '') return '';
  const text = String(key);
  return _SECTION_LABELS[text] || text.replace(/_/g, ' ');
}

// Mic type of an observation -> stand text of the session.
const _STAND_OF_TYPE = Object.freeze(Object.assign(Object.create(null), {
  flown: 'Suspended / Flown', hanging: 'Suspended / Flown',
  tall_boom: 'Regular Boom', stand: 'Regular Boom',
  medium_boom: 'Medium Boom',
  spot: 'Short Boom', short_boom: 'Short Boom',
}));

function _standOfType(type) {
  return _STAND_OF_TYPE[String(type == null ? '' : type).toLowerCase()] || 'Regular Boom';
}

// The frames split into batches of `size`, in order.
function _frameBatches(frames, size = MIC_BATCH_SIZE) {
  const batches = [];
  for (let i = 0; i < frames.length; i += size) batches.push(frames.slice(i, i + size));
  return batches;
}

function _micStageText(W, D) {
  return 'Stage ' + W + 'ft wide × ' + D + 'ft deep. X=0 centre, X=' + (-W / 2) + ' stage-left wall, X=+' + (W / 2) +
    ' stage-right wall. Z=0 stage lip (downstage edge), Z positive = upstage (into stage), Z NEGATIVE = into the hall/audience.' +
    ' Stage-left is conductor\u2019s left (Violin I side). Seating: Vln I front-left, Vln II front-right, Vla/Vc centre,' +
    ' Winds upstage-centre, Brass/Perc far upstage.\n\n' + SCALE_CALIBRATION;
}

function _refPrompt(W, D) {
  return _micStageText(W, D) + '\n\n' +
    'TASK: This image is a mic plot diagram. Extract the COMPLETE list of every microphone drawn on it.\n' +
    'For each mic symbol give:\n' +
    '- name: the label shown (e.g. fl, ob, hp, T, out L, aud L, L, R, C); infer one if unlabelled\n' +
    '- type: "flown" for hanging symbols, "stand" for stand symbols, else "unknown"\n' +
    '- side: "left", "centre" or "right" of the conductor (the conductor is at the bottom centre)\n' +
    '- approx_x_fraction: 0 = far left … 1 = far right\n' +
    '- approx_z_fraction: 0 = bottom/downstage … 1 = top/upstage\n' +
    '- notes\n' +
    'Be exhaustive: typical sessions have 15–35 mics (main array, outriggers, audience mics and all spots).\n' +
    'Answer as: {"total_mics": 2, "mics": [{"name": "L", "type": "flown", "side": "left", "approx_x_fraction": 0.42, "approx_z_fraction": 0.2, "notes": "Decca L"}]}';
}

function _batchHeader(k, n, frames) {
  return 'Batch ' + k + ' of ' + n + '. Images: ' + _imageList(frames) + '.';
}

const _MIC_FIELDS_TEXT =
  '- name\n- type: flown, tall_boom, medium_boom or spot\n- side: left, centre or right\n' +
  '- section: violin_I, violin_II, viola, cello, bass, woodwinds, brass, percussion, harp, piano, main_array or room\n' +
  '- x_estimate_ft, z_estimate_ft\n- height_ft: flown 12–28, tall boom 8–14, medium 5–9, spot 3–6\n' +
  '- confidence: high, medium or low\n- visual_notes';

function _refLine(m, i, withNotes) {
  const rec = _isRecordLike(m) ? m : {};
  const parts = [(i + 1) + '. "' + String(rec.name == null ? '' : rec.name) + '"', String(rec.type || 'unknown'), String(rec.side || '')];
  if (withNotes && rec.notes) parts.push(String(rec.notes));
  return parts.join(' — ');
}

function _batchPrompt(W, D, k, n, frames, refList, hasRefPlot) {
  const head = _micStageText(W, D) + '\n\n' + _batchHeader(k, n, frames) + '\n\n';
  if (refList && refList.length) {
    return head +
      'CONFIRMED MIC LIST from the reference plot diagram (' + refList.length + ' total mics):\n' +
      refList.map((m, i) => _refLine(m, i, true)).join('\n') + '\n\n' +
      'TASK: estimate the stage position of each listed mic that is visible in these photos (not all need be found). Report unlisted mics too.\n' +
      'Fields per mic:\n' + _MIC_FIELDS_TEXT.replace('- name', '- name (matching the list)') + '\n\n' +
      'GEOMETRY: Decca C at X 0, Z 9–13, upstage of L and R; Decca L and R at X ±4–8, Z 4–8; outriggers at Z 0–5 and X ±24–32;' +
      ' room and audience mics at Z −10 to −35; percussion spots at Z 30–44, 3–7 ft high.\n\n' +
      'Answer as: {"description": "…", "confidence": "medium", "mics": [{"name": "L", "type": "flown", "side": "left", "section": "main_array",' +
      ' "x_estimate_ft": -5, "z_estimate_ft": 6, "height_ft": 15, "confidence": "high", "visual_notes": "left arm of the tree"}]}';
  }
  return head +
    (hasRefPlot ? 'The FIRST image is the reference mic plot diagram: use it to calibrate the positions you estimate from the photos.\n\n' : '') +
    'TASK: identify EVERY microphone visible.\n' +
    'FIXED GEOMETRY:\n' +
    '- Decca C: X 0, Z 9–13, height 13–18\n- Decca L: X −4 to −8, Z 4–8, height 13–18\n- Decca R: the mirror image of L\n' +
    '- All three on one T-bar\n- Outriggers: at the wings close to the lip, X ±24 to ±32, Z 0–5, height 10–16\n' +
    '- Audience and room mics: in the hall, X ±14 to ±28, Z −10 to −35, height 15–30\n' +
    'SCAN ZONES:\n' +
    '1. Ceiling wires for flown mics\n2. Wings for outriggers\n3. Front, Z 0–15\n4. Middle, Z 15–30 (harp mics stage left)\n' +
    '5. Back, Z 30–46: many short booms — 2–4 over the timpani, 3–5 ft stands at snare, bass drum and cymbals, 1–2 per mallet instrument or gong, horn and low-brass spots\n' +
    '6. The hall, for room mics\n' +
    'Usual spot names: fl, ob, eh, cl, bsn, hp, cel, cb, tpt, Timp 1, Timp 2, Snare, BD, Cym, Perc OH.\n' +
    'Fields per mic:\n- id: a letter\n- zone: hall, stage_front, stage_mid or stage_back\n' + _MIC_FIELDS_TEXT + '\n\n' +
    'Answer as: {"description": "…", "confidence": "medium", "mics": [{"id": "A", "zone": "stage_front", "name": "Decca L", "type": "flown", "side": "left",' +
    ' "section": "main_array", "x_estimate_ft": -5, "z_estimate_ft": 6, "height_ft": 15, "confidence": "high", "visual_notes": "tree arm"}]}';
}

function _synthesisPrompt(W, D, refList, observations, imageCount) {
  const parts = [_micStageText(W, D), ''];
  if (refList) {
    parts.push('COMPLETE MIC LIST from reference diagram (' + refList.length + ' mics — every one of these must appear in the output if a position can be estimated):');
    refList.forEach((m, i) => parts.push(_refLine(m, i, false)));
    parts.push('');
  }
  parts.push('Photo analysis results (' + imageCount + ' images, ' + observations.length + ' batches):');
  for (const obs of observations) {
    parts.push('BATCH ' + obs.batch + ' (' + obs.confidence + '):');
    const brief = obs.mics.map((m) => {
      const rec = _isRecordLike(m) ? m : {};
      return { name: rec.name, x: rec.x_estimate_ft, z: rec.z_estimate_ft, h: rec.height_ft, conf: rec.confidence };
    });
    parts.push(JSON.stringify(brief, null, 2));
  }
  parts.push('',
    'RULES:',
    '1. Mics with the same name or within 4 ft of each other are one mic: average their positions, weighting confidence high 3, medium 2, low 1.',
    '2. Fill every reference mic not seen in the photos from its type, side and the geometry below, with confidence low.',
    '3. Geometry: Decca L X −5, Z 6, 15 ft high; Decca C X 0, Z 11, 15 ft; Decca R X +5, Z 6, 15 ft; outriggers X ±28, Z 3, 12 ft;' +
      ' audience or room X ±20, Z −20, 20 ft (adjust where the photos clearly differ); percussion and timpani spots Z 32–42, 3–7 ft high;' +
      ' first violins X negative, second violins X positive, woodwinds Z 20–28.',
    '4. Channel order: Decca L, C, R as 1–3; outriggers 4–5; section mics by Z from 6; then percussion spots; audience and room last.',
    '5. Name clean-up: fl→Fl, ob→Ob, eh→EH, cl→Cl, bsn→Bsn, hp→Hp, cel→Cel, cb→Cb, tpt→Tpt, T→Timp, out L→Outrigger L, aud L→Aud L, aud R→Aud R, L→Decca L, C→Decca C, R→Decca R.',
    '',
    'Answer as: {"description": "…", "confidence": "medium", "mics": [{"ch": 1, "name": "Decca L", "stand": "Suspended / Flown", "height": 15, "x": -5, "z": 6,' +
      ' "reasoning": "seen in batches 1 and 2", "notes": "tree L"}]}');
  return parts.join('\n');
}

// One batch's observations as final candidates, without a synthesis request.
function _directMics(observed, D) {
  return observed.map((m, i) => {
    const rec = _isRecordLike(m) ? m : {};
    const pick = (a, b) => (_has(rec, a) ? rec[a] : rec[b]);
    const notes = [_micSectionLabel(rec.section), rec.visual_notes == null ? '' : String(rec.visual_notes)].filter((t) => t !== '');
    return {
      ch: i + 1,
      name: rec.name ? String(rec.name) : 'Mic ' + (i + 1),
      stand: _standOfType(rec.type),
      height: num(pick('height_ft', 'height'), 8),
      x: num(pick('x_estimate_ft', 'x'), 0),
      z: num(pick('z_estimate_ft', 'z'), D / 2),
      notes: notes.join(' \u2014 '),
    };
  });
}

// Final candidates -> pending mic records: only the fields of a final mic,
// texts cut to the lengths of a session mic, positions kept on the stage.
function _clampDetectedMics(candidates, W, D, now = Date.now()) {
  const text = (v, max) => (v === null || v === undefined ? '' : _cutText(typeof v === 'object' ? '' : v, max));
  return candidates.slice(0, DETECTED_MICS_MAX).map((c, i) => {
    const rec = _isRecordLike(c) ? c : {};
    const ch = Math.round(_leadNumber(rec.ch));
    const out = {
      id: 'photo_' + now + '_' + i,
      ch: ch > 0 ? ch : i + 1,
      name: text(rec.name, 120),
      stand: text(rec.stand, 80),
      height: _limitedNumber(rec.height, 8, 0.5, 30),
      x: _limitedNumber(rec.x, 0, -W / 2, W / 2),
      z: _limitedNumber(rec.z, D / 2, -40, D),
      color: MIC_COLORS[i % MIC_COLORS.length],
    };
    if (_has(rec, 'reasoning')) out.reasoning = text(rec.reasoning, 2000);
    if (_has(rec, 'notes')) out.notes = text(rec.notes, 2000);
    return out;
  });
}


// A length in the display unit: metres with 2 decimals, or feet with 1.
function _micPosText(feet) {
  return useMetric ? (feet * FT_TO_M).toFixed(2) + 'm' : feet.toFixed(1) + "'";
}

function _renderDetectedMics() {
  const box = _el('aiResults', 'mics');
  if (!box) return;
  box.replaceChildren();
  if (!detectedMics.length) {
    box.appendChild(_mediaNode('div', 'ai-results-empty', 'No mics detected.'));
    return;
  }
  for (const m of detectedMics) {
    const row = _mediaNode('div', 'ai-result-row');
    const ch = _mediaNode('span', 'ai-result-ch', String(m.ch));
    ch.style.color = m.color;
    ch.style.borderColor = m.color;
    ch.style.background = m.color + '22';
    row.appendChild(ch);
    const name = _mediaNode('span', 'ai-result-name', m.name || 'Unnamed');
    name.appendChild(_mediaNode('span', 'ai-result-sub', m.stand || ''));
    row.appendChild(name);
    row.appendChild(_mediaNode('span', 'ai-result-pos',
      'X ' + (m.x >= 0 ? '+' : '') + _micPosText(m.x) + '  Z ' + _micPosText(m.z) + '\u00A0\u2195 ' + ftIn(m.height)));
    box.appendChild(row);
  }
}

async function analyseForMics() {
  const tab = 'mics';
  const all = getAllFrames();
  if (!all.length) return;
  const { w: W, d: D } = _aiStageSize();
  const hasRef = refPlotBase64 !== null;
  showAnalysing('Analysing ' + _countText(all.length, 'image') + ' from ' + _countText(mediaItems.length, 'source') + '\u2026',
    hasRef ? 'Reading reference plot, then locating mics in photos\u2026' : 'Identifying mic stands, heights, and positions\u2026', true, tab);
  const synthDot = { id: 'batchDot-mics-synth', label: 'Final', apart: true };
  _progressDots(tab, [synthDot]);
  let current = null;
  try {
    const frames = sampleFrames(MIC_SAMPLE_MAX);
    let refList = null;
    if (hasRef) {
      setBodyText('Reading reference mic plot diagram\u2026', tab);
      const text = await callClaude([_refPlotBlock(), { type: 'text', text: _refPrompt(W, D) }], MIC_SYSTEM);
      const answer = parseJsonRobust(text);
      refList = _isRecordLike(answer) && _has(answer, 'mics') && Array.isArray(answer.mics) ? answer.mics : null;
      if (refList && refList.length) setBodyText('Reference plot: found ' + refList.length + ' mics. Now locating in photos\u2026', tab);
    }
    const batches = _frameBatches(frames);
    _progressDots(tab, [...batches.map((b, i) => ({ id: 'batchDot-mics-' + i, label: 'Batch ' + (i + 1) })), synthDot]);
    setBodyText('Scanning ' + _countText(frames.length, 'image') + ' in ' + _countText(batches.length, 'batch', 'es') + '\u2026', tab);
    const refContent = getRefPlotContent();
    const settled = await runWithConcurrency(batches.map((batch, i) => async () => {
      const dot = 'batchDot-mics-' + i;
      _setDot(dot, 'active');
      try {
        const content = [...refContent, ..._frameBlocks(batch),
          { type: 'text', text: _batchPrompt(W, D, i + 1, batches.length, batch, refList, hasRef) }];
        const answer = parseJsonRobust(await callClaude(content, MIC_SYSTEM, { schema: SCHEMA_MIC_OBS }));
        _setDot(dot, 'done');
        const confidence = _isRecordLike(answer) && typeof answer.confidence === 'string' && answer.confidence ? answer.confidence : 'medium';
        return { batch: i + 1, mics: _answerList(answer, 'mics'), confidence };
      } catch (err) {
        _setDot(dot, 'failed');
        throw err;
      }
    }), 1);
    _unlessAllFailed(settled);
    const failed = settled.filter((s) => s.status === 'rejected').length;
    const observations = settled.map((s, i) => (s.status === 'fulfilled' ? s.value : { batch: i + 1, mics: [], confidence: 'low' }));
    current = synthDot.id;
    _setDot(current, 'active');
    const observed = observations.reduce((sum, o) => sum + o.mics.length, 0);
    setBodyText('Synthesising ' + observed + ' observations\u2026', tab);
    let candidates;
    if (batches.length > 1 || refList !== null) {
      const text = await callClaude([{ type: 'text', text: _synthesisPrompt(W, D, refList, observations, frames.length) }],
        MIC_SYSTEM, { schema: SCHEMA_MIC_FINAL });
      candidates = _answerList(parseJsonRobust(text), 'mics');
    } else {
      candidates = _directMics(observations[0].mics, D);
    }
    _setDot(current, 'done');
    current = null;
    detectedMics = _clampDetectedMics(candidates, W, D);
    const title = 'Found ' + _countText(detectedMics.length, 'microphone') + ' \u00B7 ' + _countText(batches.length, 'batch', 'es') +
      ' \u00B7 ' + _countText(frames.length, 'image') + ' analysed' + (failed ? ' \u00B7 ' + _countText(failed, 'batch', 'es') + ' failed' : '');
    showDone(title, detectedMics.length ? '' : 'No microphones detected \u2014 try a clearer image or different angle.', tab);
    _renderDetectedMics();
    _aiSetDisabled('btnImport', tab, detectedMics.length === 0);
  } catch (err) {
    if (current) _setDot(current, 'failed');
    showError((err && err.message) || String(err), tab);
  }
}

// Replaces the mics by the ones found, once the session is kept in Earlier
// versions.
function importDetectedMics() {
  if (!detectedMics.length) return false;
  const found = detectedMics;
  return _importReplacing((kept) => _applyDetectedMics(found, kept));
}

function _applyDetectedMics(found, kept) {
  const before = mics.map((m) => ({ ...m }));
  selectedId = null;
  editingId = null;
  _hideMicEditor();
  hideSelectionBar();
  const imported = found.map((m, i) => _sanitizeMic({ ...m, ch: i + 1 }));
  mics = imported.map((m) => ({ ...m }));
  commitChange({ type: 'mics-set', label: 'AI mic import', before, after: imported.map((m) => ({ ...m })) }, { mics: true });
  closePhotoModal();
  _replacedNotice(imported.length + ' mics imported', kept, 3000);
  if (mics.length) selectMic(mics[0].id);
}

AI_TAB_HANDLERS.mics = { analyse: analyseForMics, importResult: importDetectedMics };

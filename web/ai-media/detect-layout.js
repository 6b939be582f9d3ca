// Seating detection from photos (the Stage Layout tab): an observation pass
// over up to five frames that counts rows and players, then a text-only pass
// that turns the counts into one position per player.

const LAYOUT_FRAMES_MAX = 5;
const LAYOUT_SYSTEM = 'You are an expert orchestral stage manager and stage director. You have 30 years of experience reading stage plots and seating charts. Always respond with ONLY valid JSON — no markdown, no preamble, no text outside the JSON object.';
const LAYOUT_CHAIR_FT = 2.2;

let detectedLayout = [];

// Which of n sampled frames the observation pass sees: all when there are
// at most five, else five spread evenly from the first to the last.
function _layoutFramePick(n) {
  if (n <= LAYOUT_FRAMES_MAX) return Array.from({ length: n }, (_, i) => i);
  const picks = [];
  for (let k = 0; k < LAYOUT_FRAMES_MAX; k++) picks.push(Math.round(k * (n - 1) / (LAYOUT_FRAMES_MAX - 1)));
  return picks;
}

function _playerCount(entry) {
  const rows = _isRecordLike(entry) && Array.isArray(entry.players_per_row) ? entry.players_per_row : [];
  return rows.reduce((sum, v) => sum + num(v, 0), 0);
}

// One entry per instrument (the first seen keeps its side and section; a
// later one with more players brings its row counts) and the calibration
// that saw the widest share of the stage.
function _mergeObservations(answers) {
  const byInstrument = new Map();
  let calibration = {};
  let widest = 0;
  for (const answer of answers) {
    if (!_isRecordLike(answer)) continue;
    const cal = _has(answer, 'stage_calibration') ? answer.stage_calibration : null;
    if (_isRecordLike(cal) && num(cal.visible_fraction, 0) > widest) {
      widest = num(cal.visible_fraction, 0);
      calibration = _safeCopy(cal);
    }
    for (const entry of _answerList(answer, 'sections')) {
      if (!_isRecordLike(entry)) continue;
      const key = String(entry.instrument == null ? '' : entry.instrument);
      const kept = byInstrument.get(key);
      if (!kept) {
        byInstrument.set(key, _safeCopy(entry));
      } else if (_playerCount(entry) > _playerCount(kept)) {
        kept.players_per_row = entry.players_per_row;
        kept.rows = entry.rows;
        kept.rows_from_conductor = entry.rows_from_conductor;
      }
    }
  }
  return { stage_calibration: calibration, sections: [...byInstrument.values()] };
}

function _layoutStageText(W, D) {
  const half = _roundAway(W / 2);
  return 'Stage ' + W + 'ft wide × ' + D + 'ft deep. X=0 conductor podium centre, X=' + _roundAway(-W / 2) +
    'ft=stage-left wall, X=+' + half + 'ft=stage-right wall. Z=0 downstage edge, Z=' + D +
    'ft back wall. Conductor at X=0, Z≈5.\n\n' + SCALE_CALIBRATION;
}

function _observePrompt(W, D, frames) {
  return _layoutStageText(W, D) + '\n\n' +
    'Batch ' + 1 + ' of ' + 1 + '. ' + _imageList(frames) + '.\n\n' +
    'TASK: OBSERVE ONLY. Do not assign coordinates yet.\n' +
    'STEP 1 — stage geometry: which wings are visible, where the podium is relative to the image centre, the visible fraction of the stage width (e.g. 0.9), and any camera offset from the true centre.\n' +
    'STEP 2 — count each section row by row from front to back. For each give:\n' +
    '- instrument: one of Vln I, Vln II, Viola, Cello, Bass, Flute, Oboe, Clarinet, Bassoon, Horn, Trumpet, Trombone, Tuba, Harp, Timpani, Perc, Piano\n' +
    '- side: "left" (negative X), "centre" or "right" (positive X) of the conductor\n' +
    '- rows and players_per_row (a list of whole numbers)\n' +
    '- rows_from_conductor: distance upstage from the conductor in chair rows of about 2.5 ft\n' +
    '- section: strings, woodwind, brass, percussion, harp or keyboard\n' +
    'Reference (standard American seating): first violins front left, second violins front right, violas mid or centre left, cellos mid or centre right,' +
    ' basses far upstage right, woodwinds upstage centre, brass further upstage centre, percussion and timpani far upstage, harp far stage left near the strings.\n\n' +
    'Answer as: {"stage_calibration": {"visible_fraction": 0.9, "camera_offset": "slightly right of centre", "notes": "…"},' +
    ' "sections": [{"instrument": "Vln I", "section": "strings", "side": "left", "rows": 2, "players_per_row": [4, 4], "rows_from_conductor": 1}]}';
}

function _coordinatePrompt(W, D, merged) {
  const half = _roundAway(W / 2);
  return _layoutStageText(W, D) + '\n\n' +
    'Based on this careful visual analysis of the stage:\n' + JSON.stringify(merged, null, 2) + '\n\n' +
    'TASK: give the exact X and Z of EVERY individual player.\n' +
    'RULES:\n' +
    '1. The first string row is at Z 8 ft (conductor at 5, a 3 ft gap).\n' +
    '2. Each further row is 2.5 ft deeper.\n' +
    '3. Players spread sideways from their section\u2019s anchor X, 2.5 ft apart.\n' +
    '4. Anchors in feet: first violins from −2 spreading left (−2, −4.5, −7, −9.5, −12 …); second violins from +2 spreading right (+2, +4.5, +7, +9.5, +12 …);' +
    ' violas −4 to −16; cellos +4 to +16; basses +14 to +22; flute, oboe, clarinet and bassoon −8 to +8 at 2.5 ft spacing; horns −4 to −12; trumpets +2 to +8;' +
    ' trombones and tuba +4 to +14; timpani −4 to +4; percussion far upstage at Z 36–44; harp X −20 to −28 at Z 14–22; piano X ±20 to ±28.\n' +
    '5. Shift every X for a camera offset.\n' +
    '6. One entry per player — never aggregate.\n\n' +
    'Answer as: {"description": "…", "positions": [{"label": "Vln I", "section": "strings", "x": -2, "z": 8}]}\n' +
    'Rules: x∈[' + _roundAway(-W / 2) + ',' + half + '], z∈[0,' + D + '], label must be specific instrument name not section name';
}

// Answer positions -> pending chair records, on the stage.
function _clampLayout(positions, W, D, now = Date.now()) {
  return positions.slice(0, DETECTED_CHAIRS_MAX).map((p, i) => {
    const rec = _isRecordLike(p) ? p : {};
    const label = rec.label === null || rec.label === undefined || rec.label === '' ? 'Player' : _cutText(typeof rec.label === 'object' ? 'Player' : rec.label, 60);
    const section = typeof rec.section === 'string' && rec.section ? _cutText(rec.section, 40) : 'strings';
    return {
      id: 'vis_' + now + '_' + i,
      label,
      section,
      x: _limitedNumber(rec.x, 0, -W / 2, W / 2),
      z: _limitedNumber(rec.z, D / 3, 0, D),
      ww: LAYOUT_CHAIR_FT,
      wd: LAYOUT_CHAIR_FT,
    };
  });
}

// The colour and name a section shows in: the strings' for an unknown key.
function _layoutSectionInfo(section) {
  const key = typeof section === 'string' && _has(INST_SECTIONS, section) ? section : 'strings';
  return INST_SECTIONS[key];
}

function _renderDetectedLayout() {
  const box = _el('aiResults', 'layout');
  if (!box) return;
  box.replaceChildren();
  if (!detectedLayout.length) {
    box.appendChild(_mediaNode('div', 'ai-results-empty', 'No positions detected.'));
    return;
  }
  for (const chair of detectedLayout) {
    const info = _layoutSectionInfo(chair.section);
    const row = _mediaNode('div', 'ai-result-row');
    const dot = _mediaNode('span', 'ai-result-dot');
    dot.style.background = info.color;
    row.appendChild(dot);
    const name = _mediaNode('span', 'ai-result-name', chair.label);
    const sub = _mediaNode('span', 'ai-result-sub', _has(INST_SECTIONS, chair.section) ? info.label : chair.section);
    sub.style.color = info.color;
    name.appendChild(sub);
    row.appendChild(name);
    row.appendChild(_mediaNode('span', 'ai-result-pos',
      'X ' + (chair.x >= 0 ? '+' : '') + chair.x.toFixed(1) + "'  Z " + chair.z.toFixed(1) + "'"));
    box.appendChild(row);
  }
}

async function analyseForLayout() {
  const tab = 'layout';
  const sampled = sampleFrames(MIC_SAMPLE_MAX);
  if (!sampled.length) return;
  const { w: W, d: D } = _aiStageSize();
  const chosen = _layoutFramePick(sampled.length).map((i) => sampled[i]);
  showAnalysing('Analysing ' + chosen.length + ' of ' + _countText(sampled.length, 'image') + ' from ' + _countText(mediaItems.length, 'source') + '\u2026',
    'Batch 1/' + 1 + ': mapping musician positions\u2026', true, tab);
  const observeDot = 'bDot-layout-0';
  const coordDot = 'bDot-layout-synth';
  _progressDots(tab, [{ id: observeDot, label: 'Observe' }, { id: coordDot, label: 'Coordinates', apart: true }]);
  let current = observeDot;
  try {
    setBodyText('Pass 1: observing section positions from ' + 1 + ' batch\u2026', tab);
    const settled = await runWithConcurrency([async () => {
      _setDot(observeDot, 'active');
      const text = await callClaude([..._frameBlocks(chosen), { type: 'text', text: _observePrompt(W, D, chosen) }], LAYOUT_SYSTEM);
      const answer = parseJsonRobust(text);
      _setDot(observeDot, 'done');
      return answer;
    }], 1);
    _unlessAllFailed(settled);
    const merged = _mergeObservations(settled.filter((s) => s.status === 'fulfilled').map((s) => s.value));
    current = coordDot;
    _setDot(coordDot, 'active');
    setBodyText('Pass 2: calculating precise coordinates\u2026', tab);
    const text = await callClaude([{ type: 'text', text: _coordinatePrompt(W, D, merged) }], LAYOUT_SYSTEM);
    const positions = _answerList(parseJsonRobust(text), 'positions');
    _setDot(coordDot, 'done');
    current = null;
    detectedLayout = _clampLayout(positions, W, D);
    showDone('Found ' + _countText(detectedLayout.length, 'position'), '', tab);
    _renderDetectedLayout();
    _aiSetDisabled('btnImport', tab, detectedLayout.length === 0);
  } catch (err) {
    if (current) _setDot(current, 'failed');
    showError((err && err.message) || String(err), tab);
  }
}

// Replaces the seating by the positions found, once the session is kept in
// Earlier versions.
function importDetectedLayout() {
  if (!detectedLayout.length) return false;
  const found = detectedLayout;
  return _importReplacing((kept) => _applyDetectedLayout(found, kept));
}

function _applyDetectedLayout(found, kept) {
  const before = _copyAll(INSTRUMENTS);
  selectedInstId = null;
  hideSelectionBar();
  INSTRUMENTS.length = 0;
  for (const chair of found) INSTRUMENTS.push(_sanitizeInst({ ...chair }));
  commitChange({ type: 'layout-set', label: 'AI seating import', before, after: _copyAll(INSTRUMENTS) }, { seating: true });
  saveResetSnapshot();
  closePhotoModal();
  _replacedNotice(INSTRUMENTS.length + ' instruments imported', kept, 3000);
}

AI_TAB_HANDLERS.layout = { analyse: analyseForLayout, importResult: importDetectedLayout };

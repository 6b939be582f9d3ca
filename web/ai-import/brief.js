// The brief tab: a few lines of plain text become a drafted input list and
// seating in one request; the draft replaces the session's mics or adds its
// channels after the existing ones.

const _BRIEF_ENSEMBLES = ['american', 'philly', 'chamber', 'strings'];
const _BRIEF_MIN = 8;
const _BRIEF_MAX = 2000;
const _BRIEF_MAX_MICS = 60;
const _BRIEF_MAX_CHANNELS = 64;
const _BRIEF_CELL_MAX = { source: 60, mic: 60, stand: 40, preamp: 40, gain: 12, height: 12, comments: 200 };
const _BRIEF_SYSTEM = 'You are a senior classical recording engineer drafting a session setup for a colleague. Be practical and conventional; follow the brief over your own taste. Respond ONLY with the JSON requested.';
// A brief that asks to keep the current mains or mics.
const _BRIEF_KEEP_RE = /\bkeep\b[^.]*\b(mains?|mics?|microphones?)\b/i;

// The pending BriefDraft {built, ensemble, summary}, or null.
let briefResult = null;

function _briefText() {
  const box = _elById('briefText');
  return box ? String(box.value).trim() : '';
}

function _briefChanged() {
  const btn = _elById('btnAnalyse-brief');
  if (btn) btn.disabled = _briefText().length < _BRIEF_MIN;
}

function _briefAdd(phrase) {
  const box = _elById('briefText');
  if (!box) return;
  const text = String(box.value).trim();
  if (text.includes(phrase)) return;
  box.value = (text ? text.replace(/[.\s]*$/, '') + '. ' : '') + phrase;
  _briefChanged();
  box.focus();
}

function _briefSeatingLine() {
  const labels = [];
  for (const c of INSTRUMENTS) {
    const l = _chairBaseLabel(c.label);
    if (l && !labels.includes(l)) labels.push(l);
  }
  return labels.length ? labels.join(', ') : 'none';
}

function _briefMicsLine() {
  const sorted = _sortByChannel(mics).slice(0, _BRIEF_MAX_MICS);
  if (!sorted.length) return 'none';
  return sorted.map((m) => {
    const ch = num(m.ch, 0) ? String(m.ch) : '?';
    let line = '  ' + ch + ' ' + _cellText(m.name);
    if (m.model) line += ' · ' + _cellText(m.model);
    if (m.stand) line += ' · ' + _cellText(m.stand);
    if (m.height !== undefined && m.height !== null && m.height !== '') line += ' · ' + ftIn(num(m.height, 0));
    return line;
  }).join('\n');
}

function _briefPrompt(brief) {
  const { w, d } = _aiStageSize();
  const micsLine = _briefMicsLine();
  return [
    'You are drafting a microphone setup for a professional orchestral / classical recording engineer, from this brief:',
    '<brief>',
    _cutText(_cellText(brief), _BRIEF_MAX),
    '</brief>',
    '',
    'CONTEXT',
    '- Stage: ' + w + ' ft wide × ' + d + ' ft deep, ' + (VENUE === 'studio' ? 'studio / scoring stage' : 'concert hall stage'),
    '- Current seating: ' + _briefSeatingLine(),
    '- Current mics:' + (micsLine === 'none' ? ' none' : '\n' + micsLine),
    '- Units: feet and inches for heights.',
    '',
    'Return JSON with:',
    '- "summary": one sentence on what you drafted and why (mains choice, channel count).',
    '- "ensemble": "american" (full symphony, standard), "philly" (antiphonal violins), "chamber" (about 33 players), "strings" (string orchestra), or "none" to keep the seating on the plot.',
    '- "venue": "hall" or "studio".',
    '- "channels", in channel order, each with "ch" (an integer from 1 unless the brief says to keep existing channels), "source" (short engineers\' names such as "Main L", "Main C", "Main R", "Out L", "Out R", "Vln I", "Vln II", "Vla", "Vc", "Db", "Fl", "Ob", "Cl", "Bn", "Hn", "Tp", "Tb", "Tba", "Timp", "Perc", "Harp", "Pno", "Cel", "Choir L", "Choir C", "Choir R", "Solo S", "Hall L", "Hall R"; sides as the audience sees them, L being house left; "Main L/C/R" for a Decca tree, "Main L/R" for a pair, "Out L/R" for outriggers), "mic" (a real, sensible model: omnis or wide cardioids for mains and outriggers, small-diaphragm cardioids or supercardioids for spots; follow any brand named in the brief), "stand" (one of "Suspended / Flown", "Tall boom", "Regular boom", "Short boom", "Hanger"), "preamp" and "gain" (empty unless the brief names them), "height" (capsule height above the stage floor in feet and inches: typically 12 ft for mains, 8 ft 6 in for string spots, 9 ft for winds and brass, 5 ft for basses, cellos and harp, 11 ft for choir mics), "comments" (a few words on role or placement).',
    '- "notes": two to five short practical notes for the crew.',
    '',
    'Guidelines: standard orchestral practice — a main array over or just behind the podium (a Decca tree at about 11 to 12 ft, or a spaced pair), outriggers wide on the downstage line, section spots on the strings, a pair or spots on the woodwinds, spots on brass, percussion and timpani, harp and keyboards, a hall or ambience pair when asked; choir mics in a line across the front of the risers; soloist spots downstage of the podium.'
      + ' When the brief says to keep the current mains or mics, return those channels unchanged and add the rest.'
      + ' Match the forces of the brief: a chamber orchestra needs fewer spots, a minimal brief gets a minimal list. Never exotic gear, never more than 64 channels.',
  ].join('\n');
}

// The answer's channels as an input-list reading, within the limits.
function _briefList(answer) {
  const rows = answer.channels.filter(_isRecordLike).slice(0, _BRIEF_MAX_CHANNELS);
  return {
    header: { title: '', date: '', venue: '', people: '', format: '' },
    extras: '',
    channels: rows.map((c, i) => {
      const row = { ch: typeof c.ch === 'number' && Number.isFinite(c.ch) ? c.ch : i + 1, fader: '' };
      for (const [field, max] of Object.entries(_BRIEF_CELL_MAX)) row[field] = _cut(c[field], max);
      return row;
    }),
  };
}

// With a brief that keeps the current mics, a drafted mic that matches one
// of them by channel and name is that mic, unchanged.
function _briefKeepExisting(draft) {
  draft.mics = draft.mics.map((m) => {
    const own = mics.find((e) => num(e.ch, 0) === m.ch && _docNorm(e.name) === _docNorm(m.name) && _docNorm(m.name));
    return own ? { ..._shallowCopy(own), _src: 'kept' } : m;
  });
  draft.unplaced = draft.mics.filter((m) => m._src === 'unplaced').map((m) => m.name);
}

async function analyseFromBrief() {
  const tab = 'brief';
  const brief = _briefText();
  if (brief.length < _BRIEF_MIN) {
    showError('Describe the session first — a few lines are enough.', tab);
    return;
  }
  showAnalysing('Drafting the setup…', 'Channel list, models, stands, heights and seating from your brief', false, tab);
  briefResult = null;
  try {
    const text = await callClaude([{ type: 'text', text: _briefPrompt(brief) }], _BRIEF_SYSTEM, { schema: SCHEMA_BRIEF });
    const answer = parseJsonRobust(text);
    if (!_isRecordLike(answer) || !Array.isArray(answer.channels) || !answer.channels.length) {
      throw new Error('The draft came back empty — try a fuller description (ensemble, hall, mains).');
    }
    const seatingBox = _elById('briefSeating');
    const ensemble = _BRIEF_ENSEMBLES.includes(answer.ensemble) && seatingBox && seatingBox.checked ? answer.ensemble : null;
    const list = _briefList(answer);
    const venue = answer.venue === 'studio' ? 'studio' : 'hall';
    let built;
    if (ensemble) {
      const seating = ENSEMBLE_TEMPLATES[ensemble].gen();
      const aside = INSTRUMENTS.splice(0, INSTRUMENTS.length, ...seating.map((c) => ({ ...c })));
      try {
        built = _docBuildSession(list, null, { venue, keepStand: true });
      } finally {
        INSTRUMENTS.splice(0, INSTRUMENTS.length, ...aside);
      }
      built.instruments = _copyInstruments(seating);
    } else {
      built = _docBuildSession(list, null, { venue, keepStand: true });
    }
    if (_BRIEF_KEEP_RE.test(brief)) _briefKeepExisting(built);
    built.notes = (Array.isArray(answer.notes) ? answer.notes : []).filter((n) => typeof n === 'string').slice(0, 6).map((n) => _cutText(n, 240));
    built.session = '';
    const summary = _cut(answer.summary, 300);
    briefResult = { built, ensemble, summary };
    _renderDocPreview(built, tab);
    const box = _elById('aiResults-brief');
    if (box && summary) {
      const line = document.createElement('div');
      line.className = 'brief-summary';
      line.textContent = summary;
      box.prepend(line);
    }
    const btn = _elById('btnImport-brief');
    if (btn) btn.disabled = false;
    let title = built.mics.length + ' channels drafted';
    if (ensemble) title += ' · ' + ENSEMBLE_TEMPLATES[ensemble].name.replace(/\s*\([^)]*\)\s*$/, '');
    const front = built.mics.filter((m) => m._src === 'unplaced').length;
    const body = (front ? front + (front === 1 ? ' mic goes' : ' mics go') + ' in a row at the front for you to place. ' : '')
      + 'Review below, then Use this draft — drag anything afterwards.';
    showDone(title, body, tab);
  } catch (err) {
    showError(err && err.name === 'CancelledError' ? 'Cancelled' : 'Draft: ' + (err && err.message ? err.message : String(err)), tab);
  }
}

function _briefMode() {
  const chosen = document.querySelector('input[name="briefMode"]:checked');
  return chosen ? chosen.value : 'replace';
}

function importBriefResults() {
  if (!briefResult) return;
  const d = briefResult.built;
  if (_briefMode() === 'add' && mics.length) {
    // Channels added to the mics replace nothing; a drafted seating replaces
    // the seating, so the session is kept in Earlier versions first.
    if (d.instruments.length) _importReplacing((kept) => _addBriefDraft(d, kept));
    else _addBriefDraft(d, false);
    return;
  }
  docImportResult = d;
  try {
    importDocumentResults();
  } finally {
    _clearDocPreview();
  }
}

// The draft's channels after the existing ones (and its seating, when it has
// one), as steps of undo. kept: as _replacedNotice takes it.
function _addBriefDraft(d, kept) {
  const before = _copyAll(mics);
  const top = mics.reduce((t, m) => Math.max(t, num(m.ch, 0)), 0);
  const used = new Set(mics.map((m) => m.id));
  const stamp = Date.now();
  const added = [];
  d.mics.forEach((m, i) => {
    if (m._src === 'kept') return;
    const copy = { ...m };
    delete copy._src;
    delete copy._heightText;
    const own = num(copy.ch, 0);
    copy.ch = top + (own ? own : i + 1);
    if (used.has(copy.id)) copy.id = 'b' + stamp + '_' + i;
    used.add(copy.id);
    added.push(_sanitizeMic(copy));
  });
  mics = mics.concat(added);
  const micEntry = { type: 'mics-set', label: 'session draft', before, after: _copyAll(mics) };
  const changed = { mics: true, seating: true };
  if (d.instruments.length) {
    pushUndo(micEntry);
    const instBefore = _copyInstruments(INSTRUMENTS);
    _refillInstruments(d.instruments.map((c) => _sanitizeInst({ ...c })));
    saveResetSnapshot();
    setVenue(d.venue, true);
    commitChange({ type: 'layout-set', before: instBefore, after: _copyInstruments(INSTRUMENTS), panelsBefore: _copyAll(PANELS), panelsAfter: _copyAll(PANELS) }, changed);
  } else {
    setVenue(d.venue, true);
    commitChange(micEntry, changed);
  }
  closePhotoModal();
  _replacedNotice(added.length + ' channels added from the draft' + (d.instruments.length ? ' · seating set' : ''), kept, 4000);
}

AI_TAB_HANDLERS.brief = { analyse: analyseFromBrief, importResult: importBriefResults, onShow: _briefChanged };

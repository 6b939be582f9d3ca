// What a printout or export prints, taken once from the page when it starts:
// the snapshot its builder (web/printout) works from, and the formatter options
// it is shown with. Nothing in the builders reads the page; everything they
// need is here.

// The session title as typed in the header, or the placeholder wording.
function _printSessionTitle() {
  const v = _sessionNameValue();
  return v.trim() ? v : 'Untitled Session';
}

function _printLongDate(d = new Date()) {
  return d.toLocaleDateString('en-US', { year: 'numeric', month: 'long', day: 'numeric' });
}

// The mic plot's spot page: on unless the user cleared its box ("0").
function _spotPageWanted() {
  try { return _store.get(STORAGE_KEYS.printSpotPage) !== '0'; } catch (e) { return true; }
}

// At start the box shows the stored choice, which is what the printout follows.
function _restoreSpotPageOption() {
  const box = document.getElementById('optSpotPage');
  if (box) box.checked = _spotPageWanted();
}

// Copies of the session's records (so a later edit never changes a printout in
// progress), each chair's heading, the section colours, every microphone's
// delay, the brand and the settings that decide what is printed.
function _printSnapshot(now = new Date()) {
  const micList = (Array.isArray(mics) ? mics : []).map((m) => ({ ...m }));
  const chairs = (Array.isArray(INSTRUMENTS) ? INSTRUMENTS : []).map((c) => ({ ...c }));
  const chairTurn = new Map();
  chairs.forEach((c) => chairTurn.set(c, _chairFacing(c)));
  const sections = Object.create(null);
  for (const key of Object.keys(INST_SECTIONS)) sections[key] = { ...INST_SECTIONS[key] };
  const refPoint = _delayRefPoint();
  const of = new Map();
  if (refPoint) for (const m of micList) of.set(m, micDelay(m, refPoint));
  return {
    title: _printSessionTitle(),
    date: _printLongDate(now),
    venue: VENUE === 'studio' ? 'studio' : 'hall',
    stageW: getStageW(),
    stageD: getStageD(),
    mics: micList,
    chairs,
    chairTurn,
    panels: (Array.isArray(PANELS) ? PANELS : []).map((p) => ({ ...p })),
    sections,
    delay: {
      rate: DELAY.rate,
      tempC: DELAY.tempC,
      hasRef: !!refPoint,
      names: refPoint ? refPoint.names.slice() : [],
      of,
    },
    brand: _brandActive(),
    spotPage: _spotPageWanted(),
  };
}

// The formatter options of a printout: the page's units, the snapshot's room.
function _printUnits(snap) {
  return { metric: !!useMetric, studio: snap.venue === 'studio', stageW: snap.stageW };
}

// The AI import dialog: opening and closing it, its five tabs, and the
// Analyse and Import dispatch. What each tab analyses and imports is the
// business of the feature that owns the tab:
//   - its markup goes in the slot "ai-pane-<tab>" of web/ai/dialog.html (a
//     fragment whose first line names that slot), above the pane's
//     Analyse button; the drop zone and media library go in "ai-media";
//   - its script puts { analyse, importResult, onShow } into
//     AI_TAB_HANDLERS[tab] when it loads, and enables the tab's Analyse
//     button when there is something to analyse.
// A tab without them keeps its buttons disabled. The media library counts as
// holding items while it has child elements.

const AI_TABS = Object.freeze(['mics', 'layout', 'docs', 'sketch', 'brief']);
// tab -> { analyse, importResult, onShow }; filled by the tabs' owners.
const AI_TAB_HANDLERS = { mics: null, layout: null, docs: null, sketch: null, brief: null };

let visionMode = 'mics';
// The access mode to restore when a demo run from onboarding ends: null (no
// demo run pending), '' (no mode was stored) or a stored mode.
let _demoReturnMode = null;

function _aiDialog() {
  return document.getElementById('photoModal');
}

// The stage width and depth in feet that the dialog's stage-size fields
// give: the one reading of them, for the analyses, their demo answers and the
// saved halls. A field that is empty, not a number or 0 counts as the
// standard stage.
function _aiStageSize() {
  const read = (id, standard) => {
    const el = document.getElementById(id);
    const n = el ? parseFloat(el.value) : NaN;
    return Number.isFinite(n) && n !== 0 ? n : standard;
  };
  return { w: read('ctx_w', STAGE_W), d: read('ctx_d', STAGE_D) };
}

function _aiTabHandler(tab) {
  const key = AI_TABS.includes(tab) ? tab : 'docs';
  return AI_TAB_HANDLERS[key] || null;
}

function openPhotoModal(tab) {
  const modal = _aiDialog();
  if (!modal) return;
  modal.classList.add('active');
  try { _syncOfflineNote(); } catch (err) { /* the note keeps its state */ }
  if (tab) setVisionMode(tab);
}

function openPhotoModalForLayout() {
  openPhotoModal('layout');
}

function closePhotoModal() {
  const modal = _aiDialog();
  if (modal) modal.classList.remove('active');
  if (_demoReturnMode === null) return;
  const back = _demoReturnMode;
  _demoReturnMode = null;
  try {
    if (AI_MODES.includes(back)) _store.set(STORAGE_KEYS.aiMode, back);
    else _store.del(STORAGE_KEYS.aiMode);
  } catch (err) { /* the mode in force stays */ }
  _syncAiModeUI();
  if (_aiMode() === 'cloud') toast('Demo over. AI import now reads your own photos and documents.', 'info', 6000);
}

function _aiSetShown(id, shown) {
  const el = document.getElementById(id);
  if (el) el.hidden = !shown;
}

function setVisionMode(tab) {
  if (!AI_TABS.includes(tab)) return;
  visionMode = tab;
  for (const key of AI_TABS) {
    const tabEl = document.getElementById('vtab-' + key);
    if (tabEl) {
      tabEl.classList.toggle('active', key === tab);
      tabEl.setAttribute('aria-selected', key === tab ? 'true' : 'false');
      tabEl.tabIndex = key === tab ? 0 : -1;
    }
    const pane = document.getElementById('pane-' + key);
    if (pane) pane.classList.toggle('active', key === tab);
  }
  const media = tab !== 'docs' && tab !== 'brief';
  _aiSetShown('dropZone', media);
  const library = document.getElementById('mediaLibrary');
  if (library && (!media || library.dataset.items === '1')) library.hidden = !media;
  const context = document.querySelector('#photoModal .stage-context');
  if (context) context.hidden = tab === 'docs';
  const handler = AI_TAB_HANDLERS[tab];
  if (handler && handler.onShow) {
    try { handler.onShow(); } catch (err) { /* the pane keeps its last state */ }
  }
}

function runAnalysis() {
  const handler = _aiTabHandler(visionMode);
  if (!handler || !handler.analyse) return undefined;
  return handler.analyse();
}

function importResults() {
  const handler = _aiTabHandler(visionMode);
  if (!handler || !handler.importResult) return undefined;
  return handler.importResult();
}

// The offline note of the dialog: shown while the device is offline and the
// mode is not demo.
function _syncOfflineNote() {
  const note = document.getElementById('aiOfflineNote');
  if (!note) return;
  const offline = typeof navigator !== 'undefined' && navigator.onLine === false;
  note.hidden = !(offline && _aiMode() !== 'demo');
}

// The welcome dialog of a first start: three ideas of the tool and the ways
// to begin. Shown once per storage; any choice or Escape marks it as seen.

const _ONBOARDED_KEY = 'orvane_onboarded';
// A session was restored at start (told by the start-up sequence).
let _onboardingAfterRestore = false;

function _coarsePointer() {
  try {
    return !!(window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  } catch (err) {
    return false;
  }
}

// The texts that differ between touch screens and a mouse.
function _fillOnboardingTexts() {
  const touch = _coarsePointer();
  const gestures = _elById('onboardingGestures');
  if (gestures) {
    gestures.textContent = touch ? 'a tap selects, double-tap adds a mic, pinch zooms' : 'a click selects, double-click adds a mic, scroll zooms';
  }
  const foot = _elById('onboardingFoot');
  if (foot) {
    const key = document.createElement('b');
    key.textContent = touch ? 'Controls → ?' : '?';
    foot.replaceChildren(touch ? 'Gestures are under ' : 'Press ', key, touch ? ' any time.' : ' any time for shortcuts and gestures.');
  }
}

// Whether something else is on screen or asked for: then no welcome.
function _onboardingUnwanted() {
  if (_isAutomation()) return true;
  if (_store.get(_ONBOARDED_KEY) !== null) return true;
  if (_onboardingAfterRestore) return true;
  if (_arrivedToInstall) return true;
  if (_viewOnly) return true;
  return _arrivedViaLink;
}

// Opens the dialog when it should open (always with `force`); true when it did.
function showOnboarding(force) {
  const modal = _elById('onboardingModal');
  if (!modal) return false;
  if (!force && _onboardingUnwanted()) return false;
  _fillOnboardingTexts();
  modal.classList.add('active');
  const primary = _elById('onboardingSample');
  if (primary) _webStep(() => primary.focus());
  return true;
}

function _startBlank() {
  mics = [];
  _webStep(() => { _micsLoadedSnapshot = []; });
  _webStep(clearMultiSelect);
  _webStep(cancelEdit);
  _webStep(renderMicList);
  _webStep(renderInputTable);
  _webStep(draw);
  _webStep(autosave);
  const how = _coarsePointer() ? 'Blank session — double-tap the stage' : 'Blank session — double-click the stage';
  toast(`${how} or press Add Mic`, 'info', 3500);
}

function _startFromTemplate() {
  _webStep(openTemplatesModal);
}

// The AI import on its microphones tab in demo mode; the mode in force before
// is remembered so that closing the dialog puts it back.
function _startDemo() {
  const stored = _store.get(STORAGE_KEYS.aiMode);
  if (stored !== 'demo') _demoReturnMode = typeof stored === 'string' ? stored : '';
  _store.set(STORAGE_KEYS.aiMode, 'demo');
  _webStep(_syncAiModeUI);
  _webStep(() => openPhotoModal('mics'));
  toast('Demo mode: add any photo and press Analyse — nothing is uploaded', 'info', 5000);
}

// What each choice does after the dialog has closed; "sample" keeps what is
// on stage.
const _ONBOARDING_CHOICES = new Map([
  ['sample', () => {}],
  ['blank', _startBlank],
  ['templates', _startFromTemplate],
  ['demo', _startDemo],
]);

// The buttons' action; Escape calls it without a choice.
function dismissOnboarding(choice) {
  const modal = _elById('onboardingModal');
  if (modal) modal.classList.remove('active');
  _store.set(_ONBOARDED_KEY, '1');
  const run = _ONBOARDING_CHOICES.get(choice);
  if (run) run();
}

// The Settings dialog: its own rows (session name, room, units, build) and the
// rows it hosts for other subsystems (AI access, install, branding, storage).
const SETTINGS_TIMING = Object.freeze({ savedNoteMs: 2000, closeAfterSaveMs: 1200 });
const SETTINGS_KEY_PREFIX = 'sk-ant-';

// The AI dialog tab to reopen when Settings closes, or null.
let _photoModalBehindSettings = null;
// Timers of the last Save: the note fading out and the dialog closing.
let _settingsTimers = [];

function _settingsEl(id) {
  return document.getElementById(id);
}

function _clearSettingsTimers() {
  for (const t of _settingsTimers) clearTimeout(t);
  _settingsTimers = [];
}

function _setSavedNote(shown) {
  const note = _settingsEl('settingsSavedMsg');
  if (note) note.style.opacity = shown ? '1' : '0';
}

// The privacy note talks about this device and the web pages beside the app;
// a file opened from disk in a browser has neither.
function _settingsShowsPrivacy() {
  if (/^https?:$/.test(location.protocol)) return true;
  try {
    return typeof _native === 'function' && !!_native();
  } catch (err) {
    return false;
  }
}

function _settingsSync(name) {
  try {
    if (typeof window[name] === 'function') window[name]();
  } catch (err) { /* a row that cannot refresh keeps its last state */ }
}

function openSettings() {
  const modal = _settingsEl('settingsModal');
  if (!modal) return;
  _clearSettingsTimers();
  const photo = _settingsEl('photoModal');
  if (photo && photo.classList.contains('active')) {
    _photoModalBehindSettings = typeof visionMode !== 'undefined' && visionMode ? visionMode : 'mics';
    photo.classList.remove('active');
  }
  const keyField = _settingsEl('settingsApiKey');
  if (keyField) {
    try {
      keyField.value = typeof getApiKey === 'function' ? getApiKey() : '';
    } catch (err) {
      keyField.value = '';
    }
  }
  const nameField = _settingsEl('settingsSessionName');
  const headerName = _settingsEl('sessionName');
  if (nameField && headerName) nameField.value = headerName.value;
  const build = _settingsEl('appBuild');
  const meta = document.querySelector('meta[name="orvane-build"]');
  if (build && meta) build.textContent = meta.getAttribute('content') || '';
  _setSavedNote(false);
  const metric = _settingsEl('settingsMetric');
  if (metric) metric.checked = typeof useMetric !== 'undefined' && !!useMetric;
  const venue = _settingsEl('settingsVenue');
  if (venue) venue.value = VENUE;
  _settingsSync('_syncAiModeUI');
  const privacy = _settingsEl('privacyRow');
  if (privacy) privacy.style.display = _settingsShowsPrivacy() ? '' : 'none';
  _settingsSync('_syncInstallLinks');
  _settingsSync('_syncStorageStatus');
  _settingsSync('_syncBrandUI');
  modal.classList.add('open');
}

function closeSettings() {
  _clearSettingsTimers();
  const modal = _settingsEl('settingsModal');
  if (modal) modal.classList.remove('open');
  const tab = _photoModalBehindSettings;
  _photoModalBehindSettings = null;
  if (tab == null) return;
  try {
    if (typeof openPhotoModal === 'function') openPhotoModal(tab);
  } catch (err) { /* the AI dialog stays closed */ }
}

// The key lives in the AI dialog's key field while the page runs; the AI
// access code keeps that field in the credential store on every input.
function _settingsStoreKey(key) {
  const field = _settingsEl('apiKeyInput');
  if (!field || typeof getApiKey !== 'function') return false;
  field.value = key;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.classList.remove('valid', 'error');
  if (key.startsWith(SETTINGS_KEY_PREFIX)) field.classList.add('valid');
  return getApiKey() === key;
}

// Each part of Save reports whether it took effect; "Saved ✓" is shown only
// when all of them did, otherwise the dialog stays open with what failed.
function saveSettings() {
  _clearSettingsTimers();
  const failed = [];
  const keyField = _settingsEl('settingsApiKey');
  const key = keyField ? keyField.value.trim() : '';
  if (key && !_settingsStoreKey(key)) failed.push('the API key');

  const nameField = _settingsEl('settingsSessionName');
  const headerName = _settingsEl('sessionName');
  const name = nameField ? nameField.value.trim() : '';
  if (name && headerName && headerName.value !== name) {
    headerName.value = name;
    if (typeof autosave === 'function') autosave();
  }

  const metric = _settingsEl('settingsMetric');
  if (metric && typeof useMetric !== 'undefined') {
    useMetric = metric.checked;
    try {
      _store.set('orvane_metric', useMetric ? '1' : '0');
    } catch (err) {
      failed.push('the units');
    }
    try {
      if (typeof applyMetricUI === 'function') applyMetricUI();
    } catch (err) { /* the labels catch up on the next change */ }
  }

  if (failed.length) {
    _setSavedNote(false);
    if (typeof toast === 'function') {
      toast('Couldn\u2019t save ' + failed.join(' and ') + ' on this device \u2014 the other settings are saved.', 'err', 5000);
    }
    return false;
  }
  _setSavedNote(true);
  _settingsTimers.push(setTimeout(() => _setSavedNote(false), SETTINGS_TIMING.savedNoteMs));
  _settingsTimers.push(setTimeout(closeSettings, SETTINGS_TIMING.closeAfterSaveMs));
  return true;
}


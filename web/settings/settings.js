// The Settings dialog: its own rows (session name, room, units, build) and the
// rows it hosts for other subsystems (branding, storage).
const SETTINGS_TIMING = Object.freeze({ savedNoteMs: 2000, closeAfterSaveMs: 1200 });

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
    return !!_native();
  } catch (err) {
    return false;
  }
}

function openSettings() {
  const modal = _settingsEl('settingsModal');
  if (!modal) return;
  _clearSettingsTimers();
  const nameField = _settingsEl('settingsSessionName');
  const headerName = _settingsEl('sessionName');
  if (nameField && headerName) nameField.value = headerName.value;
  const build = _settingsEl('appBuild');
  const meta = document.querySelector('meta[name="orvane-build"]');
  if (build && meta) build.textContent = meta.getAttribute('content') || '';
  _setSavedNote(false);
  const metric = _settingsEl('settingsMetric');
  if (metric) metric.checked = !!useMetric;
  const venue = _settingsEl('settingsVenue');
  if (venue) venue.value = VENUE;
  const privacy = _settingsEl('privacyRow');
  if (privacy) privacy.style.display = _settingsShowsPrivacy() ? '' : 'none';
  try { _syncStorageStatus(); } catch (err) { /* the row keeps its last state */ }
  try { _syncBrandUI(); } catch (err) { /* the row keeps its last state */ }
  try { _aiSettingsOpening(); } catch (err) { /* the AI rows keep their last state */ }
  modal.classList.add('open');
}

function closeSettings() {
  _clearSettingsTimers();
  const modal = _settingsEl('settingsModal');
  const wasOpen = !!(modal && modal.classList.contains('open'));
  if (modal) modal.classList.remove('open');
  if (wasOpen) _aiSettingsClosed();
}

// Each part of Save reports whether it took effect; "Saved ✓" is shown only
// when all of them did, otherwise the dialog stays open with what failed.
function saveSettings() {
  _clearSettingsTimers();
  const failed = [];
  const nameField = _settingsEl('settingsSessionName');
  const headerName = _settingsEl('sessionName');
  const name = nameField ? nameField.value.trim() : '';
  if (name && headerName && headerName.value !== name) {
    headerName.value = name;
    sessionChanged({ stage: false });
  }

  const metric = _settingsEl('settingsMetric');
  if (metric) {
    useMetric = metric.checked;
    try {
      _store.set(STORAGE_KEYS.metric, useMetric ? '1' : '0');
    } catch (err) {
      failed.push('the units');
    }
    try {
      applyMetricUI();
    } catch (err) { /* the labels catch up on the next change */ }
  }

  if (failed.length) {
    _setSavedNote(false);
    toast('Couldn\u2019t save ' + failed.join(' and ') + ' on this device \u2014 the other settings are saved.', 'err', 5000);
    return false;
  }
  // A key typed here goes to the secure store, which answers later: "Saved"
  // waits for it, and a refused key leaves the dialog open.
  const keyStored = _aiSettingsSave();
  if (!keyStored) {
    _showSettingsSaved();
    return true;
  }
  keyStored.then((stored) => { if (stored) _showSettingsSaved(); }, () => {});
  return true;
}

function _showSettingsSaved() {
  _setSavedNote(true);
  _settingsTimers.push(setTimeout(() => _setSavedNote(false), SETTINGS_TIMING.savedNoteMs));
  _settingsTimers.push(setTimeout(closeSettings, SETTINGS_TIMING.closeAfterSaveMs));
}


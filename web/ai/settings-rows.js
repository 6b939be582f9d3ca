// The AI rows of the Settings dialog: the access choice, the key field and
// the note on where the key is kept. Settings calls these when it opens,
// saves and closes; while Settings is open the AI dialog stays closed and
// comes back on close.

// The AI dialog's tab to reopen when Settings closes, or null.
let _photoModalBehindSettings = null;

function _aiSettingsOpening() {
  const modal = document.getElementById('photoModal');
  if (modal && modal.classList.contains('active')) {
    _photoModalBehindSettings = visionMode;
    modal.classList.remove('active');
  }
  const field = document.getElementById('settingsApiKey');
  if (field) field.value = getApiKey();
  _syncAiModeUI();
  _syncAiCredentialHint();
}

// Stores a key typed in Settings: null when there is none (an empty field
// changes nothing), else a promise of true once the store confirmed it, false
// when it refused it (the user has been told).
function _aiSettingsSave() {
  const field = document.getElementById('settingsApiKey');
  const key = field ? String(field.value || '').trim() : '';
  if (!key) return null;
  _setApiKeyField(key);
  _syncAiModeUI();
  return _aiStoreApiKey(key, true);
}

function _aiSettingsClosed() {
  const field = document.getElementById('settingsApiKey');
  if (field) field.value = '';
  const tab = _photoModalBehindSettings;
  _photoModalBehindSettings = null;
  if (tab) {
    try { openPhotoModal(tab); } catch (err) { /* the dialog stays closed */ }
  }
}

_ROUTE_DIALOGS.set('#ai', () => openPhotoModal());

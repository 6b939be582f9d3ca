// The install hint, the browser's own install prompt and the install links.

const _INSTALL_SHOWN_KEY = 'orvane_install_shown';
const _INSTALL_EVERY_MS = 259200000;
const _INSTALL_HINT_MS = 15000;
const _INSTALL_PROMPT_HINT_DELAY = 400;

// The browser's deferred install prompt, or null.
let _installPrompt = null;
// Offer the hint as soon as the browser provides its install prompt.
let _installWanted = false;
// The page was opened with #install.
let _arrivedToInstall = false;
let _installHintOffered = false;
let _installListenersOn = false;

const _INSTALL_HINTS = Object.freeze({
  prompt: ['📲 Install Orvane as an app: its own icon, no browser bar, works offline backstage.', 'Install', () => installNow()],
  iosOld: ['📲 Get the Orvane app: tap Share, then "Add to Home Screen". Works offline backstage.', 'Show me', () => showInstallCoach()],
  ios: ['📲 Get the Orvane app: tap ⋯ then Share, then "Add to Home Screen". Works offline backstage.', 'Show me', () => showInstallCoach()],
  ipad: ['📲 Get the Orvane app: tap Share ⬆ (top right), then "Add to Home Screen". Works offline backstage.', 'Show me', () => showInstallCoach()],
  iosother: ['📲 Get the Orvane app: Share ⬆, then "Add to Home Screen". Works offline backstage.', 'Show me', () => openInstallPanel()],
  macsafari: ['📲 Add Orvane to your Dock: File → Add to Dock… It opens like a normal app and works offline.', 'How', () => openInstallPanel()],
});

function _iosBefore26() {
  const major = _iosMajor();
  return major >= 1 && major <= 25;
}

function _installHintFor(kind) {
  if (kind === 'ios') return _INSTALL_HINTS[_iosBefore26() ? 'iosOld' : 'ios'];
  return _INSTALL_HINTS[kind] || null;
}

function _installHintDue() {
  const last = Number(_store.get(_INSTALL_SHOWN_KEY) || 0);
  return !(Number.isFinite(last) && Date.now() - last < _INSTALL_EVERY_MS);
}

// Offers the install hint; returns the kind it was shown for, else false.
function _maybeInstallHint(force) {
  try {
    if (!force) {
      if (_isAutomation() || _isStandalone() || _native() || !_isSecurePage()) return false;
      if (!_installHintDue()) return false;
    }
    if (_installHintOffered) return false;
    const kind = _installPlatform();
    if (kind === 'installed' || kind === 'firefox') return false;
    if (kind === 'android' || kind === 'chromium') {
      _installWanted = true;
      return false;
    }
    _installHintOffered = true;
    _store.set(_INSTALL_SHOWN_KEY, String(Date.now()));
    const hint = _installHintFor(kind);
    if (!hint) return false;
    const [text, label, onClick] = hint;
    toast(text, 'info', _INSTALL_HINT_MS, { label, onClick });
    return kind;
  } catch (err) {
    return false;
  }
}

// Uses the waiting install prompt, or opens the install dialog.
async function installNow() {
  const prompt = _installPrompt;
  if (!prompt) {
    openInstallPanel();
    return false;
  }
  _installPrompt = null;
  let accepted = false;
  try {
    await prompt.prompt();
    const choice = await prompt.userChoice;
    accepted = !!(choice && choice.outcome === 'accepted');
    if (accepted) {
      closeInstallPanel();
      toast('Orvane installed. Open it from your dock, Start menu or home screen.', 'ok', 6000);
    }
  } catch (err) { /* a refused prompt leaves the page as it was */ }
  _syncInstallLinks();
  return accepted;
}

function _installModalOpen() {
  const modal = _elById('installModal');
  return !!(modal && modal.classList.contains('active'));
}

function _onBeforeInstallPrompt(event) {
  try {
    event.preventDefault();
    _installPrompt = event;
    if (_installModalOpen()) {
      _installWanted = false;
      openInstallPanel();
    } else if (_installWanted) {
      _installWanted = false;
      setTimeout(() => _maybeInstallHint(true), _INSTALL_PROMPT_HINT_DELAY);
    }
  } catch (err) { /* the browser's own banner may show instead */ }
}

function _onAppInstalled() {
  _installPrompt = null;
  _webStep(closeInstallPanel);
  _webStep(closeInstallCoach);
  _syncInstallLinks();
}

function _listenForInstallPrompt() {
  if (_installListenersOn || _native()) return;
  _installListenersOn = true;
  window.addEventListener('beforeinstallprompt', _onBeforeInstallPrompt);
  window.addEventListener('appinstalled', _onAppInstalled);
}

// Install links show on a secure page that is not already installed.
function _syncInstallLinks() {
  try {
    const show = _isSecurePage() && !_isStandalone() && !_native();
    for (const el of document.querySelectorAll('.install-link')) el.hidden = !show;
  } catch (err) { /* links keep their state */ }
}

// The Settings row's link: Settings closes, the install dialog opens.
function _installFromSettings() {
  _webStep(closeSettings);
  openInstallPanel();
}

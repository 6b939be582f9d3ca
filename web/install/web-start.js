// The start-up steps of the web application: the #install arrival, the
// welcome dialog or the install hint, the install prompt and the offline
// worker. Called once by the start-up sequence, after the address fragment
// has been routed; each step decides for itself whether it applies here.

const _ONBOARDING_DELAY = 350;
const _INSTALL_HINT_DELAY = 850;
const _INSTALL_ARRIVAL_DELAY = 400;

function _arriveToInstall() {
  if (location.hash !== '#install') return false;
  _arrivedToInstall = true;
  _webStep(() => history.replaceState(history.state, '', location.pathname + location.search));
  setTimeout(() => {
    _webStep(() => {
      const kind = _installPlatform();
      if (kind === 'ios' || kind === 'ipad') {
        showInstallCoach();
        return;
      }
      if (kind === 'chromium') _installWanted = true;
      openInstallPanel();
    });
  }, _INSTALL_ARRIVAL_DELAY);
  return true;
}

function _welcomeOrHint() {
  setTimeout(() => {
    let shown = false;
    _webStep(() => { shown = showOnboarding(false); });
    if (!shown) setTimeout(() => _webStep(() => _maybeInstallHint(false)), _INSTALL_HINT_DELAY);
  }, _ONBOARDING_DELAY);
}

// `restored`: a session was restored at start, so no welcome.
function _startWebApp(restored) {
  _onboardingAfterRestore = !!restored;
  _webStep(_listenForInstallPrompt);
  _webStep(_arriveToInstall);
  _welcomeOrHint();
  _webStep(_registerServiceWorker);
}

// Runs one optional step of this subsystem; a failure is ignored.
function _webStep(fn) {
  try {
    fn();
    return true;
  } catch (err) {
    return false;
  }
}

// Address fragments that open something: a shared plot, a shared hall, or a
// dialog named by its fragment. Routed at start, on every fragment change and
// on every launch of the installed web application.

const _ROUTE_DELAY_DIALOG = 300;
const _ROUTE_DELAY_HALL = 400;
// Fragment -> the function that opens its dialog.
const _ROUTE_DIALOGS = new Map();

// The page was opened or navigated to a received hall or to a dialog named by
// its fragment: the welcome of a first start stays away then.
let _arrivedViaLink = false;
let _shareListenersInstalled = false;

function _routeLater(atStart, ms, fn) {
  const run = () => { try { fn(); } catch (e) { /* a route that fails leaves the page as it is */ } };
  if (atStart) setTimeout(run, ms);
  else run();
}

function _handleAppHash(fragment, atStart) {
  const text = String(fragment == null ? '' : fragment);
  const view = _viewHashFrom(text);
  if (view) {
    _openSharedView(view);
    return true;
  }
  const hall = _hallHashFrom(text);
  if (hall) {
    _arrivedViaLink = true;
    _routeLater(atStart, _ROUTE_DELAY_HALL, () => Promise.resolve(_openSharedHall(hall)).catch(() => {}));
    return true;
  }
  const open = _ROUTE_DIALOGS.get(text);
  if (open) {
    _arrivedViaLink = true;
    _dropAddressFragment();
    _routeLater(atStart, _ROUTE_DELAY_DIALOG, () => Promise.resolve(open()).catch(() => {}));
    return true;
  }
  return false;
}

function _routeLaunch(params) {
  try {
    if (params && params.targetURL) _handleAppHash(new URL(String(params.targetURL)).hash, false);
  } catch (e) { /* an unreadable launch address opens the app as it is */ }
}

// Fragment changes, launches of the installed app and connection changes.
function _installShareListeners() {
  if (_shareListenersInstalled || typeof window === 'undefined') return;
  _shareListenersInstalled = true;
  window.addEventListener('hashchange', () => _handleAppHash(location.hash, false));
  try {
    if (window.launchQueue && typeof window.launchQueue.setConsumer === 'function') {
      window.launchQueue.setConsumer(_routeLaunch);
    }
  } catch (e) { /* no launches to route */ }
  window.addEventListener('offline', _onWentOffline);
  window.addEventListener('online', _onCameOnline);
}

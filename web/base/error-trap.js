// The page-wide error trap: the first uncaught error or unhandled rejection of
// a page's life becomes one notification; later ones stay quiet so a failing
// loop cannot bury the page in messages. There is no other error display.

let _errorToastShown = false;
let _errorTrapInstalled = false;

const ERROR_TOAST_PREFIX = 'Something went wrong: ';
const ERROR_TOAST_SUFFIX = ' \u2014 your data is autosaved; reload if the view misbehaves.';
const ERROR_TOAST_SUFFIX_UNSAVED = ' \u2014 your latest changes may not be autosaved; use \u2b07 Save before you reload.';
const ERROR_TOAST_MAX = 90;
const ERROR_TOAST_MS = 7000;

function _errorText(value) {
  try { return String(value); } catch (e) { return ''; }
}

function _onTrappedError(event) {
  if (_errorToastShown) return;
  const message = event && event.message ? _errorText(event.message) : '';
  // Errors from other origins arrive with this opaque text and nothing useful.
  if (!message || /script error/i.test(message)) return;
  _errorToastShown = true;
  try {
    const suffix = _autosaveUpToDate ? ERROR_TOAST_SUFFIX : ERROR_TOAST_SUFFIX_UNSAVED;
    toast(ERROR_TOAST_PREFIX + _cutText(message, ERROR_TOAST_MAX) + suffix, 'err', ERROR_TOAST_MS);
  } catch (e) { /* never let the trap raise an error of its own */ }
}

function _onTrappedRejection(event) {
  if (_errorToastShown) return;
  _errorToastShown = true;
  const reason = event ? event.reason : undefined;
  let text = '';
  try {
    text = (reason && reason.message) ? _errorText(reason.message) : (reason ? _errorText(reason) : '');
  } catch (e) { text = ''; }
  if (!text) text = 'async error';
  try {
    toast(ERROR_TOAST_PREFIX + _cutText(text, ERROR_TOAST_MAX), 'err', ERROR_TOAST_MS);
  } catch (e) { /* as above */ }
}

// Called once by the start-up sequence. The events still reach the web view's
// own error reporting: nothing here cancels them.
function installErrorTrap() {
  if (_errorTrapInstalled) return;
  try {
    window.addEventListener('error', _onTrappedError);
    window.addEventListener('unhandledrejection', _onTrappedRejection);
    _errorTrapInstalled = true;
  } catch (e) { /* a page without the trap still works */ }
}

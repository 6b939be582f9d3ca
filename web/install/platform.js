// Where the page runs and on what: an automated browser, an installed web
// application, the kind of device and browser the install help is written for.

// True when a program drives the browser (its web-driver flag, or a user agent
// naming jsdom or headless Chrome). Dialogs, hints and share sheets stay out
// of such runs.
function _isAutomation() {
  try {
    if (navigator.webdriver) return true;
    return /jsdom|headlesschrome/i.test(String(navigator.userAgent || ''));
  } catch (err) {
    return false;
  }
}

// True when the page runs as an installed web application.
function _isStandalone() {
  try {
    if (navigator.standalone === true) return true;
    return !!(window.matchMedia && window.matchMedia('(display-mode: standalone)').matches);
  } catch (err) {
    return false;
  }
}

function _touchPoints() {
  try {
    return Number(navigator.maxTouchPoints) || 0;
  } catch (err) {
    return 0;
  }
}

function _userAgent() {
  try {
    return String(navigator.userAgent || '');
  } catch (err) {
    return '';
  }
}

// iPhone, iPad or iPod, including an iPad that presents itself as a Mac.
function _isIOS() {
  try {
    const ua = _userAgent();
    if (/iPhone|iPad|iPod/.test(ua)) return true;
    return /Macintosh/.test(ua) && _touchPoints() > 1;
  } catch (err) {
    return false;
  }
}

// The iOS major version named by the user agent, 0 when none is.
function _iosMajor() {
  const m = /OS (\d+)_/.exec(_userAgent());
  return m ? Number(m[1]) : 0;
}

const _IOS_IN_APP = ['FBAN', 'FBAV', 'Instagram', 'Line/', 'LinkedInApp', 'GSA/', 'Snapchat', 'Twitter', 'MicroMessenger', 'Pinterest'];
const _IOS_OTHER_BROWSERS = ['CriOS', 'FxiOS', 'EdgiOS', 'OPiOS'];
const _IOS_KINDS = Object.freeze(['ios', 'ipad', 'iosother', 'iosinapp']);

function _iosKind() {
  const ua = _userAgent();
  if (_IOS_IN_APP.some((s) => ua.includes(s))) return 'iosinapp';
  if (_IOS_OTHER_BROWSERS.some((s) => ua.includes(s))) return 'iosother';
  if (ua.includes('iPad') || (ua.includes('Macintosh') && _touchPoints() > 1)) return 'ipad';
  return 'ios';
}

function _isSecurePage() {
  try {
    return !_native() && location.protocol === 'https:';
  } catch (err) {
    return false;
  }
}

// The platform kind the install help is written for.
function _installPlatform() {
  if (_isStandalone() || _native()) return 'installed';
  if (_installPrompt) return 'prompt';
  if (_isIOS()) return _iosKind();
  const ua = _userAgent();
  if (/android/i.test(ua)) return 'android';
  if (ua.includes('Firefox/')) return 'firefox';
  if (ua.includes('Macintosh') && ua.includes('Safari/') && !/Chrome\/|Chromium\/|Edg\//.test(ua)) return 'macsafari';
  return 'chromium';
}

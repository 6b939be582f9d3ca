// Addresses that leave the application: the system browser inside the host,
// a new tab in a browser, with one notice for every way that can fail.

const _OPEN_FAILED_TEXT = "Couldn't open the browser from here. Copy the address and open it in your browser.";
// A site page linked by bare file name, e.g. "privacy.html".
const _SITE_PAGE_HREF = /^([A-Za-z0-9-]+)\.html$/i;

let _nativeLinksWired = false;

// The host bridge, or null in a browser. Every feature with a host path and a
// browser path decides by this call.
function _native() {
  try {
    return (typeof window !== 'undefined' && window.OrvaneNative) || null;
  } catch (err) {
    return null;
  }
}

function _isWebAddress(url) {
  return url.startsWith('http://') || url.startsWith('https://');
}

function _publicSite() {
  return String(ORVANE_SETTINGS.publicSite || '').replace(/\/+$/, '');
}

// The origin for links to the public site: this page's own origin when it is
// a public https page, else the configured public site (inside the host, on a
// local test server, in an app file opened from disk).
function _siteBase() {
  if (_native()) return _publicSite();
  try {
    const loc = window.location;
    const host = String(loc.hostname || '');
    const local = host.startsWith('localhost') || host.startsWith('127.') || host === '[::1]';
    if (loc.protocol === 'https:' && host && !local) return loc.origin;
  } catch (err) { /* an unreadable location counts as local */ }
  return _publicSite();
}

// Returns true when the address was handed on (or the page navigated to it),
// false when it was refused or failed at once; a later refusal by the host
// shows the failure notice.
function openExternal(url) {
  const address = url == null ? '' : String(url);
  if (!_isWebAddress(address)) return false;
  const bridge = _native();
  if (bridge && typeof bridge.openExternal === 'function') {
    let pending;
    try {
      pending = bridge.openExternal(address);
    } catch (err) {
      _openExternalFailed(address);
      return false;
    }
    if (pending && typeof pending.then === 'function') pending.then(null, () => _openExternalFailed(address));
    return true;
  }
  let opened = null;
  try {
    opened = window.open(address, '_blank');
  } catch (err) {
    opened = null;
  }
  if (opened) {
    try { opened.opener = null; } catch (err) { /* cross-origin already */ }
    return true;
  }
  if (bridge) {
    _openExternalFailed(address);
    return false;
  }
  try {
    window.location.href = address;
    return true;
  } catch (err) {
    return false;
  }
}

function _openExternalFailed(url) {
  toast(_OPEN_FAILED_TEXT, 'info', 9000, {
    label: 'Copy address',
    onClick: async () => {
      let copied = false;
      try {
        copied = (await _copyText(String(url))) === true;
      } catch (err) {
        copied = false;
      }
      if (copied) toast('Address copied', 'ok', 3000);
      else toast("Couldn't copy on this device", 'err', 3000);
    },
  });
}

// The anchor with target "_blank" that holds `node` (itself included), or null.
function _blankAnchorOf(node) {
  for (let el = node; el && el.nodeType !== 9; el = el.parentNode) {
    if (el.nodeType === 1 && String(el.localName || el.tagName || '').toLowerCase() === 'a') {
      return el.getAttribute && el.getAttribute('target') === '_blank' ? el : null;
    }
  }
  return null;
}

function _onNativeLinkClick(event) {
  const anchor = _blankAnchorOf(event.target);
  if (!anchor) return;
  const href = String(anchor.href || '');
  if (!_isWebAddress(href)) return;
  event.preventDefault();
  // Keep the host's own link handler from opening it a second time.
  event.stopPropagation();
  if (typeof event.stopImmediatePropagation === 'function') event.stopImmediatePropagation();
  openExternal(href);
}

// Inside the host: site pages linked by file name open on the public site
// (never from the asset table), and every http(s) link meant for a new window
// goes through openExternal. Called once at start-up; a second call changes
// nothing.
function _nativeLinks() {
  if (!_native() || _nativeLinksWired) return;
  _nativeLinksWired = true;
  const site = _publicSite();
  for (const a of Array.from(document.querySelectorAll('a[target="_blank"]'))) {
    const m = _SITE_PAGE_HREF.exec(a.getAttribute('href') || '');
    if (m) a.setAttribute('href', site + '/' + m[1]);
  }
  document.addEventListener('click', _onNativeLinkClick, true);
}

// View links: the whole session (without its camera) travels in the address
// fragment, so nothing is uploaded. Also the base address of every link the
// page hands out, and the clipboard routine the other link makers share.

const _SHARE_LONG_LINK = 12000;
const _SHARE_DEFAULT_SITE = 'https://orvane.app';
const _SHARE_MSG_NO_MICS = 'Add some mics first, then share the plot.';
const _SHARE_MSG_PACK_FAILED = 'Couldn’t make a link on this device. Use ⬇ Save → App file and send that instead.';
const _SHARE_MSG_COPIED = 'View-only link copied. Paste it into a message or email; it opens this plot in any browser.';

let _shareWarm = false;

// The public web application: the base wherever the page's own address would
// not open for the receiver (inside the host, a file from disk, plain http).
function _sharePublicApp() {
  let site = _SHARE_DEFAULT_SITE;
  try {
    if (typeof ORVANE_SETTINGS !== 'undefined' && ORVANE_SETTINGS.publicSite) site = String(ORVANE_SETTINGS.publicSite);
  } catch (e) { /* the default stands */ }
  return site.replace(/\/+$/, '') + '/app';
}

// loc: {protocol, hostname, origin, pathname}. Pure, for the tests.
function _shareBaseFor(loc, inHost, publicApp) {
  if (inHost || !loc) return publicApp;
  const host = String(loc.hostname || '');
  const local = host === 'localhost' || host === '127.0.0.1';
  const secure = loc.protocol === 'https:';
  if (!(secure || (local && /^https?:$/.test(String(loc.protocol))))) return publicApp;
  return String(loc.origin) + String(loc.pathname || '/');
}

function _shareBase() {
  let inHost = false;
  try { inHost = !!_native(); } catch (e) { inHost = false; }
  let loc = null;
  try { loc = window.location; } catch (e) { loc = null; }
  return _shareBaseFor(loc, inHost, _sharePublicApp());
}

// The note added to a link long enough that chat apps may cut it.
function _shareLongNote(length) {
  if (length <= _SHARE_LONG_LINK) return '';
  return ' It’s long (' + Math.round(length / 1000) + 'k characters), so if a chat app cuts it off, email it or send the app file.';
}

async function _copyText(text) {
  const value = String(text == null ? '' : text);
  try {
    if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
      await navigator.clipboard.writeText(value);
      return true;
    }
  } catch (e) { /* fall back to the copy command */ }
  let area = null;
  try {
    area = document.createElement('textarea');
    area.value = value;
    area.readOnly = true;
    area.setAttribute('aria-hidden', 'true');
    area.style.position = 'fixed';
    area.style.left = '-9999px';
    area.style.top = '0';
    document.body.appendChild(area);
    area.select();
    return document.execCommand('copy') === true;
  } catch (e) {
    return false;
  } finally {
    if (area) { try { area.remove(); } catch (e) { /* already gone */ } }
  }
}

// The first compression of a page is slow on some phones; doing a tiny one
// when the Save menu opens makes the real link come at once.
function _warmShare() {
  if (_shareWarm || typeof CompressionStream !== 'function') return;
  _shareWarm = true;
  try { Promise.resolve(_packSession({ w: 1 })).catch(() => {}); } catch (e) { /* only a warm-up */ }
}

function _shareToast(message, kind, ms, action) {
  try { toast(message, kind, ms, action); } catch (e) { /* never breaks sharing */ }
}

function _shareSheetWanted() {
  try {
    if (typeof navigator.share !== 'function') return false;
    if (navigator.webdriver) return false;
    return typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;
  } catch (e) {
    return false;
  }
}

// 'shared', 'dismissed' or 'failed' (copy the link instead).
async function _shareBySheet(title, url) {
  try {
    await navigator.share({ title, url });
    return 'shared';
  } catch (e) {
    return e && e.name === 'AbortError' ? 'dismissed' : 'failed';
  }
}

async function shareViewLink() {
  const list = Array.isArray(mics) ? mics : [];
  if (!list.length) {
    _shareToast(_SHARE_MSG_NO_MICS, 'info', 3500);
    return;
  }
  const live = _liveSession();
  const name = live.session || '';
  let link;
  try {
    link = _shareBase() + '#view=' + (await _packSession(_viewLinkRecord(live)));
  } catch (e) {
    _shareToast(_SHARE_MSG_PACK_FAILED, 'err', 6000);
    return;
  }
  const long = link.length > _SHARE_LONG_LINK;
  const note = _shareLongNote(link.length);
  if (_shareSheetWanted()) {
    const outcome = await _shareBySheet((name || 'Mic plot') + ' — Orvane', link);
    if (outcome !== 'failed') return;
  }
  if (await _copyText(link)) {
    _shareToast(_SHARE_MSG_COPIED + note, 'ok', long ? 10000 : 6000);
    return;
  }
  _shareToast('Link ready.' + note, 'info', 12000, {
    label: 'Copy link',
    onClick: async () => {
      let copied = false;
      try { copied = await _copyText(link); } catch (e) { copied = false; }
      if (copied) _shareToast('Link copied', 'ok', 3000);
      else _shareToast('Couldn’t copy on this device', 'err', 3000);
    },
  });
}

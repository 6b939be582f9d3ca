// View-only mode: a shared plot on screen. Nothing is autosaved while it
// lasts, so the user's own session stays stored until they keep the copy.

const _VIEW_NAME_MAX = 60;
const _VIEW_MSG_OLD_BROWSER = 'This browser is too old to open shared links (iOS 16.4 or newer, or a current Chrome). Ask for the saved app file instead.';
const _VIEW_MSG_DAMAGED = 'This shared link is incomplete or damaged. Ask for it again, or for the saved app file.';
const _VIEW_MSG_KEPT = 'Saved on this device. Your previous session is in Settings → Earlier versions.';
// Keeping the shared plot overwrites the stored session; without a copy of the
// old one in Earlier versions that would lose the user's work.
const _VIEW_MSG_KEEP_NO_ROOM = 'Couldn’t keep a copy: this device’s storage is full. Your own session is unchanged; use ⬇ Save to keep this plot as a file.';
const _VIEW_MSG_KEEP_NOT_WRITTEN = 'Couldn’t save this plot on this device. Use ⬇ Save to keep it as a file.';
const _VIEW_MSG_KEPT_PARTIAL = 'Saved on this device without its seating: storage is full, so the seating was not saved. Use ⬇ Save to keep everything. Your previous session is in Settings → Earlier versions.';

// A var, so the flag is a property of the global object, shared with anything
// that sets it from outside the scripts (a host or a test) before they run.
// eslint-disable-next-line no-var
var _viewOnly = _viewOnly === true;

// countText, when given, replaces the plain count ("5000 of 6120 mics" when
// the caps left some out).
function _viewBannerText(name, micCount, countText) {
  const n = typeof name === 'string' ? name.trim() : '';
  const who = n ? '“' + _cutText(n, _VIEW_NAME_MAX) + '”' : 'a shared plot';
  const count = countText || micCount + (micCount === 1 ? ' mic' : ' mics');
  return 'Viewing ' + who + ' · ' + count + '. Changes aren’t saved.';
}

function _viewBanner() {
  return typeof document !== 'undefined' ? document.getElementById('viewBanner') : null;
}

function _showViewBanner(text) {
  const banner = _viewBanner();
  if (!banner) return;
  const label = document.getElementById('viewBannerText');
  if (label) label.textContent = text;
  banner.hidden = false;
}

function _dropAddressFragment() {
  try {
    history.replaceState(history.state, '', location.pathname + location.search);
  } catch (e) { /* the address keeps its fragment */ }
}

function _viewTry(fn) {
  try { fn(); } catch (e) { /* the plot on screen matters more */ }
}

async function _openSharedView(linkText) {
  if (!_viewOnly) {
    // The stored record must hold the user's latest change before the shared
    // plot replaces what is on screen.
    _viewTry(() => { _flushAutosave(); });
  }
  _viewOnly = true;
  let rec;
  try {
    rec = await _unpackSession(linkText);
    if (rec === null || typeof rec !== 'object' || Array.isArray(rec) || !Array.isArray(rec.mics)) {
      throw new Error('not a session');
    }
    delete rec.camera;
    _cameraUserSet = false;
    const prepared = applySessionData(rec);
    const count = prepared && Array.isArray(prepared.mics) ? prepared.mics.length : rec.mics.length;
    const name = prepared && typeof prepared.name === 'string' ? prepared.name : rec.session;
    _viewTry(() => { _applyDefaultView(); });
    _viewTry(() => { draw(); });
    const cut = prepared && _loadWasCut(prepared) ? _loadedCountText(prepared) : null;
    _showViewBanner(_viewBannerText(name, count, cut));
    return true;
  } catch (err) {
    _leaveView();
    _viewTry(() => { restoreAutosave(); });
    if (err && err.unsupported) _sessionToast(_VIEW_MSG_OLD_BROWSER, 'err', 9000);
    else _sessionToast(_VIEW_MSG_DAMAGED, 'err', 8000);
    return false;
  }
}

function _leaveView() {
  _viewOnly = false;
  const banner = _viewBanner();
  if (banner) banner.hidden = true;
  let fragment = '';
  try { fragment = String(location.hash || ''); } catch (e) { fragment = ''; }
  if (fragment.startsWith('#view=')) _dropAddressFragment();
}

function keepSharedCopy() {
  if (!_historyKept('shared', undefined)) {
    _sessionToast(_VIEW_MSG_KEEP_NO_ROOM, 'err', 9000);
    return;
  }
  _leaveView();
  const written = _autosaveNow();
  // Inside the host the session is kept once the host has it on the disk.
  if (_hostAutosave()) _autosaveSettled().then(_tellSharedCopyKept);
  else _tellSharedCopyKept(written);
}

function _tellSharedCopyKept(written) {
  if (!written) {
    _sessionToast(_VIEW_MSG_KEEP_NOT_WRITTEN, 'err', 8000);
    return;
  }
  if (written === 'partial') {
    _sessionToast(_VIEW_MSG_KEPT_PARTIAL, 'err', 10000);
    return;
  }
  _sessionToast(_VIEW_MSG_KEPT, 'ok', 7000);
}

function closeSharedView() {
  _cancelAutosave();
  _leaveView();
  try { location.reload(); } catch (e) { /* nothing more to do */ }
}

// Start-up sequence of the document. It runs last, once every subsystem's
// functions and tables exist, and is the only place where the page starts
// doing things by itself: restoring the session, listening, timers.
//
// Every call into another subsystem is guarded with a typeof check, so a page
// built without that subsystem (or with one that fails) still starts; the
// optional steps of _initApp are isolated from each other as well.

// Fresh, unfrozen copies: the live list is edited in place by the editor.
function _sampleMicCopies() {
  return sampleMics.map((m) => ({ ...m }));
}

// True when a session was restored at start; the first-run dialog stays closed then.
let _sessionWasRestored = false;
// The media query list watching the current pixel ratio.
let _dprQuery = null;
let _initAppDone = false;

// Delays of the start-up sequence, measured from _initApp.
const STARTUP_DELAYS = Object.freeze({
  resizes: [150, 500],
});

// Runs one optional step; a failure is swallowed so the sequence goes on.
function _startupStep(fn) {
  try {
    fn();
    return true;
  } catch (err) {
    return false;
  }
}


// Follows the window to a display of another pixel ratio (or a page zoom):
// the query matches only the ratio it was made for, so its change event fires
// once per move and is then replaced by a query for the new ratio.
function _watchDpr() {
  try {
    if (_dprQuery) _dprQuery.removeEventListener('change', _onDprChange);
    _dprQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    _dprQuery.addEventListener('change', _onDprChange);
  } catch (err) {
    _dprQuery = null;
  }
}

function _onDprChange() {
  requestResize();
  _watchDpr();
}

function _isViewLinkAddress() {
  try {
    return !!_viewHashFrom(location.hash);
  } catch (err) {
    return false;
  }
}

// A view link shows a shared plot read-only and must never touch the stored
// session. The flag lives with the share-link code; without it there is no
// read-only mode to protect the autosave, so the page starts normally instead.
function _enterViewOnlyAtStart() {
  if (!_isViewLinkAddress()) return false;
  return _startupStep(() => { _viewOnly = true; });
}

// Restores the stored or embedded session. Any session the sessions code
// hands back (microphones, or seating/panels/name without microphones) is the
// user's work and stays; the samples only fill an otherwise empty start.
function _restoreStoredSession() {
  try {
    return restoreAutosave() === true;
  } catch (err) {
    return false;
  }
}

function _showSampleSession() {
  mics = _sampleMicCopies();
  _startupStep(() => {
    _micsLoadedSnapshot = _sampleMicCopies();
  });
  _renderSessionLists(true);
  _startupStep(saveResetSnapshot);
  // The stage paints the samples when it is sized (_sizeStage).
  if (ctx && _stageSized) _redraw();
  // The samples are stored as the session; autosave itself does nothing
  // while a shared plot is on screen.
  _startupStep(autosave);
}

function _renderSessionLists(withStagePlot) {
  _startupStep(renderMicList);
  _startupStep(renderInputTable);
  if (withStagePlot) _startupStep(buildStagePlotPanel);
}

function _redraw() {
  _startupStep(draw);
}

// The stage's labels use the web fonts: paint again when fonts come in after
// the stage's first paint, unless that paint already had them all.
function _redrawWhenFontsArrive() {
  const fonts = document.fonts;
  if (!fonts) return;
  const whenReady = () => {
    if (_stageSized && !_paintedWithFontsIn) _redraw();
  };
  const again = () => {
    if (_stageSized) _redraw();
  };
  if (fonts.ready && typeof fonts.ready.then === 'function') fonts.ready.then(whenReady, () => {});
  if (typeof fonts.addEventListener === 'function') fonts.addEventListener('loadingdone', again);
}

function _observeCanvasSize() {
  const canvasEl = document.getElementById('stage3d');
  if (!canvasEl || typeof ResizeObserver !== 'function') return;
  const observer = new ResizeObserver(() => requestResize());
  observer.observe(canvasEl);
  if (canvasEl.parentElement) observer.observe(canvasEl.parentElement);
}

// The stage's first paint costs more than all the rest of the page's first
// frame. So that frame shows the header, the toolbar and the lists over the
// empty stage pane, and right after it the stage's canvas is sized to its
// pane and the stage painted, once, with the session, the units and the fonts
// of the start: until then nothing asks it for a paint.
let _stageSized = false;

function _sizeStage() {
  if (_stageSized) return;
  _stageSized = true;
  _startupStep(resizeCanvas);
}

// Runs fn in a task of its own, after the current one (and after a frame
// being rendered in it). A message, not a timer: a paused clock (the page
// tests') does not hold it.
function _inNextTask(fn) {
  if (typeof MessageChannel !== 'function') {
    setTimeout(fn, 0);
    return;
  }
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    fn();
  };
  channel.port2.postMessage(null);
}

// After the first frame; a page that renders no frame before its load event
// (a background tab, a paused clock) has its stage right after that event.
function _sizeStageAfterFirstFrame() {
  if (typeof requestAnimationFrame !== 'function' || document.readyState === 'complete') {
    _sizeStage();
    return;
  }
  requestAnimationFrame(() => {
    // A stage paint asked for meanwhile (a shared plot opened from the
    // address, say) comes later in this frame: the canvas is sized first.
    if (_rafPending) _sizeStage();
    else _inNextTask(_sizeStage);
  });
  window.addEventListener('load', () => _inNextTask(_sizeStage), { once: true });
}

function _resizeNowAndLater() {
  _sizeStageAfterFirstFrame();
  for (const ms of STARTUP_DELAYS.resizes) setTimeout(() => _startupStep(resizeCanvas), ms);
}

// The start-up sequence proper, once the page has been parsed.
function _initApp() {
  if (_initAppDone) return;
  _initAppDone = true;
  _startupStep(_removeNoScriptNotice);
  _startupStep(_addSiteLinks);
  _startupStep(_nativeLinks);
  _startupStep(() => _handleAppHash(location.hash, true));
  _startupStep(() => _startWebApp(_sessionWasRestored));
  _startupStep(_installShareListeners);
  _startupStep(() => setCoordDisplay(idleCoordHTML()));
  _startupStep(_syncAiModeUI);
  _startupStep(_redrawWhenFontsArrive);
  _startupStep(_observeCanvasSize);
  _resizeNowAndLater();
}

function _removeNoScriptNotice() {
  const notice = document.getElementById('noJsFallback');
  if (notice) notice.remove();
}

function _whenParsed(fn) {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', fn);
  else fn();
}

// While the main script runs: state, listeners, lists, the session.
function _startDocument() {
  // Scripts run: the notice for viewers without scripting must not flash.
  _startupStep(() => {
    const notice = document.getElementById('noJsFallback');
    if (notice) notice.hidden = true;
  });
  // The unit labels of the markup; the lists are built below with the
  // stored units, and the stage paints when it is sized.
  _whenParsed(() => _startupStep(() => applyMetricUI({ lists: false })));

  _startupStep(installErrorTrap);
  window.addEventListener('resize', requestResize);
  document.addEventListener('scroll', invalidateCanvasRect, { capture: true, passive: true });
  _watchDpr();
  // The canvas, its drawing context and the stage's mouse gestures, so the
  // restored or sample session can be drawn as soon as it is on stage.
  _startupStep(initStageView);

  _whenParsed(_initApp);
  _renderSessionLists(false);

  const viewOnly = _enterViewOnlyAtStart();
  _sessionWasRestored = viewOnly ? false : _restoreStoredSession();
  if (!_sessionWasRestored) _showSampleSession();

  _startupStep(_initStageTouch);
  _startupStep(_initKeyboard);
  _startupStep(_initPanelDock);
  _startupStep(_setUpSmallScreen);
  _startupStep(_initChrome);
  _startupStep(_initAiAccess);
  _startupStep(_restoreSpotPageOption);
}

if (typeof document !== 'undefined') _startDocument();


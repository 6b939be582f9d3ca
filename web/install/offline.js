// Registration of the offline worker (sw.js) and the notice that a newer
// build is ready.

const _SW_RECHECK_MS = 4000;
let _swUpdateTold = false;

function _swController() {
  try {
    return navigator.serviceWorker.controller || null;
  } catch (err) {
    return null;
  }
}

function _swTellUpdate() {
  if (_swUpdateTold || !_swController()) return false;
  _swUpdateTold = true;
  toast('A newer Orvane is ready — reload to update (your session is autosaved).', 'info', 8000);
  return true;
}

function _pageBuildId() {
  const meta = document.querySelector('meta[name="orvane-build"]');
  return meta ? String(meta.getAttribute('content') || '') : '';
}

// True when the offline caches hold an older build and none of this one.
async function _swCheckBuild() {
  try {
    const build = _pageBuildId();
    if (!build || typeof caches === 'undefined') return false;
    const names = await caches.keys();
    const ours = names.filter((n) => n.startsWith('orvane-'));
    const stale = ours.length > 0 && !ours.some((n) => n.startsWith(`orvane-${build}`));
    if (stale) _swTellUpdate();
    return stale;
  } catch (err) {
    return false;
  }
}

// A new build is news once it has taken over: before that, a reload could
// still be answered by the old worker (the browser holds a new worker back
// while the old one is busy). Only a worker that installs while another
// controls the page counts; the very first one installs for a page that
// already shows the current build.
function _swWatch(worker) {
  if (!worker || !_swController()) return;
  if (worker.state === 'activated') {
    _swTellUpdate();
    return;
  }
  worker.addEventListener('statechange', () => {
    if (worker.state === 'activated') _swTellUpdate();
  });
}

function _swLocalHost() {
  const host = String(location.hostname || '');
  return host === 'localhost' || host === '127.0.0.1' || host === '[::1]';
}

function _registerServiceWorker() {
  try {
    if (!('serviceWorker' in navigator) || _native()) return false;
    if (!_isSecurePage() && !(_isWebPage() && _swLocalHost())) return false;
    const sw = navigator.serviceWorker;
    const controlledAtLoad = !!sw.controller;
    sw.register('sw.js').then((registration) => {
      if (!registration) return;
      _swWatch(registration.waiting);
      _swWatch(registration.installing);
      registration.addEventListener('updatefound', () => _swWatch(registration.installing));
    }, () => {});
    sw.addEventListener('controllerchange', () => {
      if (controlledAtLoad) _swTellUpdate();
    });
    sw.ready.then(() => {
      _swCheckBuild();
      setTimeout(_swCheckBuild, _SW_RECHECK_MS);
    }, () => {});
    return true;
  } catch (err) {
    return false;
  }
}

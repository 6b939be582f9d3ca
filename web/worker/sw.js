// The offline worker of the web deployment. It keeps a fixed list of this
// deployment's own files in a cache named after the build, answers the page's
// same-origin GETs for those files from that cache, and lets everything else
// (the AI provider, the relay, the downloads manifest, any other address) go
// to the network untouched and uncached. The build fills in the build id and
// the file list.
'use strict';

const BUILD_ID = '@BUILD_ID@';
// Changes whenever any file of the deployment changes, so a new worker is
// installed even when the application page itself stayed the same.
const FILES_DIGEST = '@FILES_DIGEST@';
const FILES = ['@FILES@'];
const CACHE = `orvane-${BUILD_ID}`;
const CACHE_PREFIX = 'orvane-';

const SCOPE = new URL(self.registration.scope);
const KEPT = new Set(FILES.map((f) => new URL(f, SCOPE).href));
const PAGE = new URL('app', SCOPE).href;
const NOT_FOUND = new URL('404.html', SCOPE).href;
// Addresses of the application page that navigations may use.
const PAGE_ALIASES = new Set(['./', 'app', 'index.html', 'app.html', 'mic-plot.html'].map((f) => new URL(f, SCOPE).href));

// Only complete answers of this origin are kept: never a redirect, an error
// or an opaque answer.
function keepable(response) {
  return response && response.ok && response.type === 'basic' && !response.redirected;
}

async function fill() {
  const cache = await caches.open(CACHE);
  await Promise.all(FILES.map(async (file) => {
    const url = new URL(file, SCOPE).href;
    const response = await fetch(new Request(url, { cache: 'reload', credentials: 'same-origin' }));
    if (!keepable(response)) throw new Error(`${file}: ${response.status}`);
    await cache.put(url, response);
  }));
}

self.addEventListener('install', (event) => {
  // A new build takes over at once, so the next reload shows it.
  event.waitUntil(fill().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((n) => n.startsWith(CACHE_PREFIX) && n !== CACHE).map((n) => caches.delete(n)));
    await self.clients.claim();
  })());
});

function withoutQuery(url) {
  const u = new URL(url);
  u.search = '';
  u.hash = '';
  return u.href;
}

async function fromCache(key) {
  const cache = await caches.open(CACHE);
  return cache.match(key);
}

async function answer(request) {
  const key = withoutQuery(request.url);
  if (request.mode === 'navigate') {
    const pageKey = PAGE_ALIASES.has(key) ? PAGE : key;
    if (KEPT.has(pageKey) || PAGE_ALIASES.has(key)) {
      const kept = await fromCache(pageKey);
      if (kept) return kept;
    }
    try {
      return await fetch(request);
    } catch (err) {
      const missing = await fromCache(NOT_FOUND);
      if (missing) return missing;
      throw err;
    }
  }
  if (request.url === key && KEPT.has(key)) {
    const kept = await fromCache(key);
    if (kept) return kept;
  }
  return fetch(request);
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== SCOPE.origin) return;
  // The downloads manifest always comes from the network.
  if (url.pathname.endsWith('/latest.json')) return;
  event.respondWith(answer(request));
});

self.addEventListener('message', (event) => {
  if (event.data === 'skipWaiting') self.skipWaiting();
  if (event.data === 'version' && event.source) event.source.postMessage({ build: BUILD_ID, files: FILES_DIGEST });
});

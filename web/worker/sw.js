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

// A path as the static host reads it: percent escapes decoded, empty and "."
// segments dropped, ".." taken back, a final "/" kept. Null when it cannot be
// decoded.
function hostPath(pathname) {
  let text;
  try {
    text = decodeURIComponent(pathname);
  } catch (err) {
    return null;
  }
  const parts = [];
  for (const seg of text.split('/')) {
    if (seg === '..') parts.pop();
    else if (seg && seg !== '.') parts.push(seg);
  }
  const joined = `/${parts.join('/')}`;
  return parts.length && text.endsWith('/') ? `${joined}/` : joined;
}

// Kept files by the path the host serves them at; every address of the
// application page leads to its one copy.
const KEPT_BY_PATH = new Map();
for (const href of KEPT) KEPT_BY_PATH.set(hostPath(new URL(href).pathname), href);
for (const href of PAGE_ALIASES) KEPT_BY_PATH.set(hostPath(new URL(href).pathname), PAGE);

// The cache key of the kept file that the host answers `url` with, or null.
// The host's clean addresses: "/terms" is terms.html, "/guides/" is
// guides/index.html, and a path that names no file may be a page without its
// ".html" or a folder with an index.html.
function keptFor(url) {
  const p = hostPath(new URL(url).pathname);
  if (p === null) return null;
  const tries = p.endsWith('/') ? [`${p}index.html`] : [p, `${p}.html`, `${p}/index.html`];
  for (const t of tries) {
    if (KEPT_BY_PATH.has(t)) return KEPT_BY_PATH.get(t);
  }
  return null;
}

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
  if (request.mode === 'navigate') {
    // A page opened with a query ("./?home", "contact?topic=support") reads
    // the query itself; the file is the same.
    const pageKey = keptFor(withoutQuery(request.url));
    if (pageKey) {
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
  const key = request.url === withoutQuery(request.url) ? keptFor(request.url) : null;
  if (key) {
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

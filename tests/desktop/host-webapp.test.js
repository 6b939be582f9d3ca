'use strict';
// Inside the desktop host the page counts as installed: no site links, no
// install help, no offline worker. Its web fonts come from the asset table,
// so it looks the same with no network.
const test = require('node:test');
const assert = require('node:assert');
const h = require('../support/host');
const { skipUnless } = require('../support/need');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);

let session;
h.sharedDesktop(test, (desktop) => ({ session } = desktop), { skip });

test('none of the web application runs in the host', { skip }, async () => {
  // Past the start-up's delayed steps: the welcome step, the install hint it
  // sets in turn, the stage's resizes. A timer runs only after every timer
  // set before it with the same or a shorter delay, so each of these comes
  // after the page's own.
  await session.runAsync(`const done = arguments[0];
    setTimeout(() => setTimeout(done, Math.max(_INSTALL_HINT_DELAY, ...STARTUP_DELAYS.resizes)), _ONBOARDING_DELAY);`);
  const state = await session.run(`return {
    platform: _installPlatform(),
    siteLinks: document.querySelectorAll('#siteLinks').length,
    addLinks: _addSiteLinks(),
    worker: _registerServiceWorker(),
    hint: _maybeInstallHint(false),
    installRow: document.getElementById('installRow').hidden,
    controlled: !!(navigator.serviceWorker && navigator.serviceWorker.controller),
    toasts: [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent),
  }`);
  assert.deepStrictEqual(state, {
    platform: 'installed', siteLinks: 0, addLinks: false, worker: false, hint: false, installRow: true, controlled: false, toasts: [],
  });
});

test('the web fonts are served from the asset table and used', { skip }, async () => {
  const r = await session.runAsync(`const done = arguments[0];
    Promise.all([fetch('/fonts/dm-mono-latin-400-normal.woff2'), document.fonts.ready]).then(async ([res]) => done({
      status: res.status, type: res.headers.get('content-type'), policy: res.headers.get('content-security-policy'),
      pagePolicy: (await fetch('/index.html')).headers.get('content-security-policy'),
      loaded: [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/"/g, '')),
    }), (e) => done({ error: String(e) }));`);
  assert.strictEqual(r.status, 200, JSON.stringify(r));
  assert.strictEqual(r.type, 'font/woff2');
  assert.strictEqual(r.policy, null);
  assert.match(r.pagePolicy, /; style-src 'self' 'unsafe-inline'; font-src 'self' data:; /);
  assert.ok(r.loaded.includes('DM Mono'), JSON.stringify(r.loaded));
});

'use strict';
// The web deployment as a static host serves it: Chromium's own installability
// check, the offline worker keeping the app working with no network, and a new
// build taking over on reload. The browser is a persistent profile (an
// incognito one cannot install) with its automation markers masked.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');
const { browserOptions, serveDist, HUMAN_UA } = require('../support/browser');

const BUILD = pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'build-web.mjs')).href;

let tmp;
let site;
let context;
let build;
let readSettings;

test.before(async () => {
  ({ build, readSettings } = await import(BUILD));
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-webapp-'));
  build(path.join(tmp, 'web'));
  site = await serveDist(path.join(tmp, 'web'));
  const { executablePath, headless, args, ignoreDefaultArgs } = browserOptions({ human: true });
  context = await chromium.launchPersistentContext(path.join(tmp, 'profile'), {
    executablePath, headless, args, ignoreDefaultArgs, userAgent: HUMAN_UA, viewport: { width: 1300, height: 800 },
  });
  // Nothing leaves the machine.
  await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.fulfill({ status: 204, body: '' }));
});

test.after(async () => {
  if (context) await context.close();
  if (site) await site.close();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

const buildId = (page) => page.evaluate(() => document.querySelector('meta[name="orvane-build"]').content);

async function controlled(page) {
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 20000 });
}

test('installable with no errors, works offline after one visit, and a new build takes over on reload', async () => {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${site.origin}/app`);
  await controlled(page);

  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepStrictEqual(installabilityErrors, []);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepStrictEqual(manifest.errors, []);

  const first = await buildId(page);
  // The first worker is no news: the page already shows its build. Its
  // activation has reached the page, and the build check the page runs once
  // the worker is ready (and again a few seconds later) finds nothing stale.
  await page.waitForFunction(() => navigator.serviceWorker.controller.state === 'activated');
  assert.strictEqual(await page.evaluate(() => _swCheckBuild()), false);
  assert.deepStrictEqual(await page.evaluate(() => [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent).filter((t) => t.startsWith('A newer'))), []);
  const kept = await page.evaluate(async () => {
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith('orvane-')));
    return { names, keys: (await cache.keys()).map((r) => new URL(r.url).pathname) };
  });
  assert.deepStrictEqual(kept.names, [`orvane-${first}`]);
  for (const p of ['/', '/app', '/native-bridge.js', '/manifest.webmanifest', '/icon-192.png', '/fonts/dm-mono-latin-400-normal.woff2', '/contact.html']) {
    assert.ok(kept.keys.includes(p), `${p} is kept for offline use`);
  }
  assert.ok(!kept.keys.includes('/sw.js') && !kept.keys.includes('/sitemap.xml'));

  // Some work of the user's, then the network goes away.
  await page.evaluate(() => { mics[0].name = 'Offline tree'; sessionChanged({ mics: true }); });
  await page.waitForFunction(() => (localStorage.getItem('orvane_autosave') || '').includes('Offline tree'));
  await context.setOffline(true);
  await page.reload();
  assert.strictEqual(await buildId(page), first);
  assert.strictEqual(await page.evaluate(() => mics[0].name), 'Offline tree');
  assert.strictEqual(await page.evaluate(() => document.fonts.check('400 13px "DM Mono"') && [...document.fonts].some((f) => f.family === 'DM Mono' && f.status === 'loaded')), true);
  // An address the worker does not keep fails offline instead of being made up.
  const outside = await page.evaluate(() => fetch('downloads/latest.json').then((r) => r.status, () => 'failed'));
  assert.strictEqual(outside, 'failed');
  await context.setOffline(false);

  // A new build is deployed; the open page hears of it once, and a reload shows it.
  build(path.join(tmp, 'web'), { settings: { ...readSettings(), publicSite: 'https://next.orvane.example' } });
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
  await page.waitForFunction(() => [...document.querySelectorAll('#toast-container .toast-text')].some((t) => t.textContent.startsWith('A newer Orvane is ready')), null, { timeout: 20000 });
  await page.evaluate(() => _swCheckBuild());
  const notices = await page.evaluate(() => [...document.querySelectorAll('#toast-container .toast-text')].filter((t) => t.textContent === 'A newer Orvane is ready — reload to update (your session is autosaved).').length);
  assert.strictEqual(notices, 1);
  await page.reload();
  const second = await buildId(page);
  assert.notStrictEqual(second, first);
  assert.deepStrictEqual(await page.evaluate(() => caches.keys()), [`orvane-${second}`], 'the old build\'s cache is gone');
  assert.strictEqual(await page.evaluate(() => mics[0].name), 'Offline tree', 'the session outlives the update');
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('the worker answers only same-origin GETs and never keeps what it was not told to', async () => {
  const page = await context.newPage();
  await page.goto(`${site.origin}/app`);
  await controlled(page);
  const r = await page.evaluate(async () => {
    const post = await fetch('app', { method: 'POST' }).then((x) => x.status, () => 'failed');
    const unknown = await fetch('not-a-file.txt').then((x) => x.status);
    const names = await caches.keys();
    const keys = [];
    for (const n of names) keys.push(...(await (await caches.open(n)).keys()).map((q) => new URL(q.url).pathname));
    return { post, unknown, names: names.length, kept: keys.filter((k) => k.includes('not-a-file')) };
  });
  // The static server refuses POST itself; the worker let it through rather than answer from the cache.
  assert.deepStrictEqual(r, { post: 405, unknown: 404, names: 1, kept: [] });
  await page.close();
});

test('offline, the site pages open at every address the server serves them at', async () => {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${site.origin}/app`);
  await controlled(page);
  await context.setOffline(true);
  try {
    // [address, the page's heading]; the host's clean addresses first.
    for (const [address, heading] of [
      ['/terms', 'Terms of Service'],
      ['/privacy', 'Privacy Policy'],
      ['/contact?topic=support', 'Contact'],
      ['/privacy.html', 'Privacy Policy'],
      ['/404', 'Page not found'],
      ['/mic-plot', 'Orvane'],
      ['/?home', 'Orvane'],
      // Addresses the server has no page for still get the offline 404 page.
      ['/terms/', 'Page not found'],
      ['/guides/decca-tree', 'Page not found'],
    ]) {
      await page.goto(site.origin + address);
      assert.strictEqual((await page.textContent('h1')).trim(), heading, address);
    }
    // The contact page's own script runs from the offline copy too.
    await page.goto(`${site.origin}/contact?topic=support`);
    assert.strictEqual(await page.inputValue('select[name="topic"]'), 'Support');
    // The footer links, written as the site serves them.
    await page.goto(`${site.origin}/terms`);
    for (const [link, heading] of [['Privacy', 'Privacy Policy'], ['Contact', 'Contact'], ['Terms', 'Terms of Service']]) {
      await page.locator('footer').getByRole('link', { name: link, exact: true }).click();
      await page.waitForFunction((h) => document.querySelector('h1') && document.querySelector('h1').textContent.trim() === h, heading);
    }
  } finally {
    await context.setOffline(false);
  }
  assert.deepStrictEqual(errors, []);
  await page.close();
});

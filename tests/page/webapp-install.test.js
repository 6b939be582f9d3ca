'use strict';
// Install help on a secure page: platform recognition, the hint and its
// three-day rhythm, the coach, the install dialog with the desktop downloads,
// the browser's own prompt, and the site links. The deployment is served under
// an https origin through the browser's request routing, with the automation
// markers masked; the downloads manifest is a fake of the test's own.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { startSession, DIST, HUMAN_UA } = require('../support/browser');

const AXE = path.resolve(__dirname, '..', '..', 'node_modules', 'axe-core', 'axe.min.js');
const SECURE = 'https://orvane.test';
const START = new Date('2026-05-04T10:00:00Z').getTime();
const DAY = 86400000;

const UA = {
  ios17: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1',
  ios26: 'Mozilla/5.0 (iPhone; CPU iPhone OS 26_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 Mobile/15E148 Safari/604.1',
  ipadAsMac: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15',
  criOS: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) CriOS/124.0 Mobile/15E148 Safari/604.1',
  instagram: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 Instagram 330.0',
  android: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36',
  firefox: 'Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0',
  macSafari: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15',
  edge: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36 Edg/124.0',
};

let session;
test.before(async () => { session = await startSession({ human: true }); });
test.after(async () => { await session.close(); });

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.svg': 'image/svg+xml', '.woff2': 'font/woff2', '.webmanifest': 'application/manifest+json' };

// Opens the app on the https origin. touch: maxTouchPoints the device reports.
// latest: the downloads manifest's answer ({ status, body }), or none.
async function openSecure({ ua = HUMAN_UA, touch = 0, storage = {}, hash = '', latest = null, clockAt = START } = {}) {
  const context = await session.browser.newContext({ userAgent: ua, viewport: { width: 1300, height: 800 } });
  const asked = [];
  await context.route(/^https?:\/\//, (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== SECURE) return route.fulfill({ status: 204, body: '' });
    asked.push(url.pathname);
    if (url.pathname === '/downloads/latest.json') {
      return latest ? route.fulfill({ status: latest.status, contentType: 'application/json', body: latest.body }) : route.fulfill({ status: 404, body: '' });
    }
    let file = url.pathname === '/app' ? '/app.html' : url.pathname;
    file = path.join(DIST, file);
    if (!fs.existsSync(file) || fs.statSync(file).isDirectory()) return route.fulfill({ status: 404, body: 'not found' });
    return route.fulfill({ status: 200, contentType: TYPES[path.extname(file)] || 'application/octet-stream', body: fs.readFileSync(file) });
  });
  await context.addInitScript(([points, entries]) => {
    Object.defineProperty(Navigator.prototype, 'maxTouchPoints', { get: () => points });
    if (!sessionStorage.getItem('__seeded')) {
      sessionStorage.setItem('__seeded', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }
  }, [touch, storage]);
  await context.clock.install({ time: clockAt - 1000 });
  await context.clock.pauseAt(clockAt);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${SECURE}/app${hash}`);
  return { page, context, errors, asked };
}

const toasts = (page) => page.evaluate(() => [...document.querySelectorAll('#toast-container .toast')].map((t) => ({
  text: t.querySelector('.toast-text').textContent, action: (t.querySelector('button') || {}).textContent || null,
})));

test('the platform kind follows the user agent and the touch points', async () => {
  const cases = [
    ['ios17', 0, 'ios', 17], ['ios26', 0, 'ios', 26], ['ipadAsMac', 5, 'ipad', 0], ['criOS', 5, 'iosother', 17],
    ['instagram', 5, 'iosinapp', 17], ['android', 5, 'android', 0], ['firefox', 0, 'firefox', 0],
    ['macSafari', 0, 'macsafari', 0], ['edge', 0, 'chromium', 0],
  ];
  for (const [ua, touch, kind, major] of cases) {
    const { page, context } = await openSecure({ ua: UA[ua], touch, storage: { orvane_onboarded: '1' } });
    try {
      assert.deepStrictEqual(await page.evaluate(() => [_installPlatform(), _iosMajor()]), [kind, major], ua);
    } finally {
      await context.close();
    }
  }
});

test('the hint is offered on a secure page at most every three days, with the words for the device', async (t) => {
  const cases = [
    ['iOS 17', UA.ios17, 0, '📲 Get the Orvane app: tap Share, then "Add to Home Screen". Works offline backstage.', 'Show me'],
    ['iOS 26', UA.ios26, 0, '📲 Get the Orvane app: tap ⋯ then Share, then "Add to Home Screen". Works offline backstage.', 'Show me'],
    ['iPad as a Mac', UA.ipadAsMac, 5, '📲 Get the Orvane app: tap Share ⬆ (top right), then "Add to Home Screen". Works offline backstage.', 'Show me'],
    ['Mac Safari', UA.macSafari, 0, '📲 Add Orvane to your Dock: File → Add to Dock… It opens like a normal app and works offline.', 'How'],
  ];
  for (const [name, ua, touch, text, action] of cases) {
    await t.test(name, async () => {
      const { page, context } = await openSecure({ ua, touch, storage: { orvane_onboarded: '1' } });
      try {
        await page.clock.runFor(1150);
        assert.deepStrictEqual(await toasts(page), []);
        await page.clock.runFor(100);
        assert.deepStrictEqual(await toasts(page), [{ text, action }]);
        assert.strictEqual(await page.evaluate(() => localStorage.getItem('orvane_install_shown')), String(START + 1200));
      } finally {
        await context.close();
      }
    });
  }
  await t.test('two days later nothing, four days later again', async () => {
    for (const [later, expected] of [[2 * DAY, 0], [4 * DAY, 1]]) {
      const { page, context } = await openSecure({ ua: UA.ios17, storage: { orvane_onboarded: '1', orvane_install_shown: String(START) }, clockAt: START + later });
      try {
        await page.clock.runFor(2000);
        assert.strictEqual((await toasts(page)).length, expected, `after ${later / DAY} days`);
      } finally {
        await context.close();
      }
    }
  });
  await t.test('an in-app browser gets no hint but the time is recorded; Firefox gets none at all', async () => {
    for (const [ua, recorded] of [[UA.instagram, String(START + 1200)], [UA.firefox, null]]) {
      const { page, context } = await openSecure({ ua, touch: 5, storage: { orvane_onboarded: '1' } });
      try {
        await page.clock.runFor(2000);
        assert.deepStrictEqual(await toasts(page), []);
        assert.strictEqual(await page.evaluate(() => localStorage.getItem('orvane_install_shown')), recorded);
      } finally {
        await context.close();
      }
    }
  });
});

test('the coach points at the share control: bottom arrow on an iPhone, top on an iPad', async () => {
  const cases = [[UA.ios17, 0, '↓', 'coach-bottom'], [UA.ios26, 0, '↘', 'coach-bottom'], [UA.ipadAsMac, 5, '↗', 'coach-top']];
  for (const [ua, touch, arrow, place] of cases) {
    const { page, context } = await openSecure({ ua, touch, storage: { orvane_onboarded: '1' } });
    try {
      await page.clock.runFor(1250);
      await page.click('#toast-container button');
      const r = await page.evaluate(() => ({
        open: document.getElementById('installCoach').classList.contains('active'),
        arrow: document.querySelector('#installCoach .coach-arrow').textContent,
        card: document.querySelector('.install-coach').className,
        focus: document.activeElement.id,
        steps: document.querySelectorAll('.install-coach-steps li').length,
      }));
      assert.deepStrictEqual(r, { open: true, arrow, card: `install-coach ${place}`, focus: 'installCoachOk', steps: 3 });
      await page.keyboard.press('Escape');
      assert.strictEqual(await page.evaluate(() => document.getElementById('installCoach').classList.contains('active')), false);
    } finally {
      await context.close();
    }
  }
});

test('Firefox: the install dialog has its steps, the others, and the desktop downloads from the site manifest', async () => {
  const { page, context, errors, asked } = await openSecure({ ua: UA.firefox, storage: { orvane_onboarded: '1' }, latest: { status: 200, body: '{"commit":"ab c/1"}' } });
  try {
    assert.strictEqual(await page.evaluate(() => openInstallPanel()), 'firefox');
    await page.waitForFunction(() => !document.getElementById('installDesktop').hidden);
    const r = await page.evaluate(() => ({
      here: document.getElementById('installHere').textContent,
      others: [...document.querySelectorAll('#installOtherList .install-step > b:first-child')].map((b) => b.textContent),
      links: [...document.querySelectorAll('#installDesktop a')].map((a) => [a.textContent, a.href]),
      line: document.getElementById('installDesktop').textContent,
    }));
    assert.match(r.here, /^Firefox: Firefox can't install web apps\. Open orvane\.app in Chrome, Edge or Safari/);
    assert.deepStrictEqual(r.others, ['iPhone — Safari:', 'iPad — Safari:', 'iPhone / iPad — Chrome, Edge or Firefox:', 'Inside another app:', 'Android:', 'Mac — Safari:', 'Mac / Windows — Chrome or Edge:']);
    assert.deepStrictEqual(r.links, [
      ['Mac (.dmg)', `${SECURE}/downloads/Orvane.dmg?v=ab%20c%2F1`],
      ['Windows (.exe)', `${SECURE}/downloads/Orvane-Setup.exe?v=ab%20c%2F1`],
    ]);
    assert.strictEqual(r.line, 'Or download the desktop app: Mac (.dmg) · Windows (.exe)');
    assert.ok(asked.includes('/downloads/latest.json'));
    // axe waits on timers of its own.
    await page.clock.resume();
    await page.addScriptTag({ path: AXE });
    const found = await page.evaluate(() => axe.run(document.getElementById('installModal'), { resultTypes: ['violations'] }));
    assert.deepStrictEqual(found.violations.filter((v) => ['serious', 'critical'].includes(v.impact)).map((v) => v.id), []);
    await page.click('#installModal .modal-footer .btn');
    assert.strictEqual(await page.evaluate(() => document.getElementById('installModal').classList.contains('active')), false);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a downloads manifest that fails or is not JSON leaves the line hidden', async () => {
  for (const latest of [{ status: 500, body: '{}' }, { status: 200, body: '<html>' }]) {
    const { page, context } = await openSecure({ ua: UA.edge, storage: { orvane_onboarded: '1' }, latest });
    try {
      const answered = page.waitForResponse(/latest\.json/);
      // The dialog fills the line from the manifest's answer: the promise of
      // that fill is kept, to wait for its end.
      await page.evaluate(() => {
        const fill = _fillDesktopDownloads;
        _fillDesktopDownloads = () => (window.__filled = fill());
      });
      assert.strictEqual(await page.evaluate(() => openInstallPanel()), 'chromium');
      await answered;
      assert.strictEqual(await page.evaluate(() => window.__filled), false);
      assert.strictEqual(await page.evaluate(() => document.getElementById('installDesktop').hidden), true);
    } finally {
      await context.close();
    }
  }
});

test('Chrome: the hint waits for the browser\'s install prompt, then offers Install, and accepting it installs', async () => {
  const { page, context } = await openSecure({ ua: UA.edge, storage: { orvane_onboarded: '1' } });
  try {
    await page.clock.runFor(2000);
    assert.deepStrictEqual(await toasts(page), [], 'no prompt yet, no hint');
    assert.strictEqual(await page.evaluate(() => _installWanted), true);
    // The browser offers its prompt later in the visit (a fake of the browser's event).
    await page.evaluate(() => {
      const e = new Event('beforeinstallprompt', { cancelable: true });
      e.prompt = () => { window.__prompted = true; return Promise.resolve(); };
      e.userChoice = Promise.resolve({ outcome: 'accepted' });
      window.dispatchEvent(e);
      window.__defaultPrevented = e.defaultPrevented;
    });
    assert.strictEqual(await page.evaluate(() => window.__defaultPrevented), true);
    await page.clock.runFor(390);
    assert.deepStrictEqual(await toasts(page), []);
    await page.clock.runFor(20);
    assert.deepStrictEqual(await toasts(page), [{ text: '📲 Install Orvane as an app: its own icon, no browser bar, works offline backstage.', action: 'Install' }]);
    // The dialog for a waiting prompt: the button, and every other kind but Chrome's.
    assert.strictEqual(await page.evaluate(() => openInstallPanel()), 'prompt');
    const others = await page.evaluate(() => [...document.querySelectorAll('#installOtherList .install-step > b:first-child')].map((b) => b.textContent));
    assert.deepStrictEqual(others, ['iPhone — Safari:', 'iPad — Safari:', 'iPhone / iPad — Chrome, Edge or Firefox:', 'Inside another app:', 'Android:', 'Mac — Safari:', 'Firefox:']);
    await page.click('#installNowBtn');
    await page.waitForFunction(() => [...document.querySelectorAll('.toast-text')].some((t) => t.textContent.startsWith('Orvane installed.')));
    assert.deepStrictEqual(await page.evaluate(() => [window.__prompted, _installPrompt, document.getElementById('installModal').classList.contains('active')]), [true, null, false]);
  } finally {
    await context.close();
  }
});

test('#install opens the dialog 400 ms after start, drops the fragment, and shows no welcome', async () => {
  const { page, context } = await openSecure({ ua: UA.edge, hash: '#install' });
  try {
    assert.strictEqual(await page.evaluate(() => location.hash), '');
    await page.clock.runFor(390);
    assert.strictEqual(await page.evaluate(() => document.getElementById('installModal').classList.contains('active')), false);
    await page.clock.runFor(20);
    assert.deepStrictEqual(await page.evaluate(() => [document.getElementById('installModal').classList.contains('active'), _installWanted]), [true, true]);
    await page.clock.runFor(2000);
    assert.strictEqual(await page.evaluate(() => document.getElementById('onboardingModal').classList.contains('active')), false);
  } finally {
    await context.close();
  }
});

test('site links: on a secure page with the install link, on a plain local page without it, opened in new tabs', async () => {
  const { page, context } = await openSecure({ storage: { orvane_onboarded: '1' } });
  try {
    const links = await page.evaluate(() => [...document.querySelectorAll('#siteLinks a')].map((a) => [a.textContent, a.getAttribute('href'), a.target, a.rel, a.offsetParent !== null]));
    assert.deepStrictEqual(links, [
      ['📲 Install app', '#install', '', '', true],
      ['Orvane', './?home', '_blank', 'noopener noreferrer', true],
      ['Terms', 'terms.html', '_blank', 'noopener noreferrer', true],
      ['Privacy', 'privacy.html', '_blank', 'noopener noreferrer', true],
      ['Contact', 'contact.html', '_blank', 'noopener noreferrer', true],
    ]);
    assert.strictEqual(await page.evaluate(() => document.querySelector('#siteLinks').getAttribute('aria-label')), 'About Orvane');
    await page.click('#siteLinks .install-link a');
    assert.strictEqual(await page.evaluate(() => document.getElementById('installModal').classList.contains('active')), true);
    assert.strictEqual(await page.evaluate(() => [_addSiteLinks(), document.querySelectorAll('#siteLinks').length].join()), 'false,1');
  } finally {
    await context.close();
  }
  const local = await session.openPage('/app', { storage: { orvane_onboarded: '1' } });
  try {
    assert.deepStrictEqual(await local.page.evaluate(() => [
      document.querySelectorAll('#siteLinks').length,
      document.querySelector('#siteLinks .install-link').hidden,
      document.getElementById('installRow').hidden,
      _maybeInstallHint(false),
    ]), [1, true, true, false]);
  } finally {
    await local.context.close();
  }
});

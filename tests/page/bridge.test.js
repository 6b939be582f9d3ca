'use strict';
// The bridge and link handling in the real page, with a fake of the host's
// script interface put on the window before any script of the page runs.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const FAILED = "Couldn't open the browser from here. Copy the address and open it in your browser.";

// Runs in the page before its own scripts: a host that records its calls,
// accepts addresses on orvane.app and refuses every other.
function installFakeHost() {
  const calls = [];
  let menuListener = null;
  window.__fakeHost = {
    calls,
    fire: (id) => menuListener && menuListener({ event: 'menu', payload: id }),
  };
  window.__ORVANE_HOST__ = {
    dialog: { open: async () => null, save: async () => null },
    fs: { readTextFile: async () => '', writeFile: async () => {} },
    shell: {
      open: (url) => {
        calls.push(url);
        return /^https:\/\/([a-z0-9-]+\.)*orvane\.app(\/.*)?$/.test(url)
          ? Promise.resolve()
          : Promise.reject(new Error('shell.open: the address failed the validation'));
      },
    },
    event: { listen: (name, cb) => { if (name === 'menu') menuListener = cb; return Promise.resolve(() => {}); } },
  };
}

async function openInHost() {
  const opened = await session.openPage('/index.html', { init: installFakeHost });
  await opened.page.waitForFunction(() => document.readyState === 'complete');
  return opened;
}

test('in a plain browser there is no bridge and site links stay as written', async () => {
  const { page, errors } = await session.openPage();
  const state = await page.evaluate(() => ({
    bridge: typeof window.OrvaneNative,
    native: _native(),
    // Absent from a build without the settings dialog; then nothing to check.
    hrefs: [...document.querySelectorAll('a[target="_blank"]')].map((a) => a.getAttribute('href'))
      .filter((h) => /privacy/.test(h)),
  }));
  assert.strictEqual(state.bridge, 'undefined');
  assert.strictEqual(state.native, null);
  for (const href of state.hrefs) assert.strictEqual(href, 'privacy.html');
  assert.deepStrictEqual(errors, []);
});

test('inside the host the bridge exists and reports the platform', async () => {
  const { page, errors } = await openInHost();
  const state = await page.evaluate(() => ({
    platform: OrvaneNative.platform,
    same: _native() === window.OrvaneNative,
    members: Object.keys(OrvaneNative).sort(),
  }));
  assert.deepStrictEqual(state, { platform: 'linux', same: true, members: ['openExternal', 'openFile', 'platform', 'saveFile'] });
  assert.deepStrictEqual(errors, []);
});

test('a menu event runs the document action of its id and ignores unknown ids', async () => {
  const { page, errors } = await openInHost();
  const seen = await page.evaluate(() => {
    const printed = [];
    // The browser's print, recording what the printout layer holds instead of
    // opening the print dialog.
    window.print = () => {
      const layer = document.getElementById('_printContent');
      printed.push(layer ? layer.textContent.replace(/\s+/g, ' ').slice(0, 40) : null);
    };
    const steps = { start: mics.length };
    window.__fakeHost.fire('new');
    steps.cleared = mics.length;
    window.__fakeHost.fire('undo');
    steps.undone = mics.length;
    window.__fakeHost.fire('print');
    window.__fakeHost.fire('nonsense');
    window.__fakeHost.fire('');
    steps.end = mics.length;
    steps.undoSteps = undoStack.length;
    steps.printed = printed;
    return steps;
  });
  assert.deepStrictEqual({ ...seen, printed: seen.printed.length }, { start: 9, cleared: 0, undone: 9, end: 9, undoSteps: 0, printed: 1 });
  assert.match(seen.printed[0], /MIC PLOT/);
  assert.deepStrictEqual(errors, []);
});

test('inside the host a site link opens the public site in the system browser, not in the page', async () => {
  const { page, errors } = await openInHost();
  const before = page.url();
  const href = await page.evaluate(() => {
    const a = document.querySelector('a[target="_blank"][href*="privacy"]');
    a.click();
    return a.getAttribute('href');
  });
  assert.strictEqual(href, 'https://orvane.app/privacy');
  assert.deepStrictEqual(await page.evaluate(() => window.__fakeHost.calls), ['https://orvane.app/privacy']);
  assert.strictEqual(page.url(), before);
  assert.strictEqual(page.context().pages().length, 1, 'no new window');
  assert.deepStrictEqual(errors, []);
});

test('an address the host refuses shows the notice with "Copy address"', async () => {
  const { page, errors } = await openInHost();
  const answer = await page.evaluate(() => {
    const a = document.createElement('a');
    a.href = 'https://evil.example/x';
    a.target = '_blank';
    a.textContent = 'outside';
    document.body.appendChild(a);
    a.click();
    return { mailto: openExternal('mailto:a@b.c'), calls: window.__fakeHost.calls.slice() };
  });
  assert.deepStrictEqual(answer, { mailto: false, calls: ['https://evil.example/x'] });
  const toast = page.locator('#toast-container .toast', { hasText: FAILED });
  await toast.waitFor();
  assert.strictEqual(await toast.locator('button').textContent(), 'Copy address');
  assert.strictEqual(page.context().pages().length, 1, 'no new window');
  assert.deepStrictEqual(errors, []);
});

'use strict';
// The autosave in Chromium whose profile lies on a small tmpfs that fills up
// (a mount namespace made by `unshare`, no root needed). Chromium's local
// storage still takes the writes and its storage estimate still shows room;
// a failed IndexedDB write is what it reports, and the page warns on it.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { serveDist, browserOptions } = require('../support/browser');
const { skipUnless } = require('../support/need');
const { canMountTmpfs, fillDisk } = require('../support/tmpfs');
const { waitFor } = require('../support/wait');

const skip = skipUnless(canMountTmpfs(), 'needs `unshare --user --map-root-user --mount` to mount a tmpfs');

const WARNING = 'Autosave may not survive: this browser could not write its storage to the disk (it may be full). Free some space, or use ⬇ Save to keep your session in a file.';

// Closes the page as a user closing its tab does; a question before leaving
// is answered "stay". Answers the kind of question asked, or null.
async function leaveAndStay(page) {
  let asked = null;
  const onDialog = (dialog) => { asked = dialog.type(); dialog.dismiss().catch(() => {}); };
  page.once('dialog', onDialog);
  await page.close({ runBeforeUnload: true });
  // A page that asks nothing closes; one that asks stays once answered.
  await waitFor('the page to close or to ask', () => asked || page.isClosed(), 10000);
  page.off('dialog', onDialog);
  return asked;
}

const toasts = (page, kind) => page.$$eval(`#toast-container .toast-${kind} .toast-text`, (els) => els.map((e) => e.textContent));
const status = (page) => page.evaluate(() => { _syncStorageStatus(); return document.getElementById('storageStatus').textContent; });

test('Chromium on a full disk: the autosave warns, Settings says so, and both recover with room', { skip }, async (t) => {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-fulldisk-'));
  const mount = path.join(base, 'disk');
  fs.mkdirSync(mount);
  const pidFile = path.join(base, 'pid');
  // Chromium, started by Playwright through this script, sees `mount` as a
  // tmpfs; the test reaches it through the browser's /proc root.
  const wrapper = path.join(base, 'chromium');
  fs.writeFileSync(wrapper, `#!/bin/sh\nexec unshare --user --map-root-user --mount sh -c 'mount -t tmpfs -o size=48m tmpfs "$0" && echo $$ > "$1" && shift && exec "$@"' ${JSON.stringify(mount)} ${JSON.stringify(pidFile)} ${JSON.stringify(browserOptions().executablePath)} "$@"\n`, { mode: 0o755 });
  const site = await serveDist();
  const { args } = browserOptions();
  const context = await chromium.launchPersistentContext(path.join(mount, 'profile'), {
    executablePath: wrapper, headless: true, args, viewport: { width: 1300, height: 800 },
  });
  t.after(async () => {
    await context.close();
    await site.close();
    fs.rmSync(base, { recursive: true, force: true });
  });
  await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.fulfill({ status: 204, body: '' }));
  const disk = path.join('/proc', fs.readFileSync(pidFile, 'utf8').trim(), 'root', mount);
  const page = context.pages()[0] || await context.newPage();
  await page.goto(site.origin + '/index.html');
  await page.waitForFunction(() => localStorage.getItem('orvane_autosave') && _autosaveTimer === null);
  assert.strictEqual(await page.evaluate(() => _autosaveSettled()), 'full');
  assert.match(await status(page), /^Sessions autosave on this device/);

  fillDisk(disk);
  const estimate = await page.evaluate(() => navigator.storage.estimate().then((e) => e.quota - e.usage));
  assert.ok(estimate > 1e6, 'the estimate still shows room on a full disk (it cannot be the check)');
  await page.evaluate(() => { for (let i = 0; i < 40; i++) placeMicAt(-30 + i, 20); });
  // The database may still take a write into room it holds already (on a
  // busy machine it sometimes does); it reports the full disk on a later one.
  // (Polled from here: waitForFunction takes the promise an async check
  // answers as the condition met, and would not try again.)
  await waitFor('a write the browser reports it could not keep', () => page.evaluate(async () => {
    placeMicAt(0, 30);
    _autosaveNow();
    return (await _autosaveSettled()) === false;
  }), 15000);
  assert.ok(await page.evaluate(() => JSON.parse(localStorage.getItem('orvane_autosave')).mics.length >= 40),
    'local storage takes the write as if nothing were wrong');
  assert.deepStrictEqual(await toasts(page, 'err'), [WARNING]);
  assert.match(await status(page), /^Autosave stopped: this browser could not write its storage to the disk \(it may be full\)\./);
  assert.strictEqual(await page.evaluate(() => _autosaveUpToDate), false);
  // The notice goes; the sign beside ⬇ Save stays, and leaving the page asks.
  assert.ok(await page.isVisible('#autosaveStopped'));
  await page.click('#sessionName');
  const asked = await leaveAndStay(page);
  assert.strictEqual(asked, 'beforeunload');
  assert.ok(!page.isClosed(), 'the page stays when the user stays');

  fs.unlinkSync(path.join(disk, 'filler'));
  await waitFor('a write kept again', () => page.evaluate(async () => { _autosaveNow(); return (await _autosaveSettled()) === 'full'; }), 15000);
  assert.match(await status(page), /^Sessions autosave on this device/);
  assert.ok((await toasts(page, 'ok')).includes('Autosave is working again.'));
  assert.ok(!(await page.isVisible('#autosaveStopped')));
  assert.strictEqual(await leaveAndStay(page), null, 'with everything kept, leaving asks nothing');
});

'use strict';
// The release build is one application per user session: a second launch
// (a click on its icon) hands over to the window already open and ends. It
// does so while that window prints, on a real session bus, without touching
// the print's files and without a GLib warning; the print still arrives.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { startPrintServer, printServerAvailable, pagesWritten } = require('../support/print-server');

const hasBus = (() => {
  try { execFileSync('which', ['dbus-daemon'], { stdio: 'ignore' }); return true; } catch (e) { return false; }
})();
const skip = skipUnless(h.hostIsReleaseBuild(), `needs a release build of the host at ${h.RELEASE_HOST} (scripts/build.sh release)`)
  || skipUnless(printServerAvailable(), 'CUPS (cups-daemon, cups-filters) not installed')
  || skipUnless(hasBus, 'dbus-daemon not installed');

// A session bus of the test's own; resolves with its address and stop().
function startSessionBus() {
  return new Promise((resolve, reject) => {
    const proc = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
    let text = '';
    proc.on('error', reject);
    proc.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve({ address: text.trim(), stop: () => proc.kill('SIGTERM') });
    });
    process.on('exit', () => { try { proc.kill('SIGKILL'); } catch { /* gone */ } });
  });
}

// What GLib prints when the host misuses it (a missing system bus only warns).
const GLIB_WARNINGS = /CRITICAL|assertion/;

test('a second launch while the first window prints hands over, touches nothing, and the print arrives', { skip }, async (t) => {
  let printer;
  const desktop = await h.startDesktop({
    driver: false,
    env: async (profile, atStop) => {
      printer = await startPrintServer();
      atStop(() => printer.stop());
      const bus = await startSessionBus();
      atStop(() => bus.stop());
      return { CUPS_SERVER: printer.socket, DBUS_SESSION_BUS_ADDRESS: bus.address };
    },
  });
  t.after(desktop.stop);
  const { display, env } = desktop;
  const printFolder = path.join(desktop.profile.base, 'cache', 'orvane', 'print');
  const files = () => (fs.existsSync(printFolder) ? fs.readdirSync(printFolder, { recursive: true }) : []);

  const first = h.startHost(env, { binary: h.RELEASE_HOST });
  t.after(() => first.proc.kill('SIGKILL'));
  const [win] = await h.waitFor('the window', () => h.orvaneWindows(display).length && h.orvaneWindows(display), 30000);

  // Ctrl+P until the page, once it listens, opens the print dialog; Return
  // prints on the default printer, which is held still as soon as the pages
  // are being written.
  const stopWatching = printer.pauseWhenRunStarts(printFolder);
  try {
    let pressedAt = 0;
    await h.waitFor('the print dialog', () => {
      if (h.fileDialog(display, 'Print')) return true;
      if (Date.now() - pressedAt > 1500) {
        pressedAt = Date.now();
        h.xdotool(display, 'windowfocus', '--sync', win.id, 'key', 'ctrl+p');
      }
      return false;
    }, 30000);
    await h.keysUntilGone(display, 'Print', [['key', 'Return']], { everyMs: 500 });
    const pages = await pagesWritten(printFolder);

    const second = h.startHost(env, { binary: h.RELEASE_HOST });
    const ended = await Promise.race([second.exited, h.delay(20000).then(() => null)]);
    assert.ok(ended, 'the second launch ended');
    assert.strictEqual(ended.code, 0, ended.stderr);
    assert.doesNotMatch(ended.stderr, GLIB_WARNINGS);
    assert.strictEqual(h.orvaneWindows(display).length, 1, 'one window, the first');
    assert.ok(fs.existsSync(pages) && fs.readFileSync(pages).includes('%%EOF'), 'the print\'s pages are still there');
  } finally {
    stopWatching();
    printer.resume();
  }
  await h.waitFor('the print on paper', () => fs.existsSync(printer.output) && fs.readFileSync(printer.output).includes('%%EOF'), 30000);
  await h.waitFor('the run\'s folder gone with the run', () => files().length === 0, 10000);

  first.proc.kill('SIGTERM');
  const quit = await first.exited;
  assert.strictEqual(quit.code, 0, quit.stderr);
  assert.doesNotMatch(first.stderr(), GLIB_WARNINGS);
});

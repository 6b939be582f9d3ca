'use strict';
// The real host, started as a user would start it: one window, its size,
// place and limits, and an orderly end.
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const h = require('../support/host');
const { skipUnless } = require('../support/need');

const skip = skipUnless(require('node:fs').existsSync(h.HOST), `no host at ${h.HOST} (run scripts/build.sh test)`);

test('one window "Orvane", 1320 x 860, centred, at least 900 x 600', { skip }, async (t) => {
  const { x, env, stop } = await h.startDesktop({ driver: false });
  t.after(stop);
  const host = h.startHost(env);
  t.after(() => host.proc.kill('SIGKILL'));

  // With no window manager (Xvfb), GTK can show the window for a moment at
  // the screen's corner before it moves it to its place: the window's place
  // is where it settles. The screen is 1600 x 1000.
  const centre = [(1600 - 1320) / 2, (1000 - 860) / 2];
  let windows = [];
  try {
    await h.waitFor('the window in the middle of the screen', () => {
      windows = h.orvaneWindows(x.display);
      return windows.length === 1 && windows[0].x === centre[0] && windows[0].y === centre[1];
    }, 30000);
  } catch { /* the assertions below say what was found instead */ }
  assert.strictEqual(windows.length, 1, JSON.stringify(windows));
  const [win] = windows;
  assert.deepStrictEqual([win.width, win.height], [1320, 860]);
  assert.deepStrictEqual([win.x, win.y], centre);
  const hints = execFileSync('xprop', ['-id', win.id, 'WM_NORMAL_HINTS'], { env: { DISPLAY: x.display } }).toString();
  assert.match(hints, /minimum size: 900 by 600/);

  // SIGTERM ends it like Quit: through the page's close, with status 0.
  host.proc.kill('SIGTERM');
  const end = await host.exited;
  assert.strictEqual(end.code, 0, end.stderr);
});

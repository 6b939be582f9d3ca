'use strict';
// Every fatal path of the host ends the process with status 101 and its
// message on stderr, before any window is shown.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const h = require('../support/host');
const { skipUnless } = require('../support/need');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);

test('fatal paths exit with 101 and their messages', { skip }, async (t) => {
  const { x, profile, stop } = await h.startDesktop({ driver: false });
  t.after(stop);
  const cases = [
    ['context-thread', /^unable to create thread with 8MiB stack$/m],
    ['context-panic', /^Orvane: the application context panicked during creation$/m],
    ['app-build', /^error while running Orvane: /m],
    ['window-setup', /^Failed to setup app: /m],
  ];
  for (const [fault, message] of cases) {
    const result = await h.runHost(h.hostEnv(x.display, profile, { ORVANE_TEST_FAULT: fault }));
    assert.strictEqual(result.code, 101, `${fault}: ${result.stderr}`);
    assert.match(result.stderr, message, fault);
    assert.deepStrictEqual(h.orvaneWindows(x.display), [], `${fault} left a window`);
  }
  // The context failures happen before anything else: not even the web data
  // folders are made.
  assert.deepStrictEqual(fs.readdirSync(`${profile.base}/data`), []);
});

test('no display is a fatal build failure, not a crash', { skip: skipUnless(fs.existsSync(h.HOST), `no host at ${h.HOST}`) }, async () => {
  const profile = h.makeProfile();
  try {
    const env = h.hostEnv('', profile);
    delete env.DISPLAY;
    const result = await h.runHost(env);
    assert.strictEqual(result.code, 101, result.stderr);
    assert.match(result.stderr, /^error while running Orvane: /m);
  } finally {
    await profile.remove();
  }
});

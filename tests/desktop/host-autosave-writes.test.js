'use strict';
// Autosave writes on a slow disk: however fast the page sends them, the host
// keeps one write running and only the newest one waiting. The ones in
// between are answered "superseded" at once; the file ends with the newest
// text, and quitting waits for two writes at most.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../support/host');
const { skipUnless } = require('../support/need');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);
const DELAY_MS = 700;

test('a burst of large autosave writes keeps only the newest waiting', { skip }, async (t) => {
  const desktop = await h.startDesktop({ env: () => ({ ORVANE_TEST_AUTOSAVE_DELAY_MS: String(DELAY_MS) }) });
  t.after(desktop.stop);
  const { session } = desktop;
  // The page's own autosave after its start is done first.
  await h.waitFor('the start\'s autosave', () => session.run('return _autosaveTimer === null'), 20000);
  await session.runAsync('_autosaveSettled().then(() => arguments[arguments.length - 1](1))');
  // 40 sessions of 2 MB each, sent without waiting; each answer in order.
  const answers = await session.runAsync(`
    const done = arguments[arguments.length - 1];
    const write = window.__ORVANE_HOST__.autosave.write;
    const pad = 'x'.repeat(2 * 1024 * 1024);
    const sent = [];
    for (let i = 0; i < 40; i++) {
      sent.push(write(JSON.stringify({ session: 'burst ' + i, mics: [], pad })).then((v) => v, (e) => e.code || String(e)));
    }
    Promise.all(sent).then(done);`);
  assert.strictEqual(answers[0], 'saved', 'the first write ran');
  assert.strictEqual(answers[39], 'saved', 'the newest write ran');
  assert.deepStrictEqual([...new Set(answers.slice(1, 39))], ['superseded']);
  const file = path.join(desktop.profile.base, 'data', 'orvane', 'autosave.json');
  assert.strictEqual(JSON.parse(fs.readFileSync(file, 'utf8')).session, 'burst 39');

  // The same burst, then Quit at once: the host ends once the running and
  // the newest write are on the disk, not forty of them.
  await session.run(`
    const write = window.__ORVANE_HOST__.autosave.write;
    const pad = 'y'.repeat(2 * 1024 * 1024);
    for (let i = 0; i < 40; i++) write(JSON.stringify({ session: 'last ' + i, mics: [], pad })).catch(() => {});
    return 1;`);
  const pid = session.hostPid();
  const [win] = h.orvaneWindows(desktop.display);
  const asked = Date.now();
  h.xdotool(desktop.display, 'windowfocus', '--sync', win.id, 'key', 'ctrl+q');
  await h.waitFor('the host to end', () => !h.processAlive(pid), 20000);
  const took = Date.now() - asked;
  assert.ok(took < 10 * DELAY_MS, `quitting took ${took} ms`);
  const stored = JSON.parse(fs.readFileSync(file, 'utf8')).session;
  // The page's own last autosave may come after the burst; the burst's
  // newest was written either way, never one in between.
  assert.ok(stored === 'last 39' || !/^last /.test(stored), stored);
});

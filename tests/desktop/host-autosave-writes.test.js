'use strict';
// Autosave writes on a slow disk: however fast the page sends them, the host
// keeps one write running and only the newest one waiting. The ones in
// between are answered "superseded"; the file ends with the newest text, and
// quitting waits for the writes still to come and no more. The writer is
// held at a gate the test opens once the page has its answers, so nothing
// here depends on how fast the machine is.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../support/host');
const { skipUnless } = require('../support/need');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);

// Sends 40 sessions of 2 MB each without waiting; window.__burst holds each
// answer as it comes, in the order sent.
const BURST = `
  const tag = arguments[0];
  const write = window.__ORVANE_HOST__.autosave.write;
  const pad = tag[0].repeat(2 * 1024 * 1024);
  const answers = window.__burst = new Array(40).fill(null);
  for (let i = 0; i < 40; i++) {
    write(JSON.stringify({ session: tag + ' ' + i, mics: [], pad }))
      .then((v) => v, (e) => e.code || String(e)).then((a) => { answers[i] = a; });
  }
  return 1;`;
const SETTLED = 'return window.__burst.filter((a) => a !== null).length';

test('a burst of large autosave writes keeps only the newest waiting', { skip }, async (t) => {
  // The writes are with the host before Quit: whatever the page answers, or
  // however soon the host stops waiting for it, the quit waits for them.
  const desktop = await h.startGatedDesktop({ open: false, env: () => ({ ORVANE_TEST_QUIT_CHECK_MS: '1' }) });
  t.after(desktop.stop);
  const { session, gate, quitLog } = desktop;
  const file = path.join(desktop.profile.base, 'data', 'orvane', 'autosave.json');
  // The page's own autosave after its start is sent first; it waits at the
  // gate, and the burst behind it.
  await h.waitFor('the start\'s autosave', () => session.run('return _autosaveTimer === null'), 20000);
  await session.run(BURST, 'burst');
  await h.waitFor('the writes in between answered', async () => (await session.run(SETTLED)) >= 38, 20000);
  fs.writeFileSync(gate, '');
  await h.waitFor('every answer', async () => (await session.run(SETTLED)) === 40, 30000);
  const answers = await session.run('return window.__burst');
  assert.deepStrictEqual([...new Set(answers)].sort(), ['saved', 'superseded'], answers.join(', '));
  assert.strictEqual(answers[39], 'saved', 'the newest write ran');
  assert.strictEqual(JSON.parse(fs.readFileSync(file, 'utf8')).session, 'burst 39');

  // The same burst with the gate closed, then Quit: all but two are
  // answered at once, and the host ends once those are on the disk, not
  // before.
  fs.rmSync(gate);
  await session.run(BURST, 'last');
  await h.waitFor('the writes in between answered', async () => (await session.run(SETTLED)) >= 38, 20000);
  assert.ok((await session.run(SETTLED)) <= 39, 'at least the newest write is still to come');
  const pid = session.hostPid();
  h.pressInWindow(desktop.display, 'ctrl+q');
  // The page cannot say its changes are kept before its write is done: the
  // host stops waiting for it and waits for the writes, which cannot end
  // while the gate is shut.
  await h.quitReached(quitLog, 'waiting-for-write');
  assert.ok(h.processAlive(pid), 'the host waits for the writes still to come');
  assert.ok(!h.quitEvents(quitLog).some((e) => e.step === 'done'), 'the host has not ended');
  fs.writeFileSync(gate, '');
  await h.waitFor('the host to end', () => !h.processAlive(pid), 20000);
  const stored = JSON.parse(fs.readFileSync(file, 'utf8')).session;
  // The page's own last autosave may come after the burst; the burst's
  // newest was written either way, never one in between.
  assert.ok(stored === 'last 39' || !/^last /.test(stored), stored);
});

// The page knows its changes are not kept (autosave held until the user
// chooses): Quit asks at once, without waiting for a write still running,
// in the page's words.
test('a page that says its changes are not kept is asked about at once, a write still running or not', { skip }, async (t) => {
  const desktop = await h.startGatedDesktop();
  t.after(desktop.stop);
  const { session, gate, quitLog } = desktop;
  await h.waitFor('the start\'s autosave', () => session.run('return _autosaveTimer === null'), 20000);
  await session.runAsync('_autosaveSettled().then(() => arguments[arguments.length - 1](1))');
  fs.rmSync(gate);
  // A write at the gate, and the page's own autosave held.
  await session.run("window.__ORVANE_HOST__.autosave.write(JSON.stringify({ session: 'held at the gate', mics: [] })); return 1");
  await session.run("_holdAutosave('Held until you choose.', 'Replace it'); return 1");
  const pid = session.hostPid();
  h.pressInWindow(desktop.display, 'ctrl+q');
  await h.waitFor('the question', () => h.fileDialog(desktop.display, 'Not Saved'), 20000);
  const events = h.quitEvents(quitLog);
  assert.deepStrictEqual(events.filter((e) => e.step).map((e) => e.step), ['checking-page', 'asking-about-changes']);
  assert.deepStrictEqual(h.quitQuestions(quitLog).map((q) => q.detail), ['Held until you choose.']);
  fs.writeFileSync(gate, '');
  await h.keysUntilGone(desktop.display, 'Not Saved', [['key', 'Escape']]);
  assert.ok(h.processAlive(pid), 'Cancel keeps the window');
});

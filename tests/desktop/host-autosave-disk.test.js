'use strict';
// The autosave on a data folder that fills up: the host's data folder is a
// small tmpfs of its own (a mount namespace made by `unshare`, no root
// needed), filled while the user works. The user is told at once, Settings
// says so, and what comes back at the next start is the newest session that
// reached the disk; once there is room again, autosaving recovers and the
// last change before Quit is kept.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { canMountTmpfs, fillDisk, tmpfsLauncher, seenBy } = require('../support/tmpfs');

const TMPFS_SIZE = '16m';

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`)
  || skipUnless(canMountTmpfs(), 'needs `unshare --user --map-root-user --mount` to mount a tmpfs');

// The driver, and every host it starts, see the profile's data folder as a
// tmpfs of TMPFS_SIZE; the test reaches it through the driver's /proc root.
const launcher = (profile) => tmpfsLauncher(path.join(profile.base, 'data'), TMPFS_SIZE);

const TOASTS = "return [...document.querySelectorAll('#toast-container .toast')].map((t) => [t.querySelector('.toast-text').textContent, [...t.classList].find((c) => c.startsWith('toast-') && c !== 'toast-text')])";
const NAMES = 'return mics.map((m) => m.name)';
const RENAME = `selectMic(mics[arguments[0]].id); document.getElementById('f_name').value = arguments[1]; saveMic(); closeMicEditor();`;
const ADD_MICS = 'for (let i = 0; i < arguments[0]; i++) placeMicAt(-30 + (i % 30) * 2, 20 + Math.floor(i / 30) * 3);';
const STATUS = "openSettings(); const line = document.getElementById('storageStatus'); const t = line.textContent; closeSettings(); return t;";
const FULL_DISK = 'Couldn’t autosave: the disk is full. Your latest changes are not kept on this computer; free some space, or use ⬇ Save to keep them elsewhere.';
// The full disk as told: by the notice of a rename whose write failed, when
// it is still on screen, else on its own.
const toldFull = (texts) => texts.filter((t) => t === FULL_DISK || t.endsWith(' changed. ' + FULL_DISK));

// The tmpfs as the test sees it.
function dataFolder(driver, profile) {
  return seenBy(driver, path.join(profile.base, 'data'));
}

function storedOnDisk(folder) {
  try {
    return JSON.parse(fs.readFileSync(path.join(folder, 'orvane', 'autosave.json'), 'utf8'));
  } catch {
    return null;
  }
}

const SIGN_SHOWN = "return !document.getElementById('autosaveStopped').hidden";

async function quit(session, display) {
  const pid = session.hostPid();
  assert.ok(pid, 'host process not found');
  h.pressInWindow(display, 'ctrl+q');
  await h.waitFor('the host to end', () => !h.processAlive(pid), 20000);
  await session.close();
}

async function toastsOf(session, kind) {
  return (await session.run(TOASTS)).filter(([, k]) => k === `toast-${kind}`).map(([text]) => text);
}

test('a data folder that fills up: told at once, the newest saved session comes back, autosave recovers', { skip }, async (t) => {
  const desktop = await h.startDesktop({ session: false, launcher });
  t.after(desktop.stop);
  const { driver, profile, x } = desktop;
  const folder = dataFolder(driver, profile);

  // Run 1: a renamed mic reaches the disk; then the disk fills, and a second
  // rename and 40 more mics cannot be kept.
  let session = await driver.newSession();
  const samples = (await session.run(NAMES)).length;
  assert.ok(samples > 1, 'the sample mics are on stage');
  await session.run(RENAME, 0, 'Kept Before Full');
  await h.waitFor('the renamed mic on the disk', () => {
    const rec = storedOnDisk(folder);
    return rec && rec.mics[0].name === 'Kept Before Full';
  });
  assert.deepStrictEqual(await toastsOf(session, 'err'), []);
  assert.match(await session.run(STATUS), /^Sessions autosave on this device/);

  fillDisk(folder);
  // One burst, so one write carries the rename and the mics; the rename's
  // notice is settled by that write's answer, however late it comes.
  const renameAndAdd = `${RENAME} for (let i = 0; i < arguments[2]; i++) placeMicAt(-30 + (i % 30) * 2, 20 + Math.floor(i / 30) * 3);`;
  await session.run(renameAndAdd, 1, 'Lost To Full Disk', 40);
  await h.waitFor('the write of those changes', () => session.run('return _autosaveTimer === null'));
  await session.runAsync('_autosaveSettled().then(() => arguments[arguments.length - 1](true))');
  assert.ok(!(await toastsOf(session, 'ok')).some((t) => t.includes('Lost To Full Disk saved')), 'the rename does not read as saved');
  assert.deepStrictEqual((await toastsOf(session, 'err')).filter((t) => t.includes('Lost To Full Disk')).map((t) => t.replace(/^CH\S* · /, '')),
    ['Lost To Full Disk changed. ' + FULL_DISK], 'the rename\'s notice says that the disk refused it');
  assert.match(await session.run(STATUS), /^Autosave stopped: the disk is full\. Your latest changes are not kept on this device[ .]/);
  assert.strictEqual(await session.run('return _autosaveUpToDate'), false, 'the error notice no longer says the data is autosaved');
  // One warning until a write succeeds again, however many changes follow.
  await session.run(ADD_MICS, 1);
  await h.waitFor('the write of that change', () => session.run('return _autosaveTimer === null'));
  await session.runAsync('_autosaveSettled().then(() => arguments[arguments.length - 1](true))');
  const told = await toastsOf(session, 'err');
  assert.deepStrictEqual(toldFull(told), told);
  assert.strictEqual(told.length, 1, 'one notice of the full disk');
  assert.strictEqual(storedOnDisk(folder).mics[0].name, 'Kept Before Full', 'the old file is whole');
  assert.strictEqual(await session.run(SIGN_SHOWN), true, 'the sign beside Save stays in view');

  // Quitting would lose those changes: the host asks first. Cancel keeps
  // the window; Save a File… saves them where the user says, then quits.
  const pid = session.hostPid();
  h.pressInWindow(x.display, 'ctrl+q');
  await h.keysUntilGone(x.display, 'Not Saved', [['key', 'Escape']]);
  assert.ok(h.processAlive(pid), 'Cancel keeps the window');
  assert.strictEqual((await session.run(NAMES))[1], 'Lost To Full Disk');
  h.pressInWindow(x.display, 'ctrl+w');
  await h.keysUntilGone(x.display, 'Not Saved', [['key', 'alt+s']]);
  const backup = path.join(profile.base, 'home', 'Lost_changes.json');
  await h.answerFileDialog(x.display, 'Save', backup);
  await h.waitFor('the host to end once saved', () => !h.processAlive(pid), 20000);
  await session.close();
  const saved = JSON.parse(fs.readFileSync(backup, 'utf8'));
  assert.strictEqual(saved.mics[1].name, 'Lost To Full Disk');
  assert.strictEqual(saved.mics.length, samples + 41);

  // Run 2, the disk still full: the session that reached the disk comes
  // back, and the user is told again that autosaving does not work. (What
  // the web view let go of as it quit may have left room for the write the
  // start makes; the disk is filled up again first.)
  session = await driver.newSession();
  let names = await session.run(NAMES);
  assert.strictEqual(names.length, samples);
  assert.strictEqual(names[0], 'Kept Before Full');
  assert.notStrictEqual(names[1], 'Lost To Full Disk');
  fillDisk(folder);
  await session.run(ADD_MICS, 1);
  await h.waitFor('the full-disk warning after the start', async () => (await toastsOf(session, 'err')).includes(FULL_DISK));
  await session.run('undo()');

  // Room again: the next change is kept, Settings says so, and a change made
  // just before Quit (written by the page as it closes) reaches the disk.
  fs.unlinkSync(path.join(folder, 'filler'));
  await session.run(ADD_MICS, 40);
  await h.waitFor('autosave working again', async () => (await toastsOf(session, 'ok')).includes('Autosave is working again.'));
  assert.match(await session.run(STATUS), /^Sessions autosave on this device/);
  assert.strictEqual(await session.run('return _autosaveUpToDate'), true);
  assert.strictEqual(storedOnDisk(folder).mics.length, samples + 40);
  await session.run(RENAME, 2, 'Written On Quit');
  await quit(session, x.display);
  assert.strictEqual(storedOnDisk(folder).mics[2].name, 'Written On Quit', 'the last change was on the disk before the host ended');

  // Run 3: everything that was said to be saved is there.
  session = await driver.newSession();
  names = await session.run(NAMES);
  assert.strictEqual(names.length, samples + 40);
  assert.deepStrictEqual(names.slice(0, 3).map((n, i) => (i === 1 ? null : n)), ['Kept Before Full', null, 'Written On Quit']);
  assert.deepStrictEqual(await toastsOf(session, 'err'), []);

  // The disk full again, a change, and Quit: Quit Anyway quits at once.
  fillDisk(folder);
  await session.run(RENAME, 3, 'Given Up');
  await h.waitFor('the full-disk warning', async () => toldFull(await toastsOf(session, 'err')).length > 0);
  const last = session.hostPid();
  h.pressInWindow(x.display, 'ctrl+q');
  await h.keysUntilGone(x.display, 'Not Saved', [['key', 'alt+q']]);
  await h.waitFor('the host to end', () => !h.processAlive(last), 20000);
  await session.close();
  assert.notStrictEqual(storedOnDisk(folder).mics[3].name, 'Given Up');
});

// A host on a data folder of TMPFS_SIZE whose autosave writer waits at a gate
// (a disk that is slow; startGatedDesktop), its first session started and
// the start's own autosave on the disk. `env` adds to the host's
// environment.
async function startSlowDisk(t, env = {}) {
  const desktop = await h.startGatedDesktop({ session: false, launcher, env: () => env });
  t.after(desktop.stop);
  const session = await desktop.driver.newSession();
  t.after(() => session.close());
  await h.waitFor('the start\'s autosave', () => session.run('return _autosaveTimer === null'), 20000);
  await session.runAsync('_autosaveSettled().then(() => arguments[arguments.length - 1](1))');
  return { ...desktop, session, folder: dataFolder(desktop.driver, desktop.profile), pid: session.hostPid() };
}

test('a slow full disk: a change and Quit at once asks first; a page that hangs while saving still lets the user quit', { skip }, async (t) => {
  // The writer waits at a gate the test opens (a disk that is slow): the
  // change's write is still running when the host gives up waiting for the
  // page's answer, and that write decides.
  const { x, gate, quitLog, folder, session, pid } = await startSlowDisk(t);

  // A change, and Quit at once, the write held: the page cannot answer
  // before its write is done, and the host stops waiting for it. Then the
  // disk is full, and the write still running fails.
  fs.rmSync(gate);
  await session.run(RENAME, 0, 'Changed Before Quit');
  h.pressInWindow(x.display, 'ctrl+q');
  await h.quitReached(quitLog, 'waiting-for-write');
  fillDisk(folder);
  fs.writeFileSync(gate, '');
  await h.keysUntilGone(x.display, 'Not Saved', [['key', 'Escape']], { timeoutMs: 40000 });
  assert.deepStrictEqual(h.quitQuestions(quitLog).map((q) => q.detail),
    ['Orvane could not autosave them: the disk is full. Save them to a file, or they are lost when Orvane quits.']);
  assert.ok(h.processAlive(pid), 'Cancel keeps the window');
  assert.strictEqual((await session.run(NAMES))[0], 'Changed Before Quit');

  // The page stops answering (a web process that hangs). The host asks from
  // what it knows; Save a File… then waits for a page that never answers,
  // and Quit offers to quit without it.
  const web = h.webProcessOf(pid);
  assert.ok(web, 'the web process');
  process.kill(web, 'SIGSTOP');
  t.after(() => { try { process.kill(web, 'SIGKILL'); } catch { /* gone */ } });
  const since = h.quitEvents(quitLog).length;
  h.pressInWindow(x.display, 'ctrl+q');
  await h.keysUntilGone(x.display, 'Not Saved', [['key', 'alt+s']], { timeoutMs: 40000 });
  await h.quitReached(quitLog, 'saving-file', { since });
  assert.ok(h.processAlive(pid), 'the host waits for the file');
  h.pressInWindow(x.display, 'ctrl+q');
  await h.keysUntilGone(x.display, 'Saving', [['key', 'alt+q']]);
  await h.waitFor('the host to end', () => !h.processAlive(pid), 20000);
});

// A write that ends after the host stopped waiting for it (the writer held
// at the gate well past the ten seconds): the question it left, "The disk
// has not finished writing them", does not stay once it is no longer true.
// On the disk: the quit the user asked for goes on. Failed: the question
// says why.
for (const { fills, then } of [
  { fills: false, then: 'the quit goes on, the change on the disk' },
  { fills: true, then: 'the question says the disk is full' },
]) {
  test(`a write that lands while its question is open${fills ? ', on a full disk' : ''}: ${then}`, { skip }, async (t) => {
    // The page cannot answer while its write is held, and the write cannot
    // end: the host's two waits end the same way whatever their length.
    const { x, gate, quitLog, folder, session, pid } = await startSlowDisk(t, { ORVANE_TEST_QUIT_CHECK_MS: '1', ORVANE_TEST_QUIT_WRITE_WAIT_MS: '1' });

    fs.rmSync(gate);
    await session.run(RENAME, 0, 'Landed Late');
    // The write is on its way to the host before Quit, held at the gate.
    await h.waitFor('the write sent', () => session.run('return _autosaveTimer === null'), 20000);
    h.pressInWindow(x.display, 'ctrl+q');
    await h.quitAsked(quitLog, 'Not Saved');
    assert.deepStrictEqual(h.quitQuestions(quitLog).map((q) => q.detail),
      ['The disk has not finished writing them. Save them to a file, or they may be lost when Orvane quits.']);
    if (fills) fillDisk(folder);
    fs.writeFileSync(gate, '');
    if (!fills) {
      await h.waitFor('the host to end', () => !h.processAlive(pid), 20000);
      assert.strictEqual(storedOnDisk(folder).mics[0].name, 'Landed Late');
      return;
    }
    await h.waitFor('the question told', () => h.quitEvents(quitLog).some((e) => e.retold), 20000);
    const told = h.quitEvents(quitLog).filter((e) => e.retold || e.asked);
    assert.deepStrictEqual(told.slice(1).map((e) => [e.retold, e.detail]),
      [['Not Saved', 'Orvane could not autosave them: the disk is full. Save them to a file, or they are lost when Orvane quits.']]);
    assert.ok(h.fileDialog(x.display, 'Not Saved'), 'the same question, its words new');
    assert.ok(h.processAlive(pid));
    await h.keysUntilGone(x.display, 'Not Saved', [['key', 'alt+q']]);
    await h.waitFor('the host to end', () => !h.processAlive(pid), 20000);
    assert.notStrictEqual(storedOnDisk(folder).mics[0].name, 'Landed Late');
  });
}

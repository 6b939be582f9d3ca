'use strict';
// What the page stores survives a restart of the host, including a write made
// by the page's pagehide/beforeunload handlers while the host quits; what
// it cannot read is kept, not written over.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../support/host');
const { skipUnless } = require('../support/need');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);

const NAMES = 'return mics.map((m) => m.name)';
const RENAME = `selectMic(mics[arguments[0]].id); document.getElementById('f_name').value = arguments[1]; saveMic(); closeMicEditor();`;
const READ = 'return Object.fromEntries(arguments[0].map((k) => [k, localStorage.getItem(k)]))';
const ARM_QUIT_WRITES = `const tag = arguments[0];
  addEventListener('pagehide', () => localStorage.setItem('orvane_smoke_pagehide', tag));
  addEventListener('beforeunload', () => localStorage.setItem('orvane_smoke_beforeunload', tag));`;

async function quitWith(session, display, how) {
  const pid = session.hostPid();
  assert.ok(pid, 'host process not found');
  if (how === 'keys') {
    const [win] = h.orvaneWindows(display);
    h.xdotool(display, 'windowfocus', '--sync', win.id);
    h.xdotool(display, 'key', 'ctrl+q');
  } else {
    process.kill(pid, 'SIGTERM');
  }
  await h.waitFor('the host to end', () => !h.processAlive(pid), 15000);
  await session.close();
}

test('localStorage and last-moment writes survive Quit and a restart', { skip }, async (t) => {
  const { x, driver, stop } = await h.startDesktop({ session: false });
  t.after(stop);

  // Run 1: a plain write, then Quit with its key while handlers are armed.
  let session = await driver.newSession();
  await session.run('localStorage.setItem("orvane_smoke_plain", "kept")');
  await session.run(ARM_QUIT_WRITES, 'quit-key');
  await quitWith(session, x.display, 'keys');

  // Run 2: everything is there; now end through SIGTERM (logout, kill).
  session = await driver.newSession();
  const keys = ['orvane_smoke_plain', 'orvane_smoke_pagehide', 'orvane_smoke_beforeunload'];
  assert.deepStrictEqual(await session.run(READ, keys), {
    orvane_smoke_plain: 'kept', orvane_smoke_pagehide: 'quit-key', orvane_smoke_beforeunload: 'quit-key',
  });
  await session.run(ARM_QUIT_WRITES, 'terminated');
  await quitWith(session, x.display, 'signal');

  // Run 3.
  session = await driver.newSession();
  assert.deepStrictEqual(await session.run(READ, keys), {
    orvane_smoke_plain: 'kept', orvane_smoke_pagehide: 'terminated', orvane_smoke_beforeunload: 'terminated',
  });
  await session.close();
});

test('a hall saved from the Templates dialog is there after a restart', { skip }, async (t) => {
  const { x, driver, stop } = await h.startDesktop({ session: false });
  t.after(stop);

  let session = await driver.newSession();
  await session.run(`openTemplatesModal(); toggleHallForm(true);
    document.getElementById('hallName').value = 'Brennick Hall'; saveHallFromForm()`);
  await quitWith(session, x.display, 'keys');

  session = await driver.newSession();
  const card = await session.run(`openTemplatesModal();
    return [...document.querySelectorAll('#tplHallGrid .tpl-name')].map((el) => el.textContent)`);
  assert.deepStrictEqual(card, ['Brennick Hall']);
  const loaded = await session.run(`loadHallById(loadHalls()[0].id);
    return document.querySelector('#toast-container .toast:last-child .toast-text').textContent`);
  assert.strictEqual(loaded, 'Brennick Hall loaded · 89 seats · house mics already on the plot');
  await session.close();
});

test('an autosave file the host cannot read is kept aside whole, told, and never written over', { skip }, async (t) => {
  const damaged = '{"session":"Gala","mics":[{"id":"m1","name":"Main L"},{"id":"m2","na';
  let folder;
  const { driver, stop } = await h.startDesktop({
    session: false,
    env: (profile) => {
      folder = path.join(profile.base, 'data', 'orvane');
      fs.mkdirSync(folder, { recursive: true });
      fs.writeFileSync(path.join(folder, 'autosave.json'), damaged);
      return {};
    },
  });
  t.after(stop);
  const session = await driver.newSession();
  t.after(() => session.close());
  const kept = fs.readdirSync(folder).filter((name) => /^autosave-unreadable-\d{8}-\d{6}\.json$/.test(name));
  assert.strictEqual(kept.length, 1, fs.readdirSync(folder).join(', '));
  assert.strictEqual(fs.readFileSync(path.join(folder, kept[0]), 'utf8'), damaged);
  const told = await session.run("return [...document.querySelectorAll('#toast-container .toast-err .toast-text')].map((t) => t.textContent)");
  assert.deepStrictEqual(told, ['The autosaved session could not be read, so Orvane starts with the sample plot. The unreadable text is kept aside on this device.']);
  // The samples are autosaved in its place; the kept file stays as it was.
  await h.waitFor('the new autosave', () => fs.existsSync(path.join(folder, 'autosave.json')), 15000);
  assert.strictEqual(JSON.parse(fs.readFileSync(path.join(folder, 'autosave.json'), 'utf8')).mics.length > 0, true);
  assert.strictEqual(fs.readFileSync(path.join(folder, kept[0]), 'utf8'), damaged);
});

test('a link named autosave.json is never read or written through: every file it leads to keeps its bytes and its place', { skip }, async (t) => {
  const { x, driver, profile, stop } = await h.startDesktop({ session: false });
  t.after(stop);
  const folder = path.join(profile.base, 'data', 'orvane');
  const home = path.join(profile.base, 'home');
  fs.mkdirSync(folder, { recursive: true });
  const targets = [
    ['Elsewhere.json', JSON.stringify({ _v: 4, session: 'Elsewhere', mics: [{ id: 'e1', name: 'Elsewhere Mic', x: 0, z: 5 }] })],
    // A name the user gave it, told as text.
    ['damaged <b>"Gala" & Co.json', '{ not json'],
    ['.bashrc', 'export PATH="$HOME/bin:$PATH"\n'],
  ];
  for (const [name, text] of targets) fs.writeFileSync(path.join(home, name), text);
  for (const [name] of targets) {
    const target = path.join(home, name);
    fs.rmSync(path.join(folder, 'autosave.json'), { force: true });
    fs.symlinkSync(target, path.join(folder, 'autosave.json'));
    const session = await driver.newSession();
    const found = await session.run('return OrvaneNative.unreadableAutosave');
    assert.strictEqual(found.link, true, name);
    assert.match(found.keptAs, /^autosave-link-\d{8}-\d{6}(-\d+)?\.json$/);
    assert.strictEqual(fs.readlinkSync(path.join(folder, found.keptAs)), target, 'the link is kept, leading where it did');
    assert.ok(!(await session.run(NAMES)).includes('Elsewhere Mic'), 'the session it leads to is not shown');
    // The notice names the file the link led to and the data folder, and
    // stays until closed; Settings says it too.
    assert.deepStrictEqual([found.linkTarget, found.folder], [target, folder], name);
    const told = await session.run(`return [...document.querySelectorAll('#toast-container .toast')].map((t) => ({
      text: t.querySelector('.toast-text').textContent, stays: !!t.querySelector('.toast-close') }))`);
    const notice = told.find((t) => t.text.startsWith(`Orvane’s autosave file was a link to ${target}. `));
    assert.ok(notice, JSON.stringify(told));
    assert.ok(notice.text.includes(`kept the link in Orvane’s data folder (${folder}) as ${found.keptAs}.`), notice.text);
    assert.ok(notice.text.includes(`To work on the session in ${target}, use File ▸ Open… and choose that file.`), notice.text);
    assert.strictEqual(notice.stays, true);
    assert.strictEqual(await session.run("return document.querySelectorAll('#toast-container b').length"), 0, 'the name is text');
    assert.strictEqual(await session.run("openSettings(); const note = document.getElementById('storageLinkNote'); closeSettings(); return note.hidden ? null : note.textContent"),
      `At start, Orvane’s autosave file was a link to ${target}. That file is as it was; the link is kept in Orvane’s data folder (${folder}) as ${found.keptAs}. Open its session with File ▸ Open….`);
    await session.run(RENAME, 0, `Edited with ${name}`);
    await h.waitFor('the edit in the data folder', () => {
      try {
        return fs.lstatSync(path.join(folder, 'autosave.json')).isFile()
          && JSON.parse(fs.readFileSync(path.join(folder, 'autosave.json'), 'utf8')).mics[0].name === `Edited with ${name}`;
      } catch { return false; }
    }, 15000);
    await quitWith(session, x.display, 'keys');
    for (const [other, bytes] of targets) {
      assert.ok(fs.lstatSync(path.join(home, other)).isFile(), `${other} is where it was`);
      assert.strictEqual(fs.readFileSync(path.join(home, other), 'utf8'), bytes, `${other} keeps its bytes`);
    }
  }
  assert.deepStrictEqual(fs.readdirSync(home).filter((n) => targets.some(([name]) => n === name)).sort(), targets.map(([n]) => n).sort());
});

// A data folder on a file system that refuses renameat2's flags (the Linux
// NFS client, eCryptfs, FUSE: EINVAL), and one that has no hard links either
// (FUSE, CIFS). The host is given such a file system
// (tests/support/network_locks.cpp): what cannot be used is still kept
// aside, never replacing a name, and autosave works from the start.
const FILE_SYSTEM_SHIM = path.join(path.dirname(h.HOST), 'orvane-test-network-locks.so');
for (const [system, shimEnv] of [
  ['refuses rename flags', { ORVANE_TEST_RENAME_FLAGS: 'refused' }],
  ['refuses rename flags and hard links', { ORVANE_TEST_RENAME_FLAGS: 'refused', ORVANE_TEST_HARD_LINKS: 'refused' }],
]) {
  test(`on a file system that ${system}, a link and an unreadable file are each kept aside and autosave works`, {
    skip: skip || skipUnless(fs.existsSync(FILE_SYSTEM_SHIM), `needs ${FILE_SYSTEM_SHIM} (scripts/build.sh test)`),
  }, async (t) => {
    const { x, driver, profile, stop } = await h.startDesktop({
      session: false,
      env: () => ({ LD_PRELOAD: FILE_SYSTEM_SHIM, ...shimEnv }),
    });
    t.after(stop);
    const folder = path.join(profile.base, 'data', 'orvane');
    const home = path.join(profile.base, 'home');
    fs.mkdirSync(folder, { recursive: true });
    const elsewhere = path.join(home, 'Elsewhere.json');
    const elsewhereText = JSON.stringify({ _v: 4, session: 'Elsewhere', mics: [{ id: 'e1', name: 'Elsewhere Mic', x: 0, z: 5 }] });
    fs.writeFileSync(elsewhere, elsewhereText);
    const damaged = '{"session":"Gala","mics":[{"id":"m1","name":"Main L"},{"id":"m2","na';
    for (const [what, prepare, keptName, check] of [
      ['a link to a session elsewhere', () => fs.symlinkSync(elsewhere, path.join(folder, 'autosave.json')), /^autosave-link-\d{8}-\d{6}(-\d+)?\.json$/,
        (kept) => assert.strictEqual(fs.readlinkSync(kept), elsewhere, 'the link is kept, leading where it did')],
      ['an unreadable file', () => fs.writeFileSync(path.join(folder, 'autosave.json'), damaged), /^autosave-unreadable-\d{8}-\d{6}(-\d+)?\.json$/,
        (kept) => assert.strictEqual(fs.readFileSync(kept, 'utf8'), damaged, 'kept whole')],
    ]) {
      fs.rmSync(path.join(folder, 'autosave.json'), { force: true });
      prepare();
      const before = new Set(fs.readdirSync(folder));
      const session = await driver.newSession();
      const found = await session.run('return OrvaneNative.unreadableAutosave');
      assert.match(found.keptAs, keptName, what);
      assert.ok(!before.has(found.keptAs), `${what}: kept under a name nothing had`);
      check(path.join(folder, found.keptAs));
      // Autosave works: an edit reaches a file of the host's own.
      await session.run(RENAME, 0, `Edited after ${what}`);
      await h.waitFor(`the edit on the disk after ${what}`, () => {
        try {
          return fs.lstatSync(path.join(folder, 'autosave.json')).isFile()
            && JSON.parse(fs.readFileSync(path.join(folder, 'autosave.json'), 'utf8')).mics[0].name === `Edited after ${what}`;
        } catch { return false; }
      }, 15000);
      assert.strictEqual(await session.run("return document.getElementById('autosaveStopped').hidden"), true, `${what}: no sign that autosave stopped`);
      await quitWith(session, x.display, 'keys');
      check(path.join(folder, found.keptAs));
      assert.ok(fs.lstatSync(elsewhere).isFile(), 'the session elsewhere is where it was');
      assert.strictEqual(fs.readFileSync(elsewhere, 'utf8'), elsewhereText, 'the session elsewhere keeps its bytes');
    }
  });
}

'use strict';
// A print run's files belong to the process printing them: another Orvane
// process on the same cache folder, starting and quitting while a print
// waits for the printer, leaves that print alone; and a print folder that is
// a link is never followed, whatever the host prints or clears away.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { startPrintServer, printServerAvailable, pagesWritten } = require('../support/print-server');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`)
  || skipUnless(printServerAvailable(), 'CUPS (cups-daemon, cups-filters) not installed');

const listTree = (folder) => (fs.existsSync(folder) ? fs.readdirSync(folder, { recursive: true }).sort() : []);

// Prints the mic plot on the default printer: the print dialog, Return.
async function printToPrinter(desktop, session) {
  await session.run("printChecked('plot'); return 1");
  await h.keysUntilGone(desktop.display, 'Print', [['key', 'Return']], { everyMs: 500 });
}

// A host with a printer of the test's own and a temporary folder of its own
// ($TMPDIR); `setup(profile)` prepares the profile and answers what else the
// host's environment has.
async function desktopWithPrinter(t, setup = () => ({})) {
  let printer;
  let tmp;
  const desktop = await h.startDesktop({
    session: false,
    env: async (profile, atStop) => {
      printer = await startPrintServer();
      atStop(() => printer.stop());
      tmp = path.join(profile.base, 'tmp');
      fs.mkdirSync(tmp);
      return { CUPS_SERVER: printer.socket, TMPDIR: tmp, ...setup(profile) };
    },
  });
  t.after(desktop.stop);
  return { desktop, printer, tmp };
}

// Prints the mic plot on the printer, waits for it on paper and the run to
// be over (nothing said), runs `meanwhile`, then quits.
async function printThenQuit({ desktop, printer }, meanwhile = () => {}) {
  const session = await desktop.driver.newSession();
  const pid = session.hostPid();
  try {
    await printToPrinter(desktop, session);
    await h.waitFor('the print on paper', printer.printed, 30000);
    await h.waitFor('the run over', async () => !(await session.run("return !!document.getElementById('_printContent')")), 30000);
    assert.deepStrictEqual(await session.run("return [...document.querySelectorAll('.toast .toast-text')].map((t) => t.textContent)"), []);
    await meanwhile();
    const [win] = h.orvaneWindows(desktop.display);
    h.xdotool(desktop.display, 'windowfocus', '--sync', win.id);
    h.xdotool(desktop.display, 'key', 'ctrl+q');
    await h.waitFor('the host to end', () => !h.processAlive(pid), 15000);
  } finally {
    await session.close();
  }
}

test('another Orvane process on the same cache folder starts and quits while a print waits: the print arrives', { skip }, async (t) => {
  let printer;
  const desktop = await h.startDesktop({
    session: false,
    env: async (profile, atStop) => {
      printer = await startPrintServer();
      atStop(() => printer.stop());
      return { CUPS_SERVER: printer.socket };
    },
  });
  t.after(desktop.stop);
  const printFolder = path.join(desktop.profile.base, 'cache', 'orvane', 'print');
  const session = await desktop.driver.newSession();
  t.after(() => session.close());
  const stopWatching = printer.pauseWhenRunStarts(printFolder);
  try {
    await printToPrinter(desktop, session);
    const pages = await pagesWritten(printFolder);

    // The second process: its own window on the same folders, then Quit,
    // pressed again until it ends (a window just shown may not take keys yet).
    const first = h.orvaneWindows(desktop.display).map((w) => w.id);
    const second = h.startHost(desktop.env);
    let exited = false;
    second.exited.then(() => { exited = true; });
    const win = await h.waitFor('the second window', () => h.orvaneWindows(desktop.display).find((w) => !first.includes(w.id)), 30000);
    let pressedAt = 0;
    await h.waitFor('the second process to quit', () => {
      if (exited) return true;
      if (Date.now() - pressedAt > 1000) {
        pressedAt = Date.now();
        try { h.xdotool(desktop.display, 'windowfocus', '--sync', win.id, 'key', 'ctrl+q'); } catch { /* gone meanwhile */ }
      }
      return false;
    }, 30000);
    const ended = await second.exited;
    assert.strictEqual(ended.code, 0, ended.stderr);
    assert.doesNotMatch(ended.stderr, /CRITICAL|assertion/, 'no GLib criticals at quit');
    assert.ok(fs.existsSync(pages) && fs.readFileSync(pages).includes('%%EOF'), 'the first process\'s pages are still there');
  } finally {
    stopWatching();
    printer.resume();
  }
  await h.waitFor('the print on paper', printer.printed, 30000);
  await h.waitFor('the run\'s folder gone with the run', () => listTree(printFolder).length === 0, 10000);
});

test('a print folder that is a link is never followed: the folder it leads to keeps every file', { skip }, async (t) => {
  let precious;
  const run = await desktopWithPrinter(t, (profile) => {
    precious = path.join(profile.base, 'home', 'Precious');
    fs.mkdirSync(path.join(precious, 'run-Ab12Cd'), { recursive: true });
    fs.mkdirSync(path.join(precious, 'Mahler'));
    fs.writeFileSync(path.join(precious, 'score.pdf'), 'score');
    fs.writeFileSync(path.join(precious, 'Mahler', 'plot.json'), '{}');
    fs.writeFileSync(path.join(precious, 'run-Ab12Cd', 'orvane-print.pdf'), 'not the host\'s');
    fs.mkdirSync(path.join(profile.base, 'cache', 'orvane'), { recursive: true });
    fs.symlinkSync(precious, path.join(profile.base, 'cache', 'orvane', 'print'));
    return {};
  });
  const before = listTree(precious);
  await printThenQuit(run, () => assert.deepStrictEqual(listTree(run.tmp), [], 'the run\'s own folder went with it'));
  assert.deepStrictEqual(listTree(precious), before);
  assert.strictEqual(fs.readFileSync(path.join(precious, 'score.pdf'), 'utf8'), 'score');
});

// On a network home: NFS (and CIFS) grants an exclusive lock only on a file
// opened for writing, and a mount without its lock daemon grants none. The
// host is given such locks (tests/support/network_locks.cpp); a print still
// reaches the printer, its run's folder is made where it can be (the print
// folder, else the temporary folder) and nothing is left behind.
const NETWORK_LOCKS = path.join(path.dirname(h.HOST), 'orvane-test-network-locks.so');
for (const [mode, runsIn] of [['nfs', 'print'], ['no-lock-daemon', 'tmp']]) {
  test(`on a network home (${mode}) a print reaches the printer and leaves nothing behind`, {
    skip: skip || skipUnless(fs.existsSync(NETWORK_LOCKS), `needs ${NETWORK_LOCKS} (scripts/build.sh test)`),
  }, async (t) => {
    const run = await desktopWithPrinter(t, () => ({ LD_PRELOAD: NETWORK_LOCKS, ORVANE_TEST_NETWORK_LOCKS: mode }));
    const printFolder = path.join(run.desktop.profile.base, 'cache', 'orvane', 'print');
    fs.mkdirSync(printFolder, { recursive: true });
    // Where the run's folder was made, seen as it appears: it goes with the run.
    const made = new Set();
    const watchers = [['print', printFolder], ['tmp', run.tmp]].map(([where, folder]) => fs.watch(folder, (type, name) => {
      if (/^(run|orvane-print)-/.test(String(name))) made.add(where);
    }));
    t.after(() => watchers.forEach((w) => w.close()));
    await printThenQuit(run);
    // (Without a lock daemon, the folder is first made in the print folder,
    // then, not to be locked there, removed again.)
    assert.ok(made.has(runsIn) && (runsIn === 'tmp' || !made.has('tmp')), `the run was made in ${[...made]}`);
    assert.deepStrictEqual(listTree(printFolder), []);
    assert.deepStrictEqual(listTree(run.tmp).filter((name) => /^orvane-print-/.test(name)), []);
  });
}

// Where no lock can be had, a start judges a run by its owner record alone.
// A record written in another pid namespace (a sandboxed or containerised
// Orvane sharing the folders) names a process this one cannot look for: that
// run stays. A run of an ended process here goes.
test('without locks, a start keeps the runs of another pid namespace and clears away those of ended processes here', {
  skip: skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`)
    || skipUnless(fs.existsSync(NETWORK_LOCKS), `needs ${NETWORK_LOCKS} (scripts/build.sh test)`),
}, async (t) => {
  const boot = fs.readFileSync('/proc/sys/kernel/random/boot_id', 'utf8').trim();
  const namespace = String(fs.statSync('/proc/self/ns/pid').ino);
  const ended = require('node:child_process').spawnSync('true').pid;
  let tmp;
  const runs = {
    'orvane-print-Cont01': `${boot} ${ended} 12345 ${Number(namespace) + 1}\n`,
    'orvane-print-Cont02': `${boot}  ${process.pid}  1  1\n`,
    'orvane-print-Gone01': `${boot} ${ended} 12345 ${namespace}\n`,
    'orvane-print-Gone02': `${boot} ${ended} 12345\n`,
  };
  const desktop = await h.startDesktop({
    session: false,
    env: (profile) => {
      tmp = path.join(profile.base, 'tmp');
      for (const [name, record] of Object.entries(runs)) {
        fs.mkdirSync(path.join(tmp, name), { recursive: true });
        fs.writeFileSync(path.join(tmp, name, 'orvane-print.pdf'), '%PDF-1.5\n');
        fs.writeFileSync(path.join(tmp, name, '.owner'), record);
      }
      return { TMPDIR: tmp, LD_PRELOAD: NETWORK_LOCKS, ORVANE_TEST_NETWORK_LOCKS: 'no-lock-daemon' };
    },
  });
  t.after(desktop.stop);
  const session = await desktop.driver.newSession();
  t.after(() => session.close());
  assert.deepStrictEqual(listTree(tmp).filter((name) => /^orvane-print-[^/]*$/.test(name)), ['orvane-print-Cont01', 'orvane-print-Cont02']);
  for (const name of ['orvane-print-Cont01', 'orvane-print-Cont02']) {
    assert.strictEqual(fs.readFileSync(path.join(tmp, name, 'orvane-print.pdf'), 'utf8'), '%PDF-1.5\n');
    assert.strictEqual(fs.readFileSync(path.join(tmp, name, '.owner'), 'utf8'), runs[name]);
  }
});

'use strict';
// A print run of the real host always ends and leaves nothing behind: a
// second print while one runs, a printer that stops answering, quitting while
// the pages go to the printer, and what an earlier run left behind. The
// printer is a print server of the test's own, held still (SIGSTOP) the
// moment the host starts writing the pages for it.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { startPrintServer, printServerAvailable } = require('../support/print-server');

const hasPoppler = ['pdftotext'].every((tool) => {
  try { execFileSync('which', [tool], { stdio: 'ignore' }); return true; } catch (e) { return false; }
});
const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`)
  || skipUnless(hasPoppler, 'poppler-utils not installed')
  || skipUnless(printServerAvailable(), 'CUPS (cups-daemon, cups-filters) not installed');

// Long enough for the pages to be written on a busy machine; short enough to
// wait for.
const RUN_LIMIT_MS = 12000;

let desktop;
let printer;
let printFolder;
let leftovers;
h.sharedDesktop(test, (d) => { desktop = d; }, {
  skip,
  session: false,
  env: async (profile, atStop) => {
    printer = await startPrintServer();
    atStop(() => printer.stop());
    // What a run of a host that crashed left behind.
    printFolder = path.join(profile.base, 'cache', 'orvane', 'print');
    fs.mkdirSync(path.join(printFolder, 'run-Ab12Cd'), { recursive: true });
    leftovers = [path.join(printFolder, 'run-Ab12Cd', 'orvane-print.pdf'), path.join(printFolder, 'orvane-print-Xy34Zw.pdf')];
    for (const file of leftovers) fs.writeFileSync(file, '%PDF-1.5\n');
    return { CUPS_SERVER: printer.socket, ORVANE_TEST_PRINT_TIMEOUT_MS: String(RUN_LIMIT_MS) };
  },
});

const toasts = (session) => session.run("return [...document.querySelectorAll('.toast .toast-text')].map((t) => t.textContent)");
const layer = (session) => session.run("const c = document.getElementById('_printContent'); return c ? c.textContent.slice(0, 400) : null");
const folderEntries = () => (fs.existsSync(printFolder) ? fs.readdirSync(printFolder, { recursive: true }) : []);

// Prints the mic plot on the printer and holds the print server still as
// soon as the host starts on the pages (its run's folder appears): the job
// then never reaches the printer. Resolves once the pages are written.
async function printHeld(session) {
  fs.mkdirSync(printFolder, { recursive: true });
  const watcher = fs.watch(printFolder, () => {
    if (folderEntries().some((name) => name.startsWith('run-'))) {
      printer.pause();
      watcher.close();
    }
  });
  try {
    await session.run("printChecked('plot'); return 1");
    await h.keysUntilGone(desktop.display, 'Print', [['key', 'Return']], { everyMs: 500 });
    await h.waitFor('the pages written for the printer', () => folderEntries().some((name) => /orvane-print\.pdf$/.test(name)
      && fs.readFileSync(path.join(printFolder, name)).includes('%%EOF')), 30000);
  } finally {
    watcher.close();
  }
}

test('what an earlier run left behind is gone once the host has started', { skip }, async (t) => {
  const session = await desktop.driver.newSession();
  t.after(() => session.close());
  for (const file of leftovers) assert.ok(!fs.existsSync(file), `${file} removed`);
  assert.deepStrictEqual(folderEntries(), []);
});

test('a second print while the dialog is open keeps the first and says so; the host refuses it too', { skip }, async (t) => {
  const session = await desktop.driver.newSession();
  t.after(() => session.close());
  await session.run("printChecked('plot'); return 1");
  await h.waitFor('the print dialog', () => h.fileDialog(desktop.display, 'Print'), 20000);
  await session.run('printStagePlot(); return 1');
  assert.match(await layer(session), /MIC PLOT/);
  assert.deepStrictEqual(await toasts(session), ['A print is still in progress.']);
  // Asked directly, the host refuses with the code the page knows.
  const refused = await session.runAsync('const done = arguments[arguments.length - 1]; window.print().then((v) => done("resolved " + v), (e) => done(e.code));');
  assert.strictEqual(refused, 'busy');
  assert.match(await layer(session), /MIC PLOT/, 'the refused print left the first one\'s layer alone');
  await h.keysUntilGone(desktop.display, 'Print', [['key', 'Escape']]);
  await h.waitFor('the print layer removed', async () => (await layer(session)) === null, 10000);
});

test('a job the printer never takes ends the run in time; the next print reaches the printer', { skip }, async (t) => {
  const session = await desktop.driver.newSession();
  t.after(() => session.close());
  try {
    await printHeld(session);
    await h.waitFor('the print to give up', async () => (await toasts(session)).length > 0, RUN_LIMIT_MS + 20000);
    assert.deepStrictEqual(await toasts(session), ["Couldn't print: the print job did not finish in time."]);
    assert.strictEqual(await layer(session), null);
    assert.deepStrictEqual(folderEntries(), [], 'the run took its files with it');
  } finally {
    printer.resume();
  }
  // The held job may still reach the printer now; the next print's is what counts.
  await h.waitFor('the held job to settle', () => !fs.existsSync(printer.output) || fs.readFileSync(printer.output).includes('%%EOF'), 30000);
  fs.rmSync(printer.output, { force: true });
  await session.run("document.querySelectorAll('.toast').forEach((t) => t.remove()); printChecked('list'); return 1");
  await h.keysUntilGone(desktop.display, 'Print', [['key', 'Return']], { everyMs: 500 });
  await h.waitFor('the printed input list', () => fs.existsSync(printer.output) && fs.readFileSync(printer.output).includes('%%EOF'), 30000);
  await h.waitFor('the print layer removed', async () => (await layer(session)) === null, 30000);
  const words = execFileSync('pdftotext', [printer.output, '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
  assert.ok(words.includes('INPUTLIST'), words.slice(0, 200));
  assert.deepStrictEqual(await toasts(session), []);
  assert.deepStrictEqual(folderEntries(), []);
});

for (const how of ['Ctrl+Q', 'Ctrl+W', 'SIGTERM']) {
  test(`quitting with ${how} while the pages go to the printer leaves no file behind`, { skip }, async () => {
    const session = await desktop.driver.newSession();
    const pid = session.hostPid();
    try {
      await printHeld(session);
      assert.ok(folderEntries().length > 0);
      if (how === 'SIGTERM') {
        process.kill(pid, 'SIGTERM');
      } else {
        const [win] = h.orvaneWindows(desktop.display);
        h.xdotool(desktop.display, 'windowfocus', '--sync', win.id);
        h.xdotool(desktop.display, 'key', how === 'Ctrl+Q' ? 'ctrl+q' : 'ctrl+w');
      }
      await h.waitFor('the host to end', () => !h.processAlive(pid), 15000);
      assert.deepStrictEqual(folderEntries(), []);
    } finally {
      printer.resume();
      await session.close();
    }
  });
}

test('ending the host while its print dialog is open ends the run with it', { skip }, async () => {
  const session = await desktop.driver.newSession();
  const pid = session.hostPid();
  try {
    await session.run("printChecked('plot'); return 1");
    await h.waitFor('the print dialog', () => h.fileDialog(desktop.display, 'Print'), 20000);
    process.kill(pid, 'SIGTERM');
    await h.waitFor('the host to end', () => !h.processAlive(pid), 15000);
    assert.deepStrictEqual(folderEntries(), []);
  } finally {
    await session.close();
  }
});

'use strict';
// A print run of the real host always ends, says what really happened and
// leaves nothing behind: a second print while one runs, a printer that never
// confirms the job, quitting while the pages go to the printer, and what an
// earlier run left behind. The printer is a print server of the test's own,
// held still (SIGSTOP) the moment the host starts writing the pages for it.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { startPrintServer, printServerAvailable, pagesWritten } = require('../support/print-server');

const hasPoppler = ['pdftotext'].every((tool) => {
  try { execFileSync('which', [tool], { stdio: 'ignore' }); return true; } catch (e) { return false; }
});
const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`)
  || skipUnless(hasPoppler, 'poppler-utils not installed')
  || skipUnless(printServerAvailable(), 'CUPS (cups-daemon, cups-filters) not installed');

const NOT_CONFIRMED = "The printer has not confirmed the print job. It may still print: check the printer's queue before you print again.";

let desktop;
let printer;
let printFolder;
let temporary;
let linkTarget;
let linkTargetTree;
// The run's time limit for a job sent to the printer ends when the test
// makes this file (ORVANE_TEST_PRINT_LIMIT_GATE), not by the clock.
let limitGate;
let quitLog;
// A link named as a run in the temporary folder: neither it nor what it
// leads to is the host's to remove.
const LINKED_RUN = 'orvane-print-L1nk00';
// Not named as the host names its runs: never the host's to remove.
const STRAY = 'orvane-print-Xy34Zw.pdf';
h.sharedDesktop(test, (d) => { desktop = d; }, {
  skip,
  session: false,
  env: async (profile, atStop) => {
    printer = await startPrintServer();
    atStop(() => printer.stop());
    // What the run of a host that crashed left behind, and a file of
    // someone else's.
    printFolder = path.join(profile.base, 'cache', 'orvane', 'print');
    fs.mkdirSync(path.join(printFolder, 'run-Ab12Cd'), { recursive: true });
    fs.writeFileSync(path.join(printFolder, 'run-Ab12Cd', 'orvane-print.pdf'), '%PDF-1.5\n');
    fs.writeFileSync(path.join(printFolder, STRAY), '%PDF-1.5\n');
    temporary = path.join(profile.base, 'tmp');
    linkTarget = path.join(profile.base, 'home', 'Scores');
    fs.mkdirSync(path.join(linkTarget, 'Mahler'), { recursive: true });
    fs.writeFileSync(path.join(linkTarget, 'orvane-print.pdf'), 'a score');
    fs.writeFileSync(path.join(linkTarget, 'Mahler', 'plot.json'), '{}');
    linkTargetTree = fs.readdirSync(linkTarget, { recursive: true }).sort();
    fs.mkdirSync(temporary);
    fs.symlinkSync(linkTarget, path.join(temporary, LINKED_RUN));
    limitGate = path.join(profile.base, 'print-limit');
    quitLog = path.join(profile.base, 'quit.log');
    return { CUPS_SERVER: printer.socket, ORVANE_TEST_PRINT_LIMIT_GATE: limitGate, ORVANE_TEST_QUIT_LOG: quitLog, TMPDIR: temporary };
  },
});

const toasts = (session) => session.run("return [...document.querySelectorAll('.toast .toast-text')].map((t) => t.textContent)");
const clearToasts = (session) => session.run("document.querySelectorAll('.toast').forEach((t) => t.remove()); return 1");
const layer = (session) => session.run("const c = document.getElementById('_printContent'); return c ? c.textContent.slice(0, 400) : null");
const folderEntries = () => (fs.existsSync(printFolder) ? fs.readdirSync(printFolder, { recursive: true }) : []);
const runs = () => folderEntries().filter((name) => /^run-[^/]*$/.test(name));

// Prints the mic plot on the printer and holds the print server still as
// soon as the host starts on the pages (its run's folder appears): the job
// then never reaches the printer. Resolves once the pages are written.
async function printHeld(session) {
  fs.rmSync(printer.output, { force: true });
  fs.rmSync(limitGate, { force: true });
  const stopWatching = printer.pauseWhenRunStarts(printFolder);
  try {
    await session.run("printChecked('plot'); return 1");
    await h.keysUntilGone(desktop.display, 'Print', [['key', 'Return']], { everyMs: 500 });
    await pagesWritten(printFolder);
  } finally {
    stopWatching();
  }
}

const pressInWindow = (key) => h.pressInWindow(desktop.display, key);

// The colours in the stage's canvas as the screen shows it.
async function stageColours(session) {
  const box = await session.run("const r = document.getElementById('stage3d').getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map(Math.round)");
  const [win] = h.orvaneWindows(desktop.display);
  const [left, top, width, height] = box;
  const crop = `${width - 40}x${height - 40}+${win.x + left + 20}+${win.y + top + 20}`;
  return Number(execFileSync('sh', ['-c', `import -window root -crop ${crop} png:- | convert png:- -format %k info:`],
    { env: { ...process.env, DISPLAY: desktop.display } }).toString());
}

test('at start, only the runs of ended processes are cleared away', { skip }, async (t) => {
  const session = await desktop.driver.newSession();
  t.after(() => session.close());
  assert.deepStrictEqual(folderEntries(), [STRAY]);
  assert.strictEqual(fs.readlinkSync(path.join(temporary, LINKED_RUN)), linkTarget, 'the link named as a run stays');
  assert.deepStrictEqual(fs.readdirSync(linkTarget, { recursive: true }).sort(), linkTargetTree);
  assert.strictEqual(fs.readFileSync(path.join(linkTarget, 'orvane-print.pdf'), 'utf8'), 'a score');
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

test('while the job waits for the printer the stage is back; a job never confirmed may still print, and says so', { skip }, async (t) => {
  const session = await desktop.driver.newSession();
  t.after(() => session.close());
  const before = await stageColours(session);
  try {
    await printHeld(session);
    // The pages are written: the page's part is over while the run waits.
    await h.waitFor('the print layer gone while the job waits', async () => (await layer(session)) === null, 10000);
    await h.waitFor('the stage drawn again', async () => (await stageColours(session)) > before / 2, 10000);
    await session.run('printStagePlot(); return 1');
    assert.deepStrictEqual(await toasts(session), ['A print is still in progress.']);
    assert.strictEqual(await layer(session), null);
    await clearToasts(session);

    fs.writeFileSync(limitGate, '');
    await h.waitFor('the print to give up', async () => (await toasts(session)).length > 0, 20000);
    assert.deepStrictEqual(await toasts(session), [NOT_CONFIRMED]);
    assert.deepStrictEqual(runs(), [], 'the run took its files with it');
  } finally {
    printer.resume();
  }
  // The job the printer never confirmed does print once it goes on: the
  // message told the truth.
  await h.waitFor('the held job printed', printer.printed, 30000);
  fs.rmSync(printer.output, { force: true });
  fs.rmSync(limitGate);
  await clearToasts(session);
  await session.run("printChecked('list'); return 1");
  await h.keysUntilGone(desktop.display, 'Print', [['key', 'Return']], { everyMs: 500 });
  await h.waitFor('the printed input list', printer.printed, 30000);
  await h.waitFor('the print layer removed', async () => (await layer(session)) === null, 30000);
  const words = execFileSync('pdftotext', [printer.output, '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
  assert.ok(words.includes('INPUTLIST'), words.slice(0, 200));
  assert.deepStrictEqual(await toasts(session), []);
  assert.deepStrictEqual(runs(), []);
});

for (const key of ['ctrl+q', 'ctrl+w']) {
  test(`${key} while the pages go to the printer asks first; Cancel keeps the print, which arrives`, { skip }, async (t) => {
    const session = await desktop.driver.newSession();
    t.after(() => session.close());
    const pid = session.hostPid();
    try {
      await printHeld(session);
      pressInWindow(key);
      await h.keysUntilGone(desktop.display, 'Printing', [['key', 'Escape']]);
      assert.ok(h.processAlive(pid));
      assert.strictEqual(runs().length, 1);
    } finally {
      printer.resume();
    }
    await h.waitFor('the print on paper', printer.printed, 30000);
    assert.ok(h.processAlive(pid), 'the window stays');
    assert.deepStrictEqual(await toasts(session), []);
  });
}

test('quitting while the pages go to the printer: Quit Anyway ends it and its files; waiting quits once the printer has it', { skip }, async () => {
  // Quit Anyway.
  let session = await desktop.driver.newSession();
  let pid = session.hostPid();
  try {
    await printHeld(session);
    pressInWindow('ctrl+q');
    await h.keysUntilGone(desktop.display, 'Printing', [['key', 'alt+q']]);
    await h.waitFor('the host to end', () => !h.processAlive(pid), 15000);
    assert.deepStrictEqual(runs(), []);
  } finally {
    printer.resume();
    await session.close();
  }

  // Waiting in the question: the printer takes the job, the host quits.
  session = await desktop.driver.newSession();
  pid = session.hostPid();
  try {
    await printHeld(session);
    pressInWindow('ctrl+q');
    await h.waitFor('the question', () => h.fileDialog(desktop.display, 'Printing'), 20000);
    printer.resume();
    await h.waitFor('the print on paper', printer.printed, 30000);
    await h.waitFor('the host to end by itself', () => !h.processAlive(pid), 20000);
    assert.deepStrictEqual(runs(), []);
  } finally {
    printer.resume();
    await session.close();
  }
});

test('waiting in the print question until the printer is given up on: Orvane says it stayed open, and why', { skip }, async () => {
  const session = await desktop.driver.newSession();
  const pid = session.hostPid();
  try {
    await printHeld(session);
    fs.writeFileSync(quitLog, '');
    pressInWindow('ctrl+q');
    await h.quitAsked(quitLog, 'Printing');
    // The run's time limit ends while the user waits in the question: it
    // goes, and the next one says why Orvane did not quit.
    fs.writeFileSync(limitGate, '');
    await h.keysUntilGone(desktop.display, 'Print Not Confirmed', [['key', 'Escape']]);
    assert.strictEqual(h.fileDialog(desktop.display, 'Printing'), null, 'the first question went');
    assert.ok(h.processAlive(pid), 'Stay Open keeps the window');
    assert.deepStrictEqual(await toasts(session), [NOT_CONFIRMED]);
    assert.deepStrictEqual(runs(), []);
  } finally {
    printer.resume();
  }
  await h.waitFor('the held job printed', printer.printed, 30000);
  await session.close();
});

test('the session ending (SIGTERM) while the pages go to the printer asks nothing and leaves no file behind', { skip }, async () => {
  const session = await desktop.driver.newSession();
  const pid = session.hostPid();
  try {
    await printHeld(session);
    process.kill(pid, 'SIGTERM');
    await h.waitFor('the host to end', () => !h.processAlive(pid), 15000);
    assert.deepStrictEqual(runs(), []);
    assert.deepStrictEqual(folderEntries(), [STRAY]);
  } finally {
    printer.resume();
    await session.close();
  }
});

test('ending the host while its print dialog is open ends the run with it', { skip }, async () => {
  const session = await desktop.driver.newSession();
  const pid = session.hostPid();
  try {
    await session.run("printChecked('plot'); return 1");
    await h.waitFor('the print dialog', () => h.fileDialog(desktop.display, 'Print'), 20000);
    // Nothing has been written yet (the pages come after Print): no run
    // folder, and what was there is as it was.
    assert.deepStrictEqual(folderEntries(), [STRAY]);
    process.kill(pid, 'SIGTERM');
    await h.waitFor('the host to end', () => !h.processAlive(pid), 15000);
    assert.deepStrictEqual(folderEntries(), [STRAY]);
    assert.strictEqual(h.fileDialog(desktop.display, 'Print'), null, 'the dialog went with the host');
  } finally {
    await session.close();
  }
});

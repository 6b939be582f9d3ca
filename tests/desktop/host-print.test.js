'use strict';
// Printing from the real host: the paper size and orientation the printout
// asks for, at 100 %, so the plan's stated scale holds on the paper. The
// test build's print-to-file hook goes through GTK's file printer, which has
// another name in each language: in English and in German.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { pdfWords } = require('../support/pdf');
const { PRINT_LOCALES } = require('../support/print-locales');
const { canMountTmpfs, fillDisk, tmpfsLauncher, seenBy } = require('../support/tmpfs');

const hasPoppler = ['pdfinfo', 'pdftotext'].every((tool) => {
  try { execFileSync('which', [tool], { stdio: 'ignore' }); return true; } catch (e) { return false; }
});
const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`)
  || skipUnless(hasPoppler, 'poppler-utils not installed');

for (const locale of PRINT_LOCALES) {
  test.describe(`printing in ${locale.name}`, () => {
    let session;
    let printTarget;
    h.sharedDesktop(test, (desktop) => ({ session } = desktop), {
      skip,
      env: (profile) => {
        printTarget = path.join(profile.base, 'printed.pdf');
        return { ...locale.env, ORVANE_TEST_PRINT_TO: printTarget };
      },
      keepProfile: Boolean(process.env.KEEP_PRINT_PDF),
    });

    // Prints through the page's own print path and waits for the whole PDF.
    async function printed(script) {
      fs.rmSync(printTarget, { force: true });
      const value = await session.run(script);
      await h.waitFor('the printed PDF', () => fs.existsSync(printTarget) && fs.readFileSync(printTarget).includes('%%EOF'), 30000);
      const info = execFileSync('pdfinfo', [printTarget], { encoding: 'utf8' });
      const [, w, hgt] = /^Page size:\s+([\d.]+) x ([\d.]+) pts/m.exec(info);
      return { value, width: +w, height: +hgt, pages: Number(/^Pages:\s+(\d+)/m.exec(info)[1]) };
    }

    test('the mic plot prints landscape at the scale it states', { skip }, async () => {
      const out = await printed(`
        mics.push({ id: 'sp', ch: 10, name: 'Vln I spot', model: 'KM 184', stand: 'Tall boom', height: 8, x: -6, z: 6, color: '#c8a96e' });
        printChecked('plot');
        return Number(document.querySelector('#_printContent .plot-page svg').getAttribute('data-scale'));`);
      const ratio = out.value;
      assert.ok(ratio > 0, `the plan states its scale: ${ratio}`);
      assert.ok(out.width > out.height, `landscape paper, got ${out.width} x ${out.height}`);
      // Whichever the default paper, it is one the plan's scale is made for.
      const paper = `${Math.round(out.width)}x${Math.round(out.height)}`;
      assert.ok(['792x612', '842x595'].includes(paper), `US Letter or A4, got ${paper}`);
      assert.strictEqual(out.pages, 3, 'plan, channel list and spot page');

      // Two x-axis labels 20 ft apart lie 20 ft × 12 in × 72 pt / ratio apart on paper.
      const p1 = pdfWords(printTarget, 1);
      const centre = (t) => { const w = p1.find((wd) => wd.text === t); return w && (w.x0 + w.x1) / 2; };
      const a = centre("+10'");
      const b = centre("+30'");
      assert.ok(a && b, 'grid labels found on page 1');
      const expected = (20 * 12 * 72) / ratio;
      assert.ok(Math.abs((b - a) - expected) / expected < 0.005,
        `measured ${(b - a).toFixed(2)} pt, the plan says 1:${ratio} (${expected.toFixed(2)} pt)`);
      await h.waitFor('the print layer removed', () => session.run("return !document.getElementById('_printContent')"), 35000);
    });

    test('a page that asks for US Letter portrait gets it', { skip }, async () => {
      const out = await printed(`
        openPrintWindow('<html><head><style>@page { size: letter portrait; margin: 0.5in; } .box { width: 7.5in; height: 1in; }</style></head>' +
          '<body><div class="box">LEFTEDGE <span style="float:right">RIGHTEDGE</span></div></body></html>');
        return null;`);
      assert.strictEqual(`${Math.round(out.width)}x${Math.round(out.height)}`, '612x792');
      // 7.5 in of box between 0.5 in margins: at 100 % it spans the paper's width.
      const p1 = pdfWords(printTarget, 1);
      const left = p1.find((w) => w.text === 'LEFTEDGE');
      const right = p1.find((w) => w.text === 'RIGHTEDGE');
      assert.ok(left && right, JSON.stringify(p1));
      assert.ok(Math.abs(left.x0 - 36) < 2, `left edge at the margin, got ${left.x0}`);
      assert.ok(Math.abs(right.x1 - 576) < 2, `right edge at the margin, got ${right.x1}`);
      // What the host set up for printing leaves the page once it is done.
      await h.waitFor('the print width removed', () => session.run("return !document.getElementById('__orvanePrintWidth')"), 10000);
    });
  });
}

// Holds the web view of the host `pid` still as soon as a print run's folder
// appears in `printFolder` (the run is about to have its pages drawn).
// Answers the web process, once held.
function holdPagesWhenRunStarts(printFolder, pid) {
  fs.mkdirSync(printFolder, { recursive: true });
  let web = null;
  const watcher = fs.watch(printFolder, () => {
    if (web || !fs.readdirSync(printFolder).some((n) => /^run-/.test(n))) return;
    web = h.webProcessOf(pid);
    process.kill(web, 'SIGSTOP');
    watcher.close();
  });
  return h.waitFor('the pages held', () => web, 20000).finally(() => watcher.close());
}

// Quitting while a print is written to a file the user chose: the question
// says what quitting does to that file. The web view is held still (SIGSTOP)
// the moment the print's run starts, before it has drawn the pages. Quit
// Anyway writes nothing to the chosen name (an older file there stays as it
// was, byte for byte, and no half-written file is left); waiting in the
// question quits once the whole file is there; Cancel keeps Orvane open and
// the file is written.
test.describe('quitting while a print is written to a file', () => {
  const NAME = 'Mahler_2_mic_plot.pdf';
  const OLDER = '%PDF-1.4 an older printout of the same session\n';
  let desktop;
  let documents;
  let printFolder;
  let quitLog;
  h.sharedDesktop(test, (d) => { desktop = d; }, {
    skip,
    session: false,
    env: (profile) => {
      documents = path.join(profile.base, 'home', 'Documents');
      fs.mkdirSync(documents, { recursive: true });
      printFolder = path.join(profile.base, 'cache', 'orvane', 'print');
      fs.mkdirSync(printFolder, { recursive: true });
      quitLog = path.join(profile.base, 'quit.log');
      // The page has nothing unsaved, and is held still when the quit asks
      // it: the host need not wait for its answer.
      return { ORVANE_TEST_PRINT_TO: path.join(documents, NAME), ORVANE_TEST_QUIT_LOG: quitLog, ORVANE_TEST_QUIT_CHECK_MS: '1' };
    },
  });

  // Quit Anyway lets the web view go on either while the quit checks the
  // page (it could draw the pages then) or once the host has ended.
  const cases = [
    { answer: 'Quit Anyway', resumed: 'while the quit goes on', older: true, gone: true, written: false },
    { answer: 'Quit Anyway', resumed: 'once Orvane has ended', older: false, gone: true, written: false },
    { answer: 'nothing: waiting in the question', older: true, gone: true, written: true },
    { answer: 'Cancel', older: false, gone: false, written: true },
  ];
  for (const { answer, resumed, older, gone, written } of cases) {
    const before = older ? 'an older file of that name' : 'no file of that name yet';
    const after = written ? 'the whole new file is there' : older ? 'the older file is as it was' : 'nothing is there';
    const how = resumed ? `, the pages free to be drawn ${resumed}` : '';
    test(`with ${before}, ${answer}${how}: ${gone ? 'Orvane ends' : 'Orvane stays'} and ${after}`, { skip }, async (t) => {
      const target = path.join(documents, NAME);
      for (const name of fs.readdirSync(documents)) fs.rmSync(path.join(documents, name), { recursive: true });
      if (older) fs.writeFileSync(target, OLDER);
      fs.writeFileSync(quitLog, '');
      const session = await desktop.driver.newSession();
      t.after(() => session.close());
      const pid = session.hostPid();
      const held = holdPagesWhenRunStarts(printFolder, pid);
      let web = null;
      t.after(() => { try { process.kill(web, 'SIGCONT'); } catch { /* gone */ } });
      await session.run("printChecked('plot'); return 1");
      web = await held;
      h.pressInWindow(desktop.display, 'ctrl+q');
      const asked = await h.quitAsked(quitLog, 'Printing');
      assert.deepStrictEqual([asked.text, asked.detail], ['A print is still being written to a file.',
        `If you quit now, nothing is written to ${NAME}: a file already at that name stays as it was. Wait, and Orvane quits as soon as the file is written.`]);
      if (answer === 'Quit Anyway') {
        const since = h.quitEvents(quitLog).length;
        await h.keysUntilGone(desktop.display, 'Printing', [['key', 'alt+q']]);
        if (resumed === 'while the quit goes on') {
          await h.quitReached(quitLog, 'checking-page', { since });
          process.kill(web, 'SIGCONT');
        }
        await h.waitFor('the host to end', () => !h.processAlive(pid), 20000);
        // The web view, let go, ends too, having no host: no process of
        // Orvane is left to write anything.
        process.kill(web, 'SIGCONT');
        await h.waitFor('the web view to end', () => !h.processAlive(web), 10000);
      } else {
        if (answer === 'Cancel') {
          await h.keysUntilGone(desktop.display, 'Printing', [['key', 'Escape']]);
          assert.ok(h.processAlive(pid), 'Cancel keeps the window');
        }
        process.kill(web, 'SIGCONT');
        await h.waitFor('the printed file', () => fs.existsSync(target) && fs.readFileSync(target).includes('%%EOF'), 30000);
        if (gone) await h.waitFor('the host to end once the file is written', () => !h.processAlive(pid), 20000);
      }
      assert.deepStrictEqual(fs.readdirSync(documents), written || older ? [NAME] : [], 'no other file beside it');
      if (written) {
        const info = execFileSync('pdfinfo', [target], { encoding: 'utf8' });
        assert.strictEqual(Number(/^Pages:\s+(\d+)/m.exec(info)[1]), 2, 'the whole mic plot');
      } else if (older) {
        assert.strictEqual(fs.readFileSync(target, 'utf8'), OLDER);
      }
      if (gone) assert.deepStrictEqual(fs.readdirSync(printFolder), [], 'the run took its folder with it');
      else assert.ok(h.processAlive(pid));
    });
  }
});

// A print to a file on a disk that is full, failing while Orvane asks about
// it: Orvane stays open, says why in its window, and says that nothing was
// written to the file, which holds what it held.
test('a print to a file that fails while the quit waits for it says that nothing was written to the file', {
  skip: skip || skipUnless(canMountTmpfs(), 'needs `unshare --user --map-root-user --mount` to mount a tmpfs'),
}, async (t) => {
  const NAME = 'Mahler_2_mic_plot.pdf';
  let full;
  let quitLog;
  const desktop = await h.startDesktop({
    session: false,
    launcher: (profile) => tmpfsLauncher(path.join(profile.base, 'home', 'Full'), '1m'),
    env: (profile) => {
      full = path.join(profile.base, 'home', 'Full');
      fs.mkdirSync(full, { recursive: true });
      quitLog = path.join(profile.base, 'quit.log');
      return { ORVANE_TEST_PRINT_TO: path.join(full, NAME), ORVANE_TEST_QUIT_LOG: quitLog, ORVANE_TEST_QUIT_CHECK_MS: '1' };
    },
  });
  t.after(desktop.stop);
  const disk = seenBy(desktop.driver, full);
  fs.writeFileSync(path.join(disk, NAME), '%PDF-1.4 an older printout\n');
  fillDisk(disk);
  const session = await desktop.driver.newSession();
  t.after(() => session.close());
  const pid = session.hostPid();
  const held = holdPagesWhenRunStarts(path.join(desktop.profile.base, 'cache', 'orvane', 'print'), pid);
  await session.run("printChecked('plot'); return 1");
  const web = await held;
  t.after(() => { try { process.kill(web, 'SIGCONT'); } catch { /* gone */ } });
  h.pressInWindow(desktop.display, 'ctrl+q');
  await h.quitAsked(quitLog, 'Printing');
  process.kill(web, 'SIGCONT');
  const failed = await h.quitAsked(quitLog, 'Print Failed');
  assert.deepStrictEqual([failed.text, failed.detail], ['Orvane did not quit: the print was not written to the file.',
    `Orvane says why in its window; nothing was written to ${NAME}. Quit now, or stay to print again.`]);
  await h.waitFor('the reason in the window', async () => (await session.run("return [...document.querySelectorAll('.toast .toast-text')].map((e) => e.textContent)"))
    .includes("Couldn't print: there is no room left on the disk."), 10000);
  await h.keysUntilGone(desktop.display, 'Print Failed', [['key', 'Escape']]);
  assert.ok(h.processAlive(pid), 'Stay Open keeps the window');
  assert.strictEqual(fs.readFileSync(path.join(disk, NAME), 'utf8'), '%PDF-1.4 an older printout\n');
  assert.deepStrictEqual(fs.readdirSync(disk).sort(), [NAME, 'filler']);
});

// A print to a file on a read-only disk is told as what the file met, not as
// a printer's trouble, and leaves nothing behind.
test('a print to a file on a read-only disk says so in the window', {
  skip: skip || skipUnless(canMountTmpfs(), 'needs `unshare --user --map-root-user --mount` to mount a tmpfs'),
}, async (t) => {
  let locked;
  const desktop = await h.startDesktop({
    session: false,
    launcher: (profile) => tmpfsLauncher(path.join(profile.base, 'home', 'Locked'), '1m', { readOnly: true }),
    env: (profile) => {
      locked = path.join(profile.base, 'home', 'Locked');
      fs.mkdirSync(locked, { recursive: true });
      return { ORVANE_TEST_PRINT_TO: path.join(locked, 'plot.pdf') };
    },
  });
  t.after(desktop.stop);
  const session = await desktop.driver.newSession();
  t.after(() => session.close());
  await session.run("printChecked('plot'); return 1");
  await h.waitFor('the reason in the window', async () => (await session.run("return [...document.querySelectorAll('.toast .toast-text')].map((e) => e.textContent)"))
    .includes("Couldn't print to the file: that disk is read-only."), 20000);
  assert.deepStrictEqual(fs.readdirSync(seenBy(desktop.driver, locked)), []);
});

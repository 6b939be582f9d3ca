'use strict';
// Printing from the real host on a printer, as a user does, in English and in
// German: the print dialog offers the user's default printer, Print. The
// printer is a print server of the test's own that keeps what it is sent as a
// PDF, read back with poppler.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { startPrintServer, printServerAvailable, pagesWritten } = require('../support/print-server');
const { PRINT_LOCALES } = require('../support/print-locales');

const hasPoppler = ['pdfinfo', 'pdftotext', 'ps2pdf'].every((tool) => {
  try { execFileSync('which', [tool], { stdio: 'ignore' }); return true; } catch (e) { return false; }
});
const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`)
  || skipUnless(hasPoppler, 'poppler-utils not installed')
  || skipUnless(printServerAvailable(), 'CUPS (cups-daemon, cups-filters) not installed');

for (const locale of PRINT_LOCALES) {
  test.describe(`printing on a printer in ${locale.name}`, () => {
    let desktop;
    let printer;
    h.sharedDesktop(test, (d) => { desktop = d; }, {
      skip,
      env: async (profile, atStop) => {
        printer = await startPrintServer();
        atStop(() => printer.stop());
        return { ...locale.env, CUPS_SERVER: printer.socket };
      },
    });

    const run = (script) => desktop.session.run(script);

    test('the mic plot reaches the printer with its plan and channel table', { skip }, async () => {
      await run("printChecked('plot'); return 1");
      // The dialog selects the default printer once it has listed it; Return
      // prints. Keys before that do nothing: again until the dialog has gone.
      await h.keysUntilGone(desktop.display, locale.printTitle, [['key', 'Return']], { everyMs: 500 });
      await h.waitFor('the printed pages', () => fs.existsSync(printer.output) && fs.readFileSync(printer.output).includes('%%EOF'), 30000);
      await h.waitFor('the print layer removed', async () => !(await run("return !!document.getElementById('_printContent')")), 30000);
      const words = execFileSync('pdftotext', [printer.output, '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
      for (const word of ['MICPLOT', 'MainL', 'MainR', 'SurrL', 'BigABR']) {
        assert.ok(words.includes(word), `the printer got ${word}`);
      }
      assert.deepStrictEqual(await run("return [...document.querySelectorAll('.toast .toast-text')].map((t) => t.textContent)"), []);
      if (process.env.KEEP_PRINT_PDF) fs.copyFileSync(printer.output, `${process.env.KEEP_PRINT_PDF}-${locale.name}.pdf`);
    });
  });
}

// The other printers a user meets: one whose driver takes PostScript only,
// and one that refuses every job, each as the default printer.
for (const [printerName, what] of [['Laser', 'a printer whose driver takes PostScript only gets the mic plot'],
  ['Refuses', 'a printer that refuses the job says so, and nothing is left behind']]) {
  test.describe(`printing on ${printerName}`, () => {
    let desktop;
    let printer;
    h.sharedDesktop(test, (d) => { desktop = d; }, {
      skip,
      env: async (profile, atStop) => {
        printer = await startPrintServer({ defaultPrinter: printerName });
        atStop(() => printer.stop());
        return { CUPS_SERVER: printer.socket };
      },
    });
    const run = (script) => desktop.session.run(script);
    const toasts = () => run("return [...document.querySelectorAll('.toast .toast-text')].map((t) => t.textContent)");

    test(what, { skip }, async () => {
      await run("printChecked('plot'); return 1");
      await h.keysUntilGone(desktop.display, 'Print', [['key', 'Return']], { everyMs: 500 });
      if (printerName === 'Laser') {
        await h.waitFor('the printed PostScript', () => fs.existsSync(printer.output) && fs.readFileSync(printer.output).includes('%%EOF'), 30000);
        assert.strictEqual(fs.readFileSync(printer.output, 'latin1').slice(0, 4), '%!PS');
        // The server draws the text into the PostScript as shapes: what is
        // checked is that both pages of the mic plot came, each with a drawing.
        const pdf = `${printer.output}.pdf`;
        execFileSync('ps2pdf', [printer.output, pdf]);
        const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }))[1]);
        assert.strictEqual(pages, 2);
        for (const page of [1, 2]) {
          const ink = 1 - Number(execFileSync('sh', ['-c', `pdftoppm -r 30 -gray -f ${page} -l ${page} "$0" | convert - -format '%[fx:mean]' info:`, pdf]).toString());
          assert.ok(ink > 0.005, `page ${page} has a drawing (${ink})`);
        }
        await h.waitFor('the print layer removed', async () => !(await run("return !!document.getElementById('_printContent')")), 30000);
        assert.deepStrictEqual(await toasts(), []);
      } else {
        await h.waitFor('the failure told', async () => (await toasts()).length > 0, 30000);
        assert.deepStrictEqual(await toasts(), ["Couldn't print: the printer did not take the job."]);
        assert.strictEqual(await run("return !!document.getElementById('_printContent')"), false);
        const folder = path.join(desktop.profile.base, 'cache', 'orvane', 'print');
        assert.deepStrictEqual(fs.existsSync(folder) ? fs.readdirSync(folder) : [], []);
      }
    });
  });
}

// A print server that stops before it has the job: the run's time limit
// ends with the job still being sent, and Orvane asks, since the user was
// waiting to quit. What the question says holds when the server comes back:
// a job Orvane had not finished sending is never printed once the user has
// quit (at the question, Ctrl+Q after Stay Open, which asks again, or the
// session ending), even when the server is back before Orvane has ended, and
// it is printed if Orvane stays open.
test.describe('quitting while a print job is still being sent', () => {
  // Long enough for the pages to be written on a busy machine.
  const RUN_LIMIT_MS = 12000;
  const DROPS = 'if you quit now, it is not printed';
  let desktop;
  let printer;
  let quitLog;
  let printFolder;
  let gate;
  h.sharedDesktop(test, (d) => { desktop = d; }, {
    skip,
    session: false,
    env: async (profile, atStop) => {
      printer = await startPrintServer({ logLevel: 'debug' });
      atStop(() => printer.stop());
      quitLog = path.join(profile.base, 'quit.log');
      printFolder = path.join(profile.base, 'cache', 'orvane', 'print');
      // Autosave writes pass the gate unless a test shuts it.
      gate = path.join(profile.base, 'gate');
      fs.writeFileSync(gate, '');
      return {
        CUPS_SERVER: printer.socket,
        ORVANE_TEST_PRINT_TIMEOUT_MS: String(RUN_LIMIT_MS),
        ORVANE_TEST_QUIT_LOG: quitLog,
        ORVANE_TEST_AUTOSAVE_GATE: gate,
      };
    },
  });

  // The questions the quit asked, newest last, as {title, text, detail}.
  const asked = () => fs.readFileSync(quitLog, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line))
    .filter((e) => e.asked).map((e) => ({ title: e.asked, text: e.text, detail: e.detail }));
  const printedOut = () => fs.existsSync(printer.output) && fs.readFileSync(printer.output).includes('%%EOF');
  const pressInWindow = (key) => {
    const [win] = h.orvaneWindows(desktop.display);
    h.xdotool(desktop.display, 'windowfocus', '--sync', win.id, 'key', key);
  };

  // The server, back, reads what Orvane had sent of the job until the
  // connection ends: the request either became a job or not. Answers the
  // server's log from `from` on.
  const heldRequestEnded = (from) => h.waitFor('the held request to end at the print server', () => {
    const text = printer.log().slice(from);
    const request = /\[Client (\d+)\] \d\.\d Print-Job /.exec(text);
    return request && new RegExp(`\\[Client ${request[1]}\\] Closing connection`).test(text) ? text : null;
  }, 30000);

  // After the question, what the user does; `gone` when Orvane ends. A case
  // that brings the server back itself answers where its log stood then.
  const cases = [
    { name: 'Quit in the question', gone: true, then: async () => {
      await h.keysUntilGone(desktop.display, 'Print Not Confirmed', [['key', 'alt+q']]);
    } },
    { name: 'Stay Open, then Ctrl+Q asks again: Quit Anyway', gone: true, then: async () => {
      await h.keysUntilGone(desktop.display, 'Print Not Confirmed', [['key', 'Escape']]);
      pressInWindow('ctrl+q');
      await h.keysUntilGone(desktop.display, 'Printing', [['key', 'alt+q']]);
      assert.match(asked().at(-1).detail, /^If you quit now, it is not printed\./, 'asked again, and said so');
    } },
    { name: 'Stay Open, then the session ends', gone: true, then: async (pid) => {
      await h.keysUntilGone(desktop.display, 'Print Not Confirmed', [['key', 'Escape']]);
      process.kill(pid, 'SIGTERM');
    } },
    { name: 'Quit in the question, the server back while Orvane still writes its last autosave', gone: true, then: async (pid, session) => {
      // The page's last autosave, sent as it closes, waits at the gate: the
      // host waits for it before it ends.
      fs.rmSync(gate);
      await session.run("window.addEventListener('beforeunload', () => { window.__ORVANE_HOST__.autosave.write(JSON.stringify({ session: 'last', mics: [] })); }); return 1");
      const since = h.quitEvents(quitLog).length;
      await h.keysUntilGone(desktop.display, 'Print Not Confirmed', [['key', 'alt+q']]);
      await h.quitReached(quitLog, 'waiting-for-writes', { since });
      const from = printer.log().length;
      printer.resume();
      await heldRequestEnded(from);
      assert.ok(h.processAlive(pid), 'the server had what it would ever get before Orvane ended');
      fs.writeFileSync(gate, '');
      return from;
    } },
    { name: 'Stay Open, then Ctrl+Q asks again: Cancel', gone: false, then: async () => {
      await h.keysUntilGone(desktop.display, 'Print Not Confirmed', [['key', 'Escape']]);
      pressInWindow('ctrl+q');
      await h.keysUntilGone(desktop.display, 'Printing', [['key', 'Escape']]);
      assert.match(asked().at(-1).detail, /^If you quit now, it is not printed\./);
    } },
  ];

  for (const { name, gone, then } of cases) {
    test(`the limit ends with the job still being sent; ${name}: ${gone ? 'nothing is printed, as the question said' : 'it prints once the server is back'}`, { skip }, async (t) => {
      fs.writeFileSync(quitLog, '');
      fs.rmSync(printer.output, { force: true });
      const session = await desktop.driver.newSession();
      t.after(() => session.close());
      const pid = session.hostPid();
      const stopWatching = printer.pauseWhenRunStarts(printFolder);
      let from;
      try {
        await session.run("printChecked('plot'); return 1");
        await h.keysUntilGone(desktop.display, 'Print', [['key', 'Return']], { everyMs: 500 });
        await pagesWritten(printFolder);
        pressInWindow('ctrl+q');
        await h.waitFor('the question while the job is sent', () => h.fileDialog(desktop.display, 'Printing'), 20000);
        await h.waitFor('the question once the limit has ended', () => h.fileDialog(desktop.display, 'Print Not Confirmed'), RUN_LIMIT_MS + 30000);
        const told = asked().find((q) => q.title === 'Print Not Confirmed');
        assert.strictEqual(told.text, 'Orvane did not quit: the printer has not confirmed the print job.');
        assert.ok(told.detail.includes(DROPS), told.detail);
        from = await then(pid, session);
        if (gone) await h.waitFor('the host to end', () => !h.processAlive(pid), 20000);
        else assert.ok(h.processAlive(pid), 'the window stays');
      } finally {
        stopWatching();
        fs.writeFileSync(gate, '');
        if (from === undefined) from = printer.log().length;
        printer.resume();
      }
      if (gone) {
        // Either the job prints, or the question said it would not.
        const log = await heldRequestEnded(from);
        assert.doesNotMatch(log, /Queued on/, 'the server made a job of it');
        assert.strictEqual(printedOut(), false);
      } else {
        await h.waitFor('the held job printed', printedOut, 30000);
        assert.ok(h.processAlive(pid));
      }
    });
  }
});

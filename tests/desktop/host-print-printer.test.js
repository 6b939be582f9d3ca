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
// it is printed if Orvane stays open. A printer that answers while the
// question is open (it takes the job, or refuses it) changes the question's
// words and nothing else: Orvane quits only when the user says so. The test
// ends the run's time limit itself (ORVANE_TEST_PRINT_LIMIT_GATE) once the
// question is asked, so nothing here waits for a clock.
test.describe('quitting while a print job is still being sent', () => {
  const DROPS = 'if you quit now, it is not printed';
  let desktop;
  let printer;
  let quitLog;
  let printFolder;
  let gate;
  let limitGate;
  let lpoptions;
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
      limitGate = path.join(profile.base, 'print-limit');
      // The user's own choice of default printer, which the print dialog
      // offers first.
      lpoptions = path.join(profile.base, 'home', '.cups', 'lpoptions');
      fs.mkdirSync(path.dirname(lpoptions), { recursive: true });
      return {
        CUPS_SERVER: printer.socket,
        ORVANE_TEST_PRINT_LIMIT_GATE: limitGate,
        ORVANE_TEST_QUIT_LOG: quitLog,
        ORVANE_TEST_AUTOSAVE_GATE: gate,
      };
    },
  });

  const asked = () => h.quitQuestions(quitLog);
  const press = (key) => h.pressInWindow(desktop.display, key);
  const toasts = (session) => session.run("return [...document.querySelectorAll('.toast .toast-text')].map((t) => t.textContent)");

  // The server, back, reads what Orvane had sent of the job until the
  // connection ends: the request either became a job or not. Answers the
  // server's log from `from` on.
  const heldRequestEnded = (from) => h.waitFor('the held request to end at the print server', () => {
    const text = printer.log().slice(from);
    const request = /\[Client (\d+)\] \d\.\d Print-Job /.exec(text);
    return request && new RegExp(`\\[Client ${request[1]}\\] Closing connection`).test(text) ? text : null;
  }, 30000);

  // The printer comes back while "Print Not Confirmed" is open, and answers:
  // the same question tells what it did, and Orvane stays until the user
  // answers. Answers where the server's log stood when it came back.
  const printerAnswers = (retold, detail, toast) => async (pid, session) => {
    const since = h.quitEvents(quitLog).length;
    const from = printer.log().length;
    printer.resume();
    const told = await h.quitAsked(quitLog, retold, { since, retold: true });
    assert.strictEqual(told.detail, detail);
    assert.ok(h.fileDialog(desktop.display, retold), 'the same question, its words new');
    assert.ok(h.processAlive(pid), 'Orvane does not quit by itself');
    if (toast) {
      await h.waitFor('the page told', async () => (await toasts(session)).includes(toast), 10000);
      assert.ok(!(await toasts(session)).some((t) => /may still print/.test(t)), 'the notice that it may still print is reworded');
    }
    return from;
  };

  // After the question, what the user does, and then what the printer has:
  // "dropped" (Orvane ended, and the job never became one), "printed", or
  // "refused". `printerName`, the default printer if not Office. A case
  // that brings the server back itself answers where its log stood then.
  const cases = [
    { name: 'Quit in the question', gone: true, then: async () => {
      await h.keysUntilGone(desktop.display, 'Print Not Confirmed', [['key', 'alt+q']]);
    } },
    { name: 'Stay Open, then Ctrl+Q asks again: Quit Anyway', gone: true, then: async () => {
      await h.keysUntilGone(desktop.display, 'Print Not Confirmed', [['key', 'Escape']]);
      press('ctrl+q');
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
      press('ctrl+q');
      await h.keysUntilGone(desktop.display, 'Printing', [['key', 'Escape']]);
      assert.match(asked().at(-1).detail, /^If you quit now, it is not printed\./);
    } },
    { name: 'the printer takes it while the question is open, then Quit', gone: true, printed: true, then: async (pid, session) => {
      const from = await printerAnswers('Print Confirmed', 'It prints whether Orvane stays open or not. Quit now, or stay open.')(pid, session);
      await h.keysUntilGone(desktop.display, 'Print Confirmed', [['key', 'alt+q']]);
      return from;
    } },
    { name: 'the printer refuses it while the question is open, then Stay Open', gone: false, printed: false, printerName: 'Refuses', then: async (pid, session) => {
      const from = await printerAnswers('Print Failed', 'Orvane says why in its window. Quit now, or stay to print again.',
        "Couldn't print: the printer did not take the job.")(pid, session);
      await h.keysUntilGone(desktop.display, 'Print Failed', [['key', 'Escape']]);
      return from;
    } },
  ];

  for (const { name, gone, printed = !gone, printerName = 'Office', then } of cases) {
    const end = printerName === 'Refuses' ? 'the printer refuses it' : printed ? 'it prints' : 'nothing is printed, as the question said';
    test(`the limit ends with the job still being sent; ${name}: ${gone ? 'Orvane ends, ' : 'Orvane stays, '}${end}`, { skip }, async (t) => {
      fs.writeFileSync(quitLog, '');
      fs.rmSync(limitGate, { force: true });
      fs.writeFileSync(lpoptions, `Default ${printerName}\n`);
      const output = printer.outputs[printerName];
      fs.rmSync(output, { force: true });
      const session = await desktop.driver.newSession();
      t.after(() => session.close());
      const pid = session.hostPid();
      const stopWatching = printer.pauseWhenRunStarts(printFolder);
      let from;
      try {
        await session.run("printChecked('plot'); return 1");
        await h.keysUntilGone(desktop.display, 'Print', [['key', 'Return']], { everyMs: 500 });
        await pagesWritten(printFolder);
        press('ctrl+q');
        await h.quitAsked(quitLog, 'Printing');
        fs.writeFileSync(limitGate, '');
        await h.quitAsked(quitLog, 'Print Not Confirmed');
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
      const log = await heldRequestEnded(from);
      const landed = () => fs.existsSync(output) && fs.readFileSync(output).includes('%%EOF');
      if (printed) {
        await h.waitFor('the held job printed', landed, 30000);
      } else {
        // Either the job prints, or the question said it would not.
        if (printerName === 'Office') assert.doesNotMatch(log, /Queued on/, 'the server made a job of it');
        assert.strictEqual(landed(), false);
      }
      if (!gone) assert.ok(h.processAlive(pid));
    });
  }
});

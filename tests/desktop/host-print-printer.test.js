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
const { startPrintServer, printServerAvailable } = require('../support/print-server');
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

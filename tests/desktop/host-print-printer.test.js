'use strict';
// Printing from the real host on a printer, as a user does, in English and in
// German: the print dialog offers the user's default printer, Print. The
// printer is a print server of the test's own that keeps what it is sent as a
// PDF, read back with poppler.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { startPrintServer, printServerAvailable } = require('../support/print-server');
const { PRINT_LOCALES } = require('../support/print-locales');

const hasPoppler = ['pdfinfo', 'pdftotext'].every((tool) => {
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

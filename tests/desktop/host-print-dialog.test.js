'use strict';
// Printing from the real host as a user does: the platform's print dialog,
// the file printer, Print, in English and in German. The host runs without its
// print-to-file hook, so every print here goes through the dialog the user
// sees, and the PDF it writes is read back with poppler.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { PRINT_LOCALES } = require('../support/print-locales');
const { installPageClock, advancePageClock, restorePageClock } = require('../support/page-clock');

const hasPoppler = ['pdfinfo', 'pdftotext'].every((tool) => {
  try { execFileSync('which', [tool], { stdio: 'ignore' }); return true; } catch (e) { return false; }
});
const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`)
  || skipUnless(hasPoppler, 'poppler-utils not installed');

// How long a user may stay in the dialog: longer than any clean-up timer of
// the page, which must not take the printout away meanwhile. The page's
// clock is moved on by that much (tests/support/page-clock.js) rather than
// waited for.
const STAY_MS = 31000;

for (const locale of PRINT_LOCALES) {
  test.describe(`printing to a file in ${locale.name}`, () => {
    let desktop;
    let documents;
    h.sharedDesktop(test, (d) => { desktop = d; }, {
      skip,
      env: (profile) => {
        // The user's Documents folder, where Print to File starts.
        const home = path.join(profile.base, 'home');
        documents = path.join(home, 'Documents');
        fs.mkdirSync(documents, { recursive: true });
        fs.mkdirSync(path.join(home, '.config'), { recursive: true });
        fs.writeFileSync(path.join(home, '.config', 'user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
        // No print server: whatever printers this machine has, the dialog
        // offers the file printer alone.
        return { ...locale.env, CUPS_SERVER: path.join(profile.base, 'no-print-server.sock') };
      },
    });

    const run = (script) => desktop.session.run(script);
    const layerPresent = () => run("return !!document.getElementById('_printContent')");
    const toasts = () => run("return [...document.querySelectorAll('.toast .toast-text')].map((t) => t.textContent)");

    // Chooses the file printer (the only one here; the dialog offers the one
    // chosen last first) and presses Return, which prints to the file the
    // dialog proposes. The dialog lists its printers a moment after it shows,
    // and keys typed before that do nothing: again until it has gone.
    function printToFile() {
      return h.keysUntilGone(desktop.display, locale.printTitle, [['key', 'Down', 'Return']], { everyMs: 500 });
    }

    async function printedText(output) {
      await h.waitFor(`the printed PDF ${output}`, () => fs.existsSync(output) && fs.readFileSync(output).includes('%%EOF'), 30000);
      // The print run is over once the page has taken its printout away.
      await h.waitFor('the print layer removed', async () => !(await layerPresent()), 30000);
      const text = execFileSync('pdftotext', ['-layout', output, '-'], { encoding: 'utf8' });
      const pages = Number(/^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [output], { encoding: 'utf8' }))[1]);
      // Letters are spaced out in places ("M ain L"): compare without blanks.
      return { pages, words: text.replace(/\s+/g, '') };
    }

    test('the mic plot and the stage plot print through the dialog, named after the session and the document', { skip }, async () => {
      await run("document.getElementById('sessionName').value = 'Mahler 2'; mics.push({ id: 'sp', ch: 10, name: 'Vln I spot', model: 'KM 184', stand: 'Tall boom', height: 8, x: -6, z: 6, color: '#c8a96e' }); renderMicList(); return 1");

      await run("printChecked('plot'); return 1");
      await printToFile();
      const plot = await printedText(path.join(documents, 'Mahler_2_mic_plot.pdf'));
      assert.strictEqual(plot.pages, 3, 'plan, channel list and spot page');
      for (const word of ['MICPLOT', 'MAHLER2', 'MainL', 'MainC', 'MainR', 'OutL', 'BigABR', 'VlnIspot']) {
        assert.ok(plot.words.includes(word), `the mic plot shows ${word}`);
      }

      await run('printStagePlot(); return 1');
      await printToFile();
      const stage = await printedText(path.join(documents, 'Mahler_2_stage_plot.pdf'));
      assert.ok(stage.pages >= 1);
      for (const word of ['STAGEPLOT', 'Timp', 'Harp1']) {
        assert.ok(stage.words.includes(word), `the stage plot shows ${word}`);
      }
      assert.deepStrictEqual(fs.readdirSync(documents).sort(), ['Mahler_2_mic_plot.pdf', 'Mahler_2_stage_plot.pdf']);
      assert.deepStrictEqual(await toasts(), []);
    });

    if (locale === PRINT_LOCALES[0]) {
      test('a user who stays in the dialog still prints the input list', { skip }, async () => {
        await installPageClock(desktop.session);
        try {
          await run("printChecked('list'); return 1");
          await h.waitFor('the print dialog', () => h.fileDialog(desktop.display, locale.printTitle), 20000);
          await advancePageClock(desktop.session, STAY_MS);
          assert.ok(await layerPresent(), 'the printout is still in the page while the dialog is open');
        } finally {
          await restorePageClock(desktop.session);
        }
        await printToFile();
        const list = await printedText(path.join(documents, 'Mahler_2_input_list.pdf'));
        for (const word of ['INPUTLIST', 'MainL', 'SurrR', 'VlnIspot']) {
          assert.ok(list.words.includes(word), `the input list shows ${word}`);
        }
      });
    }

    test('cancelling the dialog prints nothing and says nothing', { skip }, async () => {
      const before = fs.readdirSync(documents).sort();
      await run("document.getElementById('sessionName').value = 'Cancelled'; printChecked('plot'); return 1");
      await h.keysUntilGone(desktop.display, locale.printTitle, [['key', 'Escape']]);
      await h.waitFor('the print layer removed', async () => !(await layerPresent()), 10000);
      assert.deepStrictEqual(fs.readdirSync(documents).sort(), before);
      assert.deepStrictEqual(await toasts(), []);
    });
  });
}

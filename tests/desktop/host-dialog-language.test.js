'use strict';
// The host's save and open dialogs speak the desktop's language throughout:
// their titles and buttons are GTK's own words, as are the parts GTK fills
// in itself. Each dialog, once on screen, writes its title and the labels
// its buttons show to the test build's dialog log; it is found on the
// display by that title and answered with a path, in English and in German.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { PRINT_LOCALES } = require('../support/print-locales');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);

// The buttons each dialog shows, mnemonics as GTK's translations write them;
// its title is the locale's saveTitle or openTitle, the accept button's word.
const BUTTONS = {
  English: { save: { accept: '_Save', cancel: '_Cancel' }, open: { accept: '_Open', cancel: '_Cancel' } },
  German: { save: { accept: '_Speichern', cancel: '_Abbrechen' }, open: { accept: 'Ö_ffnen', cancel: '_Abbrechen' } },
};

for (const locale of PRINT_LOCALES) {
  test.describe(`the file dialogs in ${locale.name}`, () => {
    let desktop;
    let log;
    h.sharedDesktop(test, (d) => { desktop = d; }, {
      skip,
      env: (profile) => {
        log = path.join(profile.base, 'dialogs.log');
        return { ...locale.env, ORVANE_TEST_DIALOG_LOG: log };
      },
    });

    // The dialogs logged so far; a line still being written waits for its end.
    const logged = () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').slice(0, -1).map((l) => JSON.parse(l)) : []);

    // Starts `expr` in the page, checks that the dialog it opens shows
    // `shown`, and answers it with `filePath`. Gives what `expr` settled with.
    async function answer(expr, shown, filePath) {
      const before = logged().length;
      await desktop.session.run(`window.__outcome = undefined;
        Promise.resolve(${expr}).then((r) => { window.__outcome = { r }; }, (e) => { window.__outcome = { e: String(e) }; });`);
      const dialog = await h.waitFor(() => `the dialog log to show the dialog (it holds ${JSON.stringify(logged())})`,
        () => logged()[before], 20000);
      assert.deepStrictEqual(dialog, shown);
      await h.answerFileDialog(desktop.display, shown.title, filePath);
      return h.waitFor(`${expr} to settle`, () => desktop.session.run('return window.__outcome'));
    }

    test('the save dialog and the open dialog are in one language', { skip }, async () => {
      const { save, open } = BUTTONS[locale.name];
      const file = path.join(desktop.profile.base, 'home', 'Mahler 2.json');
      assert.deepStrictEqual(await answer('saveSession()', { title: locale.saveTitle, ...save }, file), { r: 'saved' });
      assert.ok(fs.existsSync(file), 'the session was saved where the dialog was told');
      assert.deepStrictEqual(await answer('loadSession()', { title: locale.openTitle, ...open }, file), { r: true });
    });
  });
}

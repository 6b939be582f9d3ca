// The desktops the print tests run on: GTK names its file printer, its print
// dialog and the dialog's buttons in the desktop's language, so printing is
// tried in English and in German. The dialogs are driven by keys, which do
// not change with the language, and found by their title, which does.
'use strict';

const PRINT_LOCALES = [
  { name: 'English', env: { LANGUAGE: 'en' }, printTitle: 'Print' },
  { name: 'German', env: { LANGUAGE: 'de' }, printTitle: 'Drucken' },
];

module.exports = { PRINT_LOCALES };

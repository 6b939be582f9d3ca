// The desktops the print tests run on: GTK names its file printer, its print
// dialog and the dialog's buttons in the desktop's language, so printing is
// tried in English and in German. The dialogs are driven by keys, which do
// not change with the language, and found by their title, which does: the
// file dialogs' titles (saveTitle, openTitle) too.
'use strict';

const PRINT_LOCALES = [
  { name: 'English', env: { LANGUAGE: 'en' }, printTitle: 'Print', saveTitle: 'Save', openTitle: 'Open' },
  { name: 'German', env: { LANGUAGE: 'de' }, printTitle: 'Drucken', saveTitle: 'Speichern', openTitle: 'Öffnen' },
];

module.exports = { PRINT_LOCALES };

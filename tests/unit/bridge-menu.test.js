'use strict';
// Menu ids of the native menu bar turned into document actions, in the page
// inside a fake host: each id arrives as the host's "menu" event.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument, toastTexts } = require('../support/document');
const { fakeHost, inHost } = require('../support/fake-host');
const { plain } = require('../support/records');
const { useFakeClock } = require('../support/ai-fakes');

// The page inside the host, on a pinned clock; window.print records whether
// the printout's layer held the mic plot when it was called. `settled()` lets
// the host's answers (promises that settle at once) and what is due now run.
async function openInHost(answers = {}) {
  const fake = fakeHost({ save: null, open: null, ...answers });
  const printed = [];
  let clock;
  const doc = await openDocument({
    before: inHost(fake.host, {
      then(window) {
        clock = useFakeClock(window);
        window.print = () => {
          const layer = window.document.getElementById('_printContent');
          printed.push(layer ? layer.textContent : null);
        };
      },
    }),
  });
  return Object.assign(doc, { fake, printed, settled: () => clock.advance(0) });
}

// What the actions can change, in one look.
function observe(doc) {
  const { document } = doc;
  return {
    mics: doc.run('mics.length'),
    undo: doc.run('undoStack.length'),
    settings: document.getElementById('settingsModal').classList.contains('open'),
    shortcuts: document.getElementById('shortcutsModal').classList.contains('active'),
    templates: document.getElementById('templatesModal').classList.contains('active'),
    printed: doc.printed.length,
    host: doc.fake.calls.length,
    toasts: toastTexts(doc).length,
  };
}

test('each menu id from the host runs its document action', async () => {
  const doc = await openInHost();
  const { document } = doc;
  const start = observe(doc);
  assert.strictEqual(start.mics, 9, 'the sample session');
  const cases = [
    ['settings', () => {
      assert.strictEqual(document.getElementById('settingsModal').classList.contains('open'), true);
      doc.run('closeSettings()');
    }],
    ['shortcuts', () => {
      assert.strictEqual(document.getElementById('shortcutsModal').classList.contains('active'), true);
      document.getElementById('shortcutsModal').classList.remove('active');
    }],
    ['templates', () => {
      assert.strictEqual(document.getElementById('templatesModal').classList.contains('active'), true);
      doc.run('closeTemplatesModal()');
    }],
    ['print', () => {
      assert.strictEqual(doc.printed.length, 1);
      assert.match(doc.printed[0], /MIC PLOT[\s\S]*Main L[\s\S]*Big AB R/, 'the mic plot is what prints');
    }],
    ['save', () => {
      assert.deepStrictEqual(doc.fake.calls, [['dialog.save', { defaultPath: 'Orvane.html', filters: [{ name: 'HTML', extensions: ['html'] }] }]]);
      assert.strictEqual(toastTexts(doc).at(-1), 'Save cancelled — nothing saved');
    }],
    ['backup', () => {
      assert.deepStrictEqual(doc.fake.calls, [['dialog.save', { defaultPath: 'Untitled_Session_orvane.json', filters: [{ name: 'JSON', extensions: ['json'] }] }]]);
    }],
    ['open', () => {
      assert.deepStrictEqual(doc.fake.calls, [['dialog.open', { multiple: false, directory: false, filters: [{ name: 'Orvane session', extensions: ['json', 'html', 'csv', 'tsv'] }] }]]);
      assert.strictEqual(doc.run('mics.length'), 9, 'a cancelled open changes nothing');
    }],
    ['new', () => {
      assert.strictEqual(doc.run('mics.length'), 0);
      assert.strictEqual(toastTexts(doc).at(-1), 'All mics cleared');
    }],
    ['undo', () => assert.strictEqual(doc.run('mics.length'), 9)],
    ['redo', () => assert.strictEqual(doc.run('mics.length'), 0)],
  ];
  for (const [id, check] of cases) {
    doc.fake.calls.length = 0;
    doc.fake.menu(id);
    await doc.settled();
    check();
  }
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

test('"new" clears all microphones at once through the two-step clear button', async () => {
  const doc = await openInHost();
  const button = doc.document.getElementById('clearBtn');
  const label = button.textContent;
  const pending = () => doc.run('clearConfirmPending');

  doc.fake.menu('new');
  assert.deepStrictEqual([doc.run('mics.length'), pending(), button.textContent], [0, false, label]);
  assert.deepStrictEqual(plain(doc.run('undoStack.map((e) => e.label)')), ['clear all mics'], 'one undo step');

  // Armed by the user already: the menu's first press clears, the second finds nothing.
  doc.run('undo()');
  button.click();
  assert.deepStrictEqual([doc.run('mics.length'), pending(), button.textContent], [9, true, '⚠ Confirm Clear?']);
  doc.fake.menu('new');
  assert.deepStrictEqual([doc.run('mics.length'), pending(), button.textContent], [0, false, label]);
  assert.strictEqual(doc.run('undoStack.length'), 1);

  // Nothing to clear: nothing armed, nothing recorded.
  doc.fake.menu('new');
  assert.deepStrictEqual([pending(), button.textContent, doc.run('undoStack.length')], [false, label, 1]);
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

test('unknown, empty or odd ids do nothing and throw nothing', async () => {
  const doc = await openInHost();
  await doc.settled();
  const start = observe(doc);
  const ids = ['unknown', '', undefined, null, 42, {}, ['new'], 'NEW', ' new', 'new ', '"print"',
    'constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf'];
  for (const id of ids) {
    assert.doesNotThrow(() => doc.fake.menu(id), String(id));
    assert.doesNotThrow(() => doc.window._dispatchMenu(id), String(id));
  }
  // An event without a payload.
  assert.doesNotThrow(() => doc.fake.listeners.menu({ event: 'menu' }));
  await doc.settled();
  assert.deepStrictEqual(observe(doc), start);
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

test('without the shortcuts dialog in the page "shortcuts" does nothing', async () => {
  const doc = await openInHost();
  doc.document.getElementById('shortcutsModal').remove();
  assert.doesNotThrow(() => doc.window._dispatchMenu('shortcuts'));
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

test('a failing action, thrown or rejected, is swallowed', async () => {
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on('unhandledRejection', onUnhandled);
  const doc = await openInHost({ save: new Error('disk full') });
  try {
    // A broken entry on the undo stack makes undo throw.
    doc.run('undoStack.push(null)');
    assert.doesNotThrow(() => doc.window._dispatchMenu('undo'));
    assert.doesNotThrow(() => doc.window._dispatchMenu('save'));
    await doc.settled();
    await doc.settled();
  } finally {
    process.off('unhandledRejection', onUnhandled);
  }
  assert.deepStrictEqual(unhandled, []);
  assert.strictEqual(toastTexts(doc).at(-1), 'Could not save the file: disk full — nothing was saved.');
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

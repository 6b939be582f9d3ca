'use strict';
// Menu ids of the native menu bar turned into document actions.
const test = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');

// Every document function the table may call, recording (name, args).
function documentStubs(calls, overrides = {}) {
  const names = ['clearAllMics', 'loadSession', 'saveSessionHtml', 'saveSession', 'printChecked', 'undo', 'redo',
    'openTemplatesModal', 'openPhotoModal', 'openSettings', 'print'];
  const stubs = {};
  for (const name of names) stubs[name] = (...args) => { calls.push([name, ...args]); };
  return { ...stubs, ...overrides };
}

function shortcutsModal() {
  const classes = new Set();
  return { classes, el: { classList: { add: (c) => classes.add(c) } } };
}

function loadMenu(globals) {
  return loadWeb(['bridge/menu-dispatch.js'], globals);
}

test('each menu id runs its document action', () => {
  const cases = [
    ['new', [['clearAllMics'], ['clearAllMics']]],
    ['open', [['loadSession']]],
    ['save', [['saveSessionHtml']]],
    ['backup', [['saveSession']]],
    ['print', [['printChecked', 'plot']]],
    ['undo', [['undo']]],
    ['redo', [['redo']]],
    ['templates', [['openTemplatesModal']]],
    ['ai', [['openPhotoModal', 'mics']]],
    ['settings', [['openSettings']]],
  ];
  for (const [id, expected] of cases) {
    const calls = [];
    const ctx = loadMenu(documentStubs(calls));
    ctx._dispatchMenu(id);
    assert.deepStrictEqual(calls, expected, id);
  }
});

test('"shortcuts" opens the keyboard-shortcuts dialog', () => {
  const modal = shortcutsModal();
  const ctx = loadMenu({ document: { getElementById: (id) => (id === 'shortcutsModal' ? modal.el : null) } });
  ctx._dispatchMenu('shortcuts');
  assert.deepStrictEqual([...modal.classes], ['active']);
  const none = loadMenu({ document: { getElementById: () => null } });
  assert.doesNotThrow(() => none._dispatchMenu('shortcuts'));
});

test('"print" falls back to the page print only without the mic-plot printer', () => {
  const calls = [];
  const ctx = loadMenu(documentStubs(calls, { printChecked: undefined }));
  ctx._dispatchMenu('print');
  assert.deepStrictEqual(calls, [['print']]);
});

test('"new" clears all microphones at once through the two-step clear button', () => {
  // A stand-in with the clear button's arm-then-confirm behaviour.
  const state = { mics: [1, 2, 3], armed: false };
  const clearAllMics = () => {
    if (!state.mics.length) return;
    if (!state.armed) { state.armed = true; return; }
    state.armed = false;
    state.mics = [];
  };
  loadMenu({ clearAllMics })._dispatchMenu('new');
  assert.deepStrictEqual(state, { mics: [], armed: false });

  state.mics = [1, 2, 3];
  state.armed = true; // armed by the user already
  loadMenu({ clearAllMics })._dispatchMenu('new');
  assert.deepStrictEqual(state, { mics: [], armed: false });
});

test('unknown, empty or odd ids do nothing and throw nothing', () => {
  const calls = [];
  const modal = shortcutsModal();
  const ctx = loadMenu(documentStubs(calls, { document: { getElementById: () => modal.el } }));
  const ids = ['unknown', '', undefined, null, 42, {}, ['new'], 'NEW', ' new', 'new ', '"print"',
    'constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf'];
  for (const id of ids) assert.doesNotThrow(() => ctx._dispatchMenu(id), String(id));
  assert.deepStrictEqual(calls, []);
  assert.deepStrictEqual([...modal.classes], []);
});

test('missing document functions make their ids do nothing', () => {
  const ctx = loadMenu({ document: { getElementById: () => null } });
  for (const id of ['new', 'open', 'save', 'backup', 'undo', 'redo', 'templates', 'ai', 'settings', 'shortcuts']) {
    assert.doesNotThrow(() => ctx._dispatchMenu(id), id);
  }
});

test('a failing action, thrown or rejected, is swallowed', async () => {
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on('unhandledRejection', onUnhandled);
  try {
    const ctx = loadMenu({
      undo: () => { throw new Error('nothing to undo'); },
      saveSessionHtml: () => Promise.reject(new Error('disk full')),
    });
    assert.doesNotThrow(() => ctx._dispatchMenu('undo'));
    assert.doesNotThrow(() => ctx._dispatchMenu('save'));
    await new Promise((r) => setTimeout(r, 20));
  } finally {
    process.off('unhandledRejection', onUnhandled);
  }
  assert.deepStrictEqual(unhandled, []);
});

test('a "menu" event from the host reaches the action through the bridge', () => {
  let listener = null;
  const host = {
    dialog: { open: async () => null, save: async () => null },
    fs: { readTextFile: async () => '', writeFile: async () => {} },
    event: { listen: (name, cb) => { if (name === 'menu') listener = cb; return Promise.resolve(() => {}); } },
  };
  const calls = [];
  const ctx = loadWeb(['bridge/native-bridge.js', 'bridge/menu-dispatch.js'], {
    __ORVANE_HOST__: host, navigator: { userAgent: '' }, ...documentStubs(calls),
  });
  assert.strictEqual(typeof ctx.OrvaneNative, 'object');
  listener({ event: 'menu', payload: 'print' });
  listener({ event: 'menu', payload: 'nonsense' });
  listener({ event: 'menu' });
  assert.deepStrictEqual(calls, [['printChecked', 'plot']]);
});

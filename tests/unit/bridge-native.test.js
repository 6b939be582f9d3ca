'use strict';
// The host bridge object over a fake of the host's script interface. It is
// loaded before the page's scripts; most tests run it before the bridge
// folder's scripts only, those about the page after it on the whole page.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');
const { loadWeb } = require('../support/load-web');
const { fakeHost, inHost, blobBytesFor, BRIDGE } = require('../support/fake-host');
const { plain } = require('../support/records');

const LINUX_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15';

async function openInHost(host, options = {}) {
  return loadWeb({ features: ['bridge'], before: inHost(host, { userAgent: LINUX_UA, ...options }) });
}

// A file as the page hands it to the bridge, with a blob of the page's realm.
const fileOf = (doc, name, text) => ({ name, mime: 'x/y', blob: new doc.window.Blob([text]) });

test('without the host interface, or without its dialog or file module, no bridge exists', async () => {
  const { host } = fakeHost();
  const variants = {
    'no host': undefined,
    'null host': null,
    'no dialog': { ...host, dialog: undefined },
    'no fs': { ...host, fs: undefined },
  };
  for (const [name, h] of Object.entries(variants)) {
    const doc = await openInHost(h);
    assert.strictEqual(doc.window.OrvaneNative, undefined, name);
    assert.strictEqual(doc.run('_native()'), null, name);
    assert.deepStrictEqual(doc.errors, [], name);
    doc.close();
  }
  const doc = await openInHost(host);
  assert.strictEqual(doc.run('_native()'), doc.window.OrvaneNative);
  assert.deepStrictEqual(Object.keys(doc.window.OrvaneNative).sort(), ['openExternal', 'openFile', 'platform', 'saveFile']);
  assert.ok(Object.isFrozen(doc.window.OrvaneNative));
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

test('the bridge script declares no global of its own besides OrvaneNative', async () => {
  const { host } = fakeHost();
  let added = null;
  const doc = await openDocument({
    before(window) {
      blobBytesFor(window);
      window.__ORVANE_HOST__ = host;
      const before = new Set(Object.getOwnPropertyNames(window));
      window.eval(BRIDGE);
      added = Object.getOwnPropertyNames(window).filter((k) => !before.has(k));
    },
  });
  assert.deepStrictEqual(added, ['OrvaneNative']);
  // The main script that follows ran to its end: nothing of the bridge clashed with it.
  assert.strictEqual(doc.run('typeof _dispatchMenu'), 'function');
  assert.strictEqual(doc.run('_initAppDone'), true);
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

test('platform comes from the user-agent string', async () => {
  const cases = [
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'macos'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'windows'],
    [LINUX_UA, 'linux'],
    ['', 'linux'],
  ];
  for (const [ua, platform] of cases) {
    const doc = await openInHost(fakeHost().host, { userAgent: ua });
    assert.strictEqual(doc.window.OrvaneNative.platform, platform, ua);
    doc.close();
  }
  // A web view without navigator while the bridge runs.
  const doc = await loadWeb({
    features: ['bridge'],
    before(window) {
      window.__ORVANE_HOST__ = fakeHost().host;
      const navigator = Object.getOwnPropertyDescriptor(window, 'navigator');
      Object.defineProperty(window, 'navigator', { value: undefined, configurable: true });
      window.eval(BRIDGE);
      Object.defineProperty(window, 'navigator', navigator);
    },
  });
  assert.strictEqual(doc.window.OrvaneNative.platform, 'linux');
  doc.close();
});

test('saveFile proposes a safe name and a filter of the extension', async () => {
  const long = (n, ch = 'a') => ch.repeat(n);
  const cases = [
    // name, proposed default path, filter name, filter extension
    ['Spring Gala_orvane.json', 'Spring Gala_orvane.json', 'JSON', 'json'],
    ['Hall A Plot.html', 'Hall A Plot.html', 'HTML', 'html'],
    ['a/b:c?d.csv', 'a_b_c_d.csv', 'CSV', 'csv'],
    ['x//??y.txt', 'x_y.txt', 'TXT', 'txt'],
    ['..\\..\\Windows\\evil.json', '.._.._Windows_evil.json', 'JSON', 'json'],
    ['../../.bashrc.json', '.._.._.bashrc.json', 'JSON', 'json'],
    ['q"<a>|b*.json', 'q_a_b_.json', 'JSON', 'json'],
    ['tab\tname\u0001\u001f.json', 'tab_name_.json', 'JSON', 'json'],
    ['Plot.JSON', 'Plot.JSON', 'JSON', 'json'],
    ['notes.', 'notes.', 'TXT', 'txt'],
    ['', 'Orvane', 'TXT', 'txt'],
    [long(120 - 5) + '.json', long(115) + '.json', 'JSON', 'json'],
    // Cut to 120 characters, keeping the extension.
    [long(125) + '.html', long(115) + '.html', 'HTML', 'html'],
    [long(300) + '_orvane.json', long(115) + '.json', 'JSON', 'json'],
    // No extension to keep: a plain cut.
    [long(130, 'b'), long(120, 'b'), long(130, 'B'), long(130, 'b')],
    // Counted in characters: a cut never splits one.
    ['\u{1F3BB}'.repeat(130) + '.json', '\u{1F3BB}'.repeat(115) + '.json', 'JSON', 'json'],
  ];
  const { host, calls } = fakeHost({ save: null });
  const doc = await openInHost(host);
  for (const [name, proposed, filterName, ext] of cases) {
    calls.length = 0;
    assert.strictEqual(await doc.window.OrvaneNative.saveFile(fileOf(doc, name, '{}')), 'cancelled');
    assert.deepStrictEqual(calls, [['dialog.save', { defaultPath: proposed, filters: [{ name: filterName, extensions: [ext] }] }]], name);
    assert.ok(Array.from(proposed).length <= 120);
  }
  doc.close();
});

test('saveFile writes the blob bytes to the chosen path and resolves "saved"', async () => {
  const { host, calls } = fakeHost({ save: '/home/u/Documents/Gala_orvane.json', write: undefined });
  const doc = await openInHost(host);
  const result = await doc.window.OrvaneNative.saveFile({
    name: 'Gala_orvane.json', mime: 'application/json', blob: new doc.window.Blob(['{"v":1}'], { type: 'application/json' }),
  });
  assert.strictEqual(result, 'saved');
  assert.deepStrictEqual(calls.slice(1), [['fs.writeFile', '/home/u/Documents/Gala_orvane.json', Array.from(Buffer.from('{"v":1}'))]]);
  doc.close();
});

test('cancelling the save dialog resolves "cancelled" and writes nothing', async () => {
  const { host, calls, answers } = fakeHost();
  const doc = await openInHost(host);
  for (const answer of [null, undefined, '']) {
    calls.length = 0;
    answers.save = answer;
    assert.strictEqual(await doc.window.OrvaneNative.saveFile(fileOf(doc, 'a.json', 'x')), 'cancelled');
    assert.deepStrictEqual(calls.map((c) => c[0]), ['dialog.save']);
  }
  doc.close();
});

test('saveFile rejects with the host error when the dialog or the write fails, and with no bytes', async () => {
  const denied = new Error('forbidden path: /home/u/.bashrc');
  const { host, calls, answers } = fakeHost();
  const doc = await openInHost(host);
  const blob = () => new doc.window.Blob(['x']);
  const cases = [
    [{ save: new Error('dialog failed') }, { name: 'a.json', blob: blob() }, /dialog failed/],
    [{ save: '/home/u/.bashrc', write: denied }, { name: 'a.json', blob: blob() }, /forbidden path/],
    [{ save: '/home/u/a.json' }, { name: 'a.json' }, /nothing to save/],
  ];
  for (const [given, file, message] of cases) {
    calls.length = 0;
    Object.assign(answers, { save: undefined, write: undefined }, given);
    await assert.rejects(doc.window.OrvaneNative.saveFile(file), message);
    if (!file.blob) assert.ok(!calls.some((c) => c[0] === 'fs.writeFile'), 'no write without bytes');
  }
  // The host's own error, naming the file the user chose.
  Object.assign(answers, { save: '/x/b.json', write: denied });
  await assert.rejects(doc.window.OrvaneNative.saveFile({ name: 'a.json', blob: blob() }), (err) => err === denied && err.chosenName === 'b.json');
  doc.close();
});

test('openFile offers one session file of the given extensions and reads it', async () => {
  const cases = [
    [undefined, ['json', 'html']],
    [{}, ['json', 'html']],
    [{ extensions: ['csv', 'tsv'] }, ['csv', 'tsv']],
    [{ extensions: [] }, ['json', 'html']],
  ];
  const { host, calls } = fakeHost({ open: '/home/u/plots/gala.json', read: '{"mics":[]}' });
  const doc = await openInHost(host);
  for (const [options, extensions] of cases) {
    calls.length = 0;
    const result = await doc.window.OrvaneNative.openFile(options);
    assert.deepStrictEqual(plain(result), { name: 'gala.json', text: '{"mics":[]}', unreadable: false });
    assert.deepStrictEqual(calls, [
      ['dialog.open', { multiple: false, directory: false, filters: [{ name: 'Orvane session', extensions }] }],
      ['fs.readTextFile', '/home/u/plots/gala.json'],
    ], JSON.stringify(options));
  }
  doc.close();
});

test('openFile takes the first of a list, names the file by its last component, and resolves null on cancel', async () => {
  const { host, calls, answers } = fakeHost({ read: 'T' });
  const doc = await openInHost(host);
  const picks = [
    [['/a/first.json', '/a/second.json'], '/a/first.json', 'first.json'],
    ['C:\\Users\\ann\\Plots\\gala.html', 'C:\\Users\\ann\\Plots\\gala.html', 'gala.html'],
    ['/mixed\\dir/x.json', '/mixed\\dir/x.json', 'x.json'],
  ];
  for (const [answer, readPath, name] of picks) {
    calls.length = 0;
    answers.open = answer;
    const result = await doc.window.OrvaneNative.openFile();
    assert.strictEqual(result.name, name);
    assert.deepStrictEqual(calls[1], ['fs.readTextFile', readPath]);
  }
  for (const cancel of [null, undefined, '', []]) {
    calls.length = 0;
    answers.open = cancel;
    assert.strictEqual(await doc.window.OrvaneNative.openFile(), null);
    assert.deepStrictEqual(calls.map((c) => c[0]), ['dialog.open'], JSON.stringify(cancel));
  }
  doc.close();
});

test("openFile passes on the host's word that some characters could not be read", async () => {
  const { host, calls } = fakeHost({ open: '/home/u/list.tsv' });
  const reads = [
    [{ text: 'Vc \uFFFD', encoding: 'utf-8', unreadable: true }, true],
    [{ text: 'Vc \uFFFD', encoding: 'utf-8', unreadable: false }, false],
    [{ text: 'Vc', encoding: 'utf-16le' }, false],
  ];
  for (const [read, unreadable] of reads) {
    calls.length = 0;
    host.fs.readTextFileDecoded = (p) => { calls.push(['fs.readTextFileDecoded', p]); return Promise.resolve(read); };
    const doc = await openInHost(host);
    const result = await doc.window.OrvaneNative.openFile({ extensions: ['csv', 'tsv'] });
    assert.deepStrictEqual(plain(result), { name: 'list.tsv', text: read.text, unreadable });
    assert.deepStrictEqual(calls.map((c) => c[0]), ['dialog.open', 'fs.readTextFileDecoded']);
    doc.close();
  }
});

test('openFile rejects when the dialog or the read fails', async () => {
  const { host, answers } = fakeHost();
  const doc = await openInHost(host);
  for (const given of [{ open: new Error('no dialog') }, { open: '/a/b.json', read: new Error('forbidden path: /a/b.json') }]) {
    Object.assign(answers, given);
    await assert.rejects(doc.window.OrvaneNative.openFile(), /no dialog|forbidden path/);
  }
  // A failed read names the chosen file; a failed dialog has none to name.
  const gone = Object.assign(new Error('gone'), { code: 'not-found' });
  Object.assign(answers, { open: '/srv/gala/input list.csv', read: gone });
  await assert.rejects(doc.window.OrvaneNative.openFile(), (err) => err === gone && err.code === 'not-found' && err.chosenName === 'input list.csv');
  Object.assign(answers, { open: new Error('no dialog') });
  await assert.rejects(doc.window.OrvaneNative.openFile(), (err) => err.chosenName === undefined);
  doc.close();
});

test('the bridge openExternal hands the address to the shell, or rejects', async () => {
  const ok = fakeHost({ shell: undefined });
  let doc = await openInHost(ok.host);
  await doc.window.OrvaneNative.openExternal(new URL('https://orvane.app/privacy'));
  assert.deepStrictEqual(ok.calls, [['shell.open', 'https://orvane.app/privacy']]);
  doc.close();

  const refused = fakeHost({ shell: new Error('url failed the validation') });
  doc = await openInHost(refused.host);
  await assert.rejects(doc.window.OrvaneNative.openExternal('http://orvane.app'), /validation/);
  doc.close();

  for (const shell of [undefined, {}, { open: 'not a function' }]) {
    const { host } = fakeHost();
    doc = await openInHost({ ...host, shell });
    await assert.rejects(doc.window.OrvaneNative.openExternal('https://orvane.app'), { message: 'shell plugin missing' });
    doc.close();
  }
});

test('menu events reach the document dispatcher looked up at the time of the event', async () => {
  const fake = fakeHost();
  let early = null;
  const printed = [];
  const doc = await openDocument({
    before: inHost(fake.host, {
      userAgent: LINUX_UA,
      then(window) {
        // The main script has not run yet: nothing to call, nothing thrown.
        try { fake.menu('print'); early = 'quiet'; } catch (err) { early = err; }
        window.print = () => { printed.push(!!window.document.getElementById('_printContent')); };
      },
    }),
  });
  assert.deepStrictEqual(fake.listened, ['menu', 'print', 'quit']);
  assert.strictEqual(early, 'quiet');
  assert.deepStrictEqual(printed, [], 'the early event printed nothing');

  fake.menu('print');
  fake.listeners.menu({});
  fake.listeners.menu(undefined);
  assert.deepStrictEqual(printed, [true], 'the mic plot was printed once');

  // An action that fails never breaks the listener: the undo stack holds a
  // broken entry, and the next event still arrives.
  doc.run('undoStack.push(null)');
  assert.doesNotThrow(() => fake.menu('undo'));
  fake.menu('print');
  assert.deepStrictEqual(printed, [true, true]);
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

test('a host without a usable event module still gets the bridge', async () => {
  const { host } = fakeHost();
  const variants = [
    { ...host, event: undefined },
    { ...host, event: { listen: () => { throw new Error('not allowed'); } } },
    { ...host, event: { listen: () => Promise.reject(new Error('Command event.listen not allowed')) } },
  ];
  for (const h of variants) {
    const doc = await openInHost(h);
    assert.strictEqual(typeof doc.window.OrvaneNative.saveFile, 'function');
    assert.deepStrictEqual(doc.errors, []);
    doc.close();
  }
});

test('with the host\'s autosave file, the bridge hands over its text and its write', async () => {
  const { host } = fakeHost();
  const written = [];
  const cases = [
    ['{"mics":[]}', '{"mics":[]}'],
    [null, null],
    [42, null],
  ];
  for (const [stored, expected] of cases) {
    const doc = await openInHost({ ...host, autosave: { stored, write: (text) => { written.push(text); return Promise.resolve('saved'); } } });
    try {
      assert.deepStrictEqual(Object.keys(doc.window.OrvaneNative).sort(),
        ['openExternal', 'openFile', 'platform', 'saveFile', 'storedAutosave', 'unreadableAutosave', 'writeAutosave']);
      assert.strictEqual(doc.window.OrvaneNative.storedAutosave, expected);
      assert.strictEqual(await doc.window.OrvaneNative.writeAutosave('{"a":1}'), 'saved');
    } finally {
      doc.close();
    }
  }
  assert.deepStrictEqual(written, ['{"a":1}', '{"a":1}', '{"a":1}']);
  const failing = await openInHost({ ...host, autosave: { stored: null, write: () => { throw new Error('the disk is full'); } } });
  await assert.rejects(failing.window.OrvaneNative.writeAutosave('{}'), /the disk is full/);
  failing.close();
});

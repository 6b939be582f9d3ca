'use strict';
// The host bridge object over a fake of the host's script interface.
const test = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');

const LINUX_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15';

// Values made inside the vm context have that context's prototypes; compare
// them as plain data.
const plain = (v) => JSON.parse(JSON.stringify(v));

// A fake host interface. `answers` sets what each module returns: a value, a
// function of the arguments, or an Error to reject with.
function fakeHost(answers = {}) {
  const calls = [];
  const listeners = {};
  const listened = [];
  const answer = (key, args) => {
    const a = answers[key];
    const v = typeof a === 'function' ? a(...args) : a;
    return v instanceof Error ? Promise.reject(v) : Promise.resolve(v);
  };
  const host = {
    dialog: {
      save: (o) => { calls.push(['dialog.save', plain(o)]); return answer('save', [o]); },
      open: (o) => { calls.push(['dialog.open', plain(o)]); return answer('open', [o]); },
    },
    fs: {
      readTextFile: (p) => { calls.push(['fs.readTextFile', p]); return answer('read', [p]); },
      writeFile: (p, bytes) => { calls.push(['fs.writeFile', p, Array.from(bytes)]); return answer('write', [p, bytes]); },
    },
    shell: { open: (url) => { calls.push(['shell.open', url]); return answer('shell', [url]); } },
    event: {
      listen: (name, cb) => { listened.push(name); listeners[name] = cb; return Promise.resolve(() => {}); },
    },
  };
  return { host, calls, listeners, listened };
}

function loadBridge(host, globals = {}) {
  return loadWeb(['bridge/native-bridge.js', 'bridge/links.js'], {
    __ORVANE_HOST__: host, navigator: { userAgent: LINUX_UA }, ...globals,
  });
}

const bytesOf = (text) => new Blob([text]);

test('without the host interface, or without its dialog or file module, no bridge exists', () => {
  const { host } = fakeHost();
  const variants = {
    'no host': undefined,
    'null host': null,
    'no dialog': { ...host, dialog: undefined },
    'no fs': { ...host, fs: undefined },
  };
  for (const [name, h] of Object.entries(variants)) {
    const ctx = loadBridge(h);
    assert.strictEqual(ctx.OrvaneNative, undefined, name);
    assert.strictEqual(ctx._native(), null, name);
  }
  const ctx = loadBridge(host);
  assert.strictEqual(ctx._native(), ctx.OrvaneNative);
  assert.deepStrictEqual(Object.keys(ctx.OrvaneNative).sort(), ['openExternal', 'openFile', 'platform', 'saveFile']);
});

test('the bridge script declares no global of its own besides OrvaneNative', () => {
  const { host } = fakeHost();
  const before = loadWeb([], { __ORVANE_HOST__: host, navigator: { userAgent: LINUX_UA } });
  const names = new Set(Object.keys(before));
  const ctx = loadWeb(['bridge/native-bridge.js'], { __ORVANE_HOST__: host, navigator: { userAgent: LINUX_UA } });
  const added = Object.keys(ctx).filter((k) => !names.has(k) && k !== 'run');
  assert.deepStrictEqual(added, ['OrvaneNative']);
});

test('platform comes from the user-agent string', () => {
  const cases = [
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'macos'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'windows'],
    [LINUX_UA, 'linux'],
    ['', 'linux'],
  ];
  for (const [ua, platform] of cases) {
    const ctx = loadBridge(fakeHost().host, { navigator: { userAgent: ua } });
    assert.strictEqual(ctx.OrvaneNative.platform, platform, ua);
  }
  assert.strictEqual(loadBridge(fakeHost().host, { navigator: undefined }).OrvaneNative.platform, 'linux');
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
  for (const [name, proposed, filterName, ext] of cases) {
    const { host, calls } = fakeHost({ save: null });
    const ctx = loadBridge(host);
    assert.strictEqual(await ctx.OrvaneNative.saveFile({ name, mime: 'x/y', blob: bytesOf('{}') }), 'cancelled');
    assert.deepStrictEqual(calls, [['dialog.save', { defaultPath: proposed, filters: [{ name: filterName, extensions: [ext] }] }]], name);
    assert.ok(Array.from(proposed).length <= 120);
  }
});

test('saveFile writes the blob bytes to the chosen path and resolves "saved"', async () => {
  const { host, calls } = fakeHost({ save: '/home/u/Documents/Gala_orvane.json', write: undefined });
  const ctx = loadBridge(host);
  const result = await ctx.OrvaneNative.saveFile({ name: 'Gala_orvane.json', mime: 'application/json', blob: bytesOf('{"v":1}') });
  assert.strictEqual(result, 'saved');
  assert.deepStrictEqual(calls.slice(1), [['fs.writeFile', '/home/u/Documents/Gala_orvane.json', Array.from(Buffer.from('{"v":1}'))]]);
});

test('cancelling the save dialog resolves "cancelled" and writes nothing', async () => {
  for (const answer of [null, undefined, '']) {
    const { host, calls } = fakeHost({ save: answer });
    const ctx = loadBridge(host);
    assert.strictEqual(await ctx.OrvaneNative.saveFile({ name: 'a.json', blob: bytesOf('x') }), 'cancelled');
    assert.deepStrictEqual(calls.map((c) => c[0]), ['dialog.save']);
  }
});

test('saveFile rejects with the host error when the dialog or the write fails, and with no bytes', async () => {
  const denied = new Error('forbidden path: /home/u/.bashrc');
  const cases = [
    [{ save: new Error('dialog failed') }, { name: 'a.json', blob: bytesOf('x') }, /dialog failed/],
    [{ save: '/home/u/.bashrc', write: denied }, { name: 'a.json', blob: bytesOf('x') }, /forbidden path/],
    [{ save: '/home/u/a.json' }, { name: 'a.json' }, /nothing to save/],
  ];
  for (const [answers, file, message] of cases) {
    const { host, calls } = fakeHost(answers);
    const ctx = loadBridge(host);
    await assert.rejects(ctx.OrvaneNative.saveFile(file), message);
    if (!file.blob) assert.ok(!calls.some((c) => c[0] === 'fs.writeFile'), 'no write without bytes');
  }
  const { host } = fakeHost({ save: '/x/a.json', write: denied });
  await assert.rejects(loadBridge(host).OrvaneNative.saveFile({ name: 'a.json', blob: bytesOf('x') }), (err) => err === denied);
});

test('openFile offers one session file of the given extensions and reads it', async () => {
  const cases = [
    [undefined, ['json', 'html']],
    [{}, ['json', 'html']],
    [{ extensions: ['csv', 'tsv'] }, ['csv', 'tsv']],
    [{ extensions: [] }, ['json', 'html']],
  ];
  for (const [options, extensions] of cases) {
    const { host, calls } = fakeHost({ open: '/home/u/plots/gala.json', read: '{"mics":[]}' });
    const ctx = loadBridge(host);
    const result = await ctx.OrvaneNative.openFile(options);
    assert.deepStrictEqual(plain(result), { name: 'gala.json', text: '{"mics":[]}' });
    assert.deepStrictEqual(calls, [
      ['dialog.open', { multiple: false, directory: false, filters: [{ name: 'Orvane session', extensions }] }],
      ['fs.readTextFile', '/home/u/plots/gala.json'],
    ], JSON.stringify(options));
  }
});

test('openFile takes the first of a list, names the file by its last component, and resolves null on cancel', async () => {
  const picks = [
    [['/a/first.json', '/a/second.json'], '/a/first.json', 'first.json'],
    ['C:\\Users\\ann\\Plots\\gala.html', 'C:\\Users\\ann\\Plots\\gala.html', 'gala.html'],
    ['/mixed\\dir/x.json', '/mixed\\dir/x.json', 'x.json'],
  ];
  for (const [answer, readPath, name] of picks) {
    const { host, calls } = fakeHost({ open: answer, read: 'T' });
    const result = await loadBridge(host).OrvaneNative.openFile();
    assert.strictEqual(result.name, name);
    assert.deepStrictEqual(calls[1], ['fs.readTextFile', readPath]);
  }
  for (const cancel of [null, undefined, '', []]) {
    const { host, calls } = fakeHost({ open: cancel });
    assert.strictEqual(await loadBridge(host).OrvaneNative.openFile(), null);
    assert.deepStrictEqual(calls.map((c) => c[0]), ['dialog.open'], JSON.stringify(cancel));
  }
});

test('openFile rejects when the dialog or the read fails', async () => {
  for (const answers of [{ open: new Error('no dialog') }, { open: '/a/b.json', read: new Error('forbidden path: /a/b.json') }]) {
    const { host } = fakeHost(answers);
    await assert.rejects(loadBridge(host).OrvaneNative.openFile(), /no dialog|forbidden path/);
  }
});

test('the bridge openExternal hands the address to the shell, or rejects', async () => {
  const ok = fakeHost({ shell: undefined });
  await loadBridge(ok.host).OrvaneNative.openExternal(new URL('https://orvane.app/privacy'));
  assert.deepStrictEqual(ok.calls, [['shell.open', 'https://orvane.app/privacy']]);

  const refused = fakeHost({ shell: new Error('url failed the validation') });
  await assert.rejects(loadBridge(refused.host).OrvaneNative.openExternal('http://orvane.app'), /validation/);

  for (const shell of [undefined, {}, { open: 'not a function' }]) {
    const { host } = fakeHost();
    await assert.rejects(loadBridge({ ...host, shell }).OrvaneNative.openExternal('https://orvane.app'), { message: 'shell plugin missing' });
  }
});

test('menu events reach the document dispatcher looked up at the time of the event', () => {
  const { host, listeners, listened } = fakeHost();
  const ctx = loadBridge(host);
  assert.deepStrictEqual(listened, ['menu']);
  // The main script has not run yet: nothing to call, nothing thrown.
  listeners.menu({ payload: 'print' });
  const seen = [];
  ctx._dispatchMenu = (id) => seen.push(id);
  listeners.menu({ event: 'menu', payload: 'print' });
  listeners.menu({});
  listeners.menu(undefined);
  assert.deepStrictEqual(seen, ['print', undefined, undefined]);
  ctx._dispatchMenu = () => { throw new Error('action failed'); };
  assert.doesNotThrow(() => listeners.menu({ payload: 'save' }));
});

test('a host without a usable event module still gets the bridge', () => {
  const { host } = fakeHost();
  const variants = [
    { ...host, event: undefined },
    { ...host, event: { listen: () => { throw new Error('not allowed'); } } },
    { ...host, event: { listen: () => Promise.reject(new Error('Command event.listen not allowed')) } },
  ];
  for (const h of variants) assert.strictEqual(typeof loadBridge(h).OrvaneNative.saveFile, 'function');
});

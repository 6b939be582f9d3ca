'use strict';
// The file scope of the real host against what a hostile file or page would
// try: links out of a chosen folder, texts cut at a NUL, huge dialog
// arguments, addresses that run script or show a blob in place of the page.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../support/host');
const { skipUnless } = require('../support/need');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);

let x;
let session;
let openLog;
let refusedLog;
let home;
h.sharedDesktop(test, (desktop) => ({ x, session } = desktop), {
  skip,
  env: (profile) => {
    openLog = path.join(profile.base, 'opened.txt');
    refusedLog = path.join(profile.base, 'refused.txt');
    home = path.join(profile.base, 'home');
    return { ORVANE_TEST_OPEN_LOG: openLog, ORVANE_TEST_REFUSED_LOG: refusedLog };
  },
});

// Runs one host command from the page (`host`, `post` and `args` in scope)
// and reports how it settled.
const call = (expr, ...args) => session.runAsync(`const done = arguments[arguments.length - 1];
  const host = window.__ORVANE_HOST__;
  const post = (cmd, a) => window.webkit.messageHandlers.orvane.postMessage({ cmd, args: a });
  const args = Array.prototype.slice.call(arguments, 0, -1);
  Promise.resolve().then(() => (${expr})).then((v) => done({ ok: v === undefined ? null : v }),
    (e) => done({ refused: String(e && e.message || e) }));`, ...args);

const fileDialog = (title) => h.fileDialog(x.display, title);
const answerOpenDialog = (filePath) => h.answerFileDialog(x.display, 'Open', filePath);

test('a chosen file that links to a dot file of the home folder is neither read nor written', { skip }, async () => {
  const docs = path.join(home, 'Documents');
  fs.mkdirSync(docs, { recursive: true });
  const bashrc = path.join(home, '.bashrc');
  fs.writeFileSync(bashrc, 'export KEEP=1\n');
  const link = path.join(docs, 'notes.html');
  fs.symlinkSync('../.bashrc', link);

  await session.run(`window.__dialogResult = null;
    window.__ORVANE_HOST__.dialog.open({ filters: [{ name: 'Orvane session', extensions: ['json', 'html'] }] })
      .then((p) => { window.__dialogResult = { path: p }; }, (e) => { window.__dialogResult = { refused: String(e) }; });`);
  await answerOpenDialog(link);
  const chosen = await h.waitFor('the open answer', () => session.run('return window.__dialogResult'));
  assert.ok(chosen.path, JSON.stringify(chosen));

  const read = await call('host.fs.readTextFile(args[0])', chosen.path);
  assert.ok(read.refused, `read through the link was allowed: ${JSON.stringify(read)}`);
  assert.match(read.refused, /forbidden path/);
  assert.ok(read.refused.includes(bashrc), `the refusal names where the link leads: ${read.refused}`);
  const written = await call('host.fs.writeFile(args[0], "pwned")', chosen.path);
  assert.ok(written.refused, 'write through the link was allowed');
  assert.strictEqual(fs.readFileSync(bashrc, 'utf8'), 'export KEEP=1\n');
  assert.ok(fs.lstatSync(link).isSymbolicLink());

  // The same chosen path with a NUL and more after it is not the same path.
  const cut = await call('host.fs.readTextFile(args[0] + "\\u0000.json")', chosen.path);
  assert.match(cut.refused || '', /NUL/);
});

test('a chosen file past the read limit is refused with a message saying so', { skip }, async () => {
  const big = path.join(home, 'Documents', 'huge.json');
  fs.mkdirSync(path.dirname(big), { recursive: true });
  fs.writeFileSync(big, '');
  fs.truncateSync(big, 65 * 1024 * 1024);  // sparse: costs no disk
  await session.run(`window.__dialogResult = null;
    window.__ORVANE_HOST__.dialog.open({}).then((p) => { window.__dialogResult = { path: p }; }, (e) => { window.__dialogResult = { refused: String(e) }; });`);
  await answerOpenDialog(big);
  const chosen = await h.waitFor('the open answer', () => session.run('return window.__dialogResult'));
  assert.strictEqual(chosen.path, big);
  const read = await call('host.fs.readTextFile(args[0])', big);
  assert.match(read.refused || '', /too large to open \(the limit is 64 MB\)/);
  // Load says so in the words a browser uses for the same file.
  await session.run('window.__loaded = null; loadSession().then((r) => { window.__loaded = { r }; });');
  await answerOpenDialog(big);
  const loaded = await h.waitFor('the refusal', () => session.run('return window.__loaded'));
  assert.deepStrictEqual(loaded, { r: false });
  const said = await session.run("return [...document.querySelectorAll('#toast-container .toast-err .toast-text')].map((t) => t.textContent)");
  assert.ok(said.includes('Could not load huge.json: the file is too large to open (the limit is 64 MB) — your current plot is unchanged.'), said.join(' | '));
});

test('texts cut at a NUL never pass as the text before it', { skip }, async () => {
  fs.rmSync(openLog, { force: true });
  const refused = [
    'host.shell.open("https://orvane.app\\u0000.evil.com")',
    'host.fs.readTextFile("/etc/hostname\\u0000.json")',
    'post("fs.read_text_file\\u0000x", { path: "/etc/hostname" })',
    'host.dialog.open({ title: "Open\\u0000" })',
  ];
  for (const expr of refused) {
    const result = await call(expr);
    assert.ok(result.refused, `${expr} was allowed`);
  }
  assert.ok(!fs.existsSync(openLog), 'nothing was opened');
});

test('dialog arguments past their bounds are refused at once, with what was wrong', { skip }, async () => {
  const many = await call('host.dialog.open({ filters: Array.from({ length: 20000 }, (_, i) => ({ name: "F" + i, extensions: ["x" + i] })) })');
  assert.ok(many.refused, JSON.stringify(many));
  assert.match(many.refused, /20000/);
  const some = await call('host.dialog.save({ filters: Array.from({ length: 40 }, () => ({ name: "JSON", extensions: ["json"] })) })');
  assert.match(some.refused || '', /too many file types for the file dialog \(40; at most 32\)/);
  assert.strictEqual(fileDialog('Save'), null, 'no dialog was shown');
  assert.strictEqual(fileDialog('Open'), null, 'no dialog was shown');
});

test('javascript: links and blob documents never replace or run in the page', { skip }, async () => {
  await session.run(`window.__jsRan = false;
    const a = document.createElement('a');
    a.id = 'scopeJsLink'; a.href = 'javascript:window.__jsRan = true; void 0'; a.textContent = 'run';
    a.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999;background:#fff;padding:8px';
    document.body.appendChild(a);`);
  const el = await session.request('POST', '/element', { using: 'css selector', value: '#scopeJsLink' });
  await session.request('POST', `/element/${Object.values(el)[0]}/click`, {});
  // A followed javascript: address runs in a task of its own right after the
  // click: a timer set after the click runs after it.
  const ran = await session.runAsync(`const done = arguments[0];
    document.getElementById("scopeJsLink").click();
    setTimeout(() => done(window.__jsRan), 0);`);
  assert.strictEqual(ran, false);

  const blob = await session.run(`window.__stillHere = 'yes';
    const address = URL.createObjectURL(new Blob(['<p id="blobDoc">blob</p>'], { type: 'text/html' }));
    location.href = address;
    return address;`);
  // The view's answer to the navigation: refused.
  await h.waitFor('the blob navigation refused', () => fs.existsSync(refusedLog) && fs.readFileSync(refusedLog, 'utf8').split('\n').includes(blob));
  const after = await session.run('return [location.href, window.__stillHere, !!document.getElementById("blobDoc")]');
  assert.deepStrictEqual(after, ['orvane://localhost/index.html', 'yes', false]);
});

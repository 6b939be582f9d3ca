'use strict';
// The page inside the real host, driven through WebKitWebDriver: served from
// the compiled-in table, held to its security policy, and given only the
// commands it is allowed.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { startFakeProvider } = require('../support/fake-provider');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);

let x;
let profile;
let session;
let openLog;
let printTarget;
// The AI provider and relay this run gives the host (free ports).
let fake;
h.sharedDesktop(test, (desktop) => ({ x, profile, session } = desktop), {
  skip,
  env: async (p, atStop) => {
    openLog = path.join(p.base, 'opened.txt');
    printTarget = path.join(p.base, 'printed.pdf');
    fake = await startFakeProvider();
    atStop(() => fake.close());
    return { ORVANE_TEST_OPEN_LOG: openLog, ORVANE_TEST_PRINT_TO: printTarget, ...h.aiOriginsEnv(fake) };
  },
});

// fetch() from inside the page; headers as a plain object.
const FETCH = `const [url, done] = arguments;
  fetch(url).then(async (r) => done({ status: r.status, headers: Object.fromEntries(r.headers), body: await r.text() }),
                  (e) => done({ error: String(e) }));`;

test('the page comes from the asset table, with the policy on HTML only', { skip }, async () => {
  const info = await session.run('return [document.title, location.href, location.protocol]');
  assert.deepStrictEqual(info, ['Orvane', 'orvane://localhost/index.html', 'orvane:']);

  const index = await session.runAsync(FETCH, '/index.html?x=1#frag');
  assert.strictEqual(index.status, 200);
  assert.strictEqual(index.headers['content-type'], 'text/html');
  assert.match(index.headers['content-security-policy'], /^default-src 'self'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; /);
  assert.strictEqual(index.headers['access-control-allow-origin'], 'orvane://localhost');
  // The same build as the document on show (the web output may be newer than the
  // table compiled into this binary).
  const buildId = await session.run('return document.querySelector("meta[name=orvane-build]").content');
  assert.ok(index.body.startsWith('<!DOCTYPE html>'));
  assert.ok(index.body.includes(`<meta name="orvane-build" content="${buildId}">`), buildId);

  const bridge = await session.runAsync(FETCH, '/native-bridge.js');
  assert.strictEqual(bridge.headers['content-type'], 'text/javascript');
  assert.strictEqual(bridge.headers['content-security-policy'], undefined);
  assert.ok(bridge.body.length > 0 && !bridge.body.includes('<!DOCTYPE'), bridge.body.slice(0, 80));

  const unknown = await session.runAsync(FETCH, '/sw.js');
  assert.strictEqual(unknown.status, 200);
  assert.strictEqual(unknown.headers['content-type'], 'text/html');
  assert.strictEqual(unknown.body, index.body);
});

test('the view is dark whatever the system theme', { skip }, async () => {
  // The profile has no theme settings at all (GSettings in memory): the
  // light default is what the host has to override.
  assert.strictEqual(await session.run('return matchMedia("(prefers-color-scheme: dark)").matches'), true);
});

test('the notice for viewers without scripts is hidden by the style sheet, before any script', { skip }, async () => {
  // WebKit may paint while the parser waits for the bridge script; that frame
  // must not show the notice.
  assert.strictEqual(await session.run('return matchMedia("(scripting: enabled)").matches'), true);
  // The page removes the notice once it has started: ask of one like it.
  assert.strictEqual(await session.run(`const el = document.createElement('div');
    el.className = 'no-js-fallback'; document.body.append(el);
    const shown = getComputedStyle(el).display; el.remove(); return shown;`), 'none');
});

test('the host object is there before the page scripts, and frozen', { skip }, async () => {
  const shape = await session.run(`const host = window.__ORVANE_HOST__;
    window.__ORVANE_HOST__ = null;
    return {
      modules: Object.keys(host).sort(),
      fns: ['event.listen', 'dialog.open', 'dialog.save', 'fs.readTextFile', 'fs.readTextFileDecoded', 'fs.writeFile', 'shell.open',
        'secret.get', 'secret.set', 'secret.delete', 'autosave.write']
        .filter((p) => { const [m, f] = p.split('.'); return typeof host[m][f] === 'function'; }).length,
      frozen: Object.isFrozen(host) && Object.isFrozen(host.fs) && Object.isFrozen(host.secret) && Object.isFrozen(host.autosave),
      storedHidden: !('__ORVANE_STORED_AUTOSAVE__' in window) && !('__ORVANE_UNREADABLE_AUTOSAVE__' in window)
        && (host.autosave.stored === null || typeof host.autosave.stored === 'string') && host.autosave.unreadable === null,
      stillThere: window.__ORVANE_HOST__ === host,
    };`);
  assert.deepStrictEqual(shape.modules, ['__ask', '__dispatch', 'autosave', 'dialog', 'event', 'fs', 'secret', 'shell']);
  assert.strictEqual(shape.fns, 11);
  assert.strictEqual(shape.storedHidden, true, 'the stored autosave reaches the page only through the host object');
  assert.strictEqual(shape.frozen, true);
  assert.strictEqual(shape.stillThere, true);
});

test('the policy lets the page reach exactly the AI origins the run gave the host; other requests and scripts are blocked', { skip }, async () => {
  const unlisted = `http://127.0.0.1:${await h.freePort()}`;
  const index = await session.runAsync(FETCH, '/index.html');
  const connect = /(?:^|; )connect-src ([^;]*)/.exec(index.headers['content-security-policy']);
  assert.strictEqual(connect && connect[1], `'self' ${fake.providerOrigin} ${fake.relayOrigin} orvane:`);
  assert.deepStrictEqual(await session.run('return [ORVANE_SETTINGS.aiProviderOrigin, ORVANE_SETTINGS.aiRelayOrigin]'),
    [fake.providerOrigin, fake.relayOrigin]);

  await session.run(`window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.effectiveDirective + ' ' + e.blockedURI));
    window.__outsideScriptRan = false;
    const s = document.createElement('script');
    s.src = 'https://example.com/evil.js';
    document.head.appendChild(s);
    window.__fetched = null;
    Promise.allSettled(arguments[0].map((url) => fetch(url).then((r) => r.status)))
      .then((results) => { window.__fetched = results.map((r) => r.status === 'fulfilled' ? r.value : 'refused'); });`,
  ['https://example.com/data', `${unlisted}/v1/models`, `${fake.providerOrigin}/v1/models`, `${fake.relayOrigin}/v1/models`]);
  // The fake answers without credentials with 401: the request got there.
  assert.deepStrictEqual(await h.waitFor('the requests', () => session.run('return window.__fetched')), ['refused', 'refused', 401, 401]);
  assert.strictEqual(fake.requests.length, 2);
  const violations = await h.waitFor('the violation reports', async () => {
    const seen = await session.run('return window.__violations');
    return seen.some((v) => /^script-src(-elem)? https:\/\/example\.com\/evil\.js$/.test(v))
      && seen.includes('connect-src https://example.com/data') && seen.includes(`connect-src ${unlisted}/v1/models`) && seen;
  });
  assert.ok(!violations.some((v) => v.includes(fake.providerOrigin) || v.includes(fake.relayOrigin)), JSON.stringify(violations));
  assert.strictEqual(await session.run('return window.__outsideScriptRan'), false);
});

// WebDriver runs its scripts outside the page's policy; the page itself may
// not eval, so each call is written into the script text.
const call = (expr) => `const done = arguments[0];
  Promise.resolve().then(() => ${expr}).then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ refused: String(e && e.message || e) }));`;

test('commands are refused outside the permissions', { skip }, async () => {
  const refused = [
    ['window.__ORVANE_HOST__.fs.readTextFile("/etc/hostname")', /\/etc\/hostname/],
    ['window.__ORVANE_HOST__.fs.writeFile("/tmp/orvane-smoke-never.txt", new Uint8Array([1]))', /orvane-smoke-never/],
    ['window.alert("hi")', /dialog\.message/],
    ['window.confirm("sure?")', /dialog\.confirm/],
    ['window.__ORVANE_HOST__.shell.open("http://orvane.app/")', /validation/],
    ['window.__ORVANE_HOST__.shell.open("https://ORVANE.APP/")', /validation/],
    ['window.webkit.messageHandlers.orvane.postMessage({cmd: "process.spawn", args: {}})', /process\.spawn/],
    ['window.__ORVANE_HOST__.secret.get("login")', /Only the AI key and the device token/],
    ['window.__ORVANE_HOST__.secret.set("orvane_apikey", "")', /Nothing to keep/],
    ['window.webkit.messageHandlers.orvane.postMessage({cmd: "secret.set", args: {name: "orvane_device", value: btoa("a\\u0000b")}})', /cannot keep/],
  ];
  for (const [expr, message] of refused) {
    const result = await session.runAsync(call(expr));
    assert.ok(result.refused, `${expr} was allowed`);
    assert.match(result.refused, message, expr);
  }
  assert.ok(!fs.existsSync('/tmp/orvane-smoke-never.txt'));
  const allowed = await session.runAsync(call('window.__ORVANE_HOST__.shell.open("https://orvane.app/terms")'));
  assert.deepStrictEqual(allowed, { ok: null });
  assert.match(fs.readFileSync(openLog, 'utf8'), /^https:\/\/orvane\.app\/terms$/m);
});

test('links with target _blank go to the browser; the page stays', { skip }, async () => {
  fs.rmSync(openLog, { force: true });
  await session.run(`for (const [id, href] of [['smokeWeb', 'https://orvane.app/privacy'], ['smokeMail', 'mailto:a@orvane.app']]) {
      const a = document.createElement('a');
      a.id = id; a.href = href; a.target = '_blank'; a.textContent = id;
      a.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999;background:#fff;padding:8px';
      document.body.appendChild(a);
    }`);
  for (const id of ['smokeMail', 'smokeWeb']) {
    const el = await session.request('POST', '/element', { using: 'css selector', value: `#${id}` });
    await session.run('for (const a of document.querySelectorAll("#smokeWeb,#smokeMail")) a.style.display = "none"; document.getElementById(arguments[0]).style.display = "";', id);
    await session.request('POST', `/element/${Object.values(el)[0]}/click`, {});
  }
  // The host takes the page's requests in order: once one asked for after
  // the clicks is answered, whatever the clicks asked for has been decided.
  const after = await session.runAsync(call('window.__ORVANE_HOST__.shell.open("https://orvane.app/terms")'));
  assert.deepStrictEqual(after, { ok: null });
  const opened = fs.existsSync(openLog) ? fs.readFileSync(openLog, 'utf8') : '';
  assert.deepStrictEqual(opened.trim().split('\n'), ['https://orvane.app/privacy', 'https://orvane.app/terms'], opened);
  assert.strictEqual(await session.run('return location.href'), 'orvane://localhost/index.html');
});

test('window.print prints the page through the host', { skip }, async () => {
  await session.run('window.print()');
  await h.waitFor('the printed PDF', () => fs.existsSync(printTarget) && fs.statSync(printTarget).size > 1000, 20000);
  assert.strictEqual(fs.readFileSync(printTarget).subarray(0, 5).toString(), '%PDF-');
});

test('the mic plot prints through the host as a PDF with its plan and channel table', { skip }, async () => {
  fs.rmSync(printTarget, { force: true });
  // The nine sample microphones have distinct channels, so no preflight stops it.
  await session.run("printChecked('plot')");
  await h.waitFor('the printed mic plot', () => fs.existsSync(printTarget) && fs.statSync(printTarget).size > 1000, 20000);
  // The file is complete once the PDF trailer is written.
  await h.waitFor('the whole PDF', () => fs.readFileSync(printTarget).includes('%%EOF'), 10000);
  const { execFileSync } = require('node:child_process');
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [printTarget]).toString())[1]);
  assert.ok(pages >= 2, `the plan and the channel table span at least two pages, got ${pages}`);
  const text = execFileSync('pdftotext', ['-layout', printTarget, '-']).toString();
  for (const name of ['Main L', 'Big AB R', 'Schoeps MK2H']) assert.ok(text.includes(name), `${name} is printed`);
  // The print-only layer leaves the page once printing is over.
  await h.waitFor('the print layer removed', () => session.run("return !document.getElementById('_printContent')"), 10000);
});

const answerFileDialog = (title, filePath) => h.answerFileDialog(x.display, title, filePath);

const START_DIALOG = `const [kind, options] = arguments;
  window.__dialogResult = null;
  window.__ORVANE_HOST__.dialog[kind](options).then((p) => { window.__dialogResult = { path: p }; },
                                                   (e) => { window.__dialogResult = { refused: String(e) }; });`;

test('a file chosen in the dialogs is written whole and read back; its neighbour is not', { skip }, async () => {
  const folder = path.join(profile.base, 'home', 'Documents');
  fs.mkdirSync(folder, { recursive: true });
  const target = path.join(folder, 'plan.json');
  fs.writeFileSync(path.join(folder, 'other.json'), 'secret');

  await session.run(START_DIALOG, 'save', { defaultPath: 'plan.json', filters: [{ name: 'JSON', extensions: ['json'] }] });
  await answerFileDialog('Save', target);
  const saved = await h.waitFor('the save answer', () => session.run('return window.__dialogResult'));
  assert.deepStrictEqual(saved, { path: target });

  // A long file first, then every byte value: the second write replaces the
  // first whole, leaving no tail of it behind.
  const written = await session.runAsync(`const [p, done] = arguments;
    const bytes = new Uint8Array(256); for (let i = 0; i < 256; i++) bytes[i] = i;
    const host = window.__ORVANE_HOST__;
    host.fs.writeFile(p, new Uint8Array(5000).fill(120)).then(() => host.fs.writeFile(p, bytes))
      .then(() => done('ok'), (e) => done(String(e)));`, target);
  assert.strictEqual(written, 'ok');
  assert.deepStrictEqual([...fs.readFileSync(target)], [...Array(256).keys()]);
  assert.deepStrictEqual(fs.readdirSync(folder).sort(), ['other.json', 'plan.json'], 'no temporary file left');

  const text = await session.runAsync(`const [p, done] = arguments;
    window.__ORVANE_HOST__.fs.writeFile(p, '{"name":"Sinfonia \\u00e9"}')
      .then(() => window.__ORVANE_HOST__.fs.readTextFile(p)).then(done, (e) => done(String(e)));`, target);
  assert.strictEqual(text, '{"name":"Sinfonia \u00e9"}');

  const neighbour = await session.runAsync(`const [p, done] = arguments;
    window.__ORVANE_HOST__.fs.readTextFile(p).then(() => done('read'), (e) => done(String(e)));`, path.join(folder, 'other.json'));
  assert.match(neighbour, /other\.json/);

  await session.run(START_DIALOG, 'open', { filters: [{ name: 'Orvane session', extensions: ['json', 'html'] }] });
  await answerFileDialog('Open', path.join(folder, 'other.json'));
  const opened = await h.waitFor('the open answer', () => session.run('return window.__dialogResult'));
  assert.deepStrictEqual(opened, { path: path.join(folder, 'other.json') });
  const read = await session.runAsync(`const [p, done] = arguments;
    window.__ORVANE_HOST__.fs.readTextFile(p).then(done, (e) => done(String(e)));`, opened.path);
  assert.strictEqual(read, 'secret');
});

// Closes the host's file dialog with this title as a user would, with Esc
// (again while the chooser, still filling itself, drops it).
function dismissFileDialog(title) {
  return h.keysUntilGone(x.display, title, [['key', 'Escape']]);
}

test('menu keys reach the page as "menu" events and run their actions; editing keys stay with the page', { skip }, async () => {
  // Both listeners are in place once the host has answered their requests.
  const listening = await session.runAsync(`const done = arguments[0];
    window.__menuEvents = []; window.__keys = [];
    addEventListener('keydown', (e) => { if (e.ctrlKey && e.key.length === 1) window.__keys.push(e.key.toLowerCase()); }, true);
    Promise.all([
      window.__ORVANE_HOST__.event.listen('menu', (e) => window.__menuEvents.push(e.payload)),
      window.__ORVANE_HOST__.event.listen('menu', () => { throw new Error('a failing listener'); }),
    ]).then(() => done('listening'), (e) => done(String(e)));`);
  assert.strictEqual(listening, 'listening');
  const [win] = h.orvaneWindows(x.display);
  const press = (key) => {
    h.xdotool(x.display, 'windowfocus', '--sync', win.id);
    h.xdotool(x.display, 'key', key);
  };
  const page = () => session.run(`return {
    menu: window.__menuEvents, keys: window.__keys, mics: mics.length, href: location.href,
    settings: document.getElementById('settingsModal').classList.contains('open'),
    shortcuts: document.getElementById('shortcutsModal').classList.contains('active'),
    templates: document.getElementById('templatesModal').classList.contains('active'),
    ai: document.getElementById('photoModal').classList.contains('active') && visionMode === 'mics',
    toasts: [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent),
  }`);
  const menuCount = (n) => h.waitFor(`${n} menu events`, async () => {
    const got = await page();
    return got.menu.length >= n ? got : null;
  });
  const start = await page();
  assert.ok(start.mics > 0, 'the session has microphones to clear');

  // New Session clears at once; Ctrl+Z is the page's own undo and brings them back.
  await press('ctrl+n');
  assert.strictEqual((await menuCount(1)).mics, 0);
  await press('ctrl+z');
  await press('ctrl+c');
  // The keys reach the page in order: once the second is in, so is the first.
  const copied = await h.waitFor('Ctrl+C in the page', async () => {
    const got = await page();
    return got.keys.includes('c') ? got : null;
  });
  assert.strictEqual(copied.mics, start.mics);

  // Open and Save Data Backup show the platform's file dialogs; Esc cancels them.
  await press('ctrl+o');
  await dismissFileDialog('Open');
  await press('ctrl+shift+s');
  await dismissFileDialog('Save');
  await h.waitFor('the cancelled save notice', async () => (await page()).toasts.includes('Save cancelled — nothing saved'));

  await press('ctrl+i');
  await h.waitFor('the AI dialog', async () => (await page()).ai);
  await session.run('closePhotoModal()');
  await press('ctrl+comma');
  await press('ctrl+slash');
  await press('ctrl+t');
  const seen = await menuCount(7);
  assert.deepStrictEqual(seen.menu, ['new', 'open', 'backup', 'ai', 'settings', 'shortcuts', 'templates']);
  assert.deepStrictEqual(seen.keys, ['z', 'c']);
  assert.strictEqual(seen.settings, true);
  assert.strictEqual(seen.shortcuts, true);
  assert.strictEqual(seen.templates, true);
  // Unharmed: the same page with the same session.
  assert.strictEqual(seen.href, start.href);
  assert.strictEqual(seen.mics, start.mics);
  await session.run('closeSettings(); closeTemplatesModal(); document.getElementById("shortcutsModal").classList.remove("active")');
});

// Clicks an element of the page the way WebDriver clicks: a real pointer
// press, so the page has the user's gesture.
async function clickElement(selector) {
  const found = await session.request('POST', '/element', { using: 'css selector', value: selector });
  await session.request('POST', `/element/${Object.values(found)[0]}/click`, {});
}

test('a hall\'s "Share link" puts the link on the system clipboard', { skip }, async () => {
  await session.run(`localStorage.setItem('orvane_halls', JSON.stringify([{ id: 'hShare', name: 'Brennick' }]));
    document.getElementById('toast-container').replaceChildren(); openTemplatesModal()`);
  await clickElement('#tplHallGrid .tpl-card button[title^="Copy a link"]');
  await h.waitFor('the copied notice', () => session.run(`return [...document.querySelectorAll('#toast-container .toast-text')]
    .some((t) => t.textContent.startsWith('Link to “Brennick” copied'))`));

  // Pasted into the page's own field with the keyboard, as a user would.
  await clickElement('#hallFormToggle');
  await clickElement('#hallNotes');
  const [win] = h.orvaneWindows(x.display);
  h.xdotool(x.display, 'windowfocus', '--sync', win.id);
  h.xdotool(x.display, 'key', 'ctrl+v');
  const pasted = await h.waitFor('the pasted link', () => session.run('return document.getElementById("hallNotes").value || null'));
  assert.match(pasted, /^https:\/\/orvane\.app\/app#hall=[jz][A-Za-z0-9_-]{8,}$/);
  const hall = await session.runAsync(`const [text, done] = arguments;
    _unpackSession(text.split('#hall=')[1]).then((r) => done(r.hall.name), (e) => done(String(e)));`, pasted);
  assert.strictEqual(hall, 'Brennick');
  await session.run(`document.getElementById('hallNotes').value = ''; toggleHallForm(false); closeTemplatesModal();
    localStorage.removeItem('orvane_halls')`);
});

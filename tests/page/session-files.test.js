'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { startSession } = require('../support/browser');
const sheets = require('../support/spreadsheet-files');

let session;
let dir;
test.before(async () => {
  session = await startSession();
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-sessions-'));
});
test.after(async () => {
  await session.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// Started, autosaved, and every notification recorded (they leave the
// screen after a few seconds, sooner than a slow machine finishes a download).
async function started(page) {
  await page.waitForFunction(() => mics.length > 0 && localStorage.getItem('orvane_autosave') && _autosaveTimer === null);
  await page.evaluate(() => {
    window.__toasts = [];
    new MutationObserver((records) => {
      for (const r of records) {
        for (const n of r.addedNodes) {
          if (n.nodeType !== 1 || !n.classList.contains('toast')) continue;
          const kind = [...n.classList].find((c) => c.startsWith('toast-'));
          window.__toasts.push({ message: n.querySelector('.toast-text').textContent, kind: kind && kind.slice(6) });
        }
      }
    }).observe(document.getElementById('toast-container'), { childList: true });
  });
}

const toastsSeen = (page) => page.evaluate(() => window.__toasts.map((t) => t.message));

async function download(page, action) {
  const [dl] = await Promise.all([page.waitForEvent('download'), action()]);
  const file = path.join(dir, `${Date.now()}-${dl.suggestedFilename()}`);
  await dl.saveAs(file);
  return { name: dl.suggestedFilename(), file, text: fs.readFileSync(file, 'utf8') };
}

async function chooseFile(page, file) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('.save-controls .save-load')]);
  await chooser.setFiles(file);
}

// Everything a failed open must leave alone.
const untouched = (page) => page.evaluate(() => ({
  mics: JSON.stringify(mics), seats: JSON.stringify(INSTRUMENTS), panels: JSON.stringify(PANELS),
  undo: typeof undoStack !== 'undefined' ? undoStack.length : null,
  autosave: localStorage.getItem('orvane_autosave'), history: localStorage.getItem('orvane_history'),
}));

test('a data backup downloads and opens again, keeping the replaced session as an earlier version', async () => {
  const { page, errors } = await session.openPage();
  await started(page);
  await page.evaluate(() => {
    window.__urls = { made: [], released: [] };
    const make = URL.createObjectURL;
    const release = URL.revokeObjectURL;
    URL.createObjectURL = (blob) => { const u = make(blob); window.__urls.made.push(u); return u; };
    URL.revokeObjectURL = (u) => { window.__urls.released.push(u); return release(u); };
  });
  await page.click('#saveMenuBtn');
  const saved = await download(page, () => page.click('#saveMenu >> text=Data backup'));
  assert.strictEqual(saved.name, 'Untitled_Session_orvane.json');
  assert.match(saved.text, /^\{\n {2}"session": "",\n {2}"mics": \[/);
  const rec = JSON.parse(saved.text);
  assert.deepStrictEqual(Object.keys(rec), ['session', 'mics', 'instruments', 'panels', 'camera', 'venue', 'delay']);
  assert.strictEqual(rec.mics.length, 9);
  assert.ok(await page.isHidden('#saveMenu'));
  assert.ok((await toastsSeen(page)).includes('Data backup saved (.json) — restore it anytime with ⬆ Load'));
  // The object address is released and the link removed after the download.
  await page.waitForFunction(() => window.__urls.made.length === 1 && window.__urls.released[0] === window.__urls.made[0]
    && !document.querySelector('a[download]'));

  await page.evaluate(() => { mics = [{ id: 'other', name: 'Other', x: 0, z: 0, height: 6, color: '#fff' }]; });
  await chooseFile(page, saved.file);
  await page.waitForFunction(() => mics.length === 9);
  assert.ok((await toastsSeen(page)).includes('Session loaded · 9 mics. Your previous session is kept in Earlier versions.'));
  const kept = await page.evaluate(() => _historyList()[0]);
  assert.strictEqual(kept.why, 'load');
  assert.deepStrictEqual(JSON.parse(kept.data).mics.map((m) => m.id), ['other']);
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

test('at phone width, the notice of a load names Earlier versions, and its button opens them on the session replaced', async () => {
  const { page, errors } = await session.openPage('/index.html', { viewport: { width: 390, height: 844 } });
  await started(page);
  const file = path.join(dir, 'Gala_orvane.json');
  fs.writeFileSync(file, JSON.stringify({ session: 'Gala', mics: [{ id: 'g1', name: 'Main L' }] }));
  await page.evaluate(() => { document.getElementById('sessionName').value = 'On no file'; });
  await chooseFile(page, file);
  await page.waitForFunction(() => mics.length === 1);
  const notice = page.locator('#toast-container .toast', { hasText: 'Session loaded' });
  assert.strictEqual(await notice.locator('.toast-text').textContent(), 'Session loaded · 1 mics. Your previous session is kept in Earlier versions.');
  await notice.locator('button', { hasText: 'Earlier versions' }).click();
  await page.waitForSelector('#historyModal.active');
  assert.strictEqual(await page.textContent('#historyList .history-item .history-name'), 'On no file');
  assert.match(await page.textContent('#historyList .history-item .history-meta'), / · 9 mics · before opening a file$/);
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

test('a file without a session is refused and changes nothing', async () => {
  const { page, errors } = await session.openPage();
  await started(page);
  const files = [
    ['notes.txt', 'just some text'],
    ['array.json', '[1,2,3]'],
    ['other.json', '{"name":"not a session"}'],
    ['page.html', '<!DOCTYPE html><html><body><script>const x = 1;</script></body></html>'],
  ];
  for (const [name, text] of files) {
    const file = path.join(dir, name);
    fs.writeFileSync(file, text);
    const before = await untouched(page);
    await chooseFile(page, file);
    const message = `Could not load ${name}: no Orvane session in it. Load an Orvane .json backup or a saved App file (.html); your current plot is unchanged.`;
    await page.waitForFunction((m) => window.__toasts.some((t) => t.message === m), message);
    assert.deepStrictEqual(await untouched(page), before, name);
  }
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

test('a session file past the 64 MB read limit is refused before it is read, in the browser as from the host', async () => {
  const { page, errors } = await session.openPage();
  await started(page);
  const big = path.join(dir, 'Huge backup.json');
  fs.writeFileSync(big, '');
  fs.truncateSync(big, 64 * 1024 * 1024 + 1);  // sparse: costs no disk
  try {
    const before = await untouched(page);
    await page.evaluate(() => {
      window.__reads = 0;
      const count = (proto, name) => { const own = proto[name]; proto[name] = function (...a) { window.__reads++; return own.apply(this, a); }; };
      count(Blob.prototype, 'arrayBuffer');
      count(Blob.prototype, 'text');
      count(FileReader.prototype, 'readAsText');
      count(FileReader.prototype, 'readAsArrayBuffer');
    });
    await chooseFile(page, big);
    const message = 'Could not load Huge backup.json: the file is too large to open (the limit is 64 MB) — your current plot is unchanged.';
    await page.waitForFunction((m) => window.__toasts.some((t) => t.message === m && t.kind === 'err'), message);
    assert.strictEqual(await page.evaluate(() => window.__reads), 0, 'nothing of the file was read');
    assert.deepStrictEqual(await untouched(page), before);
  } finally {
    fs.rmSync(big, { force: true });
  }
  assert.deepStrictEqual(errors, []);
  await page.context().close();

  // The host refuses such a file itself, with the code too-large; the page says the same.
  const host = await session.openPage('/index.html', { init: fakeDesktopHost });
  await started(host.page);
  const said = await host.page.evaluate(async () => {
    window.__toasts = [];
    window.__ORVANE_HOST__.fs.readTextFile = async (p) => { throw Object.assign(new Error('failed to read ' + p + ': the file is too large to open (the limit is 64 MB)'), { code: 'too-large' }); };
    const before = JSON.stringify(mics);
    const r = await loadSession();
    return { r, same: JSON.stringify(mics) === before, toasts: window.__toasts.map((t) => [t.message, t.kind]) };
  });
  assert.deepStrictEqual(said, { r: false, same: true, toasts: [['Could not load x.json: the file is too large to open (the limit is 64 MB) — your current plot is unchanged.', 'err']] });
  assert.deepStrictEqual(host.errors, []);
  await host.page.context().close();
});

test('spreadsheets through Load: the Windows code page, a tab in a quoted cell, and a file over the table limit', async () => {
  const { page, errors } = await session.openPage();
  await started(page);
  // "CSV (Comma delimited)" of a common spreadsheet program: Windows-1252, CR LF.
  const csv = path.join(dir, 'Été 2024.csv');
  fs.writeFileSync(csv, Buffer.concat([
    Buffer.from('Ch,Source,Mic,Notes\r\n1,', 'latin1'), Buffer.from([0xC9, 0x74, 0xE9]), Buffer.from(',KM184,"desk 1\tinside"\r\n2,Cor ', 'latin1'),
    Buffer.from([0x93]), Buffer.from('solo', 'latin1'), Buffer.from([0x94]), Buffer.from(',MK4,\r\n', 'latin1'),
  ]));
  await chooseFile(page, csv);
  await page.waitForFunction(() => document.getElementById('aiStatusText-docs').textContent === '2 channels from Été 2024.csv');
  assert.deepStrictEqual(await page.evaluate(() => docImportResult.mics.map((m) => [m.ch, m.name, m.model, m.notes])),
    [[1, 'Été', 'Neumann KM184', 'desk 1\tinside'], [2, 'Cor “solo”', 'Schoeps MK4', '']]);

  const big = path.join(dir, 'Season.csv');
  fs.writeFileSync(big, '');
  fs.truncateSync(big, 2 * 1024 * 1024 + 1);
  try {
    await page.evaluate(() => closePhotoModal());
    await chooseFile(page, big);
    const message = 'Season.csv is too large for an input list (the limit is 2 MB). Export just the sheet with the channels as CSV and load it again.';
    await page.waitForFunction((m) => window.__toasts.some((t) => t.message === m && t.kind === 'err'), message);
    assert.strictEqual(await page.evaluate(() => docImportResult), null);
  } finally {
    fs.rmSync(big, { force: true });
  }
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

test("a spreadsheet's Unicode text through Open .csv…, and files with a stray byte, read as they were written", async () => {
  const { page, errors } = await session.openPage();
  await started(page);
  // Chromium's decoder reads every case of the table the host's decoder runs.
  const { cases } = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'text-decoding.json'), 'utf8'));
  const decoded = await page.evaluate((list) => list.map((c) => {
    const bytes = Uint8Array.from(c.bytes.split(/\s+/).filter(Boolean).map((h) => parseInt(h, 16)));
    const r = _decodeText(bytes);
    return [c.name, r.text, r.encoding, r.unreadable];
  }), cases);
  assert.deepStrictEqual(decoded, cases.map((c) => [c.name, c.text, c.encoding, c.unreadable]));

  // "Unicode text" as a spreadsheet saves it, chosen with the documents tab's button.
  const tsv = path.join(dir, 'Input list (Unicode).txt.tsv');
  fs.writeFileSync(tsv, sheets.unicodeText());
  await page.evaluate(() => openPhotoModal('docs'));
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#tableImport >> text=Open .csv…')]);
  await chooser.setFiles(tsv);
  await page.waitForFunction(() => document.getElementById('aiStatusText-docs').textContent === '3 channels from Input list (Unicode).txt.tsv');
  assert.deepStrictEqual(await page.evaluate(() => docImportResult.mics.map((m) => [m.ch, m.name, m.model, m.height, m._src === 'plot' ? m.x : null, m._src === 'plot' ? m.z : null, m.notes])),
    sheets.DRAFTED);
  const preview = await page.textContent('#aiResults-docs');
  assert.ok(preview.includes('Cor anglais été') && preview.includes('Vc 🎻') && !preview.includes('"Vla"'), preview);
  assert.ok(preview.includes("1 height not understood — its stand's default is used: Vc 🎻 \"about 3 m\""), preview);
  assert.strictEqual(await page.getAttribute('#aiResults-docs .doc-unread', 'title'), 'Height "about 3 m" not understood — the stand\'s default is used');
  await page.evaluate(() => closePhotoModal());

  // A backup with one stray byte keeps every accent, and says what it lost.
  const backup = await page.evaluate(() => {
    mics[0].name = 'Cor anglais été';
    mics[1].name = 'Bläser — tutti';
    return _backupText(_liveSession());
  });
  const at = Buffer.byteLength(backup.slice(0, backup.indexOf('Bläser')), 'utf8');
  const bytes = Buffer.from(backup, 'utf8');
  const file = path.join(dir, 'gala_orvane.json');
  fs.writeFileSync(file, Buffer.concat([bytes.subarray(0, at), Buffer.from([0xE9]), bytes.subarray(at)]));
  await page.evaluate(() => { mics = []; });
  await chooseFile(page, file);
  await page.waitForFunction(() => mics.length === 9);
  assert.deepStrictEqual(await page.evaluate(() => [mics[0].name, mics[1].name]), ['Cor anglais été', '\uFFFDBläser — tutti']);
  const said = await page.evaluate(() => window.__toasts.map((t) => [t.message, t.kind]));
  assert.deepStrictEqual(said.slice(-2), [['Session loaded · 9 mics. Your previous session is kept in Earlier versions.', 'ok'],
    ['Some characters in gala_orvane.json could not be read and show as \uFFFD. Check the names before you save.', 'info']]);
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

test('a mic field nested thousands deep is dropped on load, so the session saves again', async () => {
  const { page, errors } = await session.openPage();
  await started(page);
  const deep = '['.repeat(5000) + '1' + ']'.repeat(5000);
  const file = path.join(dir, 'deep.json');
  fs.writeFileSync(file, `{"session":"Deep","mics":[{"id":"m1","ch":1,"name":"Vc","x":0,"z":5,"deep":${deep},"tag":{"desk":2}}],"panels":[]}`);
  await chooseFile(page, file);
  await page.waitForFunction(() => mics.length === 1 && mics[0].name === 'Vc');
  await page.click('#saveMenuBtn');
  const saved = await download(page, () => page.click('#saveMenu >> text=Data backup'));
  const mic = JSON.parse(saved.text).mics[0];
  assert.strictEqual('deep' in mic, false);
  assert.deepStrictEqual(mic.tag, { desk: 2 }, 'small unknown fields are still carried');
  assert.ok((await toastsSeen(page)).includes('Data backup saved (.json) — restore it anytime with ⬆ Load'));
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

test('the app file keeps the session literally, opens from disk and saves again', async () => {
  const { page, errors } = await session.openPage();
  await started(page);
  const hostile = 'Gala </script><script>window.__pwned=1</script> $& $1 $$ "q" \\ <!--';
  await page.fill('#sessionName', hostile);
  await page.evaluate((name) => { mics[0].notes = name; openHistory(); toast('transient', 'info', 60000); }, hostile);
  const saved = await download(page, () => page.evaluate(() => saveSessionHtml()));
  // The browser makes the suggested name safe for the disk in its own way.
  assert.match(saved.name, /^Gala_.*\.html$/);
  assert.ok((await toastsSeen(page)).includes('Saved as HTML — open that file to restore this session'));
  // The live page is not touched by the save.
  assert.ok(await page.evaluate(() => document.getElementById('historyModal').classList.contains('active')));
  assert.match(saved.text, /^<!DOCTYPE html>\n<html/);
  assert.ok(!saved.text.includes('window.__pwned=1</script>'), 'no "<" of the session reaches the markup');
  assert.strictEqual(saved.text.split('id="orvaneEmbeddedSession"').length, 2, 'exactly one slot');

  const file = path.join(dir, 'saved-app.html');
  fs.writeFileSync(file, saved.text);
  const context = await session.browser.newContext({ viewport: { width: 1300, height: 800 } });
  await context.route(/^https?:\/\//, (route) => route.fulfill({ status: 204, body: '' }));
  const disk = await context.newPage();
  const diskErrors = [];
  disk.on('pageerror', (e) => diskErrors.push(e));
  await disk.goto(pathToFileURL(file).href);
  await disk.waitForFunction(() => typeof mics !== 'undefined' && mics.length > 0);
  const opened = await disk.evaluate(() => ({
    name: document.getElementById('sessionName').value, notes: mics[0].notes, count: mics.length,
    pwned: window.__pwned, dialogOpen: document.querySelector('.modal-overlay.active') !== null,
    toasts: [...document.querySelectorAll('#toast-container .toast')].map((e) => e.textContent),
  }));
  assert.deepStrictEqual(opened, { name: hostile, notes: hostile, count: 9, pwned: undefined, dialogOpen: false, toasts: opened.toasts });
  // The copy leaves out what was passing on screen when it was saved.
  assert.ok(!opened.toasts.some((t) => t.includes('transient')));
  assert.ok(!saved.text.includes('>transient<'));

  // Edited in the opened file and saved again: the new session replaces the old literal.
  await disk.fill('#sessionName', 'Second save');
  await disk.evaluate(() => { mics.splice(3); });
  const again = await download(disk, () => disk.evaluate(() => saveSessionHtml()));
  assert.strictEqual(again.name, 'Second_save.html');
  const slots = [...again.text.matchAll(/<script type="text\/plain" id="orvaneEmbeddedSession">([^<]*)<\/script>/g)];
  assert.strictEqual(slots.length, 1, 'exactly one slot');
  const inSlot = JSON.parse(JSON.parse(slots[0][1].replace(/^const _EMBEDDED_SESSION = /, '').replace(/;$/, '')));
  assert.strictEqual(inSlot.session, 'Second save');
  assert.strictEqual(inSlot.mics.length, 3);
  const file2 = path.join(dir, 'saved-again.html');
  fs.writeFileSync(file2, again.text);
  await disk.goto(pathToFileURL(file2).href);
  await disk.waitForFunction(() => typeof mics !== 'undefined' && mics.length > 0);
  assert.deepStrictEqual(await disk.evaluate(() => [document.getElementById('sessionName').value, mics.length]), ['Second save', 3]);

  // The app file is also a file that ⬆ Load reads.
  await page.evaluate(() => closeHistory());
  await chooseFile(page, file2);
  await page.waitForFunction(() => mics.length === 3);
  assert.deepStrictEqual(diskErrors, []);
  assert.deepStrictEqual(errors, []);
  await context.close();
  await page.context().close();
});

test('an app file started again shows its own session and keeps the edits stored since', async () => {
  const { page } = await session.openPage();
  await started(page);
  const saved = await download(page, () => page.evaluate(() => saveSessionHtml()));
  const file = path.join(dir, 'restart.html');
  fs.writeFileSync(file, saved.text);
  const context = await session.browser.newContext();
  await context.route(/^https?:\/\//, (route) => route.fulfill({ status: 204, body: '' }));
  const disk = await context.newPage();
  await disk.goto(pathToFileURL(file).href);
  await disk.waitForFunction(() => typeof mics !== 'undefined' && mics.length === 9);
  await disk.evaluate(() => { mics.splice(2); _autosaveNow(); });
  await disk.reload();
  await disk.waitForFunction(() => typeof mics !== 'undefined' && mics.length > 0);
  assert.strictEqual(await disk.evaluate(() => mics.length), 9, 'the file wins at every start');
  const kept = await disk.evaluate(() => _historyList()[0]);
  assert.strictEqual(kept.why, 'load');
  assert.strictEqual(JSON.parse(kept.data).mics.length, 2, 'the edits made since are an earlier version');
  await context.close();
  await page.context().close();
});

// Runs in the page before its own scripts: the desktop host's interface,
// answering as window.__hostMode says, so the page's real host bridge runs
// over it. Every write is recorded.
function fakeDesktopHost() {
  window.__hostMode = 'saved';
  window.__writes = [];
  window.__ORVANE_HOST__ = {
    dialog: {
      save: async (o) => (window.__hostMode === 'cancelled' ? null : '/home/user/' + o.defaultPath),
      open: async (o) => { window.__ext = o.filters[0].extensions; return '/home/user/x.json'; },
    },
    fs: {
      writeFile: async (path, bytes) => {
        if (window.__hostMode === 'throw') throw new Error('disk full');
        window.__writes.push({ path, size: bytes.length });
      },
      readTextFile: async () => '{"nope":1}',
    },
    shell: { open: async () => {} },
    event: { listen: async () => () => {} },
  };
}

test('saves through the host report what really happened', async () => {
  const { page, errors } = await session.openPage('/index.html', { init: fakeDesktopHost });
  await started(page);
  const cases = [
    ['cancelled', 'Save cancelled — nothing saved', 'cancelled', 0],
    ['saved', 'Saved as HTML — open that file to restore this session', 'saved', 1],
    ['throw', 'Could not save the file: disk full — nothing was saved.', 'failed', 0],
  ];
  for (const [mode, message, outcome, writes] of cases) {
    const result = await page.evaluate(async (m) => {
      window.__toasts = [];
      window.__writes = [];
      window.__hostMode = m;
      const r = await saveSessionHtml();
      return { r, writes: window.__writes, toasts: window.__toasts.map((t) => t.message) };
    }, mode);
    assert.strictEqual(result.r, outcome, mode);
    assert.strictEqual(result.writes.length, writes, mode);
    if (writes) {
      assert.strictEqual(result.writes[0].path, '/home/user/Orvane.html');
      assert.ok(result.writes[0].size > 1000, 'the whole app file is written');
    }
    assert.strictEqual(result.toasts.length, 1, `${mode}: ${result.toasts.join(' | ')}`);
    assert.ok(result.toasts[0].includes(message), `${mode}: ${result.toasts[0]}`);
  }

  const opened = await page.evaluate(async () => {
    window.__toasts = [];
    const before = JSON.stringify(mics);
    const r = await loadSession();
    return { r, same: JSON.stringify(mics) === before, ext: window.__ext, toasts: window.__toasts.map((t) => t.message) };
  });
  assert.deepStrictEqual(opened.ext, ['json', 'html', 'csv', 'tsv']);
  assert.strictEqual(opened.r, false);
  assert.ok(opened.same);
  assert.ok(opened.toasts[0].includes('Could not load that file: no Orvane session in it — your current plot is unchanged.'));
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

test('the Save menu opens below its button, inside a narrow window, and from the keyboard', async () => {
  const { page, errors } = await session.openPage('/index.html', { viewport: { width: 300, height: 700 } });
  await started(page);
  const box = await page.evaluate(() => {
    const btn = document.getElementById('saveMenuBtn');
    btn.scrollIntoView();
    btn.focus();
    return btn.getBoundingClientRect().toJSON();
  });
  await page.keyboard.press('Enter');
  const menu = await page.evaluate(() => {
    const m = document.getElementById('saveMenu');
    return { hidden: m.hidden, parentIsBody: m.parentNode === document.body, rect: m.getBoundingClientRect().toJSON(), focused: document.activeElement.textContent };
  });
  assert.strictEqual(menu.hidden, false);
  assert.ok(menu.parentIsBody);
  assert.strictEqual(menu.rect.width, 280);
  assert.strictEqual(Math.round(menu.rect.top), Math.round(box.bottom + 6));
  if (box.left > 10) assert.strictEqual(menu.rect.left, 10);
  assert.match(menu.focused, /App file/);
  await page.mouse.click(5, 690);
  assert.ok(await page.isHidden('#saveMenu'), 'a click elsewhere closes it');
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

test('a page that lost its slot gets a fresh one; no other text of the page is patched', async () => {
  const { page, errors } = await session.openPage();
  await started(page);
  const mainScript = await page.evaluate(() => {
    document.getElementById('orvaneEmbeddedSession').remove();
    return [...document.scripts].find((s) => !s.src && !s.type).textContent;
  });
  const saved = await download(page, () => page.evaluate(() => saveSessionHtml()));
  const parsed = await page.evaluate((html) => {
    const doc = new DOMParser().parseFromString(html, 'text/html');
    const scripts = [...doc.scripts];
    const slot = doc.getElementById('orvaneEmbeddedSession');
    return {
      slotBeforeMain: slot.nextElementSibling === scripts.find((s) => !s.src && !s.type),
      slots: doc.querySelectorAll('#orvaneEmbeddedSession').length,
      main: scripts.find((s) => !s.src && !s.type).textContent,
      session: JSON.parse(_slotValue(slot.textContent)).mics.length,
    };
  }, saved.text);
  assert.deepStrictEqual({ ...parsed, main: parsed.main === mainScript }, { slotBeforeMain: true, slots: 1, main: true, session: 9 });
  assert.deepStrictEqual(errors, []);
  await page.context().close();
});

'use strict';
// Sessions and storage in the ways a user loses data: a full storage, a stale
// second window, an unreadable autosave, a file opened over unsaved work.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const MIC = (id, ch, extra = {}) => ({ id, ch, name: `Spot ${ch}`, model: 'Schoeps MK4', height: 9, x: ch % 30, z: 2, ...extra });
const record = (fields) => JSON.stringify({ session: '', mics: [], venue: 'hall', panels: [], _v: 4, _savedAt: Date.now(), ...fields });

// Runs in the page before its scripts: a local storage that refuses any write
// taking it past window.__quota characters, as a full browser storage does.
function quotaStorage(quota) {
  window.__quota = quota;
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (k, v) {
    let used = 0;
    for (let i = 0; i < this.length; i++) {
      const key = this.key(i);
      if (key !== String(k)) used += key.length + this.getItem(key).length;
    }
    if (used + String(k).length + String(v).length > window.__quota) {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    return set.call(this, k, v);
  };
}
const withQuota = (n) => `(${quotaStorage})(${n})`;

// Every notification the page shows, kept after it leaves the screen; watched
// from before the page's first script.
function recordToasts() {
  window.__toasts = [];
  new MutationObserver((records) => {
    for (const r of records) {
      for (const n of r.addedNodes) {
        if (n.nodeType === 1 && n.classList.contains('toast') && n.parentElement && n.parentElement.id === 'toast-container') {
          window.__toasts.push(n.querySelector('.toast-text').textContent);
        }
      }
    }
  }).observe(document, { childList: true, subtree: true });
}
const toastsSeen = (page) => page.evaluate(() => window.__toasts.slice());
const storedText = (page) => page.evaluate(() => localStorage.getItem('orvane_autosave'));
const liveIds = (page) => page.evaluate(() => mics.map((m) => m.id));
// The pages' clock is paused from their first script on and moves only here:
// well past the autosave delay, so every write due has been tried.
const afterAutosaveDelay = (page) => page.clock.runFor(1300);

async function open(options = {}) {
  const init = [`(${recordToasts})()`, options.init].filter(Boolean).join(';');
  const opened = await session.openPage(options.path || '/index.html', { clockAt: Date.now(), ...options, init });
  await opened.page.waitForFunction(() => typeof _sessionWasRestored !== 'undefined' && document.readyState === 'complete');
  return opened;
}

async function clickToastAction(page, text, label) {
  await page.locator('#toast-container .toast', { hasText: text }).getByRole('button', { name: label }).last().click();
}

test('an unreadable autosave is set aside and announced before the samples replace it', async () => {
  for (const text of ['{"session":"Gala","mics":[{"id":"a"', '[]', '"x"', 'null']) {
    const { page, context, errors } = await open({ storage: { orvane_autosave: text } });
    await afterAutosaveDelay(page);
    assert.strictEqual(await page.evaluate(() => mics[0].id), 's1', text);
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('orvane_autosave_unreadable')), text);
    assert.strictEqual(JSON.parse(await storedText(page)).mics.length, 9, 'the samples are stored once it is safe');
    const seen = await toastsSeen(page);
    assert.ok(seen.some((t) => t.startsWith('The autosaved session could not be read')), seen.join(' | '));
    assert.deepStrictEqual(errors, []);
    await context.close();
  }
});

test('an unreadable autosave without room to set it aside is never overwritten until saved as a file', async () => {
  const broken = '{"session":"Gala","notes":"' + 'n'.repeat(30000);
  const { page, context, errors } = await open({ storage: { orvane_autosave: broken }, init: withQuota(45000) });
  await afterAutosaveDelay(page);
  await page.evaluate(() => { mics[0].name = 'An edit'; autosave(); });
  await afterAutosaveDelay(page);
  await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  assert.strictEqual(await storedText(page), broken);
  const [dl] = await Promise.all([
    page.waitForEvent('download'),
    clickToastAction(page, 'no room to keep it aside', 'Save it as a file'),
  ]);
  assert.strictEqual(dl.suggestedFilename(), 'Orvane_unreadable_autosave.txt');
  await page.waitForFunction(() => localStorage.getItem('orvane_autosave').startsWith('{"session"') && JSON.parse(localStorage.getItem('orvane_autosave')).mics[0].name === 'An edit');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

// An app file made by the page itself, the way the user saves one.
async function appFileHtml(rec) {
  const { page, context } = await open();
  const html = await page.evaluate((r) => _appFileText(r), rec);
  await context.close();
  return html;
}

test('an app file opened when the stored session cannot be copied leaves that session stored until the user says so', async () => {
  const html = await appFileHtml({ session: 'From file', mics: [MIC('f1', 1)], instruments: [], panels: [], venue: 'hall', _v: 4, _savedAt: 5 });
  const mine = record({ session: 'Mine', mics: [MIC('u1', 1, { notes: 'x'.repeat(30000) })] });
  const { page, context, errors } = await open({ pageHtml: html, storage: { orvane_autosave: mine }, init: withQuota(45000) });
  assert.deepStrictEqual(await liveIds(page), ['f1']);
  await afterAutosaveDelay(page);
  await page.evaluate(() => { mics[0].name = 'Edited'; autosave(); });
  await afterAutosaveDelay(page);
  assert.strictEqual(await storedText(page), mine, 'nothing overwrote the stored session');
  assert.strictEqual(await page.evaluate(() => _historyList().length), 0);
  const seen = await toastsSeen(page);
  assert.ok(seen.some((t) => t.includes('could not be kept as an earlier version') && t.includes('Autosave this file')), seen.join(' | '));
  assert.ok(!seen.some((t) => t.includes('Save now')), 'no advice about a session that is not on screen');
  // New Session would delete the stored session: it waits for the choice too.
  await page.evaluate(() => _dispatchMenu('new'));
  assert.deepStrictEqual(await liveIds(page), ['f1']);
  assert.strictEqual(await storedText(page), mine);

  await clickToastAction(page, 'could not be kept', 'Autosave this file');
  const stored = JSON.parse(await storedText(page));
  assert.deepStrictEqual([stored.session, stored.mics[0].name], ['From file', 'Edited']);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('New Session keeps the session as an earlier version that survives a restart, and the clear can be undone', async () => {
  const { page, context, errors } = await open();
  await afterAutosaveDelay(page);
  await page.evaluate(() => { document.getElementById('sessionName').value = 'Before new'; _dispatchMenu('new'); });
  assert.strictEqual(await page.evaluate(() => mics.length), 0, 'cleared at once');
  const kept = await page.evaluate(() => _historyList()[0]);
  assert.strictEqual(kept.why, 'new');
  assert.strictEqual(JSON.parse(kept.data).mics.length, 9);
  await page.evaluate(() => undo());
  assert.strictEqual(await page.evaluate(() => mics.length), 9, 'undoable');
  await page.evaluate(() => { _dispatchMenu('new'); _autosaveNow(); });

  await page.reload();
  await page.waitForFunction(() => typeof _sessionWasRestored !== 'undefined' && document.readyState === 'complete');
  await page.evaluate(() => openHistory());
  const meta = await page.textContent('#historyList .history-item .history-meta');
  assert.match(meta, /· 9 mics · before a new session$/);
  await page.click('#historyList .history-item .history-restore');
  assert.strictEqual(await page.evaluate(() => mics.length), 9);
  assert.strictEqual(await page.inputValue('#sessionName'), 'Before new');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('two windows: the other window\'s session is kept before this one overwrites it, and the user is told', async () => {
  const { page: a, context, errors } = await open();
  await afterAutosaveDelay(a);
  const b = await context.newPage();
  await b.addInitScript(`(${recordToasts})()`);
  await b.goto(session.origin + '/index.html');
  await b.waitForFunction(() => typeof _sessionWasRestored !== 'undefined' && _sessionWasRestored === true);
  await afterAutosaveDelay(b);

  await a.evaluate(() => { mics[0].name = 'Newer, from A'; _autosaveNow(); });
  await b.waitForFunction(() => window.__toasts.some((t) => t.startsWith('This session was changed in another Orvane window')));
  await b.evaluate(() => { mics[1].name = 'Stale B edit'; _autosaveNow(); });

  const state = await b.evaluate(() => ({ stored: JSON.parse(localStorage.getItem('orvane_autosave')), kept: _historyList()[0] }));
  assert.strictEqual(state.stored.mics[1].name, 'Stale B edit');
  assert.strictEqual(state.kept.why, 'other');
  assert.strictEqual(JSON.parse(state.kept.data).mics[0].name, 'Newer, from A');
  // B's own later writes are its own: no further copies.
  await b.evaluate(() => { mics[2].name = 'Again B'; _autosaveNow(); });
  assert.strictEqual(await b.evaluate(() => _historyList().filter((e) => e.why === 'other').length), 1);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('two windows with a full storage: the other window\'s session is not overwritten until the user chooses', async () => {
  const { page: a, context } = await open({ init: withQuota(60000) });
  await afterAutosaveDelay(a);
  const b = await context.newPage();
  await b.addInitScript(`(${recordToasts})();(${quotaStorage})(60000)`);
  await b.goto(session.origin + '/index.html');
  await b.waitForFunction(() => typeof _sessionWasRestored !== 'undefined' && document.readyState === 'complete');
  await afterAutosaveDelay(b);
  // A's session grows so that no copy of it fits beside it.
  assert.strictEqual(await a.evaluate(() => { mics[0].notes = 'a'.repeat(32000); return _autosaveNow(); }), 'full');
  const fromA = await storedText(a);
  assert.ok(fromA.includes('a'.repeat(32000)));
  // Another window's write reaches this one a moment later.
  await b.waitForFunction((text) => localStorage.getItem('orvane_autosave') === text, fromA);
  assert.strictEqual(await b.evaluate(() => { mics[1].name = 'Stale'; return _autosaveNow(); }), false);
  assert.strictEqual(await storedText(b), fromA);
  await clickToastAction(b, 'changed in another Orvane window, and storage is full', 'Replace it');
  assert.strictEqual(JSON.parse(await storedText(b)).mics[1].name, 'Stale');
  await context.close();
});

test('Keep a copy that could store the plot only without its seating says so', async () => {
  const { page, context, errors } = await open({ storage: { orvane_autosave: record({ session: 'Mine', mics: [MIC('m1', 1)] }) } });
  await afterAutosaveDelay(page);
  const link = await page.evaluate(async () => '#view=' + (await _packSession({
    session: 'Theirs', mics: [{ id: 't1', ch: 1 }], venue: 'hall', panels: [], _v: 4,
    instruments: Array.from({ length: 300 }, (_, i) => ({ id: 'c' + i, label: 'Violin ' + 'v'.repeat(60), section: 'strings', x: i % 60, z: 1 })),
  })));
  await page.evaluate((hash) => { location.hash = hash; }, link);
  await page.waitForFunction(() => !document.getElementById('viewBanner').hidden);
  // Room for the plot's mics and the copy of the user's session, not for the seating.
  const quota = await page.evaluate(() => {
    let used = 0;
    for (let i = 0; i < localStorage.length; i++) used += localStorage.key(i).length + localStorage.getItem(localStorage.key(i)).length;
    return used + localStorage.getItem('orvane_autosave').length + 2000;
  });
  await page.evaluate(quotaStorage, quota);
  await page.click('#viewBanner button:has-text("Keep a copy")');
  const stored = JSON.parse(await storedText(page));
  assert.deepStrictEqual([stored.session, 'instruments' in stored], ['Theirs', false]);
  const seen = await toastsSeen(page);
  assert.ok(!seen.some((t) => t.startsWith('Saved on this device. Your previous')), seen.join(' | '));
  assert.ok(seen.some((t) => t.includes('without its seating') && t.includes('seating was not saved')), seen.join(' | '));
  assert.strictEqual(await page.evaluate(() => _historyList()[0].why), 'shared');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('a load starts a fresh undo history: Undo never replays the old session\'s steps on the loaded one', async () => {
  const { page, context, errors } = await open();
  await afterAutosaveDelay(page);
  await page.evaluate(() => { clearAllMics(); clearAllMics(); });
  assert.strictEqual(await page.evaluate(() => mics.length), 0);
  const backup = JSON.stringify({ session: 'Backup', mics: [1, 2, 3, 4, 5].map((n) => MIC('b' + n, n)), instruments: [], panels: [] });
  await page.evaluate((text) => _openSessionText(text, 'failed', 1000), backup);
  assert.deepStrictEqual(await liveIds(page), ['b1', 'b2', 'b3', 'b4', 'b5']);
  await page.evaluate(() => { undo(); redo(); });
  assert.deepStrictEqual(await liveIds(page), ['b1', 'b2', 'b3', 'b4', 'b5']);
  assert.strictEqual(await page.evaluate(() => document.getElementById('btnUndo').disabled), true);
  // Steps made on the loaded session are undone as usual.
  await page.evaluate(() => { _dispatchMenu('new'); undo(); });
  assert.deepStrictEqual(await liveIds(page), ['b1', 'b2', 'b3', 'b4', 'b5']);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

function historyEntry(name, at, ids) {
  const data = record({ session: name, mics: ids.map((id, i) => MIC(id, i + 1)), _savedAt: at });
  return { t: at, at, name, n: ids.length, why: '', data };
}

test('Restore picks the version of its own row even when a copy lands while the dialog is open', async () => {
  const now = Date.now();
  const list = [historyEntry('Version OTHER', now - 60000, ['o1']), historyEntry('Version WANTED', now - 120000, ['w1', 'w2'])];
  const { page, context, errors } = await open({ storage: { orvane_history: JSON.stringify(list) } });
  await afterAutosaveDelay(page);
  await page.evaluate(() => openHistory());
  await page.waitForSelector('#historyModal.active');
  // A periodic copy lands at the front of the list.
  await page.evaluate(() => { _histLastAt = 0; _autosaveNow(); });
  assert.strictEqual(await page.evaluate(() => _historyList()[0].why), '');
  assert.strictEqual(await page.evaluate(() => _historyList().length), 3);
  await page.locator('.history-item', { hasText: 'Version WANTED' }).getByRole('button', { name: /^Restore/ }).click();
  assert.deepStrictEqual(await liveIds(page), ['w1', 'w2']);
  assert.strictEqual(await page.inputValue('#sessionName'), 'Version WANTED');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('the saved app file carries no print layer and asks for no bridge script', async () => {
  const { page, context, errors } = await open();
  await afterAutosaveDelay(page);
  await page.evaluate(() => { window.print = () => {}; openPrintWindow('<html><head><style>.sheet{color:red}</style></head><body><div class="sheet">PRINTED SHEET</div></body></html>'); });
  assert.ok(await page.evaluate(() => !!document.getElementById('_printContent')), 'the print layer is in the live page');
  const html = await page.evaluate(() => _appFileText(_appFileRecord(_liveSession(), Date.now())));
  // Read as a document: the page's own script names these ids too.
  assert.strictEqual(await page.evaluate((text) => new DOMParser().parseFromString(text, 'text/html')
    .querySelectorAll('#_printContent, #_printStyles').length, html), 0);
  assert.ok(!html.includes('PRINTED SHEET') && !html.includes('.sheet{color:red}'));
  assert.ok(!html.includes('src="native-bridge.js"'));
  await context.close();

  // Opened from a folder where nothing else lies: no request goes unanswered.
  const saved = await session.openPage('/saved/Copy.html', { pageHtml: html });
  const requested = [];
  saved.page.on('request', (r) => requested.push(r.url()));
  await saved.page.reload();
  await saved.page.waitForFunction(() => typeof mics !== 'undefined' && mics.length === 9);
  assert.deepStrictEqual(requested.filter((u) => u.startsWith(session.origin)), [session.origin + '/saved/Copy.html']);
  assert.strictEqual(await saved.page.isVisible('#_printContent'), false);
  assert.deepStrictEqual([...errors, ...saved.errors], []);
  await saved.context.close();
});

test('"Earlier versions…" opens above Settings', async () => {
  const { page, context } = await open();
  await page.evaluate(() => openSettings());
  await page.click('#settingsModal button:has-text("Earlier versions")');
  await page.waitForSelector('#historyModal.active');
  const onTop = await page.evaluate(() => {
    const box = document.querySelector('#historyModal .history-modal').getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + 10);
    return document.getElementById('historyModal').contains(hit);
  });
  assert.strictEqual(onTop, true);
  await context.close();
});

test('clearing every mic never deletes the stored session before the cleared one is written', async () => {
  const { page, context, errors } = await open();
  await afterAutosaveDelay(page);
  const before = JSON.parse(await page.evaluate(() => localStorage.getItem('orvane_autosave')));
  assert.ok(before.mics.length > 0);
  // From now on the browser refuses to store the session.
  await page.evaluate(() => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function setItem(k, v) {
      if (k === 'orvane_autosave') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return set.call(this, k, v);
    };
  });
  await page.evaluate(() => { clearAllMics(); clearAllMics(); });
  assert.strictEqual(await page.evaluate(() => mics.length), 0);
  await afterAutosaveDelay(page);
  const after = JSON.parse(await page.evaluate(() => localStorage.getItem('orvane_autosave')));
  assert.strictEqual(after.mics.length, before.mics.length, 'the stored session is still there');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

'use strict';
// The autosave as kept on the disk: inside the desktop host the host's file
// (its answer says whether the session is kept), in a browser the check of a
// failed IndexedDB write; the warning, the Settings line and the error
// notice follow the newest write; the start restores the newer record.
const { test } = require('node:test');
const assert = require('node:assert');
const { openDocument, toastTexts } = require('../support/document');
const { MemoryStorage, QuotaStorage, useStorage, notices } = require('../support/browser-fakes');
const { waitFor } = require('../support/wait');
const { inHost } = require('../support/fake-host');
const { plain } = require('../support/records');
const { useFakeClock } = require('../support/ai-fakes');

const MIN = 60000;
const FULL = 'Couldn’t autosave: the disk is full. Your latest changes are not kept on this computer; free some space, or use ⬇ Save to keep them elsewhere.';
const BACK = 'Autosave is working again.';
const STOPPED = 'Autosave stopped: the disk is full. Your latest changes are not kept on this device.';
const WORKING = 'Sessions autosave on this device.';

function record(fields) {
  return JSON.stringify({ session: '', mics: [], venue: 'hall', panels: [], _v: 4, ...fields });
}

// The host's autosave file: `stored` as the page starts; every write waits
// for the test to answer it (ok() or fail(reason)), oldest first.
function diskHost(stored) {
  const writes = [];
  const autosave = {
    stored,
    write: (text) => new Promise((resolve, reject) => {
      writes.push({ text, ok: () => resolve('saved'), fail: (why) => reject(new Error(why)) });
    }),
  };
  return { host: { dialog: {}, fs: {}, autosave }, writes };
}

async function pageInHost(stored, { storage = new MemoryStorage(), before } = {}) {
  const disk = diskHost(stored);
  let clock;
  const doc = await openDocument({
    before: (w) => {
      useStorage(w, storage);
      inHost(disk.host)(w);
      clock = useFakeClock(w);
      if (before) before(w);
    },
  });
  return { doc, disk, clock, storage };
}

const ids = (doc) => plain(doc.run('mics')).map((m) => m.id);
const status = (doc) => { doc.run('_syncStorageStatus()'); return doc.document.getElementById('storageStatus').textContent; };
const errors = (doc) => notices(doc).filter((n) => n.kind === 'err').map((n) => n.text);
const settle = (doc) => doc.window.eval('_autosaveSettled()');

test('at start inside the host, the newer of the host\'s file and local storage comes back', async () => {
  const now = Date.now();
  const rec = (id, savedAt) => record({ mics: [{ id }], _savedAt: savedAt });
  const cases = [
    // [local storage, host's file, restored mic, notification]
    [null, rec('disk', now - MIN), 'disk'],
    [rec('local', now - MIN), null, 'local'],
    [rec('local', now - 2 * MIN), rec('disk', now - MIN), 'disk'],
    [rec('local', now - MIN), rec('disk', now - 2 * MIN), 'local'],
    // On a tie the host's file, which is known to be on the disk.
    [rec('local', now - MIN), rec('disk', now - MIN), 'disk'],
    [record({ mics: [{ id: 'local' }] }), rec('disk', now - MIN), 'disk'],
    // Unreadable local text is not set aside when the host's file has the session.
    ['{not json', rec('disk', now - MIN), 'disk'],
    // An unreadable host file leaves local storage to answer.
    [rec('local', now - MIN), '{"mics":', 'local'],
    // The newer record holds no work: the user cleared it; nothing older comes back.
    [rec('local', now - 2 * MIN), record({ mics: [], _savedAt: now - MIN }), 's1'],
  ];
  for (const [local, disk, first] of cases) {
    const storage = new MemoryStorage();
    if (local !== null) storage.setItem('orvane_autosave', local);
    const { doc } = await pageInHost(disk, { storage });
    try {
      assert.strictEqual(ids(doc)[0], first, `${local} | ${disk}`);
      assert.deepStrictEqual(toastTexts(doc), [], `${local} | ${disk}`);
      assert.strictEqual(storage.getItem('orvane_autosave_unreadable'), null);
    } finally {
      doc.close();
    }
  }
});

test('inside the host, the disk\'s answer is what the user is told, once, until a write succeeds', async () => {
  const { doc, disk, clock, storage } = await pageInHost(null);
  try {
    doc.run("applySessionData({ session: 'Disk', mics: [{ id: 'd1' }] })");
    await clock.advance(800);
    assert.strictEqual(disk.writes.length, 1, 'the write goes to the host');
    assert.strictEqual(JSON.parse(disk.writes[0].text).session, 'Disk');
    assert.strictEqual(doc.run('_autosaveUpToDate'), false, 'not kept before the host answers');
    disk.writes[0].ok();
    assert.strictEqual(await settle(doc), 'full');
    assert.strictEqual(doc.run('_autosaveUpToDate'), true);
    assert.strictEqual(status(doc), WORKING);

    // Local storage full: the host's file still has everything, nobody is warned.
    storage.setItem = () => { throw new Error('QuotaExceededError'); };
    doc.run('autosave()');
    await clock.advance(800);
    disk.writes[1].ok();
    assert.strictEqual(await settle(doc), 'full');
    assert.deepStrictEqual(errors(doc), []);

    // The disk is full: told at once with the reason; Settings says so.
    doc.run('autosave()');
    await clock.advance(800);
    disk.writes[2].fail('the disk is full');
    assert.strictEqual(await settle(doc), false);
    assert.deepStrictEqual(errors(doc), [FULL]);
    assert.strictEqual(doc.run('_autosaveUpToDate'), false);
    assert.strictEqual(status(doc), STOPPED);
    assert.ok(doc.document.getElementById('storageStatus').classList.contains('settings-hint-problem'));
    doc.run('autosave()');
    await clock.advance(800);
    disk.writes[3].fail('the disk is full');
    await settle(doc);
    assert.deepStrictEqual(errors(doc), [FULL], 'one warning until a write succeeds');

    // Room again: the line recovers and the user hears that it works again.
    doc.run('autosave()');
    await clock.advance(800);
    disk.writes[4].ok();
    assert.strictEqual(await settle(doc), 'full');
    assert.strictEqual(status(doc), WORKING);
    assert.strictEqual(notices(doc).at(-1).text, BACK);
    assert.strictEqual(doc.run('_autosaveUpToDate'), true);

    // Only the newest write's answer counts: an older one that failed says
    // nothing about what is on screen once a newer one is kept.
    doc.run('_autosaveNow(); _autosaveNow()');
    disk.writes[6].ok();
    disk.writes[5].fail('the disk is full');
    await settle(doc);
    await clock.advance(0);
    assert.strictEqual(doc.run('_autosaveUpToDate'), true);
    assert.strictEqual(status(doc), WORKING);
    assert.deepStrictEqual(errors(doc), [FULL]);

    // Leaving the page sends a pending change at once.
    doc.run("mics[0].name = 'last'; autosave()");
    doc.window.dispatchEvent(new doc.window.Event('pagehide'));
    assert.strictEqual(JSON.parse(disk.writes[7].text).mics[0].name, 'last');
  } finally {
    doc.close();
  }
});

test('a reload in the same run starts from what this page last put on the disk', async () => {
  const { doc, disk, clock, storage } = await pageInHost(record({ mics: [{ id: 'old' }], _savedAt: 1 }));
  try {
    assert.strictEqual(ids(doc)[0], 'old');
    doc.run("applySessionData({ mics: [{ id: 'new' }] })");
    storage.removeItem('orvane_autosave');
    storage.setItem = () => { throw new Error('QuotaExceededError'); };
    await clock.advance(800);
    disk.writes.at(-1).ok();
    await settle(doc);
    // A view link that fails brings back the stored session: the one on the disk now.
    doc.run("applySessionData({ mics: [{ id: 'other' }] }); _autosaveTimer && clearTimeout(_autosaveTimer); _autosaveTimer = null");
    assert.strictEqual(doc.run('restoreAutosave()'), true);
    assert.strictEqual(ids(doc)[0], 'new');
  } finally {
    doc.close();
  }
});

test('keeping a shared plot inside the host is confirmed only once it is on the disk', async () => {
  const { doc, disk, clock } = await pageInHost(record({ mics: [{ id: 'mine' }], _savedAt: 1 }));
  try {
    doc.run("_viewOnly = true; applySessionData({ mics: [{ id: 'shared' }] })");
    doc.run('keepSharedCopy()');
    await clock.advance(0);
    assert.ok(!toastTexts(doc).some((t) => t.startsWith('Saved on this device')), 'not before the host answers');
    disk.writes.at(-1).fail('the disk is full');
    await settle(doc);
    await clock.advance(0);
    assert.ok(!toastTexts(doc).some((t) => t.startsWith('Saved on this device')));
    assert.ok(errors(doc).includes(FULL));
  } finally {
    doc.close();
  }
});

// A browser's IndexedDB whose writes complete or abort, as Chromium's do on
// a full disk (the transaction aborts with an UnknownError).
function fakeIndexedDB(state) {
  const later = (fn) => setTimeout(fn, 0);
  return {
    open() {
      const request = {};
      later(() => {
        if (state.openFails) { request.error = { name: 'UnknownError' }; request.onerror(); return; }
        const db = {
          close() {},
          transaction() {
            const tx = { objectStore: () => ({ put: (value) => { state.puts.push(value); } }) };
            later(() => {
              if (state.full) { tx.error = { name: 'UnknownError', message: 'FILE_ERROR_NO_SPACE' }; tx.onabort(); } else tx.oncomplete();
            });
            return tx;
          },
        };
        request.result = db;
        if (state.puts.length === 0 && request.onupgradeneeded) request.onupgradeneeded();
        request.onsuccess();
      });
      return request;
    },
  };
}

test('in a browser, a failed IndexedDB write of the autosave warns that it may not survive', async () => {
  const state = { full: false, openFails: false, puts: [] };
  const storage = new QuotaStorage(1e9);
  const doc = await openDocument({ before: (w) => { useStorage(w, storage); w.indexedDB = fakeIndexedDB(state); } });
  const waitSettled = async () => { await settle(doc); };
  try {
    doc.run("applySessionData({ mics: [{ id: 'b1' }] })");
    assert.strictEqual(doc.run('_autosaveNow()'), 'full');
    assert.strictEqual(await settle(doc), 'full');
    assert.strictEqual(JSON.parse(state.puts.at(-1)).mics[0].id, 'b1', 'the same text goes to IndexedDB');
    assert.deepStrictEqual(errors(doc), []);

    for (const how of ['full', 'openFails']) {
      state[how] = true;
      assert.strictEqual(doc.run('_autosaveNow()'), 'full', 'local storage took it');
      assert.strictEqual(await settle(doc), false);
      await waitFor('the warning that the autosave may not survive', () => errors(doc).length === 1);
      assert.deepStrictEqual(errors(doc), ['Autosave may not survive: this browser could not write its storage to the disk (it may be full). Free some space, or use ⬇ Save to keep your session in a file.']);
      assert.ok(status(doc).startsWith('Autosave stopped: this browser could not write its storage to the disk (it may be full). Your latest changes are not kept on this device'));
      assert.strictEqual(doc.run('_autosaveUpToDate'), false);
      state[how] = false;
      doc.run('_autosaveNow()');
      await waitSettled();
      assert.ok(status(doc).startsWith('Sessions autosave on this device'));
      assert.strictEqual(notices(doc).at(-1).text, BACK);
      doc.run("document.getElementById('toast-container').textContent = ''");
    }
  } finally {
    doc.close();
  }
});

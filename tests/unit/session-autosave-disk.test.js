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

// The host's autosave file: `stored` as the page starts (and `unreadable`,
// what the host kept aside); every write waits for the test to answer it
// (ok() or fail(code), the host's code), oldest first.
function diskHost(stored, unreadable = null) {
  const writes = [];
  const autosave = {
    stored,
    unreadable,
    write: (text) => new Promise((resolve, reject) => {
      writes.push({ text, ok: () => resolve('saved'), fail: (code) => reject(Object.assign(new Error('the host says no'), { code })) });
    }),
  };
  return { host: { dialog: {}, fs: {}, autosave }, writes };
}

async function pageInHost(stored, { storage = new MemoryStorage(), before, unreadable } = {}) {
  const disk = diskHost(stored, unreadable);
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
    disk.writes[2].fail('no-space');
    assert.strictEqual(await settle(doc), false);
    assert.deepStrictEqual(errors(doc), [FULL]);
    assert.strictEqual(doc.run('_autosaveUpToDate'), false);
    assert.strictEqual(status(doc), STOPPED);
    assert.ok(doc.document.getElementById('storageStatus').classList.contains('settings-hint-problem'));
    doc.run('autosave()');
    await clock.advance(800);
    disk.writes[3].fail('no-space');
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
    disk.writes[5].fail('no-space');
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

// A caller waiting for the autosave to settle (leaving the page, a quit)
// while a newer write starts hears the newest write's answer, which is the
// one told, never an older write's refusal that was not.
test('waiting for the autosave to settle follows a newer write started meanwhile', async () => {
  for (const [second, expected, told] of [
    ['fail', false, [FULL]],
    ['ok', 'full', []],
  ]) {
    const { doc, disk, clock } = await pageInHost(null);
    try {
      await clock.advance(800);
      disk.writes.splice(0).forEach((w) => w.ok());
      await settle(doc);
      doc.run("applySessionData({ session: 'First', mics: [{ id: 'a1' }] })");
      await clock.advance(800);
      let heard;
      const settled = settle(doc).then((answer) => { heard = { answer }; });
      doc.run("applySessionData({ session: 'Second', mics: [{ id: 'b1' }] })");
      await clock.advance(800);
      assert.strictEqual(disk.writes.length, 2, 'both writes went to the host');
      disk.writes[0].fail('no-space');
      // The older write's answer has run its course: every callback it set
      // off is done before the host answers the newer one.
      await new Promise((resolve) => setImmediate(resolve));
      assert.strictEqual(heard, undefined, `${second}: not settled by the older write's answer`);
      assert.deepStrictEqual(errors(doc), [], `${second}: an older write's refusal is not told`);
      disk.writes[1][second](...(second === 'fail' ? ['no-space'] : []));
      await settled;
      assert.deepStrictEqual(heard, { answer: expected }, second);
      assert.deepStrictEqual(errors(doc), told, second);
    } finally {
      doc.close();
    }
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
    disk.writes.at(-1).fail('no-space');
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

test('a failed write of the host\'s file is told by its code, and stays in view until a write succeeds', async () => {
  const told = (reason, what = 'use ⬇ Save to keep them elsewhere.') => `Couldn’t autosave: ${reason}. Your latest changes are not kept on this computer; ${what}`;
  const cases = [
    ['no-space', FULL],
    ['read-only', told('the disk is read-only')],
    ['no-permission', told('Orvane may not write to its data folder')],
    ['not-a-folder', told('a file has taken the place of Orvane’s data folder')],
    ['failed', told('the write failed')],
    [undefined, told('the write failed')],
  ];
  for (const [code, message] of cases) {
    const { doc, disk, clock } = await pageInHost(null);
    const sign = () => doc.document.getElementById('autosaveStopped');
    try {
      assert.strictEqual(sign().hidden, true);
      doc.run("applySessionData({ session: 'Gala', mics: [{ id: 'g1' }] })");
      await clock.advance(800);
      disk.writes[0].fail(code);
      await settle(doc);
      assert.deepStrictEqual(errors(doc), [message], String(code));
      assert.strictEqual(sign().hidden, false, 'the sign stays once the notice has gone');
      assert.match(sign().title, /^Autosave stopped: /);
      doc.run('autosave()');
      await clock.advance(800);
      disk.writes[1].ok();
      await settle(doc);
      assert.strictEqual(sign().hidden, true);
    } finally {
      doc.close();
    }
  }
});

test('at start, a record stamped in the future does not win, and the one not restored is kept as an earlier version', async () => {
  const now = Date.now();
  const rec = (id, savedAt, session = id) => record({ session, mics: [{ id }], _savedAt: savedAt });
  const OTHER_COPY = 'Your session was autosaved in two copies that differ, and a clock that was set ahead makes their times unreliable: Orvane restored one and kept the other in Earlier versions. If your newest work is missing, restore it from there.';
  const cases = [
    // [local storage, host's file, restored mic, the earlier version kept,
    //  told where it went (a time stamped ahead of now: the record restored
    //  may not be the newest)]
    [rec('local', 4102444800000), rec('disk', now - MIN), 'disk', 'local', true],
    [rec('local', '9e15'), rec('disk', now - MIN), 'disk', 'local', true],
    [rec('local', now - MIN), rec('disk', now + 24 * 60 * MIN), 'local', 'disk', true],
    // A clock a minute behind is no reason to distrust a record, but the
    // newer work may be in the other one.
    [rec('local', now + MIN), rec('disk', now - MIN), 'local', 'disk', true],
    [rec('local', now - 2 * MIN), rec('disk', now - MIN), 'disk', 'local', false],
    // The same work in both: nothing to keep.
    [rec('same', now - 2 * MIN, 'Gala'), rec('same', now - MIN, 'Gala'), 'same', null, false],
  ];
  for (const [local, disk, first, kept, told] of cases) {
    const storage = new MemoryStorage();
    storage.setItem('orvane_autosave', local);
    const { doc } = await pageInHost(disk, { storage });
    try {
      assert.strictEqual(ids(doc)[0], first, `${local} | ${disk}`);
      const versions = plain(doc.run('_historyList()'));
      if (kept === null) {
        assert.deepStrictEqual(versions, []);
      } else {
        assert.strictEqual(versions.length, 1, `${local} | ${disk}`);
        assert.strictEqual(JSON.parse(versions[0].data).mics[0].id, kept);
        assert.strictEqual(versions[0].why, 'copy');
      }
      const notice = notices(doc).filter((n) => n.text === OTHER_COPY);
      assert.deepStrictEqual(notice.map((n) => n.action), told ? ['Earlier versions'] : [], `${local} | ${disk}`);
      if (!told) continue;
      notice[0].click();
      assert.ok(doc.document.getElementById('historyModal').classList.contains('active'), 'the button opens Earlier versions');
      assert.strictEqual(doc.document.querySelector('#historyList .history-name').textContent, kept);
    } finally {
      doc.close();
    }
  }
});

test('an autosave file the host could not read is told as an unreadable local one is, and kept', async () => {
  const now = Date.now();
  const keptAside = { keptAs: 'autosave-unreadable-20261217-090507.json', text: '{"mics":[{"id":"cut' };
  const SAMPLES = 'The autosaved session could not be read, so Orvane starts with the sample plot. The unreadable text is kept aside on this device.';
  const OTHER = 'The autosaved session could not be read, so Orvane restored the other copy it keeps, which may be older. The unreadable text is kept aside on this device.';
  const cases = [
    // [local storage, what the host found, restored mic, notice, unreadable text kept in local storage]
    [null, keptAside, 's1', SAMPLES, null],
    [record({ mics: [{ id: 'local' }], _savedAt: now - MIN }), keptAside, 'local', OTHER, null],
    // The host could not move it: it is kept aside here, as a local one is.
    [null, { keptAs: '', text: keptAside.text }, 's1', SAMPLES, keptAside.text],
  ];
  for (const [local, unreadable, first, notice, keptLocally] of cases) {
    const storage = new MemoryStorage();
    if (local !== null) storage.setItem('orvane_autosave', local);
    const { doc } = await pageInHost(null, { storage, unreadable });
    try {
      assert.strictEqual(ids(doc)[0], first);
      const told = notices(doc).filter((n) => n.kind === 'err');
      assert.deepStrictEqual(told.map((n) => n.text), [notice]);
      assert.strictEqual(told[0].action, 'Save it as a file');
      assert.strictEqual(storage.getItem('orvane_autosave_unreadable'), keptLocally);
    } finally {
      doc.close();
    }
  }
});

test('an autosave file that was a link is told as a link, with where it led, where the data folder is and what came back instead, until closed', async () => {
  const KEPT_AS = 'autosave-link-20261218-101500.json';
  // The user's own names: shown as they are, never as markup.
  const FOLDER = '/home/eva/.local/share/orvane';
  const TARGET = '/home/eva/Gigs/<b>Gala</b> & "Co".json';
  const PLACES = { folder: FOLDER, linkTarget: TARGET };
  const MOVED = `Orvane’s autosave file was a link to ${TARGET}. Orvane does not autosave through a link, so it left that file as it was and kept the link in Orvane’s data folder (${FOLDER}) as ${KEPT_AS}.`;
  const STUCK = `Orvane’s autosave file is a link to ${TARGET}, and the link could not be moved aside. Orvane does not autosave through a link, so it left that file as it was; autosave to this computer cannot work until the link is removed from Orvane’s data folder (${FOLDER}).`;
  // Where the linked session opens, and how autosaves go elsewhere.
  const HELP = ` To work on the session in ${TARGET}, use File ▸ Open… and choose that file. To keep autosaves in another place, link Orvane’s whole data folder there, not its autosave file.`;
  // A host that did not say where (one that could not read the link).
  const MOVED_UNNAMED = `Orvane’s autosave file was a link to another file. Orvane does not autosave through a link, so it left that file as it was and kept the link in Orvane’s data folder as ${KEPT_AS}.`;
  const HELP_UNNAMED = ' To work on the session in the file the link leads to, use File ▸ Open… and choose that file. To keep autosaves in another place, link Orvane’s whole data folder there, not its autosave file.';
  const OTHER = ' It restored the other copy it keeps, which may be older.';
  const SAMPLES = ' It starts with the sample plot.';
  const THROUGH_LINK = 'Orvane’s autosave file is a link to another file, which Orvane does not write through';
  const NOTE_MOVED = `At start, Orvane’s autosave file was a link to ${TARGET}. That file is as it was; the link is kept in Orvane’s data folder (${FOLDER}) as ${KEPT_AS}. Open its session with File ▸ Open….`;
  const NOTE_STUCK = `Orvane’s autosave file is a link to ${TARGET}, which could not be moved aside: autosave to this computer cannot work until the link is removed from Orvane’s data folder (${FOLDER}). Open its session with File ▸ Open….`;
  const local = record({ mics: [{ id: 'local' }], _savedAt: Date.now() - MIN });
  const cases = [
    // [local storage, the name the host kept the link as, what the host knows of the places, restored mic, notice, its kind, Settings' note]
    [null, KEPT_AS, PLACES, 's1', MOVED + SAMPLES + HELP, 'info', NOTE_MOVED],
    [local, KEPT_AS, PLACES, 'local', MOVED + OTHER + HELP, 'info', NOTE_MOVED],
    [null, KEPT_AS, {}, 's1', MOVED_UNNAMED + SAMPLES + HELP_UNNAMED, 'info',
      `At start, Orvane’s autosave file was a link to another file. That file is as it was; the link is kept in Orvane’s data folder as ${KEPT_AS}. Open its session with File ▸ Open….`],
    // The host could not move the link: its writes fail as not-a-file.
    [null, '', PLACES, 's1', STUCK + SAMPLES + HELP, 'err', NOTE_STUCK],
    [local, '', PLACES, 'local', STUCK + OTHER + HELP, 'err', NOTE_STUCK],
  ];
  for (const [stored, keptAs, places, first, notice, kind, note] of cases) {
    const storage = new MemoryStorage();
    if (stored !== null) storage.setItem('orvane_autosave', stored);
    const { doc, disk, clock } = await pageInHost(null, { storage, unreadable: { keptAs, text: null, link: true, ...places } });
    const sign = () => !doc.document.getElementById('autosaveStopped').hidden;
    const settingsNote = () => {
      status(doc);
      const el = doc.document.getElementById('storageLinkNote');
      return el.hidden ? null : el.textContent;
    };
    const what = `${keptAs || 'not moved'} | ${first}`;
    try {
      assert.strictEqual(ids(doc)[0], first, what);
      assert.deepStrictEqual(notices(doc).map((n) => [n.text, n.kind, n.action, n.stays]), [[notice, kind, '✕', true]], what);
      assert.strictEqual(doc.run('_autosaveHold'), null, what);
      assert.strictEqual(storage.getItem('orvane_autosave_unreadable'), null, what);
      assert.strictEqual(settingsNote(), note, what);
      assert.strictEqual(doc.document.querySelectorAll('#toast-container b, #storageLinkNote b').length, 0, what);

      doc.run('autosave()');
      await clock.advance(800);
      assert.ok(disk.writes.length > 0, `${what}: the next change goes to the host`);
      if (keptAs) {
        disk.writes.at(-1).ok();
        await settle(doc);
        assert.strictEqual(sign(), false, what);
        assert.match(status(doc), /^Sessions autosave on this device[ .]/, what);
        // The notice stays until closed; Settings keeps saying it.
        await clock.advance(10 * MIN);
        assert.deepStrictEqual(notices(doc).map((n) => n.text), [notice], what);
        notices(doc)[0].close();
        await clock.advance(300);
        assert.deepStrictEqual(notices(doc), [], what);
        assert.strictEqual(settingsNote(), note, what);
        continue;
      }
      assert.strictEqual(sign(), true, `${what}: stopped from the start`);
      disk.writes.at(-1).fail('not-a-file');
      await settle(doc);
      await clock.advance(0);
      assert.deepStrictEqual(notices(doc).map((n) => n.text), [notice], `${what}: told once, at the start`);
      assert.ok(status(doc).startsWith(`Autosave stopped: ${THROUGH_LINK}. Your latest changes are not kept on this device`), status(doc));
      assert.strictEqual(settingsNote(), note, what);
      assert.deepStrictEqual(plain(await doc.window.eval("_answerQuit('check')")), {
        state: 'unsaved',
        detail: `Orvane could not autosave them: ${THROUGH_LINK}. Save them to a file, or they are lost when Orvane quits.`,
      });
      // The user removed the link: autosave works, and Settings no longer
      // says it cannot.
      doc.run('autosave()');
      await clock.advance(800);
      disk.writes.at(-1).ok();
      await settle(doc);
      assert.strictEqual(settingsNote(), null, what);
    } finally {
      doc.close();
    }
  }
});

test('before the host quits, the page writes what is pending and says whether it is on the disk', async () => {
  const { doc, disk } = await pageInHost(record({ mics: [{ id: 'd1', ch: 1 }], _savedAt: Date.now() - MIN }));
  const ask = (question) => doc.window.eval(`_answerQuit(${JSON.stringify(question)})`);
  try {
    // A pending change goes to the disk first; the answer waits for the host.
    doc.run("mics[0].name = 'Renamed'; autosave()");
    const first = ask('check');
    assert.strictEqual(disk.writes.length, 1);
    assert.strictEqual(JSON.parse(disk.writes[0].text).mics[0].name, 'Renamed');
    disk.writes[0].ok();
    assert.deepStrictEqual(plain(await first), { state: 'kept' });

    // The disk is full: the next change is not kept, and every exit says so.
    doc.run("mics[0].name = 'Lost?'; autosave()");
    const second = ask('check');
    disk.writes[1].fail('no-space');
    assert.deepStrictEqual(plain(await second), {
      state: 'unsaved',
      detail: 'Orvane could not autosave them: the disk is full. Save them to a file, or they are lost when Orvane quits.',
    });
    // An edit made meanwhile does not read as saved.
    doc.run("selectMic('d1')");
    doc.document.getElementById('f_name').value = 'Later';
    doc.run('saveMic()');
    assert.strictEqual(notices(doc).at(-1).text, 'CH1 · Later changed — not autosaved. Use ⬇ Save to keep it.');
    assert.strictEqual(notices(doc).at(-1).kind, 'err');

    // "Save a File…" in the host's question saves a backup through the host.
    disk.host.dialog.save = () => Promise.resolve(null);
    assert.deepStrictEqual(plain(await ask('save')), { state: 'cancelled' });
    assert.strictEqual(plain(await ask('something else')), null);
  } finally {
    doc.close();
  }
});

test('on a full disk, each save in the mic editor gets one notice, and it says what became of the edit', async () => {
  const BROWSER_FULL = 'Autosave may not survive: this browser could not write its storage to the disk (it may be full). Free some space, or use ⬇ Save to keep your session in a file.';
  const stored = record({ mics: [{ id: 'd1', ch: 1, name: 'Spot' }], _savedAt: Date.now() - MIN });
  // Each place answers the write that follows a change: kept, or not for a full disk.
  const places = [
    ['in the desktop host', async () => {
      const { doc, disk, clock } = await pageInHost(stored);
      const answer = async (kept) => {
        if (kept) disk.writes.at(-1).ok(); else disk.writes.at(-1).fail('no-space');
        await settle(doc);
        await clock.advance(0);
      };
      return { doc, clock, answer, full: FULL, later: true };
    }],
    ['in a browser', async () => {
      const state = { full: false, openFails: false, puts: [] };
      const storage = new MemoryStorage();
      storage.setItem('orvane_autosave', stored);
      let clock;
      const doc = await openDocument({ before: (w) => { useStorage(w, storage); w.indexedDB = fakeIndexedDB(state); clock = useFakeClock(w); } });
      const answer = async (kept) => {
        state.full = !kept;
        await settle(doc);
        await clock.advance(0);
      };
      // The database answers as the write is made: the kept or full state is set first.
      const written = async (kept) => { state.full = !kept; await clock.advance(800); await answer(kept); };
      return { doc, clock, answer, written, full: BROWSER_FULL, later: false };
    }],
  ];
  for (const [where, open] of places) {
    const { doc, clock, answer, written, full, later } = await open();
    const write = written || (async (kept) => { await clock.advance(800); await answer(kept); });
    const said = () => notices(doc).map((n) => [n.text, n.kind]);
    const edit = (name) => {
      doc.run("document.getElementById('toast-container').replaceChildren(); selectMic('d1')");
      doc.document.getElementById('f_name').value = name;
      doc.run('saveMic()');
    };
    try {
      edit('A');
      assert.deepStrictEqual(said(), [['CH1 · A saved', 'ok']], where);
      await write(false);
      assert.deepStrictEqual(said(), [['CH1 · A changed. ' + full, 'err']], where);

      const stopped = [['CH1 · B changed — not autosaved. Use ⬇ Save to keep it.', 'err']];
      edit('B');
      assert.deepStrictEqual(said(), stopped, where);
      await write(false);
      assert.deepStrictEqual(said(), stopped, where);

      edit('C');
      await write(true);
      assert.deepStrictEqual(said(), [['CH1 · C saved. Autosave is working again.', 'ok']], where);

      if (later) {
        // A slow disk: the write's answer comes after the notice's own 2 s.
        // The notice that says "saved" waits for it, and is reworded.
        edit('D');
        await clock.advance(800);
        await clock.advance(3000);
        assert.deepStrictEqual(said(), [['CH1 · D saved', 'ok']], where);
        await answer(false);
        assert.deepStrictEqual(said(), [['CH1 · D changed. ' + full, 'err']], where);

        // An answer that does not come in time: the notice says so before
        // it goes, and the answer, when it comes at last, is told on its own.
        const overdue = (name) => [`CH1 · ${name} changed — not confirmed as saved: the disk has not answered the autosave yet. Use ⬇ Save to be sure it is kept.`, 'err'];
        edit('E');
        await write(true);
        edit('F');
        // 15 s after the save (the write started 800 ms after it).
        await clock.advance(800);
        await clock.advance(14199);
        assert.deepStrictEqual(said(), [['CH1 · F saved', 'ok']], where);
        await clock.advance(1);
        assert.deepStrictEqual(said(), [overdue('F')], where);
        await clock.advance(10000 + 300);
        assert.deepStrictEqual(said(), [], where);
        await answer(false);
        assert.deepStrictEqual(said(), [[full, 'err']], where);

        // A late answer that keeps the edit says so: in the notice while it
        // is on screen, on its own once it has gone.
        for (const [name, after] of [['F2', 5000], ['F3', 12000]]) {
          edit('E');
          await write(true);
          edit(name);
          await clock.advance(15000);
          assert.deepStrictEqual(said(), [overdue(name)], `${where}: ${name}`);
          await clock.advance(after);
          await answer(true);
          assert.deepStrictEqual(said(), [[`CH1 · ${name} saved`, 'ok']], `${where}: ${name}`);
          await clock.advance(2300);
          assert.deepStrictEqual(said(), [], `${where}: ${name}`);
        }

        // An older write's answer leaves a newer edit's notice alone; the
        // answer to the write that carries the edit settles it.
        edit('G');
        await write(true);
        edit('H');
        await clock.advance(800);
        edit('I');
        await answer(false);
        assert.deepStrictEqual(said(), [['CH1 · I saved', 'ok'], [full, 'err']], where);
        await clock.advance(800);
        await clock.advance(2500);
        assert.deepStrictEqual(said(), [['CH1 · I saved', 'ok'], [full, 'err']], where);
        await answer(false);
        assert.deepStrictEqual(said(), [['CH1 · I changed — not autosaved. Use ⬇ Save to keep it.', 'err'], [full, 'err']], where);

        // A write that is kept: the notice goes at its own time, or at once
        // when the answer comes later than that.
        edit('J');
        await write(true);
        for (const [name, before] of [['K', 1000], ['L', 3000]]) {
          edit(name);
          await clock.advance(800 + before);
          await answer(true);
          assert.deepStrictEqual(said(), [[`CH1 · ${name} saved`, 'ok']], `${where}: ${name}`);
          await clock.advance(Math.max(0, 2000 - 800 - before) + 300);
          assert.deepStrictEqual(said(), [], `${where}: ${name}`);
        }
      }
    } finally {
      doc.close();
    }
  }
});

test('in a browser, leaving the page asks first only while the newest changes are not kept', async () => {
  const state = { full: false, openFails: false, puts: [] };
  const doc = await openDocument({ before: (w) => { useStorage(w, new QuotaStorage(1e9)); w.indexedDB = fakeIndexedDB(state); } });
  const leave = () => {
    const event = new doc.window.Event('beforeunload', { cancelable: true });
    doc.window.dispatchEvent(event);
    return event.defaultPrevented;
  };
  try {
    doc.run("applySessionData({ mics: [{ id: 'b1' }] })");
    await settle(doc);
    assert.strictEqual(leave(), false);
    state.full = true;
    doc.run('_autosaveNow()');
    await settle(doc);
    assert.strictEqual(leave(), true);
    assert.strictEqual(doc.document.getElementById('autosaveStopped').hidden, false);
    state.full = false;
    doc.run('_autosaveNow()');
    await settle(doc);
    assert.strictEqual(leave(), false);
  } finally {
    doc.close();
  }
});

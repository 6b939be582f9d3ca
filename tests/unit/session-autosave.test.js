'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { openDocument, builtPage, toastTexts } = require('../support/document');
const { QuotaStorage, MemoryStorage, useStorage, useWebStreams, notices, lastNotice, recordDownloads } = require('../support/browser-fakes');
const { waitFor } = require('../support/wait');
const { plain } = require('../support/records');
const { useFakeClock } = require('../support/ai-fakes');
const { fakeHost, inHost } = require('../support/fake-host');

const MIN = 60000;
const SLOT_PREFIX = ['const', '_EMBEDDED_SESSION', '='].join(' ') + ' ';

function record(fields) {
  return JSON.stringify({ session: '', mics: [], venue: 'hall', panels: [], _v: 4, ...fields });
}

function historyOf(storage) {
  return JSON.parse(storage.getItem('orvane_history') || '[]');
}

// The page on a storage object the test keeps (a filling one, say).
function pageOn(storage, options = {}) {
  return openDocument({
    ...options,
    before: (w) => { useStorage(w, storage); useWebStreams(w); if (options.before) options.before(w); },
  });
}

const ids = (doc) => plain(doc.run('mics')).map((m) => m.id);
const nameOf = (doc) => doc.document.getElementById('sessionName').value;

// App files are made by a page of their own, the way the user saves one.
let maker;
before(async () => { maker = await openDocument({ before: (w) => useWebStreams(w) }); });
after(() => maker.close());
const appFileWith = (rec) => maker.run('_appFileText')(rec);

// A page whose session slot holds the given text, as a damaged file would.
async function pageWithSlot(slotText) {
  const html = (await builtPage()).replace(
    /(<script type="text\/plain" id="orvaneEmbeddedSession">)[^<]*(<\/script>)/,
    (_, open, close) => open + slotText + close);
  assert.ok(html.includes(slotText));
  return html;
}

test('autosave on a filling storage drops the seating, then gives up, warning once each time', async () => {
  const storage = new QuotaStorage(1e9);
  const doc = await pageOn(storage);
  try {
    doc.window.__seating = Array.from({ length: 300 }, (_, i) => ({ id: 'c' + i, label: 'Vln', x: i % 60, z: 1 }));
    doc.run("applySessionData({ mics: [{ id: 'm1', name: 'Main L' }], instruments: __seating })");
    const full = doc.run('_autosaveTexts(_liveSession(), 1)');
    storage.removeItem('orvane_autosave');
    storage.quota = storage.used() + 'orvane_autosave'.length + full.micsOnly.length + 200;
    assert.ok(storage.used() + full.full.length > storage.quota, 'the whole session does not fit');

    assert.strictEqual(doc.run('_autosaveNow()'), 'partial');
    const stored = JSON.parse(storage.getItem('orvane_autosave'));
    assert.ok(!('instruments' in stored) && stored.mics.length === 1);
    assert.strictEqual(doc.run('_autosaveNow()'), 'partial');
    assert.deepStrictEqual(toastTexts(doc), [
      'Storage is nearly full — autosaving mics only (seating not saved). Use ⬇ Save to keep everything.',
    ]);

    storage.quota = 10;
    assert.strictEqual(doc.run('_autosaveNow()'), false, 'nothing stored is reported, not thrown');
    assert.strictEqual(notices(doc).length, 1, 'one warning until a complete write succeeds');

    storage.quota = 1e9;
    assert.strictEqual(doc.run('_autosaveNow()'), 'full');
    assert.deepStrictEqual([lastNotice(doc).text, lastNotice(doc).kind], ['Autosave is working again.', 'ok']);
    storage.quota = 10;
    assert.strictEqual(doc.run('_autosaveNow()'), false);
    const warning = lastNotice(doc);
    assert.deepStrictEqual([warning.text, warning.kind],
      ['Autosave unavailable (storage full or blocked). Use ⬇ Save to protect your session.', 'err']);
    assert.strictEqual(notices(doc).filter((n) => n.kind === 'err').length, 2);
  } finally {
    doc.close();
  }
});

test('a change is written 800 ms after the last one, and at once when the page is hidden', async () => {
  const storage = new MemoryStorage();
  let clock;
  const doc = await pageOn(storage, { before: (w) => { clock = useFakeClock(w); } });
  try {
    doc.run("applySessionData({ session: 'Timed', mics: [{ id: 't1' }] })");
    storage.removeItem('orvane_autosave');
    await clock.advance(500);
    doc.run('autosave()');
    await clock.advance(500);
    assert.strictEqual(storage.getItem('orvane_autosave'), null, 'a later change starts the delay again');
    await clock.advance(299);
    assert.strictEqual(storage.getItem('orvane_autosave'), null, 'not before 800 ms after the last change');
    await clock.advance(1);
    assert.ok(storage.getItem('orvane_autosave'), 'written 800 ms after the last change');
    assert.deepStrictEqual(JSON.parse(storage.getItem('orvane_autosave')).mics.map((m) => m.id), ['t1']);

    doc.run("mics[0].name = 'renamed'; autosave()");
    doc.window.dispatchEvent(new doc.window.Event('pagehide'));
    assert.strictEqual(JSON.parse(storage.getItem('orvane_autosave')).mics[0].name, 'renamed');
    assert.strictEqual(doc.run('_autosaveTimer'), null, 'nothing left pending');
  } finally {
    doc.close();
  }
});

const UNREADABLE = 'The autosaved session could not be read, so Orvane starts with the sample plot. The unreadable text is kept aside on this device.';

test('restoring at start: which records come back, and what the user is told', async () => {
  const now = Date.now();
  const cases = [
    // [stored text, restored?, notification]
    [null, false, null],
    // Unreadable text is set aside (checked below) and the user is told.
    ['{not json', false, UNREADABLE],
    ['[1,2]', false, UNREADABLE],
    ['"x"', false, UNREADABLE],
    ['null', false, UNREADABLE],
    [record({ mics: [] }), false, null],
    [record({ mics: [{ id: 'a' }], _savedAt: now - 30 * MIN }), true, null],
    [record({ mics: [{ id: 'a' }], _savedAt: now - 90 * MIN }), true, 'Session restored · saved 2 h ago · 1 mics'],
    [record({ mics: [{ id: 'a' }, { id: 'b' }], _savedAt: now - 3000 * MIN }), true, 'Session restored · saved 2 days ago · 2 mics'],
    [record({ mics: [{ id: 'a' }] }), true, 'Session restored · 1 mics'],
    // Work without microphones is still the user's work, not a blank start.
    [record({ session: 'Seating only', instruments: [{ id: 'c9', x: 1, z: 2 }], _savedAt: now }), true, null],
    [record({ panels: [{ x: 1, z: 1 }], _savedAt: now }), true, null],
    [record({ session: 'Just a name', _savedAt: now }), true, null],
  ];
  for (const [text, restored, message] of cases) {
    const doc = await openDocument({ storage: text === null ? {} : { orvane_autosave: text } });
    try {
      assert.strictEqual(doc.run('_sessionWasRestored'), restored, text);
      assert.deepStrictEqual(toastTexts(doc), message ? [message] : [], text);
      if (restored) assert.deepStrictEqual(ids(doc), JSON.parse(text).mics.map((m) => m.id), text);
      else assert.strictEqual(ids(doc)[0], 's1', `${text}: the sample session instead`);
      if (message === UNREADABLE) assert.strictEqual(doc.window.localStorage.getItem('orvane_autosave_unreadable'), text);
    } finally {
      doc.close();
    }
  }
});

test('an older build restores its mics and panels but keeps the default seating', async () => {
  const old = record({
    _v: 3, session: 'Old', mics: [{ id: 'a' }], panels: [{ x: 1, z: 2 }], instruments: [{ id: 'old1', x: 0, z: 0 }], _savedAt: Date.now(),
  });
  const storage = new MemoryStorage();
  storage.setItem('orvane_autosave', old);
  let clock;
  const doc = await pageOn(storage, { before: (w) => { clock = useFakeClock(w); } });
  try {
    assert.strictEqual(doc.run('_sessionWasRestored'), true);
    assert.deepStrictEqual(plain(doc.run('INSTRUMENTS')), plain(doc.run('_instrumentsOriginal')));
    assert.strictEqual(doc.run('PANELS.length'), 1);
    assert.strictEqual(nameOf(doc), 'Old');
    assert.deepStrictEqual(toastTexts(doc), ['Session restored from an older build · 1 mics (seating reset to default)']);
    // Rewritten in the current format once the autosave delay has passed.
    assert.strictEqual(JSON.parse(storage.getItem('orvane_autosave'))._v, 3, 'not before the delay');
    await clock.advance(doc.run('_AUTOSAVE_DELAY'));
    assert.strictEqual(JSON.parse(storage.getItem('orvane_autosave'))._v, 4);
    const rewritten = JSON.parse(storage.getItem('orvane_autosave'));
    assert.deepStrictEqual([rewritten.session, rewritten.mics.map((m) => m.id), rewritten.instruments.length], ['Old', ['a'], 89]);
  } finally {
    doc.close();
  }

  // The same record inside an app file brings its seating.
  const fromFile = await openDocument({ html: appFileWith(JSON.parse(old)) });
  try {
    assert.strictEqual(fromFile.run('_sessionWasRestored'), true);
    assert.deepStrictEqual(plain(fromFile.run('INSTRUMENTS')).map((c) => c.id), ['old1']);
  } finally {
    fromFile.close();
  }
});

test('an app file start keeps the differing stored session as an earlier version first', async () => {
  const fileSession = { session: 'From file', mics: [{ id: 'f1' }], instruments: [{ id: 'c1', x: 0, z: 1 }], panels: [], venue: 'hall', _v: 4, _savedAt: 5 };
  const html = appFileWith(fileSession);
  const mine = record({ session: 'Mine', mics: [{ id: 'u1' }, { id: 'u2' }], _savedAt: 1234 });
  const storage = new MemoryStorage();
  storage.setItem('orvane_autosave', mine);
  const doc = await pageOn(storage, { html });
  try {
    assert.strictEqual(doc.run('_sessionWasRestored'), true);
    assert.deepStrictEqual(ids(doc), ['f1']);
    assert.strictEqual(nameOf(doc), 'From file');
    const list = historyOf(storage);
    assert.strictEqual(list.length, 1);
    assert.deepStrictEqual({ ...list[0], at: 0 }, { t: 1234, at: 0, name: 'Mine', n: 2, why: 'load', data: mine });
  } finally {
    doc.close();
  }

  // The same session stored (the file was started before, nothing changed): no copy.
  const again = new MemoryStorage();
  again.setItem('orvane_autosave', JSON.stringify({ ...fileSession, _savedAt: 99 }));
  const doc2 = await pageOn(again, { html });
  try {
    assert.deepStrictEqual(ids(doc2), ['f1']);
    assert.deepStrictEqual(historyOf(again), []);
  } finally {
    doc2.close();
  }
});

test('a damaged or empty slot falls back and names what is on screen', async () => {
  const stored = record({ mics: [{ id: 'stored' }], _savedAt: Date.now() });
  const cases = [
    // [slot, stored autosave, ids shown, notice]
    [`${SLOT_PREFIX}"{broken";`, stored, ['stored'], 'The session saved in this file could not be read; showing the session stored in this browser instead.'],
    ['garbage', stored, ['stored'], 'The session saved in this file could not be read; showing the session stored in this browser instead.'],
    [`${SLOT_PREFIX}"{\\"mics\\":[]}";`, stored, ['stored'], 'The session saved in this file is empty; showing the session stored in this browser instead.'],
    [`${SLOT_PREFIX}"{broken";`, null, 's1', 'The session saved in this file could not be read; showing the sample plot instead.'],
    [`${SLOT_PREFIX}"{\\"mics\\":[]}";`, null, 's1', 'The session saved in this file is empty; showing the sample plot instead.'],
  ];
  for (const [slot, autosaved, shown, message] of cases) {
    const doc = await openDocument({
      html: await pageWithSlot(slot),
      storage: autosaved ? { orvane_autosave: autosaved } : {},
    });
    try {
      if (Array.isArray(shown)) assert.deepStrictEqual(ids(doc), shown, slot);
      else assert.strictEqual(ids(doc)[0], shown, slot);
      assert.deepStrictEqual(toastTexts(doc), [message], slot);
      assert.strictEqual(notices(doc)[0].kind, 'err', slot);
    } finally {
      doc.close();
    }
  }
});

test('earlier versions: duplicates ignore the save time, newest first, copies that are not import copies in ten places', async () => {
  const storage = new MemoryStorage();
  const doc = await pageOn(storage);
  try {
    const snapshot = doc.run('_historySnapshot');
    const version = (i, savedAt) => record({ session: 'v' + i, mics: [{ id: 'm' + i }], _savedAt: savedAt });
    assert.strictEqual(snapshot('', version(0, 100)), true);
    assert.strictEqual(snapshot('', version(0, 200)), false, 'same session, other time');
    assert.strictEqual(snapshot('', record({ mics: [] })), false, 'nothing to keep');
    for (let i = 1; i <= 12; i++) assert.strictEqual(snapshot(i % 2 ? 'load' : '', version(i, 1000 + i)), true);
    const list = doc.run('_historyList()');
    // The two places left are the import copies' (see the next test).
    assert.strictEqual(list.length, 10);
    assert.deepStrictEqual(plain(list.map((e) => e.name)), ['v12', 'v11', 'v10', 'v9', 'v8', 'v7', 'v6', 'v5', 'v4', 'v3']);
    assert.strictEqual(list[0].t, 1012);
    assert.strictEqual(list[1].why, 'load');

    for (const bad of ['{oops', '{"a":1}', '[{"t":"x","data":"{}"},{"t":1}]']) {
      storage.setItem('orvane_history', bad);
      assert.deepStrictEqual(plain(doc.run('_historyList()')), [], bad);
    }
  } finally {
    doc.close();
  }
});

test('imports tried again and again never push out the other copies, nor the session from before the first of them', async () => {
  // Each step keeps a copy: [reason, name]; 'import' for the copy an import
  // takes of the session it replaces. The list after them, newest first.
  const own = (prefix, n) => Array.from({ length: n }, (_, i) => ['', prefix + (i + 1)]);
  const imports = (prefix, n) => Array.from({ length: n }, (_, i) => ['import', prefix + i]);
  const cases = [
    ['thirteen imports after four copies of the user\'s own',
      [...own('p', 3), ['load', 'l1'], ...imports('s', 13)],
      ['s12', 's11', 's10', 's9', 's8', 's7', 's6', 's0', 'l1', 'p3', 'p2', 'p1']],
    ['thirteen imports after ten copies of the user\'s own: the first and the newest',
      [...own('p', 10), ...imports('s', 13)],
      ['s12', 's0', 'p10', 'p9', 'p8', 'p7', 'p6', 'p5', 'p4', 'p3', 'p2', 'p1']],
    ['thirteen imports from an empty list',
      imports('s', 13),
      ['s12', 's11', 's10', 's9', 's8', 's7', 's6', 's5', 's4', 's3', 's2', 's0']],
    ['a ten-minute copy ends a run: the next run keeps its own first copy',
      [...own('p', 9), ...imports('a', 3), ['', 'q'], ...imports('b', 6)],
      ['b5', 'b0', 'q', 'p9', 'p8', 'p7', 'p6', 'p5', 'p4', 'p3', 'p2', 'p1']],
    ['ten-minute copies after a run push out the copies inside it first, then their own oldest',
      [...own('p', 8), ...imports('s', 4), ['', 'q1'], ['', 'q2'], ['', 'q3']],
      ['q3', 'q2', 'q1', 's3', 's0', 'p8', 'p7', 'p6', 'p5', 'p4', 'p3', 'p2']],
    ['other copies between imports stay, and so do the first copies of earlier runs while copies inside a run can go',
      [...own('p', 6), ['import', 's0'], ['load', 'f1'], ['import', 's1'], ['restore', 'r1'], ...imports('t', 6)],
      ['t5', 't0', 'r1', 's1', 'f1', 's0', 'p6', 'p5', 'p4', 'p3', 'p2', 'p1']],
  ];
  for (const [what, steps, expected] of cases) {
    const storage = new MemoryStorage();
    const doc = await pageOn(storage);
    try {
      storage.removeItem('orvane_history');
      const keep = doc.run('_historyKeep');
      steps.forEach(([why, name], i) => {
        assert.strictEqual(keep(why, record({ session: name, mics: [{ id: name }], _savedAt: 1000 + i })), 'added', `${what}: ${name}`);
        // What the import's notice says is kept is in the list.
        assert.strictEqual(historyOf(storage)[0].name, name, `${what}: ${name} is the newest`);
        assert.ok(historyOf(storage).length <= 12, `${what}: ${name}`);
      });
      assert.deepStrictEqual(historyOf(storage).map((e) => e.name), expected, what);
      assert.ok(historyOf(storage).every((e) => Object.keys(e).join() === 't,at,name,n,why,data'), `${what}: entries as every build reads them`);
    } finally {
      doc.close();
    }
  }

  // A list an earlier build stored, twelve copies none of them an import's:
  // it keeps to ten at its next copy, whatever that copy is.
  const storage = new MemoryStorage();
  const doc = await pageOn(storage);
  try {
    const entry = (i) => ({ t: i, at: i, name: 'o' + i, n: 1, why: '', data: record({ session: 'o' + i, mics: [{ id: 'o' + i }] }) });
    storage.setItem('orvane_history', JSON.stringify(Array.from({ length: 12 }, (_, i) => entry(12 - i))));
    assert.strictEqual(doc.run('_historyKeep')('import', record({ session: 's0', mics: [{ id: 's0' }] })), 'added');
    assert.deepStrictEqual(historyOf(storage).map((e) => e.name), ['s0', 'o12', 'o11', 'o10', 'o9', 'o8', 'o7', 'o6', 'o5', 'o4', 'o3']);
  } finally {
    doc.close();
  }
});

test('a full storage never costs the earlier versions already kept', async () => {
  const storage = new QuotaStorage(1e9);
  const doc = await pageOn(storage);
  try {
    const snapshot = doc.run('_historySnapshot');
    const kept = doc.run('_historyKept');
    for (let i = 0; i < 5; i++) snapshot('', record({ session: 'v' + i, mics: [{ id: 'm' + i }] }));
    const before = storage.getItem('orvane_history');
    assert.strictEqual(JSON.parse(before).length, 5);
    storage.quota = storage.used() + 50;
    assert.strictEqual(snapshot('', record({ session: 'big', mics: [{ id: 'x', notes: 'n'.repeat(500) }] })), false);
    assert.strictEqual(kept('load', record({ session: 'big2', mics: [{ id: 'y' }] })), false);
    assert.strictEqual(storage.getItem('orvane_history'), before);
    assert.strictEqual(kept('load', JSON.parse(before)[0].data), true, 'a copy already there counts as kept');
  } finally {
    doc.close();
  }
});

test('the periodic copy keeps the stored record as it was, every ten minutes', async () => {
  const storage = new MemoryStorage();
  const doc = await pageOn(storage);
  try {
    // The page's clock, moved by hand; nothing else is written meanwhile.
    doc.run('clearTimeout(_autosaveTimer); _autosaveTimer = null; window.__clock = 10 * 3600000; Date.now = () => window.__clock');
    const tick = (ms) => { doc.window.__clock += ms; };
    storage.setItem('orvane_autosave', record({ session: 'first', mics: [{ id: 'a' }] }));
    doc.run('_historyMaybeSnapshot()');
    assert.strictEqual(historyOf(storage).length, 1, 'an empty list takes the first copy at once');
    storage.setItem('orvane_autosave', record({ session: 'second', mics: [{ id: 'b' }] }));
    tick(9 * MIN);
    doc.run('_historyMaybeSnapshot()');
    assert.strictEqual(historyOf(storage).length, 1);
    tick(MIN);
    doc.run('_historyMaybeSnapshot()');
    assert.deepStrictEqual(historyOf(storage).map((e) => e.name), ['second', 'first']);
  } finally {
    doc.close();
  }
});

test('opening a file when the current session cannot be kept asks first, until answered, and replaces nothing', async () => {
  const storage = new QuotaStorage(1e9);
  let clock;
  let downloads;
  const doc = await pageOn(storage, { before: (w) => { clock = useFakeClock(w); downloads = recordDownloads(w); } });
  try {
    const open = doc.run('_openSessionText');
    doc.run("applySessionData({ session: 'Mine', mics: [{ id: 'mine1' }, { id: 'mine2' }] })");
    storage.quota = storage.used() + 20;
    const file = JSON.stringify({ session: 'From disk', mics: [{ id: 'disk1' }] });

    // Asked twice: the first question is taken back, its answer would open
    // what it was asked for.
    assert.strictEqual(open(JSON.stringify({ mics: [{ id: 'older' }] }), 'refused', 6000), false);
    assert.strictEqual(open(file, 'refused', 6000), false);
    assert.deepStrictEqual(ids(doc), ['mine1', 'mine2']);
    assert.strictEqual(nameOf(doc), 'Mine');
    assert.strictEqual(notices(doc).length, 1, 'one question');
    const warning = lastNotice(doc);
    assert.strictEqual(warning.kind, 'err');
    assert.match(warning.text, /could not be kept/);
    assert.deepStrictEqual([warning.actions, warning.stays], [['⬇ Save', 'Open anyway'], true]);

    // It stays until answered; ⬇ Save in it saves the session as a file and
    // leaves the question open.
    await clock.advance(60000);
    assert.ok(warning.shown(), 'still asking after a minute');
    warning.press('⬇ Save');
    await clock.advance(0);
    assert.deepStrictEqual(downloads.map((b) => b.type), ['text/html'], 'the app file, as the header\'s ⬇ Save saves it');
    assert.ok(warning.shown(), 'still asking after the save');
    assert.deepStrictEqual(ids(doc), ['mine1', 'mine2']);

    warning.press('Open anyway');
    assert.ok(!warning.shown());
    assert.deepStrictEqual(ids(doc), ['disk1']);
    assert.strictEqual(nameOf(doc), 'From disk');
    assert.strictEqual(lastNotice(doc).text, 'Session loaded · 1 mics');

    // With room to keep it, the replaced session goes into the list first.
    storage.quota = 1e9;
    assert.strictEqual(open(JSON.stringify({ mics: [{ id: 'next' }] }), 'refused', 6000), true);
    const kept = doc.run('_historyList()[0]');
    assert.strictEqual(kept.why, 'load');
    assert.deepStrictEqual(JSON.parse(kept.data).mics.map((m) => m.id), ['disk1']);

    // A text without a session changes nothing and says so.
    assert.strictEqual(open('<html>no session</html>', 'refused', 6000), false);
    assert.deepStrictEqual(ids(doc), ['next']);
    assert.deepStrictEqual([lastNotice(doc).text, lastNotice(doc).kind], ['refused', 'err']);
  } finally {
    doc.close();
  }
});

test('a session that File ▸ Open replaces says where it went, with a button that opens Earlier versions', async () => {
  const KEPT = 'Session loaded · 1 mics. Your previous session is kept in Earlier versions.';
  const cases = [
    // [what is on screen before Open, the notice, its button, the name of the copy kept]
    ["applySessionData({ session: 'On no file', mics: [{ id: 'mine' }] })", KEPT, 'Earlier versions', 'On no file'],
    // A shared plot is not the user's: their own stored session is what is kept.
    ["_viewOnly = true; applySessionData({ session: 'Shared', mics: [{ id: 'shared' }] })", KEPT, 'Earlier versions', 'Stored'],
    ["mics = []; PANELS = []; INSTRUMENTS.length = 0; document.getElementById('sessionName').value = ''", 'Session loaded · 1 mics', null, null],
  ];
  for (const [onScreen, notice, button, keptName] of cases) {
    const storage = new MemoryStorage();
    storage.setItem('orvane_autosave', record({ session: 'Stored', mics: [{ id: 'stored' }], _savedAt: Date.now() - MIN }));
    const fake = fakeHost({ open: '/srv/gala/From disk.json', read: JSON.stringify({ session: 'From disk', mics: [{ id: 'disk1' }] }) });
    const doc = await pageOn(storage, { before: inHost(fake.host) });
    try {
      doc.run(onScreen);
      doc.run("document.getElementById('toast-container').replaceChildren()");
      fake.menu('open');
      await waitFor('the file on screen', () => ids(doc)[0] === 'disk1');
      assert.deepStrictEqual(notices(doc).map((n) => [n.text, n.kind, n.action]), [[notice, 'ok', button]], onScreen);
      if (!button) continue;
      notices(doc)[0].click();
      assert.ok(doc.document.getElementById('historyModal').classList.contains('active'), 'the button opens Earlier versions');
      const first = doc.document.querySelector('#historyList .history-item');
      assert.strictEqual(first.querySelector('.history-name').textContent, keptName);
      assert.match(first.querySelector('.history-meta').textContent, / · before opening a file$/);
    } finally {
      doc.close();
    }
  }
});

test('while a shared plot is on screen, nothing is written and the user\'s stored session is what gets kept', async () => {
  const storage = new QuotaStorage(1e9);
  const mine = record({ session: 'Mine', mics: [{ id: 'mine' }], _savedAt: 77 });
  storage.setItem('orvane_autosave', mine);
  const link = await maker.run('_packSession')({ session: 'Shared', mics: [{ id: 'shared' }], _v: 4 });
  const doc = await pageOn(storage, { hash: '#view=' + link });
  try {
    await waitFor('the shared plot on screen', () => doc.run('mics.length === 1 && mics[0].id === "shared"'));
    assert.strictEqual(doc.run('_viewOnly'), true);
    doc.run("applySessionData({ session: 'Shared', mics: [{ id: 'shared' }] })");
    assert.strictEqual(doc.run('_autosaveTimer'), null, 'nothing scheduled');
    assert.strictEqual(doc.run('_autosaveNow()'), false);
    assert.strictEqual(storage.getItem('orvane_autosave'), mine);

    const open = doc.run('_openSessionText');
    storage.quota = storage.used() + 20;
    assert.strictEqual(open(JSON.stringify({ mics: [{ id: 'file' }] }), 'x', 1), false);
    assert.strictEqual(doc.run('_viewOnly'), true, 'still viewing: leaving now would let the next write replace the stored session');
    assert.strictEqual(storage.getItem('orvane_autosave'), mine);

    storage.quota = 1e9;
    assert.strictEqual(open(JSON.stringify({ mics: [{ id: 'file' }] }), 'x', 1), true);
    assert.strictEqual(doc.run('_viewOnly'), false);
    assert.strictEqual(doc.document.getElementById('viewBanner').hidden, true);
    const kept = doc.run('_historyList()[0]');
    assert.deepStrictEqual([kept.why, kept.data], ['load', mine]);
    assert.deepStrictEqual(ids(doc), ['file']);
  } finally {
    doc.close();
  }
});

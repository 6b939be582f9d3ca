'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadSessions, QuotaStorage, MemoryStorage, slotDocument } = require('../support/session-load');

const plain = (v) => JSON.parse(JSON.stringify(v));
const MIN = 60000;

function record(fields) {
  return JSON.stringify({ session: '', mics: [], venue: 'hall', panels: [], _v: 4, ...fields });
}

function historyOf(storage) {
  return JSON.parse(storage.getItem('orvane_history') || '[]');
}

test('autosave on a filling storage drops the seating, then gives up, warning once each time', () => {
  const storage = new QuotaStorage(1e9);
  const ctx = loadSessions({ storage, seating: Array.from({ length: 300 }, (_, i) => ({ id: 'c' + i, label: 'Vln', x: i, z: 1 })) });
  ctx.applySessionData({ mics: [{ id: 'm1', name: 'Main L' }] });
  const full = ctx._autosaveTexts(ctx._liveSession(), 1);
  storage.quota = full.micsOnly.length + 200;
  storage.removeItem('orvane_autosave');

  assert.strictEqual(ctx._autosaveNow(), 'partial');
  const stored = JSON.parse(storage.getItem('orvane_autosave'));
  assert.ok(!('instruments' in stored) && stored.mics.length === 1);
  assert.strictEqual(ctx._autosaveNow(), 'partial');
  assert.deepStrictEqual(ctx.toasts.map((t) => t.message), [
    'Storage is nearly full — autosaving mics only (seating not saved). Use ⬇ Save to keep everything.',
  ]);

  storage.quota = 10;
  assert.strictEqual(ctx._autosaveNow(), false, 'nothing stored is reported, not thrown');
  assert.strictEqual(ctx.toasts.length, 1, 'one warning until a complete write succeeds');

  storage.quota = 1e9;
  assert.strictEqual(ctx._autosaveNow(), 'full');
  storage.quota = 10;
  assert.strictEqual(ctx._autosaveNow(), false);
  assert.strictEqual(ctx.toasts[1].message, 'Autosave unavailable (storage full or blocked). Use ⬇ Save to protect your session.');
  assert.strictEqual(ctx.toasts[1].kind, 'err');
});

test('restoring at start: which records come back, and what the user is told', () => {
  const now = Date.now();
  const cases = [
    // [stored text, restored?, notification]
    [null, false, null],
    ['{not json', false, null],
    ['[1,2]', false, null],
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
    const storage = new MemoryStorage();
    if (text !== null) storage.setItem('orvane_autosave', text);
    const ctx = loadSessions({ storage, document: slotDocument(undefined, '') });
    assert.strictEqual(ctx.restoreAutosave(), restored, text);
    assert.deepStrictEqual(ctx.toasts.map((t) => t.message), message ? [message] : [], text);
  }
});

test('an older build restores its mics and panels but keeps the default seating', () => {
  const storage = new MemoryStorage();
  storage.setItem('orvane_autosave', record({
    _v: 3, session: 'Old', mics: [{ id: 'a' }], panels: [{ x: 1, z: 2 }], instruments: [{ id: 'old1', x: 0, z: 0 }], _savedAt: Date.now(),
  }));
  const ctx = loadSessions({ storage, document: slotDocument(undefined, '') });
  const seating = plain(ctx.seating);
  assert.strictEqual(ctx.restoreAutosave(), true);
  assert.deepStrictEqual(plain(ctx.seating), seating);
  assert.strictEqual(ctx.run('PANELS').length, 1);
  assert.strictEqual(ctx.document.getElementById('sessionName').value, 'Old');
  assert.deepStrictEqual(ctx.toasts.map((t) => t.message), ['Session restored from an older build · 1 mics (seating reset to default)']);
  assert.notStrictEqual(ctx.run('_autosaveTimer'), null, 'rewritten in the current format');
  ctx.run('clearTimeout(_autosaveTimer)');

  // The same record inside an app file brings its seating.
  const fromFile = loadSessions({
    storage: new MemoryStorage(),
    document: slotDocument(ctx._slotStatement(JSON.parse(storage.getItem('orvane_autosave'))), ''),
  });
  assert.strictEqual(fromFile.restoreAutosave(), true);
  assert.deepStrictEqual(plain(fromFile.seating.map((c) => c.id)), ['old1']);
});

test('an app file start keeps the differing stored session as an earlier version first', () => {
  const fileSession = { session: 'From file', mics: [{ id: 'f1' }], instruments: [{ id: 'c1', x: 0, z: 1 }], panels: [], venue: 'hall', _v: 4, _savedAt: 5 };
  const mine = record({ session: 'Mine', mics: [{ id: 'u1' }, { id: 'u2' }], _savedAt: 1234 });
  const storage = new MemoryStorage();
  storage.setItem('orvane_autosave', mine);
  const ctx = loadSessions({ storage, document: slotDocument(loadSessions()._slotStatement(fileSession), '') });
  assert.strictEqual(ctx.restoreAutosave(), true);
  assert.deepStrictEqual(plain(ctx.run('mics')).map((m) => m.id), ['f1']);
  const list = historyOf(storage);
  assert.strictEqual(list.length, 1);
  assert.deepStrictEqual({ ...list[0], at: 0 }, { t: 1234, at: 0, name: 'Mine', n: 2, why: 'load', data: mine });

  // The same session stored (the file was started before, nothing changed): no copy.
  const again = new MemoryStorage();
  again.setItem('orvane_autosave', JSON.stringify({ ...fileSession, _savedAt: 99 }));
  const ctx2 = loadSessions({ storage: again, document: slotDocument(ctx._slotStatement(fileSession), '') });
  assert.strictEqual(ctx2.restoreAutosave(), true);
  assert.deepStrictEqual(historyOf(again), []);
});

test('a damaged slot falls back to the stored session and says so', () => {
  const prefix = ['const', '_EMBEDDED_SESSION', '='].join(' ') + ' ';
  for (const slot of [`${prefix}"{broken";`, `${prefix}"{\\"mics\\":[]}";`, 'garbage']) {
    const storage = new MemoryStorage();
    storage.setItem('orvane_autosave', record({ mics: [{ id: 'stored' }], _savedAt: Date.now() }));
    const ctx = loadSessions({ storage, document: slotDocument(slot, '') });
    assert.strictEqual(ctx.restoreAutosave(), true, slot);
    assert.deepStrictEqual(plain(ctx.run('mics')).map((m) => m.id), ['stored'], slot);
    assert.match(ctx.toasts[0].message, /could not be read/, slot);
  }
});

test('earlier versions: duplicates ignore the save time, at most twelve, newest first', () => {
  const storage = new MemoryStorage();
  const ctx = loadSessions({ storage });
  const version = (i, savedAt) => record({ session: 'v' + i, mics: [{ id: 'm' + i }], _savedAt: savedAt });
  assert.strictEqual(ctx._historySnapshot('', version(0, 100)), true);
  assert.strictEqual(ctx._historySnapshot('', version(0, 200)), false, 'same session, other time');
  assert.strictEqual(ctx._historySnapshot('', record({ mics: [] })), false, 'nothing to keep');
  for (let i = 1; i <= 12; i++) assert.strictEqual(ctx._historySnapshot(i % 2 ? 'load' : '', version(i, 1000 + i)), true);
  const list = ctx._historyList();
  assert.strictEqual(list.length, 12);
  assert.deepStrictEqual(plain(list.map((e) => e.name)), ['v12', 'v11', 'v10', 'v9', 'v8', 'v7', 'v6', 'v5', 'v4', 'v3', 'v2', 'v1']);
  assert.strictEqual(list[0].t, 1012);
  assert.strictEqual(list[1].why, 'load');

  for (const bad of ['{oops', '{"a":1}', '[{"t":"x","data":"{}"},{"t":1}]']) {
    storage.setItem('orvane_history', bad);
    assert.deepStrictEqual(plain(ctx._historyList()), [], bad);
  }
});

test('a full storage never costs the earlier versions already kept', () => {
  const storage = new QuotaStorage(1e9);
  const ctx = loadSessions({ storage });
  for (let i = 0; i < 5; i++) ctx._historySnapshot('', record({ session: 'v' + i, mics: [{ id: 'm' + i }] }));
  const before = storage.getItem('orvane_history');
  storage.quota = storage.used() + 50;
  assert.strictEqual(ctx._historySnapshot('', record({ session: 'big', mics: [{ id: 'x', notes: 'n'.repeat(500) }] })), false);
  assert.strictEqual(ctx._historyKept('load', record({ session: 'big2', mics: [{ id: 'y' }] })), false);
  assert.strictEqual(storage.getItem('orvane_history'), before);
  assert.strictEqual(ctx._historyKept('load', JSON.parse(before)[0].data), true, 'a copy already there counts as kept');
});

test('the periodic copy keeps the stored record as it was, every ten minutes', () => {
  const storage = new MemoryStorage();
  let clock = 10 * 3600000;
  const FakeDate = class extends Date { static now() { return clock; } };
  const ctx = loadSessions({ storage, globals: { Date: FakeDate } });
  storage.setItem('orvane_autosave', record({ session: 'first', mics: [{ id: 'a' }] }));
  ctx._historyMaybeSnapshot();
  assert.strictEqual(historyOf(storage).length, 1, 'an empty list takes the first copy at once');
  storage.setItem('orvane_autosave', record({ session: 'second', mics: [{ id: 'b' }] }));
  clock += 9 * MIN;
  ctx._historyMaybeSnapshot();
  assert.strictEqual(historyOf(storage).length, 1);
  clock += MIN;
  ctx._historyMaybeSnapshot();
  assert.deepStrictEqual(historyOf(storage).map((e) => e.name), ['second', 'first']);
});

test('opening a file when the current session cannot be kept asks first and replaces nothing', () => {
  const storage = new QuotaStorage(1e9);
  const ctx = loadSessions({ storage, document: slotDocument(undefined, 'Mine') });
  ctx.applySessionData({ session: 'Mine', mics: [{ id: 'mine1' }, { id: 'mine2' }] });
  storage.quota = storage.used() + 20;
  const file = JSON.stringify({ session: 'From disk', mics: [{ id: 'disk1' }] });

  assert.strictEqual(ctx._openSessionText(file, 'refused', 6000), false);
  assert.deepStrictEqual(plain(ctx.run('mics')).map((m) => m.id), ['mine1', 'mine2']);
  assert.strictEqual(ctx.document.getElementById('sessionName').value, 'Mine');
  const warning = ctx.toasts.at(-1);
  assert.strictEqual(warning.kind, 'err');
  assert.match(warning.message, /could not be kept/);
  assert.strictEqual(warning.action.label, 'Open anyway');

  warning.action.onClick();
  assert.deepStrictEqual(plain(ctx.run('mics')).map((m) => m.id), ['disk1']);
  assert.strictEqual(ctx.toasts.at(-1).message, 'Session loaded · 1 mics');
  ctx.run('clearTimeout(_autosaveTimer)');

  // With room to keep it, the replaced session goes into the list first.
  storage.quota = 1e9;
  assert.strictEqual(ctx._openSessionText(JSON.stringify({ mics: [{ id: 'next' }] }), 'refused', 6000), true);
  const kept = ctx._historyList()[0];
  assert.strictEqual(kept.why, 'load');
  assert.deepStrictEqual(JSON.parse(kept.data).mics.map((m) => m.id), ['disk1']);
  ctx.run('clearTimeout(_autosaveTimer)');
});

test('while a shared plot is on screen, nothing is written and the user\'s stored session is what gets kept', () => {
  const storage = new QuotaStorage(1e9);
  const mine = record({ session: 'Mine', mics: [{ id: 'mine' }], _savedAt: 77 });
  storage.setItem('orvane_autosave', mine);
  const ctx = loadSessions({ storage, document: slotDocument(undefined, 'Shared'), globals: { _viewOnly: true } });
  ctx._leaveView = () => { ctx._viewOnly = false; };
  ctx.applySessionData({ session: 'Shared', mics: [{ id: 'shared' }] });
  assert.strictEqual(ctx.run('_autosaveTimer'), null, 'nothing scheduled');
  assert.strictEqual(ctx._autosaveNow(), false);
  assert.strictEqual(storage.getItem('orvane_autosave'), mine);

  storage.quota = storage.used() + 20;
  assert.strictEqual(ctx._openSessionText(JSON.stringify({ mics: [{ id: 'file' }] }), 'x', 1), false);
  assert.strictEqual(ctx._viewOnly, true, 'still viewing: leaving now would let the next write replace the stored session');
  assert.strictEqual(storage.getItem('orvane_autosave'), mine);

  storage.quota = 1e9;
  assert.strictEqual(ctx._openSessionText(JSON.stringify({ mics: [{ id: 'file' }] }), 'x', 1), true);
  assert.strictEqual(ctx._viewOnly, false);
  const kept = ctx._historyList()[0];
  assert.deepStrictEqual([kept.why, kept.data], ['load', mine]);
  assert.deepStrictEqual(plain(ctx.run('mics')).map((m) => m.id), ['file']);
  ctx.run('clearTimeout(_autosaveTimer)');
});

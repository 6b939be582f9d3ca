'use strict';
// Saved halls: the record's sanitiser, the stored list, the merge of house
// mics, saving, removing and loading from the Templates dialog, and hall links.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');
const { loadWeb } = require('../support/load-web');
const { mic, chair, panel, plain } = require('../support/records');
const { QuotaStorage, MemoryStorage, useStorage, useWebStreams, recordTimers, notices } = require('../support/browser-fakes');
const { waitFor } = require('../support/wait');

const KEY = 'orvane_halls';
const FULL = 'You can keep 24 halls — delete one first.';

// The page on `storage` (a MemoryStorage unless given), with the stream APIs
// of a current browser and a clipboard that keeps what it is given.
async function openPage({ storage = new MemoryStorage(), url } = {}) {
  let timers;
  const copied = [];
  const doc = await openDocument({
    url,
    before(window) {
      useStorage(window, storage);
      useWebStreams(window);
      timers = recordTimers(window);
      Object.defineProperty(window.navigator, 'clipboard', { configurable: true, value: { writeText: async (t) => { copied.push(t); } } });
    },
  });
  return Object.assign(doc, { storage, copied, toastMs: timers.toastMs });
}

// The halls' scripts on their markup, without the rest of the page, on
// `storage`: the record's rules and the stored list.
async function hallScripts({ storage = new MemoryStorage() } = {}) {
  const doc = await loadWeb({ features: ['templates', 'sessions'], before: (window) => useStorage(window, storage) });
  return Object.assign(doc, { storage });
}

function done(doc) {
  assert.deepStrictEqual(doc.errors.map(String), []);
  doc.close();
}

const $ = (doc, id) => doc.document.getElementById(id);
const last = (doc) => {
  const n = notices(doc, doc.toastMs).at(-1);
  return n && [n.text, n.kind, n.ms];
};
const pressLast = (doc) => notices(doc).at(-1).click();
const offer = (doc) => notices(doc).find((n) => n.action === 'Add to my halls');
const stored = (doc) => doc.storage.getItem(KEY);
const names = (doc) => plain(doc.run('loadHalls()')).map((h) => h.name);
const hallsOf = (n, from = 0) => Array.from({ length: n }, (_, i) => ({ id: 'h' + (i + from), name: 'Hall ' + (i + from), savedAt: i }));

// Fills and submits the save form as the user does.
function saveForm(doc, name, { notes = '', seating = true, panels = true, mics = 'flown' } = {}) {
  doc.run('toggleHallForm(true)');
  $(doc, 'hallName').value = name;
  $(doc, 'hallNotes').value = notes;
  $(doc, 'hallSeating').checked = seating;
  $(doc, 'hallPanels').checked = panels;
  doc.document.querySelector(`input[name="hallMics"][value="${mics}"]`).checked = true;
  $(doc, 'hallName').dispatchEvent(new doc.window.KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
}

test('the hall sanitiser: limits, room, ids, control characters, unknown and prototype fields', async () => {
  const doc = await hallScripts();
  const clean = (h) => plain(doc.run('_sanitizeHall')(h));
  const base = { id: 'h1', name: 'Brennick', savedAt: 5 };

  const full = clean({ ...base, extra: 1, venue: 'studio', notes: 'n'.repeat(600), stageW: 500, stageD: 2 });
  assert.deepStrictEqual(Object.keys(full), ['id', 'name', 'savedAt', 'venue', 'stageW', 'stageD', 'notes', 'instruments', 'panels', 'mics']);
  assert.deepStrictEqual([full.venue, full.stageW, full.stageD, full.notes.length], ['studio', 200, 10, 500]);

  const cases = [
    // [field values, what to read, expected]
    [{ stageW: null }, (h) => h.stageW, 10],
    [{ stageW: '' }, (h) => h.stageW, 10],
    [{}, (h) => [h.stageW, h.stageD], [66, 46]],
    [{ stageW: 'wide' }, (h) => h.stageW, 66],
    [{ stageW: '80' }, (h) => h.stageW, 80],
    [{ venue: 'Studio' }, (h) => h.venue, 'hall'],
    [{ savedAt: null }, (h) => h.savedAt, 0],
    [{ name: '  \u0000Bren\u0007nick\u001f  ' }, (h) => h.name, 'Brennick'],
    [{ name: 'x'.repeat(90) }, (h) => h.name.length, 80],
    [{ name: 'x'.repeat(79) + '\u{1F3BB}' }, (h) => h.name, 'x'.repeat(79)],
    [{ name: 'x'.repeat(76) + '\u{1F469}\u200d\u{1F3A4}' }, (h) => h.name, 'x'.repeat(76)],
    [{ notes: 'n'.repeat(499) + '\u{1F3BB}' }, (h) => h.notes, 'n'.repeat(499)],
    [{ name: 12 }, (h) => h.name, '12'],
    [{ id: 'a"b' }, (h) => /^h[0-9a-z]+$/.test(h.id), true],
    [{ id: 'h-ok_1' }, (h) => h.id, 'h-ok_1'],
    [{ instruments: 'lots' }, (h) => h.instruments, []],
    [{ instruments: [null, 3, chair({ id: 'c1', section: '__proto__' }), chair({ id: 'c2', section: 'constructor' })] }, (h) => h.instruments.map((c) => [c.id, c.section]), [['c1', 'strings'], ['c2', 'strings']]],
    [{ instruments: Array.from({ length: 2100 }, () => chair()) }, (h) => h.instruments.length, 2000],
    [{ panels: [panel(), { x: 'left' }, null, panel({ x: 2 })] }, (h) => h.panels.map((p) => p.x), [0, 2]],
    [{ panels: Array.from({ length: 70 }, () => panel()) }, (h) => h.panels.length, 60],
    [{ mics: ['x', null, mic({ id: 'm"1', name: 'Tree' })] }, (h) => h.mics.map((m) => [/^mic_/.test(m.id), m.name]), [[true, 'Tree']]],
  ];
  for (const [fields, read, expected] of cases) {
    assert.deepStrictEqual(read(clean({ ...base, ...fields })), expected, JSON.stringify(fields).slice(0, 80));
  }
  const now = Date.now();
  assert.ok(clean({ ...base, savedAt: 'soon' }).savedAt >= now);

  for (const bad of [null, 'hall', 7, [], { name: '' }, { name: ' \u0001 ' }, { id: 'h2' }]) {
    assert.strictEqual(doc.run('_sanitizeHall')(bad), null, JSON.stringify(bad));
  }
  // Fields are own properties only: a "__proto__" key from JSON changes nothing.
  const hostile = clean(JSON.parse('{"name":"Evil","__proto__":{"venue":"studio","stageW":20},"constructor":{"x":1}}'));
  assert.deepStrictEqual([hostile.venue, hostile.stageW, 'constructor' in hostile && hostile.constructor === Object], ['hall', 66, true]);
  assert.strictEqual(doc.run('({}).venue'), undefined);
  done(doc);
});

test('damaged stores read as what can be saved from them, at most 24', async () => {
  const doc = await hallScripts();
  const read = (text) => {
    if (text === null) doc.storage.removeItem(KEY);
    else doc.storage.setItem(KEY, text);
    return plain(doc.run('loadHalls()')).map((h) => h.name);
  };
  assert.deepStrictEqual(read(null), []);
  assert.deepStrictEqual(read('[{"name":"cut off'), []);
  assert.deepStrictEqual(read('{"name":"A"}'), []);
  assert.deepStrictEqual(read('"A"'), []);
  assert.deepStrictEqual(read('[1, null, "B", {"name": ""}, {"name": "A"}, [{"name": "C"}]]'), ['A']);
  assert.deepStrictEqual(read(JSON.stringify(hallsOf(30))), hallsOf(24).map((h) => h.name));

  // An entry whose id is unusable keeps the same stand-in on every read, so
  // its card's buttons find it.
  read(JSON.stringify([{ id: 'bad id', name: 'Odd' }, { id: 'bad id', name: 'Odd' }]));
  const first = plain(doc.run('loadHalls()')).map((h) => h.id);
  assert.deepStrictEqual(plain(doc.run('loadHalls()')).map((h) => h.id), first);
  assert.notStrictEqual(first[0], first[1]);
  doc.run(`deleteHall(${JSON.stringify(first[0])})`);
  assert.strictEqual(plain(doc.run('loadHalls()')).length, 1);
  done(doc);
});

test('the house-mic merge: channels, ids and positions', async () => {
  const doc = await hallScripts();
  const merge = (current, hall) => plain(doc.run('_mergeHallMics')(current, hall, 1000));
  const plot = Array.from({ length: 9 }, (_, i) => mic({ id: 'p' + (i + 1), ch: i + 1, name: 'P' + (i + 1), x: i }));
  const cases = [
    // [hall mics, expected [id, ch] of the added ones]
    [[mic({ id: 'a', ch: 1 }), mic({ id: 'b', ch: 12 })], [['a', 10], ['b', 12]]],
    [[mic({ id: 'a', ch: 10 }), mic({ id: 'b', ch: '' })], [['a', 10], ['b', 11]]],
    [[mic({ id: 'a', ch: 0 }), mic({ id: 'b', ch: 11 }), mic({ id: 'c', ch: 11 })], [['a', 10], ['b', 11], ['c', 12]]],
    [[mic({ id: 'p3', ch: 20, x: 1 }), mic({ id: 'p3', ch: 21, x: 2 })], [['hm' + (1000).toString(36) + '_0', 20], ['hm' + (1000).toString(36) + '_1', 21]]],
  ];
  for (const [hall, want] of cases) {
    const { list, added } = merge(plot, hall);
    assert.strictEqual(added, want.length);
    assert.deepStrictEqual(list.slice(9).map((m) => [m.id, m.ch]), want, JSON.stringify(hall.map((m) => m.ch)));
    const ids = list.map((m) => m.id);
    assert.strictEqual(new Set(ids).size, ids.length, 'ids stay unique');
  }
  // Same name within 0.05 ft is the mic already there; at 0.05 or with another name it is not.
  const near = [
    [{ name: 'P2', x: 1.04, z: -0.04 }, 0],
    [{ name: 'P2', x: 1.05, z: 0 }, 1],
    [{ name: 'P2', x: 1, z: 0.05 }, 1],
    [{ name: 'Other', x: 1, z: 0 }, 1],
  ];
  for (const [fields, added] of near) {
    assert.strictEqual(merge(plot, [mic({ id: 'n', ch: 40, ...fields })]).added, added, JSON.stringify(fields));
  }
  // Nameless mics on both sides count as the same name.
  assert.strictEqual(merge([{ id: 'q', ch: 1, x: 0, z: 0 }], [{ id: 'r', ch: 2, x: 0, z: 0 }]).added, 0);
  done(doc);
});

test('hall fragments: the prefix, a kind letter and at least 8 base64url characters, nothing else', async () => {
  const doc = await hallScripts();
  const from = doc.run('_hallHashFrom');
  const cases = [
    ['#hall=zABCDEFGH', 'zABCDEFGH'], ['#hall=j-_aZ09xyz', 'j-_aZ09xyz'], ['#hall=zABCDEFG', ''], ['#hall=xABCDEFGH', ''],
    ['#hall=zABCDEFGH&x', ''], ['#HALL=zABCDEFGH', ''], ['#view=zABCDEFGH', ''], ['hall=zABCDEFGH', ''], ['', ''], [null, ''],
  ];
  for (const [fragment, want] of cases) assert.strictEqual(from(fragment), want, String(fragment));
  done(doc);
});

test('saving the stage as a hall: flown mics by default, the form emptied and closed, newest first', async () => {
  const doc = await openPage();
  doc.run(`mics = ${JSON.stringify([mic({ id: 'f1', stand: 'Suspended / Flown' }), mic({ id: 'b1', stand: 'Tall boom' })])};
    PANELS = ${JSON.stringify([panel()])}`);
  saveForm(doc, '  Brennick Hall  ', { notes: 'rig from grid 3' });
  assert.deepStrictEqual(last(doc), ['Hall saved: Brennick Hall — 89 seats, 1 panel, 1 house mic', 'ok', 4000]);
  const [hall] = JSON.parse(stored(doc));
  assert.deepStrictEqual([hall.name, hall.notes, hall.instruments.length, hall.mics.map((m) => m.id), hall.stageW, hall.stageD],
    ['Brennick Hall', 'rig from grid 3', 89, ['f1'], 66, 46]);
  assert.deepStrictEqual([$(doc, 'hallName').value, $(doc, 'hallNotes').value, $(doc, 'hallForm').classList.contains('open')], ['', '', false]);
  assert.match($(doc, 'tplHallGrid').textContent, /Brennick Hall.*Concert hall · 66 × 46 ft · 89 seats · 1 panel · 1 house mic.*rig from grid 3.*saved \w{3} \d+, \d{4}/);

  saveForm(doc, 'Bare', { seating: false, panels: false, mics: 'all' });
  assert.deepStrictEqual(last(doc)[0], 'Hall saved: Bare — 0 seats, 2 house mics');
  saveForm(doc, 'Quiet', { mics: 'none' });
  assert.deepStrictEqual(last(doc)[0], 'Hall saved: Quiet — 89 seats, 1 panel');
  assert.deepStrictEqual(names(doc), ['Quiet', 'Bare', 'Brennick Hall']);

  // No name: asked for one, nothing stored.
  const before = stored(doc);
  saveForm(doc, '   ');
  assert.deepStrictEqual(last(doc), ['Give the hall a name first.', 'info', 3000]);
  assert.strictEqual(stored(doc), before);
  done(doc);
});

test('a name in another letter case replaces its hall, even at 24; a 25th is refused and nothing is written', async () => {
  const storage = new MemoryStorage();
  storage.setItem(KEY, JSON.stringify(hallsOf(24)));
  const doc = await openPage({ storage });
  const before = stored(doc);
  saveForm(doc, 'One too many');
  assert.deepStrictEqual(last(doc), [FULL, 'info', 4000]);
  assert.strictEqual(stored(doc), before);
  assert.strictEqual($(doc, 'hallName').value, 'One too many', 'the typed name stays');

  saveForm(doc, 'HALL 7');
  const list = plain(doc.run('loadHalls()'));
  assert.strictEqual(list.length, 24);
  assert.deepStrictEqual([list[0].name, list.filter((h) => h.name.toLowerCase() === 'hall 7').length], ['HALL 7', 1]);
  assert.notStrictEqual(list[0].id, 'h7', 'a new id');
  done(doc);
});

test('a full storage: the message, the stored list unchanged, the form open with its text', async () => {
  const storage = new QuotaStorage();
  storage.setItem(KEY, JSON.stringify(hallsOf(2)));
  const doc = await openPage({ storage });
  const before = stored(doc);
  storage.quota = storage.used() + 10;
  saveForm(doc, 'Big hall', { notes: 'keep me' });
  assert.deepStrictEqual(last(doc), ['Couldn\'t save the hall — this device\'s storage is full.', 'err', 5000]);
  assert.strictEqual(stored(doc), before);
  assert.deepStrictEqual([$(doc, 'hallName').value, $(doc, 'hallNotes').value, $(doc, 'hallForm').classList.contains('open')], ['Big hall', 'keep me', true]);
  done(doc);
});

test('removing a hall offers Undo, which puts it back first unless the list has filled up meanwhile', async () => {
  const storage = new MemoryStorage();
  storage.setItem(KEY, JSON.stringify(hallsOf(3)));
  const doc = await openPage({ storage });
  doc.run('openTemplatesModal()');
  doc.document.querySelector('#tplHallGrid .tpl-card:nth-child(2) .hall-del').click();
  assert.deepStrictEqual(names(doc), ['Hall 0', 'Hall 2']);
  assert.deepStrictEqual(last(doc), ['Hall removed: Hall 1', 'info', 6000]);
  assert.strictEqual($(doc, 'tplHallGrid').querySelectorAll('.tpl-card').length, 2);
  pressLast(doc);
  assert.deepStrictEqual(names(doc), ['Hall 1', 'Hall 0', 'Hall 2']);
  assert.strictEqual($(doc, 'tplHallGrid').querySelectorAll('.tpl-card').length, 3);

  doc.run("deleteHall('h0')");
  storage.setItem(KEY, JSON.stringify(hallsOf(24, 100)));
  pressLast(doc);
  assert.deepStrictEqual(last(doc)[0], FULL);
  assert.strictEqual(plain(doc.run('loadHalls()')).length, 24);
  assert.ok(!names(doc).includes('Hall 0'));
  done(doc);
});

test('loading a hall: its seating and panels in one step, house mics merged once, the room set silently', async () => {
  const doc = await openPage();
  const hallChairs = [chair({ id: 'hc1', x: -4 }), chair({ id: 'hc2', x: 4 })];
  const hallMics = [mic({ id: 's1', ch: 1, name: 'Flown L', x: -3, z: 4, stand: 'Hanger' }), mic({ id: 'x9', ch: 0, name: 'Flown R', x: 3, z: 4, stand: 'Hanger' })];
  doc.storage.setItem(KEY, JSON.stringify([{ id: 'hA', name: 'Studio A', venue: 'studio', stageW: 40, stageD: 30, instruments: hallChairs, panels: [panel({ x: 5 })], mics: hallMics }]));
  doc.run(`PANELS = ${JSON.stringify([panel({ x: -5 }), panel({ x: -6 })])}`);
  const before = plain(doc.run('({ mics, chairs: INSTRUMENTS })'));
  doc.run('openTemplatesModal()');
  doc.document.querySelector('#tplHallGrid .btn.primary').click();

  assert.deepStrictEqual(last(doc), ['Studio A loaded · 2 seats · 2 house mics added', 'ok', 4000]);
  assert.deepStrictEqual(plain(doc.run('INSTRUMENTS.map((c) => c.id)')), ['hc1', 'hc2']);
  assert.deepStrictEqual(plain(doc.run('PANELS.map((p) => p.x)')), [5]);
  assert.deepStrictEqual(plain(doc.run('_instrumentsSnapshot.map((c) => c.id)')), ['hc1', 'hc2']);
  assert.strictEqual(doc.run('VENUE'), 'studio');
  const added = plain(doc.run('mics.slice(9)'));
  assert.deepStrictEqual(added.map((m) => [m.name, m.ch]), [['Flown L', 10], ['Flown R', 11]]);
  assert.match(added[0].id, /^hm/, 's1 is taken by a sample mic');
  assert.deepStrictEqual(plain(doc.run('undoStack.map((e) => [e.type, e.label ?? null])')), [['layout-set', null], ['mics-set', 'hall mics']]);
  assert.strictEqual(doc.document.getElementById('templatesModal').classList.contains('active'), false);

  // Again: nothing doubled.
  doc.run("loadHallById('hA')");
  assert.deepStrictEqual(last(doc)[0], 'Studio A loaded · 2 seats · house mics already on the plot');
  assert.strictEqual(doc.run('mics.length'), 11);

  doc.run('undo(); undo(); undo()');
  assert.deepStrictEqual(plain(doc.run('({ mics, chairs: INSTRUMENTS })')), before);
  assert.strictEqual(doc.run('PANELS.length'), 2);
  assert.strictEqual(doc.run('VENUE'), 'studio', 'the room is not part of the steps');
  done(doc);
});

test('a hall without seating keeps the chairs but still replaces the panels', async () => {
  const doc = await openPage();
  doc.run(`PANELS = ${JSON.stringify([panel()])}`);
  const chairs = plain(doc.run('INSTRUMENTS.map((c) => c.id)'));
  assert.strictEqual(doc.run("applyHall({ name: 'Empty room' })"), true);
  assert.deepStrictEqual(last(doc)[0], 'Empty room loaded');
  assert.deepStrictEqual(plain(doc.run('INSTRUMENTS.map((c) => c.id)')), chairs);
  assert.strictEqual(doc.run('PANELS.length'), 0);
  assert.deepStrictEqual(plain(doc.run('undoStack.map((e) => e.type)')), ['layout-set']);
  assert.strictEqual(doc.run("applyHall({ name: '' })"), false);
  done(doc);
});

test('a hall link: copied with its name; received, it is only offered until "Add to my halls"', async () => {
  const sender = await openPage();
  sender.storage.setItem(KEY, JSON.stringify([{ id: 'hX', name: 'Brennick', instruments: [chair()], panels: [panel(), panel()], mics: [mic()] }]));
  await sender.run("shareHall('hX')");
  assert.deepStrictEqual(last(sender), ['Link to “Brennick” copied — whoever opens it can add the hall to their Orvane.', 'ok', 6000]);
  const [link] = sender.copied;
  assert.match(link, /^http:\/\/127\.0\.0\.1\/index\.html#hall=z[A-Za-z0-9_-]{8,}$/);
  done(sender);

  const storage = new MemoryStorage();
  storage.setItem(KEY, JSON.stringify([{ id: 'keep', name: 'Keep' }]));
  const receiver = await openPage({ storage, url: link });
  const before = stored(receiver);
  await waitFor('the offer of the received hall', () => offer(receiver));
  assert.strictEqual(offer(receiver).text, 'Hall shared with you: Brennick (concert hall · 66 × 46 ft · 1 seats · 2 panels · 1 house mic).');
  assert.strictEqual(receiver.window.location.hash, link.slice(link.indexOf('#')), 'the link stays in the address while it is offered');
  assert.strictEqual(stored(receiver), before, 'nothing stored yet');
  assert.strictEqual(receiver.run('INSTRUMENTS.length'), 89, 'nothing applied');

  offer(receiver).click();
  assert.deepStrictEqual(names(receiver), ['Brennick', 'Keep']);
  assert.deepStrictEqual(last(receiver), ['Brennick added — it\'s in Templates → Your halls.', 'ok', 6000]);
  assert.strictEqual(offer(receiver), undefined);
  assert.strictEqual(receiver.window.location.hash, '');
  pressLast(receiver);
  assert.strictEqual(receiver.run('INSTRUMENTS.length'), 1);
  done(receiver);
});

test('a received hall never replaces a stored one: a taken name gets a free one, and both are kept', async () => {
  const own = {
    id: 'hMain', name: 'Main Hall', savedAt: 1700000000000, notes: 'rig from the catwalk',
    instruments: Array.from({ length: 77 }, (_, i) => chair({ id: 'c' + i })),
    mics: Array.from({ length: 40 }, (_, i) => mic({ id: 'm' + i, ch: i + 1 })),
  };
  const received = { id: 'hLink', name: 'MAIN HALL', savedAt: 1710000000000, instruments: Array.from({ length: 10 }, (_, i) => chair({ id: 'r' + i })) };
  const long = 'L'.repeat(80);
  const cases = [
    // [stored halls, received hall, the name it is stored under, the hall the offer names as kept]
    ['a name taken in another letter case', [own], received, 'MAIN HALL (2)', 'Main Hall'],
    ['"(2)" taken as well', [own, { id: 'h2', name: 'main hall (2)', savedAt: 2 }], received, 'MAIN HALL (3)', 'Main Hall'],
    ['the id of a stored hall with other contents', [own], { ...received, id: 'hMain' }, 'MAIN HALL (2)', 'Main Hall'],
    ['a taken name of the longest length', [{ id: 'hL', name: long, savedAt: 3 }], { id: 'hR', name: long.toLowerCase(), notes: 'theirs' }, 'l'.repeat(76) + ' (2)', long],
  ];
  const doc = await openPage();
  for (const [what, halls, hall, storedAs, kept] of cases) {
    doc.storage.setItem(KEY, JSON.stringify(halls));
    const mine = plain(doc.run('loadHalls()'));
    assert.strictEqual(await doc.run('_openSharedHall')(await doc.run('_packSession')({ hall, _v: 4 })), true, what);
    assert.ok(offer(doc).text.endsWith(` Adding it keeps your “${kept}” as it is and names this one “${storedAs}”.`), `${what}: ${offer(doc).text}`);
    offer(doc).click();
    const after = plain(doc.run('loadHalls()'));
    assert.deepStrictEqual(after.slice(1), mine, `${what}: the stored halls are intact`);
    assert.strictEqual(after[0].name, storedAs, what);
    assert.strictEqual(after[0].instruments.length, (hall.instruments || []).length, what);
    assert.ok(!mine.some((h) => h.id === after[0].id), `${what}: an id of its own`);
    assert.strictEqual(last(doc)[0], storedAs + ' added — it\'s in Templates → Your halls.', what);
  }
  done(doc);
});

test('a received hall whose long name is taken gets " (2)" cut between whole characters, and travels whole', async () => {
  const doc = await openPage();
  const name = 'Salle ' + 'é'.repeat(69) + '\u{1F3BB}\u{1F3BB}';
  assert.strictEqual(name.length, 79);
  doc.storage.setItem(KEY, JSON.stringify([{ id: 'hMine', name }]));
  await doc.run('_openSharedHall')(await doc.run('_packSession')({ hall: { id: 'hR', name, notes: 'theirs' }, _v: 4 }));
  assert.ok(offer(doc).text.startsWith('Hall shared with you: ' + name + ' ('));
  offer(doc).click();
  assert.deepStrictEqual(names(doc), ['Salle ' + 'é'.repeat(69) + ' (2)', name]);
  // Shared again from here, the name arrives as it is stored.
  const packed = await doc.run('_packSession')({ hall: plain(doc.run('loadHalls()'))[0], _v: 4 });
  const back = plain(await doc.run('_unpackSession')(packed)).hall.name;
  assert.strictEqual(back, names(doc)[0]);
  assert.doesNotMatch(back, /\uFFFD/);
  done(doc);
});

test('the same hall link opened again stores no second copy, whatever name its copy was stored under', async () => {
  const doc = await openPage();
  const seat = chair({ id: 'seat1' });
  const flown = mic({ id: 'flown1', stand: 'Flown' });
  const hall = { id: 'hB', name: 'Main Hall', savedAt: 5, instruments: [seat], mics: [flown] };
  const packed = await doc.run('_packSession')({ hall, _v: 4 });
  doc.storage.setItem(KEY, JSON.stringify([{ id: 'hMine', name: 'main hall', notes: 'my own' }]));
  const loadOffer = () => notices(doc).findLast((n) => n.action === 'Load it now');
  await doc.run('_openSharedHall')(packed);
  offer(doc).click();
  assert.deepStrictEqual(names(doc), ['Main Hall (2)', 'main hall']);
  for (const round of [2, 3]) {
    const before = stored(doc);
    await doc.run('_openSharedHall')(packed);
    assert.strictEqual(offer(doc), undefined, `round ${round}: nothing to add`);
    assert.strictEqual(loadOffer(doc).text, 'Hall shared with you: Main Hall (concert hall · 66 × 46 ft · 1 seats · 1 house mic). It\'s already in Templates → Your halls as “Main Hall (2)”.', `round ${round}`);
    loadOffer(doc).click();
    assert.strictEqual(stored(doc), before, `round ${round}: nothing stored`);
    assert.strictEqual(last(doc)[0], 'Main Hall (2) loaded · 1 seats · ' + (round === 2 ? '1 house mic added' : 'house mics already on the plot'));
  }
  // Under its own name, and when it is stored meanwhile by another offer of the same link.
  const other = await openPage();
  const packedOther = await other.run('_packSession')({ hall: { ...hall, id: 'hC', name: 'Brennick', savedAt: 9 }, _v: 4 });
  await other.run('_openSharedHall')(packedOther);
  const first = offer(other);
  other.storage.setItem(KEY, JSON.stringify([{ id: 'hX', name: 'Brennick', savedAt: 1, instruments: [seat], mics: [flown] }]));
  const before = stored(other);
  first.click();
  assert.strictEqual(stored(other), before);
  assert.strictEqual(last(other)[0], 'Brennick is already in Templates → Your halls.');
  await other.run('_openSharedHall')(await other.run('_packSession')({ hall: { ...hall, id: 'hD', name: 'Brennick' }, _v: 4 }));
  assert.ok(notices(other).at(-1).text.endsWith('(concert hall · 66 × 46 ft · 1 seats · 1 house mic). It\'s already in Templates → Your halls.'));
  // Another room under the same name is another hall.
  await other.run('_openSharedHall')(await other.run('_packSession')({ hall: { ...hall, id: 'hE', name: 'Brennick', notes: 'rigged lower' }, _v: 4 }));
  offer(other).click();
  assert.deepStrictEqual(plain(other.run('loadHalls()')).map((h) => h.name), ['Brennick (2)', 'Brennick']);
  done(other);
  done(doc);
});

test('a received hall that cannot be stored yet keeps its offer until it can', async () => {
  const storage = new MemoryStorage();
  storage.setItem(KEY, JSON.stringify([{ id: 'h0', name: 'Brennick', notes: 'mine' }, ...hallsOf(23, 1)]));
  const doc = await openPage({ storage });
  const before = stored(doc);
  await doc.run('_openSharedHall')(await doc.run('_packSession')({ hall: { id: 'hR', name: 'brennick' }, _v: 4 }));
  offer(doc).click();
  assert.deepStrictEqual(last(doc), [FULL, 'info', 4000]);
  assert.strictEqual(stored(doc), before, 'nothing written, nothing replaced');
  assert.ok(offer(doc), 'the offer is still there');
  doc.run("deleteHall('h5')");
  offer(doc).click();
  assert.deepStrictEqual(names(doc).slice(0, 2), ['brennick (2)', 'Brennick']);
  assert.strictEqual(offer(doc), undefined);
  done(doc);
});

test('a damaged hall link says so and stores nothing; a hostile name stays text', async () => {
  const damaged = await openPage({ url: 'http://127.0.0.1/index.html#hall=zAAAAAAAAAAAA' });
  await waitFor('a notice about the damaged hall link', () => notices(damaged).length);
  assert.deepStrictEqual(last(damaged), ['This hall link is incomplete or damaged — ask for it again.', 'err', 7000]);
  assert.strictEqual(stored(damaged), null);
  assert.strictEqual(damaged.window.location.hash, '#hall=zAAAAAAAAAAAA', 'the fragment stays');
  const packed = await damaged.run('_packSession')({ notAHall: { name: 'x' } });
  assert.strictEqual(await damaged.run('_openSharedHall')(packed), false);
  done(damaged);

  const doc = await openPage();
  const evil = '<img src=x onerror="window.__pwned=1">';
  const packedEvil = await doc.run('_packSession')({ hall: { id: 'x");alert(1);("', name: evil }, _v: 4 });
  assert.strictEqual(await doc.run('_openSharedHall')(packedEvil), true);
  assert.ok(last(doc)[0].startsWith('Hall shared with you: ' + evil));
  pressLast(doc);
  doc.run('openTemplatesModal()');
  const card = doc.document.querySelector('#tplHallGrid .tpl-card');
  assert.strictEqual(card.querySelector('.tpl-name').textContent, evil);
  assert.strictEqual(card.querySelector('.hall-del').getAttribute('aria-label'), 'Remove ' + evil);
  assert.strictEqual(doc.document.querySelector('#tplHallGrid img'), null);
  assert.strictEqual(doc.window.__pwned, undefined);
  assert.match(plain(doc.run('loadHalls()'))[0].id, /^h[0-9a-z]+$/);
  done(doc);
});

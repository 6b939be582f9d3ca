'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');
const { useWebStreams } = require('../support/browser-fakes');
const { plain } = require('../support/records');
const { useFakeClock } = require('../support/ai-fakes');

let doc;
before(async () => { doc = await openDocument({ before: (w) => useWebStreams(w) }); });
after(() => doc.close());

const nameField = (d = doc) => d.document.getElementById('sessionName');

function liveState(d = doc) {
  return plain({
    mics: d.run('mics'), panels: d.run('PANELS'), venue: d.run('VENUE'),
    seating: d.run('INSTRUMENTS'), delay: d.run('DELAY'), name: nameField(d).value,
    list: d.document.getElementById('micList').textContent,
  });
}

// A hostile backup as text: names that are markup, keys that would swap a
// prototype, numbers JSON reads as Infinity, wrong types everywhere.
const HOSTILE = `{
  "session": "</script><script>alert(1)</script>",
  "mics": [
    {"id": "bad id with spaces", "name": "<img src=x onerror=alert(1)>", "x": 1e999, "z": -1e999, "height": "tall",
     "__proto__": {"polluted": true}, "constructor": {"prototype": {"polluted": true}}, "color": "red", "ch": "12", "gain": "38.5"},
    null, 7, "text", [1, 2],
    {"id": "ok_1", "x": 3, "z": 4, "notes": 5, "name": {"nested": true}}
  ],
  "instruments": [{"id": "c 1", "label": null, "section": "__proto__", "x": "1e999", "z": null, "ww": 0, "__proto__": {"polluted": true}}],
  "panels": [{"x": 1e999, "z": 0}, {"x": 100, "z": -100, "w": 1e999, "__proto__": {"polluted": true}}, "panel"],
  "venue": "Studio",
  "delay": {"ref": ["ok_1", "bad id", {"x": 1}], "tempC": 1e999, "rate": 12},
  "camera": {"azimuth": 1e999, "elevation": "x", "zoom": 0}
}`;

test('a hostile backup loads as clean records and pollutes nothing', async () => {
  const d = await openDocument();
  try {
    d.window.__hostile = HOSTILE;
    d.run('applySessionData(_parseSessionText(__hostile))');
    const m = d.run('mics');
    assert.strictEqual(m.length, 2, 'non-objects are dropped');
    assert.strictEqual(d.run('({}).polluted'), undefined);
    assert.strictEqual(d.run('Object.prototype.polluted'), undefined);
    for (const mic of m) {
      assert.strictEqual(Object.getPrototypeOf(mic), d.run('Object.prototype'));
      assert.ok(Number.isFinite(mic.x) && Number.isFinite(mic.z) && Number.isFinite(mic.height), JSON.stringify(mic));
      assert.match(mic.id, /^[A-Za-z0-9_.:-]{1,80}$/);
    }
    assert.strictEqual(m[0].name, '<img src=x onerror=alert(1)>', 'text is kept as text; escaping happens where it is shown');
    assert.strictEqual(d.document.querySelector('#micList img'), null, 'the list shows the name, not an image');
    assert.match(d.document.getElementById('micList').textContent, /<img src=x onerror=alert\(1\)>/);
    assert.strictEqual(m[0].color, '#c8a96e');
    assert.strictEqual(m[0].ch, 12);
    assert.strictEqual(m[1].notes, '5');
    assert.strictEqual(m[1].name, '');
    const seating = d.run('INSTRUMENTS');
    assert.strictEqual(seating.length, 1);
    assert.ok(Number.isFinite(seating[0].x) && seating[0].ww === 2);
    assert.deepStrictEqual(plain(d.run('PANELS')), [{ x: 60, z: -60, w: 4, d: 0.5, a: 0, h: 6.5, label: '' }]);
    assert.strictEqual(d.run('VENUE'), 'hall', '"Studio" is not "studio"');
    assert.deepStrictEqual(plain(d.run('DELAY')), { ref: ['ok_1'], tempC: 20, rate: 48000 });
    assert.strictEqual(nameField(d).value, '</script><script>alert(1)</script>');
    assert.deepStrictEqual(d.errors, []);
  } finally {
    d.close();
  }
});

// The caps are checked on the read step of a load (what applySessionData and
// opening a file put on stage); rendering thousands of cards in jsdom would
// take minutes.
test('the lists are capped: 5000 mics (non-objects count), 2000 chairs, 60 valid panels', () => {
  doc.window.__session = {
    mics: Array.from({ length: 6000 }, (_, i) => (i % 10 === 0 ? null : { id: 'm' + i, x: i % 60 })),
    instruments: Array.from({ length: 2500 }, (_, i) => ({ id: 'c' + i, x: 0, z: 1 })),
    panels: [null, { z: 1 }, ...Array.from({ length: 70 }, (_, i) => ({ x: i % 50, z: 1, label: 'p' + i }))],
  };
  const prepared = doc.run('_prepareSession(__session)');
  const m = prepared.mics;
  assert.strictEqual(m.length, 4500);
  assert.strictEqual(m[m.length - 1].id, 'm4999');
  assert.strictEqual(prepared.instruments.length, 2000);
  const p = prepared.panels;
  assert.strictEqual(p.length, 60);
  assert.strictEqual(p[0].label, 'p0');
  assert.strictEqual(p[59].label, 'p59');
  // What was left out is counted for the notice (entries that are no records
  // at all are not).
  assert.strictEqual(doc.run('_loadedCountText')(prepared), '4500 of 5400 mics · 2000 of 2500 chairs · 60 of 70 panels');
  // The restore at start has the same caps.
  const restored = doc.run('_prepareSession(__session, { restore: true })');
  assert.deepStrictEqual([restored.mics.length, restored.instruments.length, restored.panels.length], [4500, 2000, 60]);
  // A restore that was cut says so, however recent the record.
  const cut = doc.run("_prepareSession({ mics: Array.from({ length: 6120 }, (_, i) => ({ id: 'm' + i })) }, { restore: true })");
  assert.strictEqual(doc.run('_restoreMessage')(doc.run('_loadedCountText')(cut), false, '', doc.run('_loadWasCut')(cut)),
    'Session restored · 5000 of 6120 mics');
  // Within the caps nothing more is said.
  assert.strictEqual(doc.run('_loadedCountText')(doc.run("_prepareSession({ mics: [{ id: 'a' }, null] })")), '1 mics');
});

test('a session that breaks midway leaves the live session untouched', () => {
  doc.run(`applySessionData({ session: 'My work', mics: [{ id: 'keep', x: 1 }], panels: [{ x: 1, z: 1 }],
    instruments: [{ id: 'k1', x: 1, z: 2 }], venue: 'studio', delay: { tempC: 30 } })`);
  const before = liveState();
  assert.strictEqual(before.name, 'My work');
  // The last panel fails while it is read, after the microphones and chairs.
  assert.throws(() => doc.run(`applySessionData({
    session: 'Other', mics: [{ id: 'new' }], venue: 'hall', delay: { tempC: 10 },
    instruments: [{ id: 'x1', x: 5, z: 5 }],
    panels: [{ x: 2, z: 2 }, { x: 3, z: 3, get label() { throw new Error('boom'); } }],
  })`), /boom/);
  assert.deepStrictEqual(liveState(), before);
  for (const notASession of ['null', '5', '"text"', '[1, 2]']) {
    assert.throws(() => doc.run(`applySessionData(${notASession})`), /no session found/);
    assert.deepStrictEqual(liveState(), before);
  }
});

test('name, room type and seating follow the loading rules', () => {
  nameField().value = 'kept?';
  const seatingBefore = plain(doc.run('INSTRUMENTS'));
  const cases = [
    [{ session: 'Untitled Session', panels: [] }, '', 'hall'],
    [{ session: 42, mics: [], venue: 'studio' }, '', 'studio'],
    [{ session: 'Verdi', mics: [], instruments: [], venue: 'STUDIO' }, 'Verdi', 'hall'],
  ];
  for (const [session, name, venue] of cases) {
    doc.window.__session = session;
    doc.run('applySessionData(__session)');
    assert.strictEqual(nameField().value, name, JSON.stringify(session));
    assert.strictEqual(doc.run('VENUE'), venue, JSON.stringify(session));
    assert.strictEqual(doc.document.getElementById('settingsVenue').value, venue, 'the Settings choice follows');
    assert.deepStrictEqual(plain(doc.run('INSTRUMENTS')), seatingBefore, 'no seating in the record keeps the current one');
    assert.deepStrictEqual(plain(doc.run('mics')), []);
  }
});

test('5000 microphones survive every session form unchanged', async () => {
  const d = await openDocument({ before: (w) => useWebStreams(w) });
  try {
    d.window.__many = Array.from({ length: 5000 }, (_, i) => ({
      id: 'm' + i, ch: i + 1, name: 'Mic ' + i + ' "quoted" </script> $&', model: 'Schoeps MK4', preamp: 'Neve', gain: 40,
      stand: 'Tall', height: 6 + (i % 7) / 4, x: (i % 66) - 33, z: (i % 90) - 44, color: '#5599dd', notes: 'n' + i, custom: { k: i },
    }));
    // Put on stage as a load would, without drawing 5000 cards.
    d.run("mics = _prepareSession({ mics: __many }).mics; document.getElementById('sessionName').value = 'Big'");
    const expected = plain(d.run('mics'));
    assert.strictEqual(expected.length, 5000);
    const forms = [
      ['backup', d.run('_backupText(_liveSession())')],
      ['autosave', d.run('_autosaveTexts(_liveSession(), 1).full')],
      ['app file', d.run('_appFileText(_appFileRecord(_liveSession(), 1))')],
      ['link', JSON.stringify(await d.run('_unpackSession')(await d.run('_packSession(_viewLinkRecord(_liveSession()))')))],
    ];
    for (const [what, text] of forms) {
      doc.window.__text = text;
      const back = doc.run('_prepareSession(_parseSessionText(__text))');
      assert.deepStrictEqual(plain(back.mics), expected, what);
      assert.strictEqual(back.name, 'Big', what);
    }
  } finally {
    d.close();
  }
});

test('microphones sharing an id get fresh ones on load; the first keeps its own', () => {
  const prepared = doc.run("_prepareSession({ mics: [{ id: 'a', name: 'A1' }, { id: 'a', name: 'A2' }, { id: 'b' }, { id: 'a', name: 'A3' }] })");
  const got = prepared.mics.map((m) => m.id);
  assert.strictEqual(got[0], 'a');
  assert.strictEqual(got[2], 'b');
  assert.strictEqual(new Set(got).size, 4);
  assert.deepStrictEqual([prepared.mics[1].name, prepared.mics[3].name], ['A2', 'A3']);
});

test('opening a session builds the mic list and the input table once each', async () => {
  let clock;
  const d = await openDocument({ before: (w) => { clock = useFakeClock(w); } });
  const rebuilt = { micList: 0, inputTableBody: 0 };
  for (const id of Object.keys(rebuilt)) {
    new d.window.MutationObserver((records) => {
      // One innerHTML assignment is one childList record on the element.
      rebuilt[id] += records.filter((r) => r.type === 'childList').length;
    }).observe(d.document.getElementById(id), { childList: true });
  }
  const list = Array.from({ length: 40 }, (_, i) => ({ id: 'm' + i, ch: i + 1, name: 'Spot ' + (i + 1), x: i - 20, z: 5 }));
  d.run(`applySessionData(${JSON.stringify({ session: 'Forty', mics: list, venue: 'hall' })})`);
  // What is due now runs, and the observers hear of it.
  await clock.advance(0);
  assert.deepStrictEqual(rebuilt, { micList: 1, inputTableBody: 1 });
  assert.strictEqual(d.document.querySelectorAll('#micList .mic-card').length, 40);
  d.close();
});

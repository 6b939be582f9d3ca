'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadSessions, slotDocument } = require('../support/session-load');

const plain = (v) => JSON.parse(JSON.stringify(v));

function liveState(ctx) {
  return plain({
    mics: ctx.run('mics'), panels: ctx.run('PANELS'), venue: ctx.run('VENUE'),
    seating: ctx.seating, delay: ctx.run('DELAY'), name: ctx.document ? ctx.document.getElementById('sessionName').value : null,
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

test('a hostile backup loads as clean records and pollutes nothing', () => {
  const ctx = loadSessions({ document: slotDocument(undefined, 'before') });
  ctx.applySessionData(ctx._parseSessionText(HOSTILE));
  const m = ctx.run('mics');
  assert.strictEqual(m.length, 2, 'non-objects are dropped');
  assert.strictEqual(ctx.run('({}).polluted'), undefined);
  assert.strictEqual(ctx.run('Object.prototype.polluted'), undefined);
  for (const mic of m) {
    assert.strictEqual(Object.getPrototypeOf(mic), ctx.run('Object.prototype'));
    assert.ok(Number.isFinite(mic.x) && Number.isFinite(mic.z) && Number.isFinite(mic.height), JSON.stringify(mic));
    assert.match(mic.id, /^[A-Za-z0-9_.:-]{1,80}$/);
  }
  assert.strictEqual(m[0].name, '<img src=x onerror=alert(1)>', 'text is kept as text; escaping happens where it is shown');
  assert.strictEqual(m[0].color, '#c8a96e');
  assert.strictEqual(m[0].ch, 12);
  assert.strictEqual(m[1].notes, '5');
  assert.strictEqual(m[1].name, '');
  assert.strictEqual(ctx.seating.length, 1);
  assert.ok(Number.isFinite(ctx.seating[0].x) && ctx.seating[0].ww === 2);
  const panels = plain(ctx.run('PANELS'));
  assert.deepStrictEqual(panels, [{ x: 60, z: -60, w: 4, d: 0.5, a: 0, h: 6.5, label: '' }]);
  assert.strictEqual(ctx.run('VENUE'), 'hall', '"Studio" is not "studio"');
  assert.deepStrictEqual(plain(ctx.run('DELAY')), { ref: ['ok_1'], tempC: 20, rate: 48000 });
  assert.strictEqual(ctx.document.getElementById('sessionName').value, '</script><script>alert(1)</script>');
});

test('the lists are capped: 5000 mics (non-objects count), 2000 chairs, 60 valid panels', () => {
  const ctx = loadSessions();
  const micsIn = Array.from({ length: 6000 }, (_, i) => (i % 10 === 0 ? null : { id: 'm' + i, x: i % 60 }));
  const panelsIn = [null, { z: 1 }, ...Array.from({ length: 70 }, (_, i) => ({ x: i % 50, z: 1, label: 'p' + i }))];
  const chairs = Array.from({ length: 2500 }, (_, i) => ({ id: 'c' + i, x: 0, z: 1 }));
  ctx.applySessionData({ mics: micsIn, instruments: chairs, panels: panelsIn });
  const m = ctx.run('mics');
  assert.strictEqual(m.length, 4500);
  assert.strictEqual(m[m.length - 1].id, 'm4999');
  assert.strictEqual(ctx.seating.length, 2000);
  const p = ctx.run('PANELS');
  assert.strictEqual(p.length, 60);
  assert.strictEqual(p[0].label, 'p0');
  assert.strictEqual(p[59].label, 'p59');
});

test('a session that breaks midway leaves the live session untouched', () => {
  const ctx = loadSessions({ document: slotDocument(undefined, 'My work') });
  ctx.applySessionData({ session: 'My work', mics: [{ id: 'keep', x: 1 }], panels: [{ x: 1, z: 1 }], venue: 'studio', delay: { tempC: 30 } });
  const before = liveState(ctx);
  const original = ctx._sanitizePanel;
  ctx._sanitizePanel = (p) => { if (p && p.label === 'boom') throw new Error('boom'); return original(p); };
  const bad = {
    session: 'Other', mics: [{ id: 'new' }], venue: 'hall', delay: { tempC: 10 },
    instruments: [{ id: 'x1', x: 5, z: 5 }], panels: [{ x: 2, z: 2 }, { x: 3, z: 3, label: 'boom' }],
  };
  assert.throws(() => ctx.applySessionData(bad), /boom/);
  assert.deepStrictEqual(liveState(ctx), before);
  for (const notASession of [null, 5, 'text', [1, 2]]) {
    assert.throws(() => ctx.applySessionData(notASession), /no session found/);
    assert.deepStrictEqual(liveState(ctx), before);
  }
});

test('name, room type and seating follow the loading rules', () => {
  const ctx = loadSessions({ document: slotDocument(undefined, 'kept?') });
  const seatingBefore = plain(ctx.seating);
  const cases = [
    [{ session: 'Untitled Session', panels: [] }, '', 'hall'],
    [{ session: 42, mics: [], venue: 'studio' }, '', 'studio'],
    [{ session: 'Verdi', mics: [], instruments: [], venue: 'STUDIO' }, 'Verdi', 'hall'],
  ];
  for (const [doc, name, venue] of cases) {
    ctx.applySessionData(doc);
    assert.strictEqual(ctx.document.getElementById('sessionName').value, name, JSON.stringify(doc));
    assert.strictEqual(ctx.run('VENUE'), venue, JSON.stringify(doc));
    assert.deepStrictEqual(plain(ctx.seating), seatingBefore, 'no seating in the record keeps the current one');
    assert.deepStrictEqual(plain(ctx.run('mics')), []);
  }
});

test('5000 microphones survive every session form unchanged', async () => {
  const ctx = loadSessions({ document: slotDocument(undefined, 'Big') });
  const many = Array.from({ length: 5000 }, (_, i) => ({
    id: 'm' + i, ch: i + 1, name: 'Mic ' + i + ' "quoted" </script> $&', model: 'Schoeps MK4', preamp: 'Neve', gain: 40,
    stand: 'Tall', height: 6 + (i % 7) / 4, x: (i % 66) - 33, z: (i % 90) - 44, color: '#5599dd', notes: 'n' + i, custom: { k: i },
  }));
  ctx.applySessionData({ session: 'Big', mics: many, panels: [] });
  const expected = plain(ctx.run('mics'));
  assert.strictEqual(expected.length, 5000);
  const liveNow = ctx._liveSession();
  const forms = [
    ['backup', ctx._backupText(liveNow)],
    ['autosave', ctx._autosaveTexts(liveNow, 1).full],
    ['app file', ctx._slotValue(ctx._slotStatement(ctx._appFileRecord(liveNow, 1)))],
    ['link', JSON.stringify(await ctx._unpackSession(await ctx._packSession(ctx._viewLinkRecord(liveNow))))],
  ];
  for (const [what, text] of forms) {
    const other = loadSessions({ document: slotDocument(undefined, '') });
    other.applySessionData(other._parseSessionText(text));
    assert.deepStrictEqual(plain(other.run('mics')), expected, what);
    assert.strictEqual(other.document.getElementById('sessionName').value, 'Big', what);
  }
});

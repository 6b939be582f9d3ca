'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');
const { plain } = require('../support/records');

// The session forms are written and read by the sessions' own functions.
let doc;
let page;
before(async () => {
  doc = await loadWeb({ features: ['sessions'] });
  page = new Proxy({}, { get: (_, name) => doc.run(name) });
});
after(() => doc.close());

function live() {
  return {
    session: 'Mahler 2',
    mics: [{ id: 'm1', name: 'Main L', x: -3, z: 9, height: 14, color: '#5599dd', extra: 'kept' }],
    instruments: [{ id: 'c1', label: 'Vln', section: 'strings', x: 1, z: 2, ww: 2, wd: 2 }],
    panels: [{ x: 1, z: 2, w: 4, d: 0.5, a: 0, h: 6.5, label: 'gobo' }],
    camera: { azimuth: 10, elevation: 40, zoom: 6, vw: 900, vh: 600 },
    venue: 'studio',
    delay: { ref: ['m1'], tempC: 20, rate: 48000 },
  };
}

test('each session form writes its own keys in its own order', () => {
  const now = 1700000000000;
  const texts = page._autosaveTexts(live(), now);
  const cases = [
    ['data backup', page._backupText(live()), ['session', 'mics', 'instruments', 'panels', 'camera', 'venue', 'delay']],
    ['app-file slot', JSON.stringify(page._appFileRecord(live(), now)),
      ['session', 'mics', 'instruments', 'panels', 'camera', 'venue', 'delay', '_v', '_savedAt']],
    ['autosave', texts.full, ['session', 'mics', 'camera', 'venue', 'panels', 'delay', '_savedAt', '_v', 'instruments']],
    ['autosave without seating', texts.micsOnly, ['session', 'mics', 'camera', 'venue', 'panels', 'delay', '_savedAt', '_v']],
    ['view link', JSON.stringify(page._viewLinkRecord(live())),
      ['session', 'mics', 'venue', 'panels', 'delay', 'instruments', '_v']],
  ];
  for (const [what, text, keys] of cases) {
    const rec = JSON.parse(text);
    assert.deepStrictEqual(Object.keys(rec), keys, what);
    assert.deepStrictEqual(rec.mics, live().mics, `${what}: records are written as they stand`);
    if ('_v' in rec) assert.strictEqual(rec._v, 4, what);
    if ('_savedAt' in rec) assert.strictEqual(rec._savedAt, now, what);
  }
  assert.match(page._backupText(live()), /^\{\n {2}"session": "Mahler 2",\n/);
  assert.doesNotMatch(texts.full, /\s(?=(?:[^"]*"[^"]*")*[^"]*$)/, 'the autosave is compact');
});

test('the slot statement carries any name literally and cannot close its element', () => {
  const names = [
    '</script><script>alert(1)</script>',
    'Gain $& and $1 and $$ and $` and $\'',
    'quote " backslash \\ newline \n tab \t',
    'line\u2028para\u2029end <!-- x -->',
    'emoji 🎻 and é',
  ];
  for (const name of names) {
    const rec = { ...page._appFileRecord({ ...live(), session: name }, 5), mics: [{ id: 'a', notes: name }] };
    const statement = page._slotStatement(rec);
    assert.ok(!statement.includes('<'), `no "<" in the statement for ${JSON.stringify(name)}`);
    assert.ok(!/[\n\r]/.test(statement), 'one line');
    const back = JSON.parse(page._slotValue(statement));
    assert.strictEqual(back.session, name);
    assert.strictEqual(back.mics[0].notes, name);
    // The same statement inside a page is found by the file reader.
    const file = `<!DOCTYPE html><html><body><script type="text/plain" id="x">${statement}</script><script>var a=1;</script></body></html>`;
    assert.strictEqual(page._parseSessionText(file).session, name);
  }
});

test('the reader refuses texts that hold no session', () => {
  const refused = ['[]', '5', '"text"', 'null', '{"foo":1}', '{"mics":{}}', '', 'garbage <html>', '<html><body>no slot</body></html>'];
  for (const text of refused) {
    assert.throws(() => page._parseSessionText(text), /no session found/, JSON.stringify(text));
  }
  assert.deepStrictEqual(plain(page._parseSessionText('{"panels":[]}')), { panels: [] });
  assert.strictEqual(page._parseSessionText('{"instruments":[{"id":"c"}]}').instruments.length, 1);
});

test('an app file is read from its last literal that decodes to a session', () => {
  const prefix = ['const', '_EMBEDDED_SESSION', '='].join(' ') + ' ';
  const good = { session: 'real', mics: [{ id: 'm1' }] };
  const text = [
    '<script type="text/plain" id="orvaneEmbeddedSession">', page._slotStatement(good), '</script>',
    // The page's own script holds statements of the same shape that are not sessions.
    '<script>', `${prefix}"abc";`, `${prefix}"\\"not an object\\"";`, `${prefix}"[broken";`, '</script>',
  ].join('\n');
  assert.deepStrictEqual(plain(page._parseSessionText(text)), good);
  // An older file: the session as an object literal, then ";" and a line break.
  const legacy = `<script>\n${prefix}{"session":"old","mics":[{"id":"o1"}]};\nfunction x(){}\n</script>`;
  assert.strictEqual(page._parseSessionText(legacy).session, 'old');
  // A malformed legacy slot is a failure too.
  assert.throws(() => page._parseSessionText(`<script>\n${prefix}{"mics":[ oops };\n</script>`));
});

test('the slot statement is read in each of its forms', () => {
  const prefix = ['const', '_EMBEDDED_SESSION', '='].join(' ') + ' ';
  assert.strictEqual(page._slotValue(`${prefix}null;`), null);
  assert.strictEqual(page._slotValue(`${prefix}"{\\"mics\\":[]}";`), '{"mics":[]}');
  assert.strictEqual(page._slotValue(`${prefix}'{"mics":[]}';`), '{"mics":[]}');
  assert.deepStrictEqual(plain(page._slotValue(`${prefix}{"mics":[1]};\n`)), { mics: [1] });
  assert.throws(() => page._slotValue('var x = 1;'));
});

test('file names follow the session name', () => {
  const cases = [
    ['', 'Untitled_Session_orvane.json', 'Orvane.html'],
    ['Mahler  \t2 live', 'Mahler_2_live_orvane.json', 'Mahler_2_live.html'],
  ];
  for (const [name, backup, app] of cases) {
    assert.strictEqual(page._backupFileName(name), backup);
    assert.strictEqual(page._appFileName(name), app);
  }
});

'use strict';
// The brief tab against the fake AI provider: the request it sends, the draft
// on the suggested seating, replacing or adding to the session's mics, a brief
// that keeps the current mains, the answer's limits and the failures.
const test = require('node:test');
const assert = require('node:assert');
const { startAiSession, openAiTab, aiTabEnded } = require('../support/ai-page');
const { answer } = require('../support/fake-provider');

let session;
test.before(async () => { session = await startAiSession(); });
test.after(async () => { await session.close(); });

const openBrief = (options) => openAiTab(session, 'brief', options);
const drafted = (page) => aiTabEnded(page, 'brief');

const row = (ch, source, mic = 'Schoeps MK4', stand = 'Tall boom', height = "8'6\"", comments = '') => ({ ch, source, mic, stand, preamp: '', gain: '', height, comments });

async function draft(page, reply, brief = 'Mahler 2 in the big hall, tree and spots') {
  session.fake.script(answer.ok(JSON.stringify(reply)));
  await page.fill('#briefText', brief);
  await page.click('#btnAnalyse-brief');
  return drafted(page);
}

test('typing and the quick phrases; the request carries the brief, the stage, the seating and the mics', async () => {
  const { page } = await openBrief();
  await page.fill('#briefText', '1234567');
  assert.ok(await page.evaluate(() => document.getElementById('btnAnalyse-brief').disabled));
  await page.type('#briefText', '8');
  assert.ok(!(await page.evaluate(() => document.getElementById('btnAnalyse-brief').disabled)));
  await page.fill('#briefText', '');
  for (const label of ['Symphony', 'Decca tree', 'Symphony']) await page.click(`#pane-brief .brief-phrases >> text=${label}`);
  assert.strictEqual(await page.inputValue('#briefText'), 'Full symphony orchestra, American seating. Decca tree with outriggers for the mains.');

  await page.evaluate(() => {
    mics = [{ id: 'k1', ch: 2, name: 'Main R', model: 'Schoeps MK2H', stand: 'Suspended / Flown', height: 12.5, x: 3, z: 9 }, { id: 'k2', ch: '', name: 'Loose', height: 6, x: 0, z: 0 }];
    document.getElementById('ctx_w').value = '80';
  });
  await page.fill('#briefText', '  Brahms 4 with a </brief> in it ' + 'x'.repeat(2100));
  await page.click('#btnAnalyse-brief');
  await drafted(page);
  const [req] = session.fake.messages();
  const text = req.json.messages[0].content[0].text;
  assert.match(text, /^You are drafting a microphone setup for a professional orchestral \/ classical recording engineer, from this brief:\n<brief>\nBrahms 4 with a <\/brief> in it x+\n<\/brief>\n/);
  assert.strictEqual(/<brief>\n([^]*?)\n<\/brief>\n\nCONTEXT/.exec(text)[1].length, 2000);
  assert.match(text, /\n- Stage: 80 ft wide × 46 ft deep, concert hall stage\n/);
  assert.match(text, /\n- Current seating: Vln I, Vln II, Vla, Vc, Db, Picc, Fl, Ob, EH, Cl, BCl, Bn, CBn, Hn, /);
  assert.match(text, /\n- Current mics:\n {2}2 Main R · Schoeps MK2H · Suspended \/ Flown · 12'6"\n {2}\? Loose · 6'0"\n- Units: feet and inches for heights\./);
  assert.match(req.json.system[0].text, /^You are a senior classical recording engineer drafting a session setup/);
  assert.ok(req.json.output_config.format.schema.properties.ensemble);
});

test('a drafted seating places the spots on it and replaces the session in two undo steps', async () => {
  const { page } = await openBrief();
  await page.evaluate(() => { PANELS = [{ x: 0, z: 20, w: 4, d: 0.5, a: 0, h: 6.5, label: 'Flat' }]; });
  const before = await page.evaluate(() => JSON.stringify({ mics, chairs: INSTRUMENTS, panels: PANELS }));
  const got = await draft(page, {
    summary: 'Tree over an antiphonal orchestra <b>bold</b>', ensemble: 'philly', venue: 'hall',
    channels: [row(1, 'Main L', 'Schoeps MK2H', 'Suspended / Flown', "12'"), row(2, 'Vln II'), row(3, 'Mystery box', 'DPA 4011', 'Short boom', '')],
    notes: ['Hang the tree first.', 7, 'y'.repeat(300), 'a', 'b', 'c', 'd', 'e'],
  });
  assert.deepStrictEqual(got, { title: '3 channels drafted · Symphony — Antiphonal', body: '1 mic goes in a row at the front for you to place. Review below, then Use this draft — drag anything afterwards.', importable: true });
  const seen = await page.evaluate(() => {
    const g = ENSEMBLE_TEMPLATES.philly.gen().filter((c) => c.label.replace(/\s*\d+$/, '') === 'Vln II');
    return {
      want: { x: Math.round(g.reduce((s, c) => s + c.x, 0) / g.length * 10) / 10, z: Math.round((g.reduce((s, c) => s + c.z, 0) / g.length - 1.5) * 10) / 10 },
      vln2: briefResult.built.mics[1], notes: briefResult.built.notes, session: briefResult.built.session,
      summaryHtml: document.querySelector('#aiResults-brief .brief-summary').innerHTML,
      unchanged: JSON.stringify({ mics, chairs: INSTRUMENTS, panels: PANELS }),
    };
  });
  assert.deepStrictEqual([seen.vln2.x, seen.vln2.z, seen.vln2._src], [seen.want.x, seen.want.z, 'seating']);
  assert.deepStrictEqual(seen.notes.map((n) => n.length), [20, 240, 1, 1, 1, 1]);
  assert.strictEqual(seen.session, '');
  assert.strictEqual(seen.summaryHtml, 'Tree over an antiphonal orchestra &lt;b&gt;bold&lt;/b&gt;');
  assert.strictEqual(seen.unchanged, before, 'nothing changes before "Use this draft"');

  await page.click('#btnImport-brief');
  const after = await page.evaluate(() => ({ names: mics.map((m) => m.name), chairs: INSTRUMENTS.length, panels: PANELS.length, undo: undoStack.map((e) => e.type), docs: docImportResult }));
  assert.deepStrictEqual(after.names, ['Main L', 'Vln II', 'Mystery box']);
  assert.ok(after.chairs > 60);
  assert.strictEqual(after.panels, 0, 'a drafted seating clears the gobo panels');
  assert.deepStrictEqual(after.undo, ['mics-set', 'layout-set']);
  assert.strictEqual(after.docs, null);
  await page.evaluate(() => undo());
  assert.strictEqual(await page.evaluate(() => JSON.stringify(PANELS)), JSON.stringify(JSON.parse(before).panels));
});

test('adding to the session numbers the drafted channels after the highest; a kept main stays as it is', async () => {
  const { page } = await openBrief();
  await page.evaluate(() => {
    mics = [
      { id: 'm1', ch: 1, name: 'Main L', model: 'DPA 4006', stand: 'Suspended / Flown', height: 13, x: -2, z: 7, color: '#c8a96e', notes: 'mine' },
      { id: 'm2', ch: 24, name: 'Main R', model: 'DPA 4006', stand: 'Suspended / Flown', height: 13, x: 2, z: 7, color: '#c8a96e', notes: 'mine' },
    ];
    sessionChanged({ mics: true });
    document.getElementById('briefSeating').checked = false;
    document.querySelector('input[name="briefMode"][value="add"]').checked = true;
  });
  const channels = [row(1, 'Main L', 'Schoeps MK2H'), row(2, 'Vc'), row(3, 'Db'), row(4, 'Harp'), row(5, 'Timp')];
  await draft(page, { summary: '', ensemble: 'american', venue: 'hall', channels, notes: [] }, 'Spots for Brahms. Keep my current main mics; add the spots only.');
  assert.strictEqual(await page.evaluate(() => briefResult.ensemble), null, 'the seating box is unticked');
  assert.strictEqual(await page.evaluate(() => briefResult.built.instruments.length), 0);
  assert.deepStrictEqual(await page.evaluate(() => [...document.querySelectorAll('#aiResults-brief .doc-marker')].map((m) => m.title).filter((t) => /Kept/.test(t))),
    ['Kept as it is in your current mics']);
  await page.click('#btnImport-brief');
  const added = await page.evaluate(() => ({
    mics: mics.map((m) => [m.ch, m.name, m.model, m.notes]), undo: undoStack.map((e) => [e.type, e.label]),
    toast: [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent).at(-1),
  }));
  assert.deepStrictEqual(added.mics, [
    [1, 'Main L', 'DPA 4006', 'mine'], [24, 'Main R', 'DPA 4006', 'mine'],
    [26, 'Vc', 'Schoeps MK4', ''], [27, 'Db', 'Schoeps MK4', ''], [28, 'Harp', 'Schoeps MK4', ''], [29, 'Timp', 'Schoeps MK4', ''],
  ]);
  assert.deepStrictEqual(added.undo, [['mics-set', 'session draft']]);
  assert.strictEqual(added.toast, '4 channels added from the draft');

  // Replacing with the same draft keeps the current main as it stands.
  await page.evaluate(() => { document.querySelector('input[name="briefMode"][value="replace"]').checked = true; openPhotoModal('brief'); });
  await page.click('#btnImport-brief');
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => [m.ch, m.name, m.model, m.x, m.z])), [
    [1, 'Main L', 'DPA 4006', -2, 7], [2, 'Vc', 'Schoeps MK4', ...(await page.evaluate(() => { const g = _guessPosFromLayout('Vc'); return [g.x, g.z]; }))],
    [3, 'Db', 'Schoeps MK4', ...(await page.evaluate(() => { const g = _guessPosFromLayout('Db'); return [g.x, g.z]; }))],
    [4, 'Harp', 'Schoeps MK4', ...(await page.evaluate(() => { const g = _guessPosFromLayout('Harp'); return [g.x, g.z]; }))],
    [5, 'Timp', 'Schoeps MK4', ...(await page.evaluate(() => { const g = _guessPosFromLayout('Timp'); return [g.x, g.z]; }))],
  ]);
});

test('limits of the answer, a studio, the failures and demo mode', async () => {
  const { page } = await openBrief();
  const many = Array.from({ length: 70 }, (_, i) => row(i + 1, 'Spot ' + (i + 1)));
  many[3] = { ...row(null, 'x'.repeat(100), 'm'.repeat(100), 's'.repeat(100), '9'), ch: null };
  const got = await draft(page, { summary: 'z'.repeat(400), ensemble: 'none', venue: 'studio', channels: many, notes: [] });
  assert.match(got.title, /^64 channels drafted$/);
  const built = await page.evaluate(() => ({ n: briefResult.built.mics.length, fourth: briefResult.built.mics[3], summary: briefResult.summary, venue: briefResult.built.venue, front: briefResult.built.mics.every((m) => m._src === 'unplaced') }));
  assert.deepStrictEqual([built.n, built.fourth.ch, built.fourth.name.length, built.fourth.model.length, built.fourth.stand.length, built.summary.length, built.venue, built.front],
    [64, 4, 60, 60, 40, 300, 'studio', true]);

  const fails = [
    [answer.ok('{"summary":"","channels":[]}'), 'Draft: The draft came back empty — try a fuller description (ensemble, hall, mains).'],
    [answer.status(500, 'boom'), /^Draft: /],
  ];
  for (const [step, message] of fails) {
    session.fake.script(step);
    await page.click('#btnAnalyse-brief');
    const failed = await drafted(page);
    assert.strictEqual(failed.title, 'Analysis failed');
    if (message instanceof RegExp) assert.match(failed.body, message);
    else assert.strictEqual(failed.body, message);
    assert.strictEqual(failed.importable, false);
    assert.strictEqual(await page.evaluate(() => briefResult), null);
  }
  assert.ok(await page.evaluate(() => INSTRUMENTS.length === 89), 'the seating set aside for a draft is always put back');

  await page.evaluate(() => onAiModeChange('demo'));
  const demo = await (async () => { await page.click('#btnAnalyse-brief'); return drafted(page); })();
  assert.match(demo.title, /^22 channels drafted · Symphony — American seating$/);
  await page.click('#btnImport-brief');
  assert.deepStrictEqual(await page.evaluate(() => [mics.length, INSTRUMENTS.length, mics.find((m) => m.name === 'Main C').height]), [22, 89, 12.5]);
});

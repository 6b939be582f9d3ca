'use strict';
// The hand-drawn tab against the fake AI provider: the pages it sends, the
// reading with the stage size it corrects, the preview, and the import of
// mics and/or sections as one step of undo.
const test = require('node:test');
const assert = require('node:assert');
const { startAiSession } = require('../support/ai-page');
const { answer, GOOD_KEY } = require('../support/fake-provider');

let session;
test.before(async () => { session = await startAiSession(); });
test.after(async () => { await session.close(); });

const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC';

async function openSketch({ mode = 'key', photos = 1 } = {}) {
  session.fake.reset();
  const opened = await session.openPage('/index.html', { storage: { orvane_ai_mode: mode } });
  const { page } = opened;
  await page.waitForFunction(() => typeof openPhotoModal === 'function' && Array.isArray(mics) && mics.length > 0);
  await page.evaluate(async ({ key, png, photos }) => {
    document.getElementById('apiKeyInput').value = key;
    openPhotoModal('sketch');
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    for (let i = 1; i <= photos; i++) await addImageItem(new File([bytes], `napkin ${i}.png`, { type: 'image/png' }));
    renderMediaLibrary();
  }, { key: GOOD_KEY, png: PNG, photos });
  return opened;
}

const status = (page) => page.evaluate(() => ({
  title: document.getElementById('aiStatusText-sketch').textContent,
  body: document.getElementById('aiStatusBody-sketch').textContent,
  importable: !document.getElementById('btnImport-sketch').disabled,
}));

async function read(page, reply) {
  if (reply) session.fake.script(answer.ok(JSON.stringify(reply)));
  await page.click('#btnAnalyse-sketch');
  await page.waitForFunction(() => {
    const box = document.getElementById('aiStatus-sketch');
    return box.classList.contains('done') || box.classList.contains('error');
  });
  return status(page);
}

const READING = {
  orientation: 'drawn from the podium <i>', stage: { width: 80, depth: null }, confidence: 'low', notes: 'the <b>basses</b> are a guess',
  mics: [
    { ch: 3, name: 'Tree C', model: 'MK2H', stand: 'flown', height: 14, x: 60, z: -60, notes: '' },
    { ch: null, name: '', model: '', stand: '', height: null, x: 'left', z: 5, notes: 'x'.repeat(300) },
  ],
  sections: [
    { label: 'Vln I', x: -10, z: -5, count: 7, spanW: null, spanD: null },
    { label: 'Bassoon', x: 2, z: 25, count: 30, spanW: 0, spanD: 4 },
  ],
};

test('six pages go in one request; the reading corrects the stage size and clamps to it', async () => {
  const { page, errors } = await openSketch({ photos: 8 });
  assert.ok(!(await page.evaluate(() => document.getElementById('btnAnalyse-sketch').disabled)));
  const got = await read(page, READING);
  assert.deepStrictEqual(got, { title: 'Read: 2 mics + 2 sections', body: 'Confidence: low', importable: true });
  const [req] = session.fake.messages();
  assert.strictEqual(session.fake.messages().length, 1);
  const content = req.json.messages[0].content;
  assert.deepStrictEqual(content.filter((b) => b.type === 'text').map((b) => b.text), [
    ...[1, 2, 3, 4, 5, 6].map((k) => `Sketch page ${k} (napkin ${k}.png):`), 'Read the sketch(es) and return the JSON now.',
  ]);
  assert.deepStrictEqual(content.filter((b) => b.type === 'image').map((b) => b.source.media_type), Array(6).fill('image/jpeg'));
  assert.match(req.json.system[0].text, /The stage is 66 ft wide and 46 ft deep\./);
  const state = await page.evaluate(() => ({ w: document.getElementById('ctx_w').value, d: document.getElementById('ctx_d').value, reading: detectedSketch }));
  assert.deepStrictEqual([state.w, state.d], ['80', '46']);
  const [tree, unnamed] = state.reading.mics;
  assert.deepStrictEqual([tree.ch, tree.x, tree.z, tree.height, tree.color], [3, 40, -44, 14, '#5599dd']);
  assert.deepStrictEqual([unnamed.ch, unnamed.name, unnamed.x, unnamed.height, unnamed.notes.length], [2, 'Mic 2', 0, 10, 120]);
  assert.deepStrictEqual(state.reading.sections.map((s) => [s.label, s.z, s.count, s.spanW, s.spanD]), [['Vln I', 0, 7, null, null], ['Bassoon', 25, 24, null, 4]]);

  const preview = await page.evaluate(() => ({ text: document.getElementById('aiResults-sketch').innerText, tags: document.querySelectorAll('#aiResults-sketch b b, #aiResults-sketch i').length }));
  assert.match(preview.text, /LOW CONFIDENCE · drawn from the podium <i>/);
  assert.match(preview.text, /the <b>basses<\/b> are a guess/);
  assert.match(preview.text, /🎙 2 microphones/);
  assert.match(preview.text, /🎻 2 sections → 31 positions/);
  assert.strictEqual(preview.tags, 0);
  const swatches = await page.evaluate(() => [...document.querySelectorAll('#aiResults-sketch .sketch-swatch')].map((s) => s.style.background));
  assert.deepStrictEqual(swatches, ['rgb(212, 137, 74)', 'rgb(90, 170, 212)'], 'strings, then the bassoons with the woodwinds');

  await page.click('#btnImport-sketch');
  const after = await page.evaluate(() => ({
    mics: mics.map((m) => [m.ch, m.name]), chairs: INSTRUMENTS.map((c) => [c.id, c.section]), undo: undoStack.map((e) => [e.type, e.touchedMics, e.touchedInst]),
    toast: [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent).at(-1),
  }));
  assert.deepStrictEqual(after.mics, [[2, 'Mic 2'], [3, 'Tree C']]);
  assert.strictEqual(after.chairs.length, 31);
  assert.deepStrictEqual(after.chairs[0], ['sk_s0_0', 'strings']);
  assert.deepStrictEqual(after.chairs.at(-1), ['sk_s1_23', 'woodwind']);
  assert.deepStrictEqual(after.undo, [['sketch-import', true, true]]);
  assert.strictEqual(after.toast, 'Sketch imported: 2 mics + 31 positions. Your previous session is kept in Earlier versions.');
  assert.deepStrictEqual(errors, []);
});

test('sections alone replace the seating and leave the mics; undo brings the seating back', async () => {
  const { page } = await openSketch();
  const before = await page.evaluate(() => JSON.stringify({ mics, chairs: INSTRUMENTS }));
  await read(page, { ...READING, stage: { width: 250, depth: 60 }, mics: [] });
  assert.deepStrictEqual(await page.evaluate(() => [document.getElementById('ctx_w').value, document.getElementById('ctx_d').value]), ['66', '60']);
  await page.click('#btnImport-sketch');
  const mid = await page.evaluate(() => ({ n: INSTRUMENTS.length, mics: JSON.stringify(mics) }));
  assert.strictEqual(mid.n, 31);
  assert.strictEqual(mid.mics, JSON.stringify(JSON.parse(before).mics));
  await page.evaluate(() => undo());
  assert.strictEqual(await page.evaluate(() => JSON.stringify({ mics, chairs: INSTRUMENTS })), before);
  // The reading stays pending and can be imported again.
  await page.evaluate(() => importSketchResults());
  assert.strictEqual(await page.evaluate(() => INSTRUMENTS.length), 31);
});

test('nothing recognisable, a failure and a cleared library; demo mode reads a sample sketch', async () => {
  const { page } = await openSketch();
  const fails = [
    [answer.ok('{"mics":[],"sections":[]}'), 'Nothing recognisable found — try a clearer photo, or add measurement labels to the sketch.'],
    [answer.status(400, 'image too small'), /image too small/],
  ];
  for (const [step, message] of fails) {
    session.fake.script(step);
    const got = await read(page);
    assert.strictEqual(got.title, 'Analysis failed');
    if (message instanceof RegExp) assert.match(got.body, message);
    else assert.strictEqual(got.body, message);
    assert.strictEqual(got.importable, false);
  }
  await read(page, READING);
  await page.evaluate(() => clearMedia());
  assert.deepStrictEqual(await page.evaluate(() => [detectedSketch.mics.length, detectedSketch.sections.length, document.getElementById('btnAnalyse-sketch').disabled]), [0, 0, true]);

  const demo = await openSketch({ mode: 'demo' });
  const got = await read(demo.page);
  assert.deepStrictEqual(got, { title: 'Read: 2 mics + 2 sections', body: 'Confidence: medium', importable: true });
  await demo.page.click('#btnImport-sketch');
  assert.deepStrictEqual(await demo.page.evaluate(() => [mics.map((m) => m.name), INSTRUMENTS.length]), [['Main L', 'Main R'], 23]);
});

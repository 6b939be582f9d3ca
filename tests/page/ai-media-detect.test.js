// The photo analyses end to end in Chromium against the fake provider: the
// request sequence (batches of three, one in flight, 1.5 s apart, the
// synthesis), statuses and progress dots, a failed batch among others, a
// cancel between batches, Import as one undo step, the seating passes, and
// names from the service shown as text.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { startAiSession } = require('../support/ai-page');
const { answer, GOOD_KEY } = require('../support/fake-provider');
const { mediaDir } = require('../support/media-fixtures');

let session;
test.before(async () => { session = await startAiSession(); });
test.after(async () => { await session.close(); });
test.beforeEach(() => session.fake.reset());

// Small real JPEG photos, each a different colour.
const COLOURS = ['red', 'green', 'blue', 'yellow', 'purple', 'orange', 'cyan'];
function photo(i) {
  const file = path.join(mediaDir, `stage-${i}.jpg`);
  if (!fs.existsSync(file)) {
    execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${COLOURS[i % COLOURS.length]}:s=800x600`, '-frames:v', '1', file]);
  }
  return { name: `stage-${i}.jpg`, mimeType: 'image/jpeg', buffer: fs.readFileSync(file) };
}

const HOSTILE = '<img src=x onerror="window.__pwned=1">';

async function openDialog({ mode = 'key', tab = 'mics', photos = 0 } = {}) {
  const opened = await session.openPage('/index.html', { storage: { orvane_ai_mode: mode, orvane_onboarded: '1' } });
  const { page } = opened;
  await page.waitForFunction(() => typeof openPhotoModal === 'function' && document.readyState === 'complete');
  await page.evaluate((tab) => openPhotoModal(tab), tab);
  if (mode === 'key') await page.fill('#apiKeyInput', GOOD_KEY);
  if (photos) {
    await page.setInputFiles('#mediaFileInput', Array.from({ length: photos }, (_, i) => photo(i)));
    await page.waitForFunction((n) => getAllFrames().length === n, photos);
  }
  return opened;
}

const statusOf = (page, tab) => page.evaluate((tab) => ({
  title: document.getElementById('aiStatusText-' + tab).textContent,
  body: document.getElementById('aiStatusBody-' + tab).textContent,
  cls: document.getElementById('aiStatus-' + tab).className,
  dots: [...document.querySelectorAll('#batchDotsContainer-' + tab + ' > span')].map((d) => d.id + ':' + d.className.replace('batch-dot', '').trim()),
  importable: !document.getElementById('btnImport-' + tab).disabled,
  rows: [...document.querySelectorAll('#aiResults-' + tab + ' .ai-result-row')].map((r) => r.textContent),
}), tab);

const waitStatus = (page, tab, cls) => page.waitForFunction(([tab, cls]) => document.getElementById('aiStatus-' + tab).classList.contains(cls), [tab, cls], { timeout: 20000 });

const images = (req) => req.json.messages[0].content.filter((b) => b.type === 'image');
const promptOf = (req) => req.json.messages[0].content.filter((b) => b.type === 'text').map((b) => b.text).join('\n');

const obs = (mics) => JSON.stringify({ description: 'seen', confidence: 'high', mics });
const finalMic = (fields) => ({ ch: 9, name: 'Decca L', stand: 'Suspended / Flown', height: 15, x: -5, z: 6, reasoning: 'r', notes: '', ...fields });

test('four photos: two batches one after another, 1.5 s apart, then a synthesis; Import is one undo step', async () => {
  const { page, context, errors } = await openDialog({ photos: 4 });
  const before = await page.evaluate(() => mics.map((m) => m.id));
  session.fake.script(
    answer.ok(obs([{ name: 'L', type: 'flown', side: 'left', section: 'main_array', x_estimate_ft: -5, z_estimate_ft: 6, height_ft: 15, confidence: 'high', visual_notes: '' }])),
    answer.ok(obs([])),
    answer.ok(JSON.stringify({ description: 'final', confidence: 'high', mics: [
      finalMic({ ch: 5, name: HOSTILE, x: 50, z: 'n/a', height: 45 }),
      finalMic({ ch: 6, name: 'Decca C', x: 0, z: 11 }),
    ] })),
  );
  await page.click('#btnAnalyse-mics');
  const during = await statusOf(page, 'mics');
  assert.match(during.title, /^Analysing 4 images from 4 sources…$/);
  await waitStatus(page, 'mics', 'done');
  const reqs = session.fake.messages();
  assert.strictEqual(reqs.length, 3);
  assert.deepStrictEqual(reqs.map((r) => images(r).length), [3, 1, 0]);
  assert.ok(images(reqs[0]).every((b) => b.source.media_type === 'image/jpeg' && !b.source.data.startsWith('data:')));
  const schemaKeys = (r) => Object.keys(r.json.output_config.format.schema.properties.mics.items.properties);
  assert.ok(schemaKeys(reqs[0]).includes('x_estimate_ft'));
  assert.ok(schemaKeys(reqs[2]).includes('reasoning'));
  assert.ok(promptOf(reqs[0]).includes('Batch 1 of 2. Images: Image 1: "stage-0.jpg", Image 2: "stage-1.jpg", Image 3: "stage-2.jpg".'));
  assert.ok(promptOf(reqs[2]).includes('Photo analysis results (4 images, 2 batches):'));
  assert.ok(promptOf(reqs[2]).includes('BATCH 1 (high):'));
  assert.ok(reqs[0].json.system[0].text.startsWith('You are an expert orchestral recording engineer'));
  // One in flight, the next sent 1.5 s after the previous answer.
  assert.ok(reqs[1].startedAt - reqs[0].endedAt >= 1400, `gap ${reqs[1].startedAt - reqs[0].endedAt} ms`);
  assert.ok(reqs[2].startedAt >= reqs[1].endedAt);
  const done = await statusOf(page, 'mics');
  assert.strictEqual(done.title, 'Found 2 microphones · 2 batches · 4 images analysed');
  assert.deepStrictEqual(done.dots, ['batchDot-mics-0:done', 'batchDot-mics-1:done', 'batchDot-mics-synth:batch-dot-apart done']);
  assert.ok(done.importable);
  assert.ok(done.rows[0].includes(HOSTILE), done.rows[0]);
  assert.ok(done.rows[0].includes("X +33.0'") && done.rows[0].includes("Z 23.0'"), done.rows[0]);
  assert.strictEqual(await page.evaluate(() => document.querySelectorAll('#aiResults-mics img').length), 0);
  await page.click('#btnImport-mics');
  const after = await page.evaluate(() => ({
    mics: mics.map((m) => ({ ch: m.ch, name: m.name, x: m.x, z: m.z, height: m.height, reasoning: m.reasoning })),
    open: document.getElementById('photoModal').classList.contains('active'),
    toasts: [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent),
    undo: undoStack.length,
    listText: document.getElementById('micList') ? document.getElementById('micList').textContent : '',
  }));
  assert.deepStrictEqual(after.mics, [
    { ch: 1, name: HOSTILE, x: 33, z: 23, height: 30, reasoning: 'r' },
    { ch: 2, name: 'Decca C', x: 0, z: 11, height: 15, reasoning: 'r' },
  ]);
  assert.strictEqual(after.open, false);
  assert.ok(after.toasts.includes('2 mics imported. Your previous session is kept in Earlier versions.'), after.toasts.join(' | '));
  await page.evaluate(() => undo());
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => m.id)), before, 'one undo brings the old mics back');
  assert.strictEqual(await page.evaluate(() => window.__pwned), undefined);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('a failed batch among others shows as failed, not as analysed', async () => {
  const { page, context, errors } = await openDialog({ photos: 4 });
  session.fake.script(
    answer.status(400, 'image could not be processed'),
    answer.ok(obs([{ name: 'Hp', type: 'spot', side: 'left', section: 'harp', x_estimate_ft: -22, z_estimate_ft: 18, height_ft: 4, confidence: 'medium', visual_notes: '' }])),
    answer.ok(JSON.stringify({ description: '', confidence: 'low', mics: [finalMic({ name: 'Hp' })] })),
  );
  await page.click('#btnAnalyse-mics');
  await waitStatus(page, 'mics', 'done');
  const done = await statusOf(page, 'mics');
  assert.strictEqual(done.title, 'Found 1 microphone · 2 batches · 4 images analysed · 1 batch failed');
  assert.strictEqual(done.dots[0], 'batchDot-mics-0:failed');
  assert.strictEqual(done.dots[1], 'batchDot-mics-1:done');
  const synth = session.fake.messages()[2];
  assert.ok(promptOf(synth).includes('BATCH 1 (low):'));
  // Every batch failing fails the analysis with the first batch's error.
  session.fake.reset();
  session.fake.script(answer.status(400, 'first refusal'), answer.status(400, 'second refusal'));
  await page.click('#btnAnalyse-mics');
  await waitStatus(page, 'mics', 'error');
  const failed = await statusOf(page, 'mics');
  assert.strictEqual(failed.title, 'Analysis failed');
  assert.strictEqual(failed.body, 'first refusal [status=400]');
  assert.strictEqual(session.fake.messages().length, 2, 'no synthesis after every batch failed');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('a cancel between batches sends nothing more and changes nothing', async () => {
  const { page, context, errors } = await openDialog({ photos: 7 });
  const before = await page.evaluate(() => JSON.stringify(mics));
  // From here the page's timers move only with the test: the pause before
  // the next batch lasts until the clock is moved on.
  await page.clock.install();
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 60000);
  // Every analysis request the page starts, counted as it starts it.
  await page.evaluate(() => {
    const send = window.fetch;
    window.__requests = 0;
    window.fetch = (...args) => {
      if (String(args[0] && args[0].url ? args[0].url : args[0]).includes('/v1/messages')) window.__requests++;
      return send(...args);
    };
  });
  session.fake.script(answer.ok(obs([])), answer.ok(obs([])), answer.ok(obs([])));
  await page.click('#btnAnalyse-mics');
  await session.fake.waitForMessages(1);
  // The button is pressed once the first answer is in, during the pause
  // before the next batch.
  await page.waitForFunction(() => document.getElementById('batchDot-mics-0').classList.contains('done'));
  await page.click('#aiStatus-mics .ai-cancel-btn');
  await waitStatus(page, 'mics', 'active');
  await page.waitForFunction(() => document.getElementById('aiStatusText-mics').textContent === 'Analysis cancelled');
  // Well past the pause: no further batch starts.
  await page.clock.runFor(await page.evaluate(() => AI_TIMING.poolPauseMs * 2));
  assert.strictEqual(await page.evaluate(() => window.__requests), 1);
  assert.strictEqual(session.fake.messages().length, 1);
  const s = await statusOf(page, 'mics');
  assert.strictEqual(s.body, 'Nothing was changed — press Analyse to run again.');
  assert.ok(!s.importable);
  assert.strictEqual(await page.evaluate(() => JSON.stringify(mics)), before);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('one photo with a reference PDF: reference pass, batch and synthesis even for an empty list', async () => {
  const { page, context, errors } = await openDialog({ photos: 1 });
  const pdf = Buffer.from('%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n');
  await page.setInputFiles('#refPlotInput', { name: 'plot.pdf', mimeType: 'application/pdf', buffer: pdf });
  await page.waitForFunction(() => !document.getElementById('refPlotPreview').hidden);
  assert.strictEqual(await page.textContent('#refPlotName'), '📄 plot.pdf');
  session.fake.script(
    answer.ok('{"total_mics":0,"mics":[]}'),
    answer.ok(obs([])),
    answer.ok(JSON.stringify({ description: '', confidence: 'low', mics: [] })),
  );
  await page.click('#btnAnalyse-mics');
  await waitStatus(page, 'mics', 'done');
  const reqs = session.fake.messages();
  assert.strictEqual(reqs.length, 3);
  assert.deepStrictEqual(reqs[0].json.messages[0].content[0].source.media_type, 'application/pdf');
  assert.strictEqual(reqs[0].json.output_config, undefined, 'the reference pass sends no schema');
  assert.deepStrictEqual(reqs[1].json.messages[0].content.map((b) => b.type), ['text', 'document', 'image', 'text']);
  const s = await statusOf(page, 'mics');
  assert.strictEqual(s.body, 'No microphones detected — try a clearer image or different angle.');
  assert.deepStrictEqual(s.rows, []);
  assert.strictEqual(await page.textContent('#aiResults-mics'), 'No mics detected.');
  assert.ok(!s.importable);
  // A PDF over the size limit is refused with a message and attaches nothing new.
  await page.evaluate(() => clearRefPlot());
  await page.evaluate(() => {
    const big = new File([new Uint8Array(21 * 1024 * 1024)], 'huge.pdf', { type: 'application/pdf' });
    return loadRefPlot({ target: { files: [big], value: 'x' } });
  });
  const toasts = await page.$$eval('#toast-container .toast-text', (els) => els.map((e) => e.textContent));
  assert.ok(toasts.some((t) => t.startsWith('The reference plot "huge.pdf" is too large (21.0 MB)')), toasts.join(' | '));
  assert.strictEqual(await page.evaluate(() => refPlotBase64), null);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('seating: five of six frames observed, coordinates from text, clamped, imported as one undo step', async () => {
  const { page, context, errors } = await openDialog({ tab: 'layout', photos: 6 });
  const before = await page.evaluate(() => INSTRUMENTS.length);
  session.fake.script(
    answer.ok(JSON.stringify({ stage_calibration: { visible_fraction: 0.8 }, sections: [
      { instrument: 'Vln I', section: 'strings', side: 'left', rows: 1, players_per_row: [2], rows_from_conductor: 1 },
    ] })),
    answer.ok('```json\n' + JSON.stringify({ description: 'd', positions: [
      { label: 'Vln I', section: 'strings', x: -2, z: 8 },
      { label: HOSTILE, section: 'choir', x: 40, z: -3 },
      { section: 'brass', x: '4.5ft' },
    ] }) + '\n```'),
  );
  await page.click('#btnAnalyse-layout');
  const during = await statusOf(page, 'layout');
  assert.strictEqual(during.title, 'Analysing 5 of 6 images from 6 sources…');
  await waitStatus(page, 'layout', 'done');
  const reqs = session.fake.messages();
  assert.strictEqual(reqs.length, 2);
  assert.ok(promptOf(reqs[0]).includes('Image 1: "stage-0.jpg", Image 2: "stage-1.jpg", Image 3: "stage-3.jpg", Image 4: "stage-4.jpg", Image 5: "stage-5.jpg".'));
  assert.deepStrictEqual(reqs.map((r) => images(r).length), [5, 0]);
  assert.ok(reqs.every((r) => r.json.output_config === undefined));
  assert.ok(promptOf(reqs[1]).includes('"players_per_row": [\n        2\n      ]'));
  const done = await statusOf(page, 'layout');
  assert.strictEqual(done.title, 'Found 3 positions');
  assert.deepStrictEqual(done.dots, ['bDot-layout-0:done', 'bDot-layout-synth:batch-dot-apart done']);
  assert.ok(done.rows[1].includes(HOSTILE) && done.rows[1].includes("X +33.0'") && done.rows[1].includes("Z 0.0'"), done.rows[1]);
  assert.ok(done.rows[2].startsWith('Player'), done.rows[2]);
  await page.click('#btnImport-layout');
  const after = await page.evaluate(() => INSTRUMENTS.map((c) => [c.label, c.section, c.x, c.z]));
  assert.deepStrictEqual(after, [['Vln I', 'strings', -2, 8], [HOSTILE, 'strings', 33, 0], ['Player', 'brass', 4.5, 46 / 3]]);
  assert.ok((await page.$$eval('#toast-container .toast-text', (els) => els.map((e) => e.textContent))).includes('3 instruments imported. Your previous session is kept in Earlier versions.'));
  await page.evaluate(() => undo());
  assert.strictEqual(await page.evaluate(() => INSTRUMENTS.length), before);
  assert.strictEqual(await page.evaluate(() => window.__pwned), undefined);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('demo mode: the mic analysis finds the sample set-up, the seating finds no positions', async () => {
  const { page, context, errors } = await openDialog({ mode: 'demo', photos: 2 });
  await page.click('#btnAnalyse-mics');
  await waitStatus(page, 'mics', 'done');
  const mics = await statusOf(page, 'mics');
  assert.strictEqual(mics.title, 'Found 7 microphones · 1 batch · 2 images analysed');
  assert.ok(mics.rows[0].startsWith('1Main L'), mics.rows[0]);
  await page.evaluate(() => setVisionMode('layout'));
  await page.click('#btnAnalyse-layout');
  await waitStatus(page, 'layout', 'done');
  const layout = await statusOf(page, 'layout');
  assert.strictEqual(layout.title, 'Found 0 positions');
  assert.strictEqual(await page.textContent('#aiResults-layout'), 'No positions detected.');
  assert.ok(!layout.importable);
  assert.strictEqual(session.fake.messages().length, 0);
  // Clearing the library drops both results and resets both tabs.
  await page.evaluate(() => clearPhoto());
  assert.deepStrictEqual(await page.evaluate(() => [detectedMics.length, detectedLayout.length, document.getElementById('aiStatus-mics').className]), [0, 0, 'ai-status']);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

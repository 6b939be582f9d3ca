'use strict';
// An import that replaces the mics or the seating keeps the session it
// replaces in Earlier versions first, says so with a button to the list, and
// asks before importing when storage refuses the copy: a spreadsheet pasted
// into the documents tab and a demo-mode AI reading, at phone width.
const test = require('node:test');
const assert = require('node:assert');
const os = require('node:os');
const path = require('node:path');
const { startAiSession } = require('../support/ai-page');

let session;
test.before(async () => { session = await startAiSession(); });
test.after(async () => { await session.close(); });

const PHONE = { width: 390, height: 844 };
const PDF = Buffer.from('%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n');
const ROWS = 'Ch\tSource\tMic\tHeight\n1\tVc\tKM184\t5\n2\tDb\tC414\t4\n3\tHarp\tKM184\t5\n';
const KEPT = 'Your previous session is kept in Earlier versions.';

// The sample session, started and autosaved, named so its copy is known.
// storage: more entries stored before the page starts.
async function openStarted(name, storage = {}) {
  session.fake.reset();
  const opened = await session.openPage('/index.html', { viewport: PHONE, storage: { orvane_ai_mode: 'demo', ...storage } });
  const { page } = opened;
  await page.waitForFunction(() => mics.length > 0 && localStorage.getItem('orvane_autosave') && _autosaveTimer === null);
  await page.fill('#sessionName', name);
  // The name's own autosave is written (and with it the first periodic copy
  // in Earlier versions) before a test looks at what an import changes.
  await page.waitForFunction(() => _autosaveTimer === null);
  return opened;
}

// The rows pasted into the documents tab and read, as the user does it.
async function pasteRows(page, rows = ROWS) {
  await page.evaluate(() => openPhotoModal('docs'));
  await page.fill('#tablePaste', rows);
  await page.click('#tableImport >> text=Read pasted rows');
  await page.waitForFunction(() => !document.getElementById('btnImport-docs').disabled);
}

const notice = (page, text) => page.locator('#toast-container .toast', { hasText: text }).last();
// The copies taken for imports, newest first (the periodic copies of the
// start are left out).
const kept = (page) => page.evaluate(() => _historyList().filter((e) => e.why !== '')
  .map((e) => ({ name: e.name, n: e.n, why: e.why, ids: JSON.parse(e.data).mics.map((m) => m.id) })));
const SAMPLE_IDS = ['s1', 's2', 's3', 's4', 's5', 's6', 's7', 's8', 's9'];

test('a spreadsheet import and a demo AI import each keep the session they replace, and the copies outlive a reload', async () => {
  const { page, context, errors } = await openStarted('Winter gala');
  await pasteRows(page);
  await page.click('#btnImport-docs');
  const first = notice(page, 'channels imported');
  assert.strictEqual(await first.locator('.toast-text').textContent(), `3 channels imported. ${KEPT}`);
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => m.name)), ['Vc', 'Db', 'Harp']);
  assert.deepStrictEqual(await kept(page), [{ name: 'Winter gala', n: 9, why: 'import', ids: SAMPLE_IDS }]);

  // The AI reading of an input list, in demo mode: the spreadsheet's session
  // is kept in its turn, newest first.
  const firstIds = await page.evaluate(() => mics.map((m) => m.id));
  await page.evaluate(() => openPhotoModal('docs'));
  await page.setInputFiles('#docInputListFile', { name: 'list.pdf', mimeType: 'application/pdf', buffer: PDF });
  await page.waitForFunction(() => !document.getElementById('docInputListPreview').hidden);
  await page.click('#btnAnalyse-docs');
  await page.waitForFunction(() => document.getElementById('aiStatus-docs').classList.contains('done'));
  await page.click('#btnImport-docs');
  assert.strictEqual(await notice(page, 'channels imported').locator('.toast-text').textContent(), `9 channels imported · 9 to place by hand. ${KEPT}`);
  assert.deepStrictEqual(session.fake.messages(), []);
  assert.deepStrictEqual(await kept(page), [
    { name: 'Winter gala', n: 3, why: 'import', ids: firstIds },
    { name: 'Winter gala', n: 9, why: 'import', ids: SAMPLE_IDS },
  ]);

  // The notice's button opens the list, which names the reason.
  await notice(page, 'channels imported').locator('button', { hasText: 'Earlier versions' }).click();
  await page.waitForSelector('#historyModal.active');
  const metas = await page.locator('#historyList .history-meta').allTextContents();
  assert.deepStrictEqual(metas.slice(0, 2).map((t) => t.replace(/^.* · (\d+ mics? · )/, '$1')), ['3 mics · before an import', '9 mics · before an import']);

  await page.reload();
  await page.waitForFunction(() => typeof _historyList === 'function' && mics.length > 0);
  assert.deepStrictEqual(await kept(page), [
    { name: 'Winter gala', n: 3, why: 'import', ids: firstIds },
    { name: 'Winter gala', n: 9, why: 'import', ids: SAMPLE_IDS },
  ]);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('when storage refuses the copy, the import asks first and imports only when told to', async () => {
  const { page, context, errors } = await openStarted('Winter gala');
  await pasteRows(page);
  const before = await page.evaluate(() => JSON.stringify([mics, INSTRUMENTS, PANELS, localStorage.getItem('orvane_history')]));
  await page.evaluate(() => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function setItem(k, v) {
      if (k === 'orvane_history') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return set.call(this, k, v);
    };
  });
  await page.clock.install();
  await page.click('#btnImport-docs');
  const ask = notice(page, 'Storage is full');
  assert.strictEqual(await ask.locator('.toast-text').textContent(),
    'Storage is full, so your current session could not be kept as an earlier version. Save it with ⬇ Save first, or import anyway.');
  assert.ok(await page.evaluate((was) => JSON.stringify([mics, INSTRUMENTS, PANELS, localStorage.getItem('orvane_history')]) === was, before),
    'nothing imported yet, and Earlier versions as they were');

  // The question stays until answered, above the import sheet, and offers
  // ⬇ Save, which the sheet hides on a phone.
  await page.clock.runFor(60000);
  assert.ok(await ask.isVisible(), 'still asking a minute later');
  assert.deepStrictEqual(await ask.locator('button').allTextContents(), ['⬇ Save', 'Import anyway', '✕']);
  const box = await ask.boundingBox();
  assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= PHONE.width, JSON.stringify(box));
  const sheetButton = await page.locator('#btnImport-docs').boundingBox();
  assert.ok(await page.evaluate(({ x, y }) => !!document.elementFromPoint(x, y).closest('.toast'),
    { x: box.x + box.width / 2, y: box.y + box.height / 2 }), 'nothing covers it');
  assert.ok(sheetButton, 'the import sheet is open under it');
  const [download] = await Promise.all([page.waitForEvent('download'), ask.locator('button', { hasText: '⬇ Save' }).click()]);
  assert.strictEqual(download.suggestedFilename(), 'Winter_gala.html');
  assert.ok(await ask.isVisible(), 'still asking after the save');
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => m.id)), SAMPLE_IDS);

  await ask.locator('button', { hasText: 'Import anyway' }).click();
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => m.name)), ['Vc', 'Db', 'Harp']);
  const done = notice(page, 'channels imported');
  assert.strictEqual(await done.locator('.toast-text').textContent(), '3 channels imported', 'no copy is claimed');
  assert.strictEqual(await done.locator('button').count(), 0);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('thirteen imports in a row keep the ten-minute copies and the session from before the first, and each restores', async () => {
  // Three copies of the user's own, taken every ten minutes, the last a minute ago.
  const now = Date.now();
  const own = ['Rehearsal', 'Balance', 'Dress'].map((name, i) => {
    const at = now - 60000 - (2 - i) * 600000;
    const data = JSON.stringify({ session: name, mics: [{ id: `own${i}`, ch: 1, name: `${name} spot`, x: 0, z: 5 }], venue: 'hall', panels: [], _savedAt: at, _v: 4 });
    return { t: at, at, name, n: 1, why: '', data };
  }).reverse();
  const { page, context, errors } = await openStarted('Winter gala', { orvane_history: JSON.stringify(own) });
  const history = () => page.evaluate(() => _historyList().map((e) => ({ why: e.why, names: JSON.parse(e.data).mics.map((m) => m.name) })));
  assert.deepStrictEqual((await history()).map((e) => e.names), [['Dress spot'], ['Balance spot'], ['Rehearsal spot']]);

  const sample = await page.evaluate(() => mics.map((m) => m.name));
  // The same sheet, fixed and pasted again, thirteen times.
  const take = (n) => `Ch\tSource\tMic\tHeight\n1\tVc take ${n}\tKM184\t5\n2\tDb\tC414\t4\n`;
  for (let n = 1; n <= 13; n++) {
    await pasteRows(page, take(n));
    await page.click('#btnImport-docs');
    assert.strictEqual(await notice(page, 'channels imported').locator('.toast-text').textContent(), `2 channels imported. ${KEPT}`, `import ${n}`);
    assert.deepStrictEqual((await history())[0], { why: 'import', names: n === 1 ? sample : [`Vc take ${n - 1}`, 'Db'] },
      `import ${n}: the session it replaced is the newest copy`);
    assert.ok((await history()).length <= 12);
  }
  const list = await history();
  assert.strictEqual(list.length, 12);
  assert.deepStrictEqual(list.slice(-3).map((e) => [e.why, e.names]), [['', ['Dress spot']], ['', ['Balance spot']], ['', ['Rehearsal spot']]], 'the ten-minute copies');
  assert.strictEqual(list[8].why, 'import');
  assert.strictEqual(list[8].names.length, 9, 'the sample session from before the first import');
  assert.deepStrictEqual(list.slice(0, 8).map((e) => e.names[0]), [12, 11, 10, 9, 8, 7, 6, 5].map((n) => `Vc take ${n}`), 'the newest tries');

  // The list as the user sees it, from the last import's notice.
  await notice(page, 'channels imported').locator('button', { hasText: 'Earlier versions' }).click();
  await page.waitForSelector('#historyModal.active');
  assert.match(await page.textContent('.history-intro'), /before you open a file or a shared plot, import mics or seating, or restore a version/);
  const rows = page.locator('#historyList .history-item');
  assert.strictEqual(await rows.count(), 12);
  assert.match(await rows.nth(8).locator('.history-meta').textContent(), / · 9 mics · before an import$/);
  await page.screenshot({ path: path.join(os.tmpdir(), 'orvane-thirteen-imports.png') });

  // The session from before the first import restores, and so does a ten-minute copy.
  await rows.nth(8).locator('.history-restore').click();
  assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => m.id)), SAMPLE_IDS);
  await page.evaluate(() => openHistory());
  await page.locator('#historyList .history-item', { hasText: 'Balance' }).locator('.history-restore').click();
  assert.deepStrictEqual(await page.evaluate(() => [document.getElementById('sessionName').value, mics.map((m) => m.name)]), ['Balance', ['Balance spot']]);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

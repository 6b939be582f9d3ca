'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');
const { openStagePage, clientAt, dragMouse } = require('../support/stage-page');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const panels = (page) => page.evaluate(() => PANELS.map((p) => ({ ...p })));
const bar = (page) => page.evaluate(() => ({
  visible: document.getElementById('selectionBar').classList.contains('visible'),
  kind: document.getElementById('selBarLabel').textContent,
  text: document.getElementById('selBarName').textContent,
}));

test('a gobo is added from the Stage Plot tab, dragged, turned, deleted, and every step undoes', async () => {
  const { page, errors } = await openStagePage(session);
  await page.click('#tab-btn-stageplot');
  await page.click('#spGoboBtn');
  const [added] = await panels(page);
  const rearmost = await page.evaluate(() => Math.max(...INSTRUMENTS.map((c) => c.z)));
  assert.strictEqual(added.z, Math.min(rearmost + 4, 44));
  assert.strictEqual(added.x, 0);
  assert.deepStrictEqual(await bar(page), { visible: true, kind: 'Gobo / diffuser', text: "gobo — 4' wide" });
  assert.strictEqual(await page.getAttribute('#btnUndo', 'title'), 'Undo: add gobo (1)');

  // Grabbed at its foot, where it was put, and pulled forward and to the left.
  const from = await clientAt(page, 0, 0, added.z);
  const to = await clientAt(page, -6, 0, added.z - 3);
  await dragMouse(page, from, to);
  const [moved] = await panels(page);
  assert.ok(Math.abs(moved.x - -6) <= 0.5 && Math.abs(moved.z - (added.z - 3)) <= 0.5, JSON.stringify(moved));
  assert.strictEqual(moved.x * 4, Math.round(moved.x * 4), 'x on the quarter-foot grid');
  assert.strictEqual(moved.z * 4, Math.round(moved.z * 4), 'z on the quarter-foot grid');
  assert.strictEqual(await page.getAttribute('#btnUndo', 'title'), 'Undo: move gobo (2)');

  await page.click('#selBarRot button:has-text("⟲")');
  assert.strictEqual((await panels(page))[0].a, 15);
  assert.strictEqual(await page.textContent('#selBarRotVal'), '15°');

  await page.click('#selBarDelete');
  assert.deepStrictEqual(await panels(page), []);
  assert.strictEqual((await bar(page)).visible, false);

  const steps = [];
  for (let i = 0; i < 3; i++) {
    await page.click('#btnUndo');
    steps.push((await panels(page)).map((p) => [p.x, p.z, p.a]));
  }
  assert.deepStrictEqual(steps, [[[moved.x, moved.z, 15]], [[moved.x, moved.z, 0]], [[0, added.z, 0]]]);
  await page.click('#btnUndo');
  assert.deepStrictEqual(await panels(page), []);
  assert.strictEqual((await bar(page)).visible, false);
  assert.deepStrictEqual(errors, []);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');
const { openStagePage, clientAt, micHead, micById } = require('../support/stage-page');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

// A touch page whose clock stands still until the test moves it, with a
// raw touch channel for multi-finger gestures.
async function openTouchPage() {
  const opened = await openStagePage(session, { hasTouch: true });
  const { page, context } = opened;
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 60_000);
  const cdp = await context.newCDPSession(page);
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, id) => ({ x: p.x, y: p.y, id })),
  });
  const finger = {
    down: (...pts) => send('touchStart', pts),
    move: (...pts) => send('touchMove', pts),
    up: () => send('touchEnd', []),
    async tap(p) { await this.down(p); await this.up(); },
    async drag(from, to, steps = 8) {
      await this.down(from);
      for (let i = 1; i <= steps; i++) {
        await this.move({ x: from.x + (to.x - from.x) * i / steps, y: from.y + (to.y - from.y) * i / steps });
      }
      await this.up();
    },
  };
  return { ...opened, finger };
}

const state = (page) => page.evaluate(() => ({
  selectedId, n: mics.length, undo: undoStack.length, azimuth, elevation, zoom, panX, panY,
  menu: document.getElementById('micCtxMenu').style.display,
}));

// The audience side in front of the stage, where the sample session has nothing.
const emptyFloor = (page) => clientAt(page, 0, 0, -17);

test('a tap selects a microphone and a finger drags it on the grid as one undoable step', async () => {
  const { page, errors, finger } = await openTouchPage();
  const before = await state(page);
  await finger.tap(await micHead(page, 's5'));
  assert.strictEqual((await state(page)).selectedId, 's5');
  const from = await clientAt(page, 22, 0, 9);
  await finger.drag(from, await clientAt(page, 18, 0, 15));
  const m = await micById(page, 's5');
  assert.ok(Math.abs(m.x - 18) < 0.3 && Math.abs(m.z - 15) < 0.3, JSON.stringify(m));
  assert.strictEqual(Math.round(m.x * 10) / 10, m.x);
  const after = await state(page);
  assert.strictEqual(after.undo, 1);
  assert.deepStrictEqual([after.azimuth, after.elevation], [before.azimuth, before.elevation], 'the camera stays');
  assert.strictEqual(await page.inputValue('#f_x'), m.x.toFixed(1), 'the editor shows the drop point');
  await page.evaluate(() => undo());
  assert.deepStrictEqual([(await micById(page, 's5')).x, (await micById(page, 's5')).z], [22, 9]);
  // A finger that wobbles less than the drag threshold moves nothing and records nothing.
  const head = await micHead(page, 's5');
  await finger.drag(head, { x: head.x + 3, y: head.y + 2 }, 2);
  assert.strictEqual((await state(page)).undo, 0);
  assert.deepStrictEqual(errors, []);
});

test('a finger carries a raised microphone by its head, without a jump', async () => {
  const { page, errors, finger } = await openTouchPage();
  // Surround L hangs 18 ft up, in front of the stage edge.
  const from = await micHead(page, 's6');
  const to = { x: from.x + 20, y: from.y - 20 };
  await finger.drag(from, to, 5);
  const m = await micById(page, 's6');
  const now = await micHead(page, 's6');
  assert.ok(Math.hypot(now.x - to.x, now.y - to.y) < 4, `head at ${JSON.stringify(now)}, finger at ${JSON.stringify(to)}`);
  assert.ok(Math.abs(m.z - -5) < 3, `a 20 px drag is a small move, not a jump: z ${m.z}`);
  assert.strictEqual((await state(page)).undo, 1);
  assert.deepStrictEqual(errors, []);
});

test('holding a finger still on a microphone opens its context menu at the finger', async () => {
  const { page, errors, finger } = await openTouchPage();
  const head = await micHead(page, 's2');
  await finger.down(head);
  await finger.move({ x: head.x + 3, y: head.y });
  await page.clock.runFor(540);
  assert.strictEqual((await state(page)).menu, 'none', 'not yet');
  await page.clock.runFor(20);
  assert.strictEqual((await state(page)).menu, 'block');
  const pos = await page.evaluate(() => {
    const r = document.getElementById('micCtxMenu').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  assert.ok(Math.abs(pos.x - head.x) <= 1 && Math.abs(pos.y - head.y) <= 1, JSON.stringify({ pos, head }));
  await finger.up();
  assert.strictEqual((await state(page)).menu, 'block', 'lifting the finger keeps the menu');
  assert.strictEqual((await state(page)).undo, 0);
  await page.evaluate(() => hideMicCtxMenu());

  // A finger that moves away first drags instead; the menu never opens.
  const head4 = await micHead(page, 's4');
  await finger.down(head4);
  await finger.move({ x: head4.x + 30, y: head4.y + 10 });
  await page.clock.runFor(1000);
  await finger.up();
  assert.strictEqual((await state(page)).menu, 'none');
  assert.strictEqual((await state(page)).undo, 1);
  assert.deepStrictEqual(errors, []);
});

test('a double tap on the empty floor adds one microphone; slow or mixed taps add none', async () => {
  const { page, errors, finger } = await openTouchPage();
  const floor = await emptyFloor(page);
  const cases = [
    ['two quick taps', async () => { await finger.tap(floor); await page.clock.runFor(200); await finger.tap({ x: floor.x + 10, y: floor.y + 5 }); }, 1],
    ['too slow', async () => { await finger.tap(floor); await page.clock.runFor(400); await finger.tap(floor); }, 0],
    ['too far apart', async () => { await finger.tap(floor); await finger.tap({ x: floor.x + 30, y: floor.y }); }, 0],
    ['a microphone first', async () => { await finger.tap(await micHead(page, 's9')); await finger.tap(floor); }, 0],
  ];
  for (const [what, taps, added] of cases) {
    await page.clock.runFor(1000);
    const n = (await state(page)).n;
    await taps();
    assert.strictEqual((await state(page)).n - n, added, what);
  }
  const placed = await page.evaluate(() => mics[mics.length - 1]);
  assert.ok(Math.abs(placed.x) < 2 && Math.abs(placed.z - -17) < 2, 'placed under the second tap: ' + JSON.stringify(placed));
  assert.deepStrictEqual(errors, []);
});

test('one finger on the floor orbits against the mouse direction, or pans with the pan tool', async () => {
  const { page, errors, finger } = await openTouchPage();
  const floor = await emptyFloor(page);
  const start = await state(page);
  await finger.drag(floor, { x: floor.x + 100, y: floor.y + 50 });
  const orbit = await state(page);
  assert.ok(Math.abs(orbit.azimuth - ((start.azimuth - 40 + 360) % 360)) < 1e-6, `azimuth ${orbit.azimuth}`);
  assert.ok(Math.abs(orbit.elevation - Math.min(85, start.elevation + 15)) < 1e-6);
  assert.strictEqual(Number(await page.inputValue('#azimuth')), Math.round(orbit.azimuth), 'the sliders follow');
  assert.strictEqual(Number(await page.inputValue('#elevation')), Math.round(orbit.elevation));
  assert.strictEqual(await page.evaluate(() => _cameraUserSet), true);
  await page.evaluate(() => setTool('pan'));
  const floor2 = await emptyFloor(page);
  await finger.drag(floor2, { x: floor2.x - 60, y: floor2.y + 20 });
  const pan = await state(page);
  assert.deepStrictEqual([pan.panX - orbit.panX, pan.panY - orbit.panY], [-60, 20]);
  assert.strictEqual(pan.azimuth, orbit.azimuth);
  assert.strictEqual(pan.n, start.n, 'no microphone was added');
  assert.deepStrictEqual(errors, []);
});

test('two fingers zoom by the change of their distance, within limits, and pan with their midpoint', async () => {
  const { page, errors, finger } = await openTouchPage();
  const c = await emptyFloor(page);
  const s0 = await state(page);
  const z0 = s0.zoom;
  await finger.down({ x: c.x - 50, y: c.y }, { x: c.x + 50, y: c.y });
  await finger.move({ x: c.x - 75, y: c.y + 10 }, { x: c.x + 75, y: c.y + 10 });
  await finger.move({ x: c.x - 100, y: c.y + 10 }, { x: c.x + 100, y: c.y + 10 });
  await finger.up();
  const s = await state(page);
  assert.ok(Math.abs(s.zoom - Math.min(30, z0 * 2)) < 1e-6, `zoom ${s.zoom} from ${z0}`);
  assert.strictEqual(Number(await page.inputValue('#zoomSlider')), s.zoom);
  assert.deepStrictEqual([s.panX - s0.panX, s.panY - s0.panY], [0, 10], 'the midpoint moved 10 px down');
  for (let i = 0; i < 4; i++) {
    await finger.down({ x: c.x - 10, y: c.y }, { x: c.x + 10, y: c.y });
    await finger.move({ x: c.x - 200, y: c.y }, { x: c.x + 200, y: c.y });
    await finger.up();
  }
  assert.strictEqual((await state(page)).zoom, 30, 'the zoom stops at its limit');
  assert.strictEqual((await state(page)).n, 9, 'two fingers never place a microphone');
  assert.deepStrictEqual(errors, []);
});

test('in placing mode a touch places the microphone where the finger is', async () => {
  const { page, errors, finger } = await openTouchPage();
  await page.evaluate(() => addMic());
  await finger.tap(await clientAt(page, 10, 0, -20));
  const s = await page.evaluate(() => ({ placing: placingMode, last: mics[mics.length - 1], n: mics.length }));
  assert.strictEqual(s.placing, false);
  assert.strictEqual(s.n, 10);
  assert.ok(Math.abs(s.last.x - 10) < 0.3 && Math.abs(s.last.z - -20) < 0.3, JSON.stringify(s.last));
  assert.deepStrictEqual(errors, []);
});

// The stage keeps its room, floor and audience in a canvas of their own while
// nothing they depend on changes. A frame painted from that cache must look
// like one painted from scratch, and the cache must never show a room or view
// that is no longer current.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');
const { openStagePage } = require('../support/stage-page');

let session;
test.before(async () => { session = await startSession(); });
test.after(() => session.close());

// Paints the current state from scratch and from the cache and counts the
// pixels that differ (by more than 2 in a channel). With the cache on, the
// first two frames of a new state build it; the third is copied from it.
function compare(page) {
  return page.evaluate(() => {
    const paint = () => { ctx.save(); _draw(_vw(), _vh()); ctx.restore(); };
    const pixels = () => ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    // Labels settle over a few frames after a change; let them, so that both
    // frames show the same label layout and only the cache could differ.
    _stageCacheOn = false;
    for (let i = 0; i < 12; i++) paint();
    const plain = pixels();
    _stageCacheOn = true;
    paint(); paint(); paint();
    const hit = !!_staticCache && _staticCache.key === _staticKey(_vw(), _vh(), VENUE === 'studio');
    const cached = pixels();
    let differ = 0;
    for (let i = 0; i < plain.length; i += 4) {
      if (Math.abs(plain[i] - cached[i]) > 2 || Math.abs(plain[i + 1] - cached[i + 1]) > 2 || Math.abs(plain[i + 2] - cached[i + 2]) > 2) differ++;
    }
    return { hit, differ };
  });
}

for (const dpr of [1, 2]) {
  test(`a frame from the cache equals a frame painted from scratch, and follows every change (pixel ratio ${dpr})`, async () => {
    const { page, context, errors } = await openStagePage(session, { viewport: { width: 1100, height: 760 }, deviceScaleFactor: dpr });
    const steps = [
      ['the sample session', () => {}],
      ['a chair selected', () => { selectedInstId = INSTRUMENTS[5].id; }],
      ['a chair moved', () => { INSTRUMENTS[5].x += 3; }],
      ['a riser added', () => { INSTRUMENTS[8].riser = { h: 1.5, w: 4, d: 4, a: 0 }; }],
      ['the camera turned', () => { azimuth = 35; elevation = 40; }],
      ['the studio', () => { setVenue('studio', true); }],
      ['instruments hidden', () => { showInstruments = false; }],
    ];
    for (const [what, change] of steps) {
      await page.evaluate(change);
      const { hit, differ } = await compare(page);
      assert.ok(hit, `${what}: the frame was copied from the cache`);
      // Antialiasing of the cached layers may differ in a few pixels; a stale
      // layer (another view, room or size) differs in thousands.
      assert.ok(differ <= 20, `${what}: ${differ} pixels differ`);
    }
    assert.deepStrictEqual(errors, []);
    await context.close();
  });
}

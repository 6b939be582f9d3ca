'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadStage } = require('../support/stage-load');

// A canvas in a pane of the given CSS size; the style sheet gives the canvas
// the pane's height less the toolbar.
function fakeCanvas(paneW, paneH, toolbar = 40) {
  const parent = { clientWidth: paneW, clientHeight: paneH };
  return {
    width: 300, height: 150, style: {}, offsetTop: toolbar, parentElement: parent,
    get clientHeight() { return Math.max(0, parent.clientHeight - toolbar); },
    getBoundingClientRect: () => ({ left: 0, top: toolbar, width: parent.clientWidth, height: parent.clientHeight - toolbar }),
  };
}

function stageWith(dpr, paneW, paneH, extra = {}) {
  const calls = { draw: 0, paint: [] };
  const c = loadStage({
    devicePixelRatio: dpr, innerWidth: 1300, // the harness's window is its global object
    draw() { calls.draw++; },
    _draw(w, h) { calls.paint.push([w, h]); if (extra.paintThrows) throw new Error('boom'); },
  });
  c.__cv = fakeCanvas(paneW, paneH);
  c.__ctx = { save() {}, restore() {} };
  c.run('canvas = __cv; ctx = __ctx');
  return { c, calls };
}

test('the backing store is the CSS size times the pixel ratio, capped at 2', () => {
  const cases = [
    // ratio, pane, backing, _dpr
    [1, [900, 600], [900, 560], 1],
    [2, [900, 600], [1800, 1120], 2],
    [3, [900, 600], [1800, 1120], 2],
    [1.5, [801, 441], [1202, 602], 1.5],
    [0, [900, 600], [900, 560], 1], // no ratio reported
  ];
  for (const [ratio, [w, h], [bw, bh], dpr] of cases) {
    const { c } = stageWith(ratio, w, h);
    c.resizeCanvas();
    const cv = c.__cv;
    assert.deepStrictEqual([cv.width, cv.height, cv.style.width, c.run('_dpr')], [bw, bh, w + 'px', dpr], `ratio ${ratio}`);
    // Everything else works in CSS pixels.
    assert.ok(Math.abs(c._vw() - w) < 1 && Math.abs(c._vh() - (h - 40)) < 1);
  }
});

test('an empty pane falls back to 300 × 360 rather than a zero-sized canvas', () => {
  const { c } = stageWith(1, 0, 0);
  c.resizeCanvas();
  assert.deepStrictEqual([c.__cv.width, c.__cv.height], [300, 360]);
});

test('the first usable resize decides the camera; later ones follow until the user takes it', () => {
  const { c } = stageWith(1, 900, 90); // 50 px high canvas
  c.resizeCanvas();
  assert.strictEqual(c.run('_viewInitialized'), false);
  c.__cv.parentElement.clientHeight = 600; // 560 px canvas
  c.resizeCanvas();
  assert.strictEqual(c.run('_viewInitialized'), true);
  assert.strictEqual(c.run('zoom'), 5);
  // Default framing follows the size while the camera is not user-set…
  c.__cv.parentElement.clientWidth = 500;
  c.__cv.parentElement.clientHeight = 440;
  c.resizeCanvas();
  assert.strictEqual(c.run('zoom'), 3.25);
  // …and stays once the user moved it.
  c.run('_cameraUserSet = true; zoom = 9; azimuth = 40');
  c.__cv.parentElement.clientWidth = 1200;
  c.resizeCanvas();
  assert.deepStrictEqual([c.run('zoom'), c.run('azimuth')], [9, 40]);
});

test('a restored camera is kept, or refitted keeping its angles, on the first usable resize', () => {
  const sin50 = Math.sin(50 * Math.PI / 180);
  // Saved at 1440 × 800, shown in a 1300 × 760 canvas: kept, with the default pan at zoom 5.
  let { c } = stageWith(1, 1300, 800);
  c.run('azimuth = 30; elevation = 60; zoom = 5; panX = 12; _cameraUserSet = true');
  c._restoredCamFrom({ vw: 1440, vh: 800 });
  c.resizeCanvas();
  assert.deepStrictEqual({ ...c.run('({ azimuth, elevation, zoom, panX })') }, { azimuth: 30, elevation: 60, zoom: 5, panX: 12 });
  assert.ok(Math.abs(c.run('panY') - (-0.25 * 760 + 46 * sin50 * 10)) < 1e-9);
  // The same record in a portrait canvas: refitted, only the angles stay.
  ({ c } = stageWith(1, 800, 1240));
  c.run('azimuth = 30; elevation = 60; zoom = 9; panX = 12; _cameraUserSet = true');
  c._restoredCamFrom({ vw: 1440, vh: 800 });
  c.resizeCanvas();
  assert.deepStrictEqual({ ...c.run('({ azimuth, elevation, zoom, panX, _cameraUserSet })') },
    { azimuth: 30, elevation: 60, zoom: 5.5, panX: 0, _cameraUserSet: false });
});

test('resizing paints at once, and falls back to a frame request when painting fails', () => {
  let { c, calls } = stageWith(2, 900, 600);
  c.resizeCanvas();
  assert.deepStrictEqual(calls.paint, [[900, 560]]);
  assert.strictEqual(calls.draw, 0);
  ({ c, calls } = stageWith(1, 900, 600, { paintThrows: true }));
  assert.doesNotThrow(() => c.resizeCanvas());
  assert.strictEqual(calls.draw, 1);
});

test('without a canvas nothing happens and the rectangle is the unit one', () => {
  const c = loadStage();
  assert.doesNotThrow(() => c.resizeCanvas());
  assert.deepStrictEqual({ ...c.getCanvasRect() }, { left: 0, top: 0, width: 1, height: 1 });
});

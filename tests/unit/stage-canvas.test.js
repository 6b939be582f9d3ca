'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openDocument, pastStartup } = require('../support/document');
const { useCanvasRecorder, nextFrame } = require('../support/browser-fakes');
const { waitFor } = require('../support/wait');
const { useFakeClock } = require('../support/ai-fakes');

const TOOLBAR = 40;

// The page with a recording 2D context on its canvas, the stage canvas in a
// pane whose CSS size and pixel ratio the test sets (jsdom lays nothing
// out): the style sheet gives the canvas the pane's height less the toolbar.
// The page's timers run on a pinned clock, which is moved through its start
// before the test begins; the view counts as not yet set up.
async function stagePage(dpr, paneW, paneH) {
  const pane = { dpr, w: paneW, h: paneH };
  let recorder;
  let clock;
  const doc = await openDocument({
    before: (w) => {
      recorder = useCanvasRecorder(w);
      clock = useFakeClock(w);
      Object.defineProperty(w, 'devicePixelRatio', { configurable: true, get: () => pane.dpr });
    },
  });
  await pastStartup(doc, clock);
  const canvas = doc.document.getElementById('stage3d');
  const define = (el, name, get) => Object.defineProperty(el, name, { configurable: true, get });
  define(canvas.parentElement, 'clientWidth', () => pane.w);
  define(canvas.parentElement, 'clientHeight', () => pane.h);
  define(canvas, 'clientHeight', () => Math.max(0, pane.h - TOOLBAR));
  define(canvas, 'offsetTop', () => TOOLBAR);
  doc.run('_viewInitialized = false; _cameraUserSet = false; _restoredCamVp = null');
  return { doc, canvas, pane, recorder };
}

const camera = (doc, names) => ({ ...doc.run(`({ ${names} })`) });


test('the backing store is the CSS size times the pixel ratio, capped at 2', async () => {
  const cases = [
    // ratio, pane, backing, _dpr
    [1, [900, 600], [900, 560], 1],
    [2, [900, 600], [1800, 1120], 2],
    [3, [900, 600], [1800, 1120], 2],
    [1.5, [801, 441], [1202, 602], 1.5],
    [0, [900, 600], [900, 560], 1], // no ratio reported
  ];
  const { doc, canvas, pane } = await stagePage(1, 900, 600);
  try {
    for (const [ratio, [w, h], [bw, bh], dpr] of cases) {
      Object.assign(pane, { dpr: ratio, w, h });
      doc.run('resizeCanvas()');
      assert.deepStrictEqual([canvas.width, canvas.height, canvas.style.width, doc.run('_dpr')], [bw, bh, w + 'px', dpr], `ratio ${ratio}`);
      // Everything else works in CSS pixels.
      assert.ok(Math.abs(doc.run('_vw()') - w) < 1 && Math.abs(doc.run('_vh()') - (h - TOOLBAR)) < 1);
    }
  } finally {
    doc.close();
  }
});

test('an empty pane falls back to 300 × 360 rather than a zero-sized canvas', async () => {
  const { doc, canvas } = await stagePage(1, 0, 0);
  try {
    doc.run('resizeCanvas()');
    assert.deepStrictEqual([canvas.width, canvas.height], [300, 360]);
  } finally {
    doc.close();
  }
});

test('the first usable resize decides the camera; later ones follow until the user takes it', async () => {
  const { doc, pane } = await stagePage(1, 900, 90); // 50 px high canvas
  try {
    doc.run('resizeCanvas()');
    assert.strictEqual(doc.run('_viewInitialized'), false);
    pane.h = 600; // 560 px canvas
    doc.run('resizeCanvas()');
    assert.strictEqual(doc.run('_viewInitialized'), true);
    assert.strictEqual(doc.run('zoom'), 5);
    // Default framing follows the size while the camera is not user-set…
    Object.assign(pane, { w: 500, h: 440 });
    doc.run('resizeCanvas()');
    assert.strictEqual(doc.run('zoom'), 3.25);
    // …and stays once the user moved it.
    doc.run('_cameraUserSet = true; zoom = 9; azimuth = 40');
    pane.w = 1200;
    doc.run('resizeCanvas()');
    assert.deepStrictEqual([doc.run('zoom'), doc.run('azimuth')], [9, 40]);
  } finally {
    doc.close();
  }
});

test('a restored camera is kept, or refitted keeping its angles, on the first usable resize', async () => {
  const sin50 = Math.sin(50 * Math.PI / 180);
  // Saved at 1440 × 800, shown in a 1300 × 760 canvas: kept, with the default pan at zoom 5.
  const kept = await stagePage(1, 1300, 800);
  try {
    kept.doc.run('azimuth = 30; elevation = 60; zoom = 5; panX = 12; _cameraUserSet = true; _restoredCamFrom({ vw: 1440, vh: 800 })');
    kept.doc.run('resizeCanvas()');
    assert.deepStrictEqual(camera(kept.doc, 'azimuth, elevation, zoom, panX'), { azimuth: 30, elevation: 60, zoom: 5, panX: 12 });
    assert.ok(Math.abs(kept.doc.run('panY') - (-0.25 * 760 + 46 * sin50 * 10)) < 1e-9);
  } finally {
    kept.doc.close();
  }
  // The same record in a portrait canvas: refitted, only the angles stay.
  const refitted = await stagePage(1, 800, 1240);
  try {
    refitted.doc.run('azimuth = 30; elevation = 60; zoom = 9; panX = 12; _cameraUserSet = true; _restoredCamFrom({ vw: 1440, vh: 800 })');
    refitted.doc.run('resizeCanvas()');
    assert.deepStrictEqual(camera(refitted.doc, 'azimuth, elevation, zoom, panX, _cameraUserSet'),
      { azimuth: 30, elevation: 60, zoom: 5.5, panX: 0, _cameraUserSet: false });
  } finally {
    refitted.doc.close();
  }
});

test('resizing paints at once, and falls back to a frame request when painting fails', async () => {
  const { doc, canvas, pane, recorder } = await stagePage(2, 900, 600);
  try {
    const calls = recorder.callsOf(canvas);
    const paints = () => doc.run('_stagePaintCount');
    const cleared = () => calls.filter((c) => c[0] === 'clearRect');
    const before = paints();
    calls.length = 0;
    doc.run('resizeCanvas()');
    assert.strictEqual(paints(), before + 1, 'painted during the resize');
    assert.deepStrictEqual(cleared(), [['clearRect', 0, 0, 900, 560]], 'the whole canvas, in CSS pixels');
    assert.ok(calls.some((c) => c[0] === 'setTransform' && c[1] === 2 && c[4] === 2), 'scaled to the pixel ratio');
    assert.strictEqual(doc.run('_rafPending'), false, 'no frame needed');

    // A canvas that fails mid-paint: the resize still completes, and the
    // next frame paints again.
    recorder.failOn = 'clearRect';
    calls.length = 0;
    pane.w = 880;
    assert.doesNotThrow(() => doc.run('resizeCanvas()'));
    assert.strictEqual(doc.run('_rafPending'), true, 'a frame was requested');
    recorder.failOn = null;
    await waitFor('the stage painted once more', () => cleared().length === 1);
    assert.strictEqual(doc.run('_rafPending'), false);
    assert.deepStrictEqual(doc.errors, []);
  } finally {
    doc.close();
  }
});

test('a resize paints only when the size or the view changed; a frame asked for before a paint that showed its state paints nothing more', async () => {
  const { doc, canvas, pane, recorder } = await stagePage(1, 900, 600);
  try {
    const calls = recorder.callsOf(canvas);
    const paints = () => doc.run('_stagePaintCount');
    doc.run('resizeCanvas()');
    const cases = [
      // what changes before the resize, whether it paints
      ['nothing', () => {}, false],
      ['the pixel ratio', () => { pane.dpr = 2; }, true],
      ['nothing again', () => {}, false],
      ['the pane\'s width', () => { pane.w = 700; }, true],
      ['the view, which follows the size until the user sets it', () => doc.run('zoom = 9'), true],
      ['the view, set by the user', () => doc.run('_cameraUserSet = true; zoom = 9'), false],
      ['the pane\'s height, with the view set by the user', () => { pane.h = 500; }, true],
    ];
    for (const [what, change, paints_] of cases) {
      change();
      const before = paints();
      calls.length = 0;
      doc.run('resizeCanvas()');
      assert.strictEqual(paints() - before, paints_ ? 1 : 0, what);
      assert.strictEqual(calls.some((c) => c[0] === 'clearRect'), paints_, `${what}: the canvas painted`);
      assert.strictEqual(doc.run('_rafPending'), false, `${what}: no frame asked for`);
    }
    assert.deepStrictEqual([canvas.width, canvas.height], [1400, 920]);

    // A frame asked for, then a resize that paints at once: the frame has
    // nothing left to show. Asked for after that paint, it paints. (No
    // microphones: their labels would ask for a frame to settle after the
    // resize.)
    doc.run('mics = []; draw()');
    for (let i = 0; i < 4; i++) await nextFrame(doc);
    const before = paints();
    doc.run('draw()');
    pane.w = 800;
    doc.run('resizeCanvas()');
    await nextFrame(doc);
    await nextFrame(doc);
    assert.strictEqual(paints(), before + 1);
    doc.run('draw(); draw()');
    await nextFrame(doc);
    await nextFrame(doc);
    assert.strictEqual(paints(), before + 2);
    assert.deepStrictEqual(doc.errors, []);
  } finally {
    doc.close();
  }
});

test('the start paints the stage once, after the page is parsed and the canvas sized', async () => {
  let recorder;
  const stored = JSON.stringify({
    session: 'Stored', venue: 'hall', panels: [], _v: 4, _savedAt: Date.now() - 60000,
    mics: [1, 2, 3].map((ch) => ({ id: 'm' + ch, ch, name: 'Spot ' + ch, height: 8, x: ch * 3, z: 2, color: '#aa8844' })),
  });
  let clock;
  const doc = await openDocument({
    storage: { orvane_autosave: stored },
    before: (w) => { recorder = useCanvasRecorder(w); clock = useFakeClock(w); },
  });
  try {
    await pastStartup(doc, clock);
    assert.deepStrictEqual([...doc.run('mics.map((m) => m.id)')], ['m1', 'm2', 'm3']);
    const canvas = doc.document.getElementById('stage3d');
    // jsdom lays nothing out: the sized canvas is the fallback 300 × 360.
    // One paint once the page is parsed, and the frame its new labels settle
    // in; none into the canvas before it was sized, none for the resizes
    // that found the size unchanged.
    const calls = recorder.callsOf(canvas);
    const cleared = calls.filter((c) => c[0] === 'clearRect');
    assert.deepStrictEqual(cleared, [['clearRect', 0, 0, 300, 360], ['clearRect', 0, 0, 300, 360]]);
    assert.strictEqual(doc.run('_stagePaintCount'), 2);
    const lastPaint = calls.slice(calls.findLastIndex((c) => c[0] === 'clearRect'));
    assert.deepStrictEqual(lastPaint.filter((c) => c[0] === 'fillText' && /^Spot /.test(c[1])).map((c) => c[1]), ['Spot 1', 'Spot 2', 'Spot 3']);
    assert.deepStrictEqual(doc.errors, []);
  } finally {
    doc.close();
  }
});

test('without a canvas nothing happens and the rectangle is the unit one', async () => {
  const doc = await openDocument();
  try {
    doc.run('canvas = null');
    assert.doesNotThrow(() => doc.run('resizeCanvas()'));
    assert.deepStrictEqual({ ...doc.run('getCanvasRect()') }, { left: 0, top: 0, width: 1, height: 1 });
  } finally {
    doc.close();
  }
});

'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');

const close = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

// The stage camera: the stage's scripts on their markup, without the page's
// start-up, so nothing resizes the canvas but the tests, which give it its
// size directly (jsdom lays nothing out).
let doc;
let stage;
before(async () => {
  doc = await loadWeb({ features: ['stage'] });
  stage = new Proxy({}, { get: (_, name) => doc.run(name) });
});
after(() => doc.close());

// A canvas of w × h CSS pixels at pixel ratio `dpr`.
function setView(w, h, dpr = 1) {
  doc.run(`_dpr = ${dpr}; canvas.width = ${Math.round(w * dpr)}; canvas.height = ${Math.round(h * dpr)}`);
}

test('stageCoordFromMouse undoes project on the floor for many views', () => {
  const views = [
    { w: 900, h: 560, az: 0, el: 50, zoom: 5, panX: 0, panY: 0 },
    { w: 1300, h: 760, az: 90, el: 10, zoom: 2, panX: -40, panY: 120 },
    { w: 800, h: 1200, az: 215.5, el: 85, zoom: 30, panX: 333, panY: -77 },
    { w: 375, h: 500, az: 359.6, el: 33, zoom: 7.25, panX: 0.5, panY: 352.38 },
  ];
  const points = [[0, 0], [-33, 46], [33, 0], [12.5, -43.5], [-8.92, 5.2], [0.01, 1e-3]];
  for (const v of views) {
    setView(v.w, v.h);
    doc.run(`azimuth = ${v.az}; elevation = ${v.el}; zoom = ${v.zoom}; panX = ${v.panX}; panY = ${v.panY}`);
    for (const [x, z] of points) {
      const p = stage.project(x, 0, z);
      const back = stage.stageCoordFromMouse(p.sx, p.sy);
      assert.ok(close(back.x, x, 1e-6) && close(back.z, z, 1e-6), `view ${JSON.stringify(v)} point ${x},${z} came back as ${back.x},${back.z}`);
    }
  }
});

test('project places the stage-edge centre at 42 % of the height and +x to the right', () => {
  setView(1000, 500);
  doc.run('azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = 0');
  const o = stage.project(0, 0, 0);
  assert.deepStrictEqual([o.sx, o.sy, o.depth], [500, 210, 0]);
  const right = stage.project(10, 0, 0);
  assert.ok(close(right.sx, 600)); // 10 ft × 2 × zoom
  const up = stage.project(0, 0, 10);
  assert.ok(up.sy < o.sy && up.depth > 0, 'upstage is up the screen and farther away');
  const high = stage.project(0, 10, 0);
  assert.ok(close(high.sy, 210 - 10 * Math.cos(50 * Math.PI / 180) * 10));
  // Turning half way round: the left side now appears on the right.
  doc.run('azimuth = 180');
  assert.ok(close(stage.project(-10, 0, 0).sx, 600));
});

test('the trigonometry cache follows every change of the angles', () => {
  setView(800, 600);
  doc.run('azimuth = 0; elevation = 50; zoom = 5');
  const a = stage.project(10, 0, 10);
  doc.run('azimuth = 30');
  const b = stage.project(10, 0, 10);
  doc.run('elevation = 20');
  const d = stage.project(10, 0, 10);
  assert.notStrictEqual(a.sx, b.sx);
  assert.notStrictEqual(b.sy, d.sy);
  doc.run('azimuth = 0; elevation = 50');
  assert.deepStrictEqual(stage.project(10, 0, 10), a);
});

test('default view: hall, portrait and the default pan', () => {
  const sin50 = Math.sin(50 * Math.PI / 180);
  const cases = [
    // 900 × 560: fit min(5, 4.91, 6.29) = 4.91 < 5, rounded to 5, centred panY.
    { w: 900, h: 560, zoom: 5, panY: 0.08 * 560 + (48 / 2) * sin50 * 5 * 2 },
    // Portrait 800 × 1200: fit with cap 7 is 5.53, rounded to 5.5.
    { w: 800, h: 1200, zoom: 5.5, panY: 0.08 * 1200 + 24 * sin50 * 5.5 * 2 },
    // Large landscape: zoom 5 with the default pan (back edge at 17 %).
    { w: 1400, h: 900, zoom: 5, panY: -0.25 * 900 + 46 * sin50 * 10 },
    // Small window: the fit takes over and is rounded to a quarter.
    { w: 500, h: 400, zoom: 3.25, panY: 0.08 * 400 + 24 * sin50 * 3.25 * 2 },
  ];
  for (const k of cases) {
    setView(k.w, k.h);
    doc.run('azimuth = 123; elevation = 20; panX = 55');
    stage._applyDefaultView();
    const got = doc.run('({ azimuth, elevation, zoom, panX, panY })');
    assert.strictEqual(got.zoom, k.zoom, `${k.w}×${k.h}`);
    assert.ok(close(got.panY, k.panY, 1e-9), `${k.w}×${k.h} panY ${got.panY} ≠ ${k.panY}`);
    assert.deepStrictEqual([got.azimuth, got.elevation, got.panX], [0, 50, 0]);
  }
  // With the default pan at zoom 5 the back edge of the stage sits at 17 %.
  setView(1400, 900);
  stage._applyDefaultView();
  assert.ok(close(stage.project(0, 0, 46).sy, 0.17 * 900, 1e-9));
});

test('studio frame: the microphones framed and centred', () => {
  setView(1000, 700);
  doc.run("VENUE = 'studio'; INSTRUMENTS.length = 0; PANELS = []; mics = [{ x: -10, z: -20 }, { x: 10, z: -12 }]");
  const f = stage._studioFrame();
  assert.deepStrictEqual([f.xmin, f.xmax, f.zmin, f.zmax], [-14, 14, -24, -4]);
  stage._applyDefaultView();
  const { zoom, panX, panY } = doc.run('({ zoom, panX, panY })');
  assert.strictEqual(zoom, f.zoom);
  assert.strictEqual(zoom % 0.25, 0);
  assert.ok(panX === 0, 'centred across');
  // The frame's centre lands at the canvas centre (no reserve on a wide window).
  const centre = stage.project(f.cx, 0, f.cz);
  assert.ok(close(centre.sx, 500, 1e-9) && close(centre.sy, 350, 1e-9), JSON.stringify(centre));
  // One item is no frame; a hall never has one.
  doc.run('mics = [{ x: 1, z: 1 }]');
  assert.strictEqual(stage._studioFrame(), null);
  doc.run("mics = [{ x: -10, z: -20 }, { x: 10, z: -12 }]; VENUE = 'hall'");
  assert.strictEqual(stage._studioFrame(), null);
});

test('in a studio with microphones the fit reaches the frontmost one', () => {
  doc.run("VENUE = 'studio'; mics = [{ z: -30 }, { z: 5 }]");
  assert.strictEqual(stage._fitZFront(), -34);
  doc.run('mics = [{ z: -100 }]');
  assert.strictEqual(stage._fitZFront(), -44);
  doc.run('mics = [{ z: 10 }]');
  assert.strictEqual(stage._fitZFront(), -8);
  doc.run("VENUE = 'hall'; mics = [{ z: -30 }]");
  assert.strictEqual(stage._fitZFront(), -8);
});

test('stored camera records are read safely', () => {
  doc.run('azimuth = 12; elevation = 40; zoom = 6');
  const cases = [
    [{ azimuth: -30, elevation: 90, zoom: 100 }, { azimuth: 330, elevation: 85, zoom: 30 }],
    [{ azimuth: 725, elevation: 5, zoom: 0 }, { azimuth: 5, elevation: 10, zoom: 6 }],
    [{ azimuth: null, elevation: null, zoom: 1 }, { azimuth: 0, elevation: 10, zoom: 2 }],
    [{ azimuth: 'x', elevation: {}, zoom: 'NaN' }, { azimuth: 12, elevation: 40, zoom: 6 }],
    [{ azimuth: '45', elevation: '60.5', zoom: '7.5' }, { azimuth: 45, elevation: 60.5, zoom: 7.5 }],
    [null, { azimuth: 12, elevation: 40, zoom: 6 }],
    ['camera', { azimuth: 12, elevation: 40, zoom: 6 }],
  ];
  for (const [rec, want] of cases) {
    assert.deepStrictEqual({ ...stage._sanitizeCamera(rec) }, want, JSON.stringify(rec));
  }
});

test('a restored camera fits when orientation and width are close enough', () => {
  const cases = [
    // saved, current, fits
    [[1440, 800], [1300, 760], true],
    [[1440, 800], [800, 1200], false], // portrait now
    [[1440, 800], [2700, 1200], false], // |ln(1440/2700)| = 0.63
    [[1440, 800], [2500, 1200], true], // 0.55
    [[500, 900], [400, 700], true],
  ];
  for (const [[sw, sh], [w, h], fits] of cases) {
    stage._restoredCamFrom({ vw: sw, vh: sh });
    setView(w, h);
    assert.strictEqual(stage._cameraFitsHere(), fits, `${sw}×${sh} → ${w}×${h}`);
  }
  // Without a saved size: too close a zoom for a small canvas does not fit.
  stage._restoredCamFrom({ vw: 0, vh: 700 });
  assert.strictEqual(doc.run('_restoredCamVp'), null);
  setView(900, 560); // fit 4.91
  doc.run('zoom = 4.92');
  assert.strictEqual(stage._cameraFitsHere(), true);
  doc.run('zoom = 5');
  assert.strictEqual(stage._cameraFitsHere(), false);
});

test('refitting keeps the angles and replaces zoom and pan', () => {
  setView(800, 1200);
  doc.run('azimuth = 200; elevation = 30; zoom = 20; panX = 99; _cameraUserSet = true');
  stage._refitKeepingAngles();
  const got = { ...doc.run('({ azimuth, elevation, zoom, panX, _cameraUserSet })') };
  assert.deepStrictEqual(got, { azimuth: 200, elevation: 30, zoom: 5.5, panX: 0, _cameraUserSet: false });
});

test('the camera record carries the angles, zoom and rounded canvas size', () => {
  // 1501 × 1049 device pixels at 1.5: 1000.67 × 699.33 CSS pixels.
  doc.run('_dpr = 1.5; canvas.width = 1501; canvas.height = 1049');
  doc.run('azimuth = 10; elevation = 20; zoom = 3');
  assert.deepStrictEqual(Object.keys(stage._cameraState()), ['azimuth', 'elevation', 'zoom', 'vw', 'vh']);
  assert.deepStrictEqual({ ...stage._cameraState() }, { azimuth: 10, elevation: 20, zoom: 3, vw: 1001, vh: 699 });
});

'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');
const { withStartupWatch, startupResized, micHead } = require('../support/stage-page');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

// Resolves after n animation frames of the page.
function frames(page, n = 2) {
  return page.evaluate((k) => new Promise((resolve) => {
    const step = () => (k-- <= 0 ? resolve() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
}

// Waits until no paint happened for a few frames (labels settle, start-up
// resizes end), bounded so a page that never settles fails the test.
async function settle(page) {
  await page.waitForFunction(() => typeof _stagePaintCount === 'number' && typeof canvas !== 'undefined' && canvas && canvas.height > 200);
  for (let i = 0; i < 60; i++) {
    const before = await page.evaluate(() => _stagePaintCount);
    await frames(page, 4);
    if ((await page.evaluate(() => _stagePaintCount)) === before) return;
  }
  throw new Error('the stage never stopped painting');
}

async function openStage(options = {}) {
  const opened = await session.openPage('/index.html', { ...options, init: withStartupWatch(options.init) });
  await startupResized(opened.page);
  await settle(opened.page);
  return opened;
}

// Share of canvas pixels that differ from the plain background, and how many
// distinct colours the canvas holds.
function canvasStats(page) {
  return page.evaluate(() => {
    const probe = document.createElement('canvas');
    probe.width = canvas.width;
    probe.height = canvas.height;
    const g = probe.getContext('2d');
    g.drawImage(canvas, 0, 0);
    const d = g.getImageData(0, 0, probe.width, probe.height).data;
    const colours = new Set();
    let lit = 0;
    for (let i = 0; i < d.length; i += 4 * 7) {
      colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      if (d[i] + d[i + 1] + d[i + 2] > 90) lit++;
    }
    return { lit: lit / (d.length / 28), colours: colours.size };
  });
}

const SAMPLE_MICS = [
  ['s1', 1, 'Main L', 14, -3.5, 9, '#5599dd'], ['s2', 2, 'Main C', 14, 0, 9, '#5599dd'],
  ['s3', 3, 'Main R', 14, 3.5, 9, '#5599dd'], ['s4', 4, 'Out L', 13, -22, 9, '#5599dd'],
  ['s5', 5, 'Out R', 13, 22, 9, '#5599dd'], ['s6', 6, 'Surr L', 18, -13, -5, '#7799cc'],
  ['s7', 7, 'Surr R', 18, 13, -5, '#7799cc'], ['s8', 8, 'Big AB L', 20, -22, -10, '#8899bb'],
  ['s9', 9, 'Big AB R', 20, 22, -10, '#8899bb'],
].map(([id, ch, name, height, x, z, color]) => ({ id, ch, name, height, x, z, color, stand: 'Suspended / Flown' }));

function useMics(page, list) {
  return page.evaluate((l) => { mics = l.map((m) => ({ ...m })); draw(); }, list);
}

test('the stage paints the hall, sharp on a HiDPI screen', async () => {
  for (const scale of [1, 2]) {
    const { page, errors, context } = await openStage({ viewport: { width: 1300, height: 800 }, deviceScaleFactor: scale });
    const size = await page.evaluate(() => ({ w: canvas.width, h: canvas.height, cw: canvas.clientWidth, ch: canvas.clientHeight, dpr: _dpr }));
    assert.strictEqual(size.dpr, scale);
    assert.strictEqual(size.w, size.cw * scale);
    assert.strictEqual(size.h, size.ch * scale);
    const stats = await canvasStats(page);
    assert.ok(stats.lit > 0.3, `most of the canvas is painted (${stats.lit})`);
    assert.ok(stats.colours > 200, `a real scene, not a flat fill (${stats.colours} colours)`);
    assert.deepStrictEqual(errors.map(String), []);
    await context.close();
  }
});

test('the default view shows the whole stage in hall, portrait and studio windows', async () => {
  const cases = [
    { viewport: { width: 1300, height: 800 }, venue: 'hall' },
    { viewport: { width: 1000, height: 620 }, venue: 'hall' },
    { viewport: { width: 700, height: 1100 }, venue: 'hall' }, // portrait, one column
    { viewport: { width: 1440, height: 900 }, venue: 'studio' },
  ];
  for (const k of cases) {
    const { page, context } = await openStage({ viewport: k.viewport });
    const out = await page.evaluate((venue) => {
      VENUE = venue;
      _cameraUserSet = false;
      _applyDefaultView();
      const corners = [[-33, 0, 0], [33, 0, 0], [-33, 0, 46], [33, 0, 46]];
      if (venue === 'studio') {
        // In the studio the frame is built around what stands in the room.
        const f = _studioFrame();
        return { studio: true, frame: !!f, pts: [[f.xmin, 0, f.zmin], [f.xmax, 0, f.zmin], [f.xmin, 0, f.zmax], [f.xmax, 0, f.zmax]].map(([x, h, z]) => project(x, h, z)), w: _vw(), h: _vh() };
      }
      return { pts: corners.map(([x, h, z]) => project(x, h, z)), w: _vw(), h: _vh(), zoom };
    }, k.venue);
    for (const p of out.pts) {
      assert.ok(p.sx >= 0 && p.sx <= out.w && p.sy >= 0 && p.sy <= out.h,
        `${JSON.stringify(k)}: corner at ${p.sx.toFixed(1)},${p.sy.toFixed(1)} outside ${out.w}×${out.h}`);
    }
    await context.close();
  }
});

test('orbit, pan and wheel zoom follow real mouse input and repaint', async () => {
  const { page, context } = await openStage({ viewport: { width: 1300, height: 800 } });
  await useMics(page, []);
  await settle(page);
  const box = await page.locator('#stage3d').boundingBox();
  // An empty spot of the stage floor in the back left corner, away from the chairs.
  const start = await page.evaluate(() => {
    const r = getCanvasRect();
    const p = project(-30, 0, 42);
    return { x: r.left + p.sx, y: r.top + p.sy };
  });
  assert.ok(start.y > box.y && start.y < box.y + box.height);
  const cam = () => page.evaluate(() => ({ azimuth, elevation, zoom, panX, panY, user: _cameraUserSet, paints: _stagePaintCount,
    sliders: ['azimuth', 'elevation', 'zoomSlider'].map((id) => +document.getElementById(id).value) }));

  const c0 = await cam();
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 50, start.y - 40, { steps: 5 });
  await page.mouse.up();
  await frames(page);
  const c1 = await cam();
  assert.ok(Math.abs(c1.azimuth - (c0.azimuth + 0.4 * 50)) < 1e-6, `azimuth ${c1.azimuth}`);
  assert.ok(Math.abs(c1.elevation - Math.min(85, c0.elevation + 0.3 * 40)) < 1e-6, `elevation ${c1.elevation}`);
  assert.strictEqual(c1.user, true);
  assert.deepStrictEqual(c1.sliders.slice(0, 2), [Math.round(c1.azimuth), Math.round(c1.elevation)]);
  assert.ok(c1.paints > c0.paints);

  // Orbiting can never tip the camera past the limits.
  await page.mouse.move(start.x + 50, start.y - 40);
  await page.mouse.down();
  await page.mouse.move(start.x + 50, start.y - 40 + 2000, { steps: 4 });
  await page.mouse.up();
  assert.strictEqual((await cam()).elevation, 10);

  // Pan with the pan tool, from the default view again.
  await page.evaluate(() => _applyDefaultView());
  await page.click('#btnToolPan');
  const c2 = await cam();
  const q = await page.evaluate(() => { const r = getCanvasRect(); const p = project(-30, 0, 42); return { x: r.left + p.sx, y: r.top + p.sy }; });
  await page.mouse.move(q.x, q.y);
  await page.mouse.down();
  await page.mouse.move(q.x - 30, q.y + 25, { steps: 3 });
  await page.mouse.up();
  const c3 = await cam();
  assert.deepStrictEqual([c3.panX - c2.panX, c3.panY - c2.panY, c3.azimuth], [-30, 25, c2.azimuth]);

  // The middle button pans whatever the tool.
  await page.click('#btnToolOrbit');
  await page.mouse.move(q.x, q.y);
  await page.mouse.down({ button: 'middle' });
  await page.mouse.move(q.x + 12, q.y - 7, { steps: 2 });
  await page.mouse.up({ button: 'middle' });
  const c3b = await cam();
  assert.deepStrictEqual([c3b.panX - c3.panX, c3b.panY - c3.panY, c3b.azimuth], [12, -7, c3.azimuth]);

  // Wheel zoom, clamped to 2..30, shown in the slider.
  await page.mouse.move(q.x, q.y);
  await page.mouse.wheel(0, -250);
  await frames(page);
  const c4 = await cam();
  assert.ok(Math.abs(c4.zoom - Math.min(30, c3b.zoom + 2)) < 1e-9, `zoom ${c4.zoom}`);
  assert.strictEqual(c4.sliders[2], Math.round(c4.zoom * 4) / 4);
  await page.mouse.wheel(0, 100000);
  await frames(page);
  assert.strictEqual((await cam()).zoom, 2);
  await context.close();
});

test('sliders move the camera and mark it as the user\'s', async () => {
  const { page, context } = await openStage();
  await page.locator('#azimuth').fill('90');
  await page.locator('#zoomSlider').fill('12.5');
  const got = await page.evaluate(() => ({ azimuth, zoom, user: _cameraUserSet }));
  assert.deepStrictEqual(got, { azimuth: 90, zoom: 12.5, user: true });
  await context.close();
});

test('many draw calls within one frame give one paint', async () => {
  const { page, context } = await openStage();
  const n = await page.evaluate(() => new Promise((resolve) => {
    const before = _stagePaintCount;
    for (let i = 0; i < 10; i++) draw();
    requestAnimationFrame(() => requestAnimationFrame(() => resolve(_stagePaintCount - before)));
  }));
  assert.strictEqual(n, 1);
  // A second burst after that frame paints once more.
  const again = await page.evaluate(() => new Promise((resolve) => {
    const before = _stagePaintCount;
    for (let i = 0; i < 25; i++) { azimuth = (azimuth + 1) % 360; draw(); }
    requestAnimationFrame(() => requestAnimationFrame(() => resolve(_stagePaintCount - before)));
  }));
  assert.ok(again >= 1 && again <= 2, `one paint, plus at most one label settling frame (${again})`);
  await context.close();
});

test('no two labels overlap for the sample microphones on the default seating', async () => {
  for (const viewport of [{ width: 1300, height: 800 }, { width: 1000, height: 700 }, { width: 1920, height: 1080 }]) {
    const { page, context } = await openStage({ viewport });
    await useMics(page, SAMPLE_MICS);
    await settle(page);
    const { names, sections } = await page.evaluate(() => ({ names: _namePillRects.map((r) => ({ ...r })), sections: _secRects.map((r) => ({ ...r })) }));
    assert.strictEqual(names.length, 9);
    const overlap = (a, b) => Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x) > 0 && Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y) > 0;
    for (let i = 0; i < names.length; i++) {
      for (let j = i + 1; j < names.length; j++) assert.ok(!overlap(names[i], names[j]), `${JSON.stringify(viewport)}: name labels ${i} and ${j} overlap`);
      for (const s of sections) assert.ok(!overlap(names[i], s), `${JSON.stringify(viewport)}: name label ${i} covers a section label`);
    }
    await context.close();
  }
});

test('label settling stops by itself even when labels keep moving', async () => {
  const { page, context } = await openStage();
  // Force every frame to look different from the last: the settling frames
  // must still come to an end.
  const paints = await page.evaluate(async () => {
    const real = _nameRectsDiffer;
    _nameRectsDiffer = () => true;
    const before = _stagePaintCount;
    draw();
    for (let i = 0; i < 20; i++) await new Promise((r) => requestAnimationFrame(r));
    _nameRectsDiffer = real;
    return _stagePaintCount - before;
  });
  assert.ok(paints >= 2 && paints <= 6, `paints ${paints}`);
  await context.close();
});

// Woodwind spots close together: the copy of the oboe's spot lands on the
// oboe's name label and pushes it aside.
const WOODWIND_SPOTS = [['w1', 'Fl', -2, 14], ['w2', 'Ob', 2, 14], ['w3', 'Cl', -2, 16], ['w4', 'Bn', 2, 16], ['w5', 'Hn', 6, 17]]
  .map(([id, name, x, z], i) => ({ id, ch: i + 1, name, x, z, height: 7, color: '#55aa77', stand: 'Tall' }));

test('after Ctrl+D and Ctrl+Z the name labels sit where they sat before, and Redo lays them out as a fresh stage would', async () => {
  const labels = (page) => page.evaluate(() => _namePillRects.map((r) => ({ x: r.x, y: r.y, w: r.w, h: r.h })));
  const { page, context, errors } = await openStage();
  await useMics(page, WOODWIND_SPOTS);
  await settle(page);
  const before = await labels(page);
  const oboe = await micHead(page, 'w2');
  await page.mouse.click(oboe.x, oboe.y);
  await settle(page);
  const oboeSelected = await labels(page);
  await page.keyboard.press('Control+d');
  await settle(page);
  const duplicated = await labels(page);
  assert.strictEqual(duplicated.length, 6);
  assert.ok(before.some((r) => !duplicated.some((d) => d.x === r.x && d.y === r.y)), 'the copy pushed a label aside');

  await page.keyboard.press('Control+z');
  await settle(page);
  assert.deepStrictEqual(await page.evaluate(() => [mics.length, selectedId]), [5, null]);
  assert.deepStrictEqual(await labels(page), before, 'undone: every label back beside its microphone');
  await page.mouse.click(oboe.x, oboe.y);
  await settle(page);
  assert.deepStrictEqual(await labels(page), oboeSelected, 'the oboe selected again, as before the copy');

  // Redo: the labels of the six microphones as a stage that shows them from
  // the start places them.
  await page.keyboard.press('Control+Shift+z');
  await settle(page);
  const redone = await page.evaluate(() => ({ list: mics.map((m) => ({ ...m })), selected: selectedId }));
  assert.deepStrictEqual([redone.list.length, redone.selected], [6, 'w2']);
  const fresh = await openStage();
  await fresh.page.evaluate(({ list, selected }) => { mics = list; selectedId = selected; draw(); }, redone);
  await settle(fresh.page);
  assert.deepStrictEqual(await labels(page), await labels(fresh.page));
  await fresh.context.close();
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('auto-rotation turns a full circle in 27 s and keeps the slider in step', async () => {
  const { page, context } = await openStage();
  // Paused fake time: the interval ticks only when the test moves the clock.
  await page.clock.install({ time: 1e12 });
  await page.clock.pauseAt(1e12 + 60000);
  await page.evaluate(() => { azimuth = 0; });
  await page.click('#btnRotate');
  await page.clock.runFor(13500);
  const half = await page.evaluate(() => ({ azimuth, slider: +document.getElementById('azimuth').value, user: _cameraUserSet }));
  assert.ok(Math.abs(half.azimuth - 180) < 1e-6, `half way ${half.azimuth}`);
  assert.strictEqual(half.slider, 180);
  assert.strictEqual(half.user, false);
  await page.clock.runFor(13500);
  const az = await page.evaluate(() => azimuth);
  assert.ok(Math.min(az, 360 - az) < 1e-6, `a full turn ends at ${az}`);
  await page.click('#btnRotate');
  await page.clock.runFor(3000);
  assert.strictEqual(await page.evaluate(() => azimuth), az);
  await context.close();
});

test('"⌖ Reset" puts back the default view, seating and loaded microphones as one undoable step', async () => {
  const { page, context } = await openStage();
  const out = await page.evaluate(() => {
    _micsLoadedSnapshot = [{ id: 'a', name: 'A', x: 1, z: 2, height: 8 }];
    mics = [{ id: 'a', name: 'A', x: 5, z: 5, height: 8 }, { id: 'b', name: 'B', x: 9, z: 9, height: 8 }];
    INSTRUMENTS.length = 0;
    INSTRUMENTS.push({ id: 'x1', label: 'Solo', section: 'strings', x: 0, z: 5, ww: 2, wd: 2 });
    azimuth = 77; zoom = 20; _cameraUserSet = true;
    resetCamera();
    const after = { mics: mics.map((m) => [m.id, m.x, m.z]), chairs: INSTRUMENTS.length, first: INSTRUMENTS[0].id, azimuth, zoom, user: _cameraUserSet,
      toast: document.body.textContent.includes('View, layout and mic positions reset') };
    const entry = typeof undoStack !== 'undefined' ? undoStack[undoStack.length - 1] : null;
    after.entry = entry && { type: entry.type, micsBefore: entry.micsBefore.length, instBefore: entry.instBefore.length, micsAfter: entry.micsAfter.length, instAfter: entry.instAfter.length };
    // The live snapshot was copied, not shared.
    mics[0].x = 42;
    after.snapshotKept = _micsLoadedSnapshot[0].x;
    if (typeof undo === 'function') {
      undo();
      after.undone = { mics: mics.map((m) => [m.id, m.x, m.z]), chairs: INSTRUMENTS.map((c) => c.id) };
    }
    return after;
  });
  assert.deepStrictEqual(out.mics, [['a', 1, 2]]);
  assert.deepStrictEqual([out.chairs, out.first, out.azimuth, out.user], [89, 'v1a', 0, false]);
  assert.strictEqual(out.snapshotKept, 1);
  assert.strictEqual(out.toast, true);
  assert.deepStrictEqual(out.entry, { type: 'view-reset', micsBefore: 2, instBefore: 1, micsAfter: 1, instAfter: 89 });
  assert.deepStrictEqual(out.undone, { mics: [['a', 5, 5], ['b', 9, 9]], chairs: ['x1'] });
  await context.close();
});

test('the read-out shows names and colours from sessions as text only', async () => {
  const { page, context } = await openStage();
  const out = await page.evaluate(() => {
    window.__pwned = false;
    setCoordDisplay(coordItemParts('<img src=x onerror="window.__pwned=true">Mic', 'red;background:url(x)', 'CL'));
    const el = document.getElementById('coordDisplay');
    const first = { text: el.textContent, imgs: el.querySelectorAll('img').length, color: el.firstChild.style.color };
    setCoordDisplay(coordItemParts('Main L', '#5599dd', '3\' FROM LEFT EDGE'));
    return { first, second: { text: el.textContent, color: el.firstChild.style.color, bold: el.querySelector('b').textContent } };
  });
  await frames(page);
  assert.strictEqual(out.first.imgs, 0);
  assert.strictEqual(out.first.text, '<img src=x onerror="window.__pwned=true">Mic\u00a0 CL');
  assert.strictEqual(out.first.color, '');
  assert.deepStrictEqual(out.second, { text: 'Main L\u00a0 3\' FROM LEFT EDGE', color: 'rgb(85, 153, 221)', bold: '3\' FROM LEFT EDGE' });
  assert.strictEqual(await page.evaluate(() => window.__pwned), false);
  // The idle text: the stage size in feet.
  assert.strictEqual(await page.evaluate(() => idleCoordHTML()), 'Stage <b>66′ × 46′</b>');
  await context.close();
});

test('chairs of custom sections are painted in their own colour, whatever its form', async () => {
  const { page, context } = await openStage();
  const px = await page.evaluate(async () => {
    INST_SECTIONS.choir = { color: 'rgb(0, 200, 0)', label: 'Choir' };
    INST_SECTIONS.odd = { color: 'not a colour', label: 'Odd' };
    INSTRUMENTS.length = 0;
    INSTRUMENTS.push({ id: 'c1', label: 'Choir', section: 'choir', x: -10, z: 20, ww: 6, wd: 6 },
      { id: 'c2', label: 'Odd', section: 'odd', x: 10, z: 20, ww: 6, wd: 6 });
    mics = [];
    draw();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const read = (x, z) => {
      const p = project(x, 0, z);
      return Array.from(ctx.getImageData(Math.round(p.sx * _dpr), Math.round((p.sy + 8) * _dpr), 1, 1).data.slice(0, 3));
    };
    return { choir: read(-10, 20), odd: read(10, 20) };
  });
  assert.ok(px.choir[1] > 150 && px.choir[0] < 120, `green chair, got ${px.choir}`);
  assert.ok(px.odd[0] > 150, `the default gold for an unusable colour, got ${px.odd}`);
  await context.close();
});

test('the add-mic hint makes room for a long read-out', async () => {
  const { page, context } = await openStage({ viewport: { width: 1300, height: 800 } });
  const out = await page.evaluate(() => {
    const hint = document.querySelector('.add-mic-hint');
    setCoordDisplay([{ text: 'A'.repeat(160), bold: true }]);
    const longText = hint.className;
    setCoordDisplay(idleCoordHTML());
    return { longText, idle: hint.className };
  });
  assert.match(out.longText, /hint-compact/);
  assert.doesNotMatch(out.idle, /hint-compact|hint-raised/);
  await context.close();
});

test('crowded plots on narrow canvases show names only for the selection until zoomed in', async () => {
  const { page, context } = await openStage({ viewport: { width: 960, height: 760 } });
  const counts = await page.evaluate(async () => {
    const next = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const list = [];
    for (let i = 0; i < 30; i++) list.push({ id: 'n' + i, ch: i + 1, name: 'Mic ' + i, height: 8, x: -28 + (i % 10) * 6, z: 5 + Math.floor(i / 10) * 12, color: '#5599dd' });
    mics = list;
    const out = { width: _vw() };
    zoom = 5; draw(); await next();
    out.zoom5 = _namePillRects.length;
    selectedId = 'n3'; draw(); await next();
    out.selected = _namePillRects.length;
    zoom = 8; draw(); await next();
    out.zoom8 = _namePillRects.length;
    selectedId = null;
    return out;
  });
  assert.ok(counts.width < 640, `canvas ${counts.width} px wide`);
  assert.deepStrictEqual([counts.zoom5, counts.selected, counts.zoom8], [0, 1, 30]);
  await context.close();
});

#!/usr/bin/env node
// Drawing time of the stage view in headless Chromium: one full frame of the
// hall (default seating, audience) with 9, 64 and 128 labelled microphones at
// pixel ratio 1 and 2, and `project` over a million points.
//   node tools/build-web.mjs && node bench/draw.js [frames]
// "script" is the time to issue one frame's canvas calls; "with raster" also
// waits for the pixels (a one-pixel read-back forces the canvas to rasterise).
// Every figure is measured twice in the same run, interleaved: painting every
// layer each frame (the old way, the cache off) and with the static layers
// kept in their cache; a still camera and an orbiting one.
// Goals (128 microphones, with rasterising): ≤ 8 ms at ratio 1 and ≤ 16 ms at
// ratio 2 with a still camera, ≥ 50 / ≥ 30 paints a second while orbiting.
'use strict';
const { startSession } = require('../tests/support/browser');

const frames = Math.max(20, Number(process.argv[2]) || 200);

// Microphones spread over the stage and the front rows, labelled like a real plot.
function micSet(n) {
  const out = [];
  for (let i = 0; i < n; i++) {
    const col = i % 16;
    const row = Math.floor(i / 16);
    out.push({
      id: 'b' + i, ch: i + 1, name: (i % 3 ? 'Spot ' : 'Main ') + (i + 1), height: 6 + (i % 5) * 2,
      x: -30 + col * 4, z: -12 + row * 7 + (col % 2), color: i % 4 ? '#5599dd' : '#d4894a',
      stand: i % 7 === 0 ? 'Suspended / Flown' : (i % 5 === 0 ? 'Boom' : 'Tall stand'),
    });
  }
  return out;
}

function summary(times) {
  const s = [...times].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return { median: at(0.5), p95: at(0.95) };
}

async function measure(page, list, n) {
  return page.evaluate(({ list, n }) => {
    mics = list;
    const w = _vw();
    const h = _vh();
    const az0 = azimuth;
    const one = (flush, orbit) => {
      if (orbit) azimuth = (azimuth + 1) % 360;
      const t0 = performance.now();
      ctx.save();
      _draw(w, h);
      ctx.restore();
      if (flush) ctx.getImageData(0, 0, 1, 1);
      return performance.now() - t0;
    };
    const out = {};
    for (const on of [false, true]) {
      _stageCacheOn = on;
      for (let i = 0; i < 20; i++) one(true, false); // warm up; labels settle
    }
    for (const key of ['off', 'on']) out[key] = { script: [], raster: [], orbit: [] };
    // Interleaved blocks of ten frames so that both ways see the same load.
    for (let b = 0; b < n / 10; b++) {
      for (const key of ['off', 'on']) {
        _stageCacheOn = key === 'on';
        one(true, false); one(true, false);
        for (let i = 0; i < 10; i++) out[key].script.push(one(false, false));
        ctx.getImageData(0, 0, 1, 1);
        for (let i = 0; i < 10; i++) out[key].raster.push(one(true, false));
        for (let i = 0; i < 10; i++) out[key].orbit.push(one(true, true));
        azimuth = az0;
      }
    }
    _stageCacheOn = true;
    return out;
  }, { list, n });
}

async function main() {
  const session = await startSession();
  const rows = [];
  try {
    for (const dpr of [1, 2]) {
      const { page, context } = await session.openPage('/index.html', { viewport: { width: 1300, height: 800 }, deviceScaleFactor: dpr });
      await page.waitForFunction(() => typeof _draw === 'function' && canvas && canvas.height > 200);
      await page.evaluate(() => new Promise((r) => setTimeout(r, 700)));
      const size = await page.evaluate(() => `${_vw()}×${_vh()} CSS px, backing ${canvas.width}×${canvas.height}`);
      for (const n of [9, 64, 128]) {
        const r = await measure(page, micSet(n), frames);
        rows.push({ dpr, mics: n, size, off: r.off, on: r.on });
      }
      if (dpr === 1) {
        const proj = await page.evaluate(() => {
          const runs = [];
          for (let r = 0; r < 5; r++) {
            let acc = 0;
            const t0 = performance.now();
            for (let i = 0; i < 1e6; i++) {
              const p = project((i % 661) / 10 - 33, (i % 7) * 2, (i % 897) / 10 - 43.5);
              acc += p.sx + p.sy;
            }
            runs.push(performance.now() - t0);
            if (!Number.isFinite(acc)) throw new Error('projection broke');
          }
          runs.sort((x, y) => x - y);
          return runs[2];
        });
        rows.push({ project: proj });
      }
      await context.close();
    }
  } finally {
    await session.close();
  }
  const ms = (v) => v.toFixed(2).padStart(6);
  console.log(`stage frame, ${frames} frames each way, interleaved (headless Chromium, software canvas)`);
  console.log('"every layer" paints the whole scene each frame; "cached" copies the room, floor, audience and chairs');
  console.log('ratio  mics  way           script med  with raster med  p95    orbit med  paints/s   canvas');
  for (const r of rows) {
    if (r.project !== undefined) continue;
    for (const [way, v] of [['every layer', r.off], ['cached     ', r.on]]) {
      const a = summary(v.script); const b = summary(v.raster); const o = summary(v.orbit);
      console.log(`  ${r.dpr}    ${String(r.mics).padStart(4)}  ${way}   ${ms(a.median)}      ${ms(b.median)}      ${ms(b.p95)}  ${ms(o.median)}   ${(1000 / o.median).toFixed(0).padStart(5)}     ${r.size}`);
    }
    const ratio = summary(r.off.raster).median / summary(r.on.raster).median;
    console.log(`                    still frame: cached is ${ratio.toFixed(1)}× faster`);
  }
  const p = rows.find((r) => r.project !== undefined);
  console.log(`project over 1,000,000 points: ${p.project.toFixed(1)} ms (median of 5), ${(p.project * 1e3 / 1e6).toFixed(3)} µs a point`);
  for (const [dpr, goal, fps] of [[1, 8, 50], [2, 16, 30]]) {
    const r = rows.find((x) => x.dpr === dpr && x.mics === 128);
    const still = summary(r.on.raster).median; const orbit = 1000 / summary(r.on.orbit).median;
    console.log(`goal at ratio ${dpr}, 128 microphones: still frame ≤ ${goal} ms — ${still.toFixed(2)} ms (${still <= goal ? 'met' : 'NOT met'}); orbit ≥ ${fps} paints/s — ${orbit.toFixed(0)} (${orbit >= fps ? 'met' : 'NOT met'})`);
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});

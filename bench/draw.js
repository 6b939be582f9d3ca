#!/usr/bin/env node
// Drawing time of the stage view in headless Chromium: one full frame of the
// hall (default seating, audience) with 9, 64 and 128 labelled microphones at
// pixel ratio 1 and 2, and `project` over a million points.
//   node tools/build-web.mjs && node bench/draw.js [frames]
// "script" is the time to issue one frame's canvas calls; "with raster" also
// waits for the pixels (a one-pixel read-back forces the canvas to rasterise).
// Goal: the 128-microphone frame at most 4 ms median at ratio 1.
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
    const one = (flush) => {
      const t0 = performance.now();
      ctx.save();
      _draw(w, h);
      ctx.restore();
      if (flush) ctx.getImageData(0, 0, 1, 1);
      return performance.now() - t0;
    };
    for (let i = 0; i < 20; i++) one(true); // warm up; labels settle
    const script = [];
    const raster = [];
    for (let i = 0; i < n; i++) script.push(one(false));
    ctx.getImageData(0, 0, 1, 1);
    for (let i = 0; i < n; i++) raster.push(one(true));
    return { script, raster };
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
        const { script, raster } = await measure(page, micSet(n), frames);
        const a = summary(script);
        const b = summary(raster);
        rows.push({ dpr, mics: n, size, script: a, raster: b });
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
  console.log(`stage frame, ${frames} frames each (headless Chromium, software canvas)`);
  console.log('ratio  mics   script median   p95    with raster median   p95   canvas');
  for (const r of rows) {
    if (r.project !== undefined) continue;
    console.log(`  ${r.dpr}    ${String(r.mics).padStart(4)}      ${ms(r.script.median)} ${ms(r.script.p95)}          ${ms(r.raster.median)} ${ms(r.raster.p95)}   ${r.size}`);
  }
  const p = rows.find((r) => r.project !== undefined);
  console.log(`project over 1,000,000 points: ${p.project.toFixed(1)} ms (median of 5), ${(p.project * 1e3 / 1e6).toFixed(3)} µs a point`);
  const goal = rows.find((r) => r.dpr === 1 && r.mics === 128);
  console.log(`goal: 128 microphones at ratio 1 ≤ 4 ms median — measured ${goal.raster.median.toFixed(2)} ms with raster, ${goal.script.median.toFixed(2)} ms script: ${goal.raster.median <= 4 ? 'met' : 'NOT met'}`);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});

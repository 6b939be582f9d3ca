#!/usr/bin/env node
// Drawing time of the stage view in headless Chromium: one full frame of the
// hall (default seating, audience) with 9, 64 and 128 labelled microphones at
// pixel ratio 1 and 2, and `project` over a million points.
//   node tools/build-web.mjs && node bench/draw.js [frames]
// "script" is the time to issue one frame's canvas calls; "with raster" also
// waits for the pixels (a one-pixel read-back forces the canvas to rasterise).
// Every figure is measured three ways in the same run, interleaved: painting
// every layer each frame (the cache off), with the static layers kept in
// their cache as before the quicker ways of painting (_stageQuick off), and
// as now (cache and quicker ways on); a still camera and an orbiting one.
// `--each` adds one way per quicker way, with just that one turned off.
// Goals (128 microphones, with rasterising): ≤ 8 ms at ratio 1 and ≤ 16 ms at
// ratio 2 with a still camera, ≥ 50 / ≥ 30 paints a second while orbiting.
'use strict';
const { startSession } = require('../tests/support/browser');
const { openSettledPage, RELEASE_PAGE } = require('./support');

const args = process.argv.slice(2);
const frames = Math.max(20, Number(args.find((a) => /^\d+$/.test(a))) || 200);
const each = args.includes('--each');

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

// ways: [name, cache on, quicker ways off (a list of _stageQuick keys, or 'all')]
async function measure(page, list, n, ways) {
  return page.evaluate(({ list, n, ways }) => {
    mics = list;
    const w = _vw();
    const h = _vh();
    const az0 = azimuth;
    const quick = Object.keys(_stageQuick);
    const set = ([, cache, off]) => {
      _stageCacheOn = cache;
      for (const k of quick) _stageQuick[k] = !(off === 'all' || off.includes(k));
    };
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
    for (const way of ways) {
      set(way);
      for (let i = 0; i < 20; i++) one(true, false); // warm up; labels settle
      out[way[0]] = { script: [], raster: [], orbit: [] };
    }
    // Interleaved blocks of ten frames so that every way sees the same load.
    for (let b = 0; b < n / 10; b++) {
      for (const way of ways) {
        set(way);
        const o = out[way[0]];
        one(true, false); one(true, false);
        for (let i = 0; i < 10; i++) o.script.push(one(false, false));
        ctx.getImageData(0, 0, 1, 1);
        for (let i = 0; i < 10; i++) o.raster.push(one(true, false));
        for (let i = 0; i < 10; i++) o.orbit.push(one(true, true));
        azimuth = az0;
      }
    }
    set(['', true, []]);
    return out;
  }, { list, n, ways });
}

async function main() {
  const session = await startSession({ root: RELEASE_PAGE });
  const rows = [];
  try {
    for (const dpr of [1, 2]) {
      const { page, context } = await openSettledPage(session, () => typeof _draw === 'function' && canvas && canvas.height > 200,
        { viewport: { width: 1300, height: 800 }, deviceScaleFactor: dpr });
      const size = await page.evaluate(() => `${_vw()}×${_vh()} CSS px, backing ${canvas.width}×${canvas.height}`);
      const ways = [['every layer', false, 'all'], ['cached, before', true, 'all'], ['now', true, []]];
      if (each) {
        const keys = await page.evaluate(() => Object.keys(_stageQuick));
        for (const k of keys) ways.push(['now but ' + k + ' off', true, [k]]);
      }
      for (const n of [9, 64, 128]) {
        const r = await measure(page, micSet(n), frames, ways);
        rows.push({ dpr, mics: n, size, ways: r });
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
  console.log('"every layer" paints the whole scene each frame the way it was painted before; "cached, before" copies');
  console.log('the room, floor and audience from their cache; "now" also caches the chairs and paints the rest the quicker ways');
  console.log('ratio  mics  way                       script med  with raster med  p95    orbit med  paints/s   canvas');
  for (const r of rows) {
    if (r.project !== undefined) continue;
    for (const [way, v] of Object.entries(r.ways)) {
      const a = summary(v.script); const b = summary(v.raster); const o = summary(v.orbit);
      console.log(`  ${r.dpr}    ${String(r.mics).padStart(4)}  ${way.padEnd(24)}  ${ms(a.median)}      ${ms(b.median)}      ${ms(b.p95)}  ${ms(o.median)}   ${(1000 / o.median).toFixed(0).padStart(5)}     ${r.size}`);
    }
    const still = (way) => summary(r.ways[way].raster).median;
    const orbit = (way) => summary(r.ways[way].orbit).median;
    console.log(`                    still frame: now ${(still('cached, before') / still('now')).toFixed(1)}× faster than before, ` +
      `${(still('every layer') / still('now')).toFixed(1)}× than every layer; orbit: ${(orbit('cached, before') / orbit('now')).toFixed(1)}× faster than before`);
  }
  const p = rows.find((r) => r.project !== undefined);
  console.log(`project over 1,000,000 points: ${p.project.toFixed(1)} ms (median of 5), ${(p.project * 1e3 / 1e6).toFixed(3)} µs a point`);
  for (const [dpr, goal, fps] of [[1, 8, 50], [2, 16, 30]]) {
    const r = rows.find((x) => x.dpr === dpr && x.mics === 128);
    for (const way of ['cached, before', 'now']) {
      const still = summary(r.ways[way].raster).median; const orbit = 1000 / summary(r.ways[way].orbit).median;
      console.log(`goal at ratio ${dpr}, 128 microphones, ${way.padEnd(14)}: still frame ≤ ${goal} ms — ${still.toFixed(2)} ms (${still <= goal ? 'met' : 'NOT met'}); orbit ≥ ${fps} paints/s — ${orbit.toFixed(0)} (${orbit >= fps ? 'met' : 'NOT met'})`);
    }
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});

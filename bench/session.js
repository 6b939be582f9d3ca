#!/usr/bin/env node
// Large sessions in headless Chromium, through the page's own functions:
//  1. opening a session of 128, 1,000 and 5,000 microphones: applySessionData
//     (records checked, seating, lists rebuilt) until the next frame is ready;
//  2. the app file of that session (the page saved with it inside, as File ▸
//     Save App File writes it): its size and the time from navigation until
//     the page has started and shows all the microphones.
// Goals: a 5,000-mic session opens in ≤ 300 ms; its app file starts in ≤ 2 s.
//   node tools/build-web.mjs && node bench/session.js [runs]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startSession } = require('../tests/support/browser');

const runs = Math.max(3, Number(process.argv[2]) || 5);

function micSet(n) {
  const out = [];
  for (let i = 0; i < n; i++) {
    out.push({
      id: 'b' + i, ch: i + 1, name: (i % 3 ? 'Spot ' : 'Main ') + (i + 1), model: i % 2 ? 'Schoeps MK4' : 'DPA 4006A',
      preamp: 'Neve 1073', gain: 30 + (i % 10), stand: i % 7 ? 'Regular Boom' : 'Suspended / Flown',
      height: 6 + (i % 5) * 2, x: -30 + (i % 60), z: -12 + Math.floor(i / 60) % 50, color: '#5599dd',
      notes: i % 4 ? '' : 'note ' + i,
    });
  }
  return out;
}

function median(a) {
  const s = [...a].sort((x, y) => x - y);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

(async () => {
  const session = await startSession();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-'));
  const rows = [];
  try {
    const { page } = await session.openPage('/index.html', { storage: { orvane_onboarded: '1' } });
    await page.waitForFunction(() => typeof applySessionData === 'function' && mics.length > 0);
    await page.evaluate(() => new Promise((r) => setTimeout(r, 700)));
    for (const n of [128, 1000, 5000]) {
      const times = [];
      for (let r = 0; r < runs; r++) {
        times.push(await page.evaluate(async (list) => {
          const doc = { session: 'Bench', mics: list, venue: 'hall' };
          const t0 = performance.now();
          applySessionData(doc);
          document.body.getBoundingClientRect();
          await new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0)));
          return performance.now() - t0;
        }, micSet(n)));
      }
      const appFile = await page.evaluate(() => _appFileText(_appFileRecord(_liveSession(), Date.now())));
      const starts = [];
      for (let r = 0; r < Math.min(runs, 3); r++) {
        const context = await session.browser.newContext({ viewport: { width: 1300, height: 800 } });
        await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.fulfill({ status: 204, body: '' }));
        await context.route(`${session.origin}/app-file.html`, (route) => route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: appFile }));
        await context.addInitScript(() => localStorage.setItem('orvane_onboarded', '1'));
        const p = await context.newPage();
        await p.goto(`${session.origin}/app-file.html`, { waitUntil: 'commit', timeout: 180000 });
        // Started: the session's microphones are live and a frame has been
        // painted after them (the time is read in the page, from navigation).
        await p.waitForFunction((want) => {
          if (!(typeof mics !== 'undefined' && Array.isArray(mics) && mics.length === want)) return false;
          if (!window.__startedAt) requestAnimationFrame(() => setTimeout(() => { window.__startedAt = performance.now(); }, 0));
          return window.__startedAt;
        }, n, { timeout: 180000, polling: 10 });
        const t = await p.evaluate(() => window.__startedAt);
        starts.push(t);
        await context.close();
      }
      rows.push({ n, open: median(times), bytes: appFile.length, start: median(starts) });
    }
  } finally {
    await session.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`large sessions, median of ${runs} (headless Chromium)`);
  console.log('  mics   open session (apply + lists)   app file size   app file: navigation → started');
  for (const r of rows) {
    console.log(`  ${String(r.n).padStart(5)}   ${r.open.toFixed(0).padStart(8)} ms                  ${(r.bytes / 1e6).toFixed(2).padStart(6)} MB        ${r.start.toFixed(0).padStart(6)} ms`);
  }
  const big = rows.find((r) => r.n === 5000);
  console.log(`goal: 5,000 mics open in ≤ 300 ms — ${big.open.toFixed(0)} ms (${big.open <= 300 ? 'met' : 'NOT met'}); app file starts in ≤ 2 s — ${(big.start / 1000).toFixed(2)} s (${big.start <= 2000 ? 'met' : 'NOT met'})`);
})().catch((err) => { console.error(err); process.exit(1); });

#!/usr/bin/env node
// Large sessions in headless Chromium, through the page's own functions:
//  1. opening a session of 128, 1,000 and 5,000 microphones: applySessionData
//     (records checked, seating, lists rebuilt) until the next frame is ready,
//     and how much of that went to building the two lists and to painting
//     the stage;
//  2. the app file of that session (the page saved with it inside, as File ▸
//     Save App File writes it): its size and the time from navigation until
//     the page has started and shows all the microphones.
// Goals: a 5,000-mic session opens in ≤ 300 ms; its app file starts in ≤ 2 s.
//   node tools/build-web.mjs && node bench/session.js [runs] [--against DIR]
// --against DIR measures another build of the page (a copy of an earlier
// dist/web, say) in the same run, interleaved with this one, and prints the
// two side by side with their ratio.
'use strict';
const path = require('node:path');
const { startSession } = require('../tests/support/browser');
const { median, micSet, openSettledPage, RELEASE_PAGE } = require('./support');

const args = process.argv.slice(2);
const againstAt = args.indexOf('--against');
const against = againstAt >= 0 ? path.resolve(args[againstAt + 1] || '') : null;
const positional = args.filter((a, i) => i !== againstAt && i !== againstAt + 1);
const runs = Math.max(3, Number(positional[0]) || 5);
const SIZES = [128, 1000, 5000];

// The session's microphones stand in rows of sixty across the stage.
const place = (i) => ({ x: -30 + (i % 60), z: -12 + Math.floor(i / 60) % 50 });

// Time spent inside the named page functions (the page's top-level
// functions are properties of its window, so a wrapper takes their place).
function timeInside(groups) {
  window.__spent = window.__spent || {};
  for (const [group, names] of Object.entries(groups)) {
    window.__spent[group] = 0;
    for (const name of names) {
      const f = window[name];
      if (typeof f !== 'function' || f.__timed) continue;
      const timed = function (...a) {
        if (window.__inside) return f.apply(this, a);
        window.__inside = true;
        const t = performance.now();
        try { return f.apply(this, a); } finally {
          window.__inside = false;
          window.__spent[group] += performance.now() - t;
        }
      };
      timed.__timed = true;
      window[name] = timed;
    }
  }
}

const GROUPS = { lists: ['renderMicList', 'renderInputTable'], stage: ['_drawFrame'] };

async function openBuild(root) {
  const session = await startSession({ root: root || RELEASE_PAGE });
  const { page } = await openSettledPage(session, () => typeof applySessionData === 'function' && mics.length > 0,
    { storage: { orvane_onboarded: '1' } });
  await page.evaluate(timeInside, GROUPS);
  return { session, page };
}

async function openOnce(page, list) {
  return page.evaluate(async (mics) => {
    for (const k of Object.keys(window.__spent)) window.__spent[k] = 0;
    const doc = { session: 'Bench', mics, venue: 'hall' };
    const t0 = performance.now();
    applySessionData(doc);
    document.body.getBoundingClientRect();
    await new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0)));
    return { open: performance.now() - t0, lists: window.__spent.lists, stage: window.__spent.stage };
  }, list);
}

async function startOnce(session, appFile, n) {
  const context = await session.browser.newContext({ viewport: { width: 1300, height: 800 } });
  try {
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
    return await p.evaluate(() => window.__startedAt);
  } finally {
    await context.close();
  }
}

(async () => {
  const builds = [{ name: 'this build', root: null }];
  if (against) builds.push({ name: path.basename(against), root: against });
  for (const b of builds) Object.assign(b, await openBuild(b.root), { rows: [] });
  try {
    for (const n of SIZES) {
      const list = micSet(n, place);
      const got = builds.map(() => ({ open: [], lists: [], stage: [], start: [] }));
      for (let r = 0; r < runs; r++) {
        // Interleaved, the first build alternating, on a machine shared with others.
        for (let k = 0; k < builds.length; k++) {
          const i = (r + k) % builds.length;
          const t = await openOnce(builds[i].page, list);
          for (const key of ['open', 'lists', 'stage']) got[i][key].push(t[key]);
        }
      }
      const files = [];
      for (const b of builds) files.push(await b.page.evaluate(() => _appFileText(_appFileRecord(_liveSession(), Date.now()))));
      for (let r = 0; r < Math.min(runs, 3); r++) {
        for (let k = 0; k < builds.length; k++) {
          const i = (r + k) % builds.length;
          got[i].start.push(await startOnce(builds[i].session, files[i], n));
        }
      }
      builds.forEach((b, i) => b.rows.push({
        n, open: median(got[i].open), lists: median(got[i].lists), stage: median(got[i].stage),
        bytes: files[i].length, start: median(got[i].start),
      }));
    }
  } finally {
    for (const b of builds) await b.session.close();
  }
  const ms = (v) => `${v.toFixed(0).padStart(6)} ms`;
  console.log(`large sessions, median of ${runs} (app file: of ${Math.min(runs, 3)}), headless Chromium${builds.length > 1 ? ', interleaved' : ''}`);
  console.log('  build            mics   open session   of which: lists    stage paint   app file size   app file: navigation → started');
  for (let j = 0; j < SIZES.length; j++) {
    for (const b of builds) {
      const r = b.rows[j];
      console.log(`  ${b.name.slice(0, 14).padEnd(14)} ${String(r.n).padStart(6)}   ${ms(r.open)}      ${ms(r.lists)}    ${ms(r.stage)}     ${(r.bytes / 1e6).toFixed(2).padStart(6)} MB       ${ms(r.start)}`);
    }
    if (builds.length > 1) {
      const [a, b] = builds.map((x) => x.rows[j]);
      console.log(`  ${'ratio'.padEnd(14)} ${String(a.n).padStart(6)}   ${(a.open / b.open).toFixed(2).padStart(7)}×      ${(a.lists / b.lists).toFixed(2).padStart(7)}×                    ${(a.bytes / b.bytes).toFixed(2).padStart(6)}×          ${(a.start / b.start).toFixed(2).padStart(7)}×`);
    }
  }
  const big = builds[0].rows.find((r) => r.n === 5000);
  console.log(`goal: 5,000 mics open in ≤ 300 ms — ${big.open.toFixed(0)} ms (${big.open <= 300 ? 'met' : 'NOT met'}); app file starts in ≤ 2 s — ${(big.start / 1000).toFixed(2)} s (${big.start <= 2000 ? 'met' : 'NOT met'})`);
})().catch((err) => { console.error(err); process.exit(1); });

#!/usr/bin/env node
// Interaction costs in headless Chromium:
//  1. a thousand synthetic pointer moves within one microphone drag, sent in
//     bursts of 50 per animation frame: how many paints they cause (goal: one
//     per frame, never one per move) and the script time per move;
//  2. a rebuild of the mic list and the input table with 128 microphones
//     (goal: a few milliseconds, so every edit can afford it).
//   node tools/build-web.mjs && node bench/drag.js [runs]
'use strict';
const { startSession } = require('../tests/support/browser');
const { median, micSet, openSettledPage, RELEASE_PAGE } = require('./support');

const runs = Math.max(5, Number(process.argv[2]) || 40);

// Rows of 16, 4 ft apart, the rows 7 ft apart.
const inRows = (i) => ({ x: -30 + (i % 16) * 4, z: -12 + Math.floor(i / 16) * 7 });

(async () => {
  const session = await startSession({ root: RELEASE_PAGE });
  try {
    const { page } = await openSettledPage(session, () => typeof _stageMouseInstalled !== 'undefined' && _stageMouseInstalled &&
      canvas && canvas.height > 200 && mics.length > 0);

    const drag = await page.evaluate(async () => {
      const cv = canvas;
      const r = cv.getBoundingClientRect();
      const m = mics.find((k) => k.id === 's5');
      const p = project(m.x, 0, m.z);
      const cx = r.left + p.sx * r.width / _vw();
      const cy = r.top + p.sy * r.height / _vh();
      const ev = (type, x, y, buttons) => new MouseEvent(type, { clientX: x, clientY: y, button: 0, buttons, bubbles: true });
      await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
      cv.dispatchEvent(ev('mousedown', cx, cy, 1));
      const paints0 = _stagePaintCount;
      let frames = 0;
      let script = 0;
      for (let i = 0; i < 1000; i += 50) {
        const t0 = performance.now();
        for (let k = i; k < i + 50; k++) cv.dispatchEvent(ev('mousemove', cx - (k % 200), cy - (k % 120), 1));
        script += performance.now() - t0;
        await new Promise((res) => requestAnimationFrame(res));
        frames++;
      }
      await new Promise((res) => requestAnimationFrame(res));
      frames++;
      const paints = _stagePaintCount - paints0;
      cv.dispatchEvent(ev('mouseup', cx, cy, 0));
      return { moves: 1000, frames, paints, scriptPerMoveUs: (script / 1000) * 1000, undo: undoStack.length };
    });
    console.log(`drag: ${drag.moves} moves over ${drag.frames} frames -> ${drag.paints} paints ` +
      `(${drag.paints <= drag.frames ? 'ok' : 'MORE THAN ONE PER FRAME'}), ${drag.scriptPerMoveUs.toFixed(1)} µs script per move, ` +
      `${drag.undo} undo step`);

    const times = await page.evaluate(({ list, n }) => {
      mics = list;
      const out = { micList: [], inputTable: [] };
      for (let i = 0; i < n; i++) {
        let t = performance.now();
        renderMicList();
        out.micList.push(performance.now() - t);
        t = performance.now();
        renderInputTable();
        out.inputTable.push(performance.now() - t);
        document.body.offsetHeight; // include the layout the new markup causes in the next run
      }
      return out;
    }, { list: micSet(128, inRows), n: runs });
    console.log(`128 mics, ${runs} runs: mic list median ${median(times.micList).toFixed(2)} ms ` +
      `(max ${Math.max(...times.micList).toFixed(2)}), input table median ${median(times.inputTable).toFixed(2)} ms ` +
      `(max ${Math.max(...times.inputTable).toFixed(2)})`);
  } finally {
    await session.close();
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});

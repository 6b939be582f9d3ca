#!/usr/bin/env node
// Start-up time of the desktop host under Xvfb, from starting the process to
// the page's first contentful paint, side by side with a bare GTK 3 +
// WebKitGTK 4.1 window that shows a trivial page from a custom scheme
// (bench/bare_window.cpp, built beside the host). The two are started
// alternately after one warm-up each, and the ratio of the medians is printed
// (goal ≤ 1.10×). Then the time to look up and decompress the application
// page in the asset table.
//   node bench/startup.js [runs]      (needs a test build: scripts/build.sh test)
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../tests/support/host');
const { median } = require('./support');

const runs = Math.max(1, Number(process.argv[2]) || 7);

function oneRun(display, binary, marker) {
  const profile = h.makeProfile();
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const proc = spawn(binary, [], {
      env: h.hostEnv(display, profile, { ORVANE_TEST_REPORT_PAINT: '1' }),
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let out = '';
    proc.stdout.on('data', (c) => { out += c; });
    const timer = setTimeout(() => proc.kill('SIGKILL'), 60000);
    proc.on('exit', () => {
      clearTimeout(timer);
      profile.remove();
      const m = new RegExp(`${marker} (-?[\\d.]+)`).exec(out);
      if (!m || Number(m[1]) < 0) reject(new Error(`no first paint reported by ${path.basename(binary)}`));
      else resolve(Number(m[1]) - started);
    });
  });
}

(async () => {
  if (!h.hostIsTestBuild()) {
    console.error(`needs a test build of the host at ${h.HOST}: scripts/build.sh test`);
    process.exit(2);
  }
  const bare = path.join(path.dirname(h.HOST), 'orvane-bare-window');
  const x = await h.startXvfb();
  try {
    const host = () => oneRun(x.display, h.HOST, 'orvane-first-paint-epoch-ms');
    const yardstick = () => oneRun(x.display, bare, 'bare-first-paint-epoch-ms');
    await host();
    await yardstick();
    const times = { host: [], bare: [] };
    for (let i = 0; i < runs; i++) {
      times.host.push(await host());
      times.bare.push(await yardstick());
    }
    const list = (t) => t.map((v) => v.toFixed(0)).join(', ');
    const a = median(times.host); const b = median(times.bare);
    console.log(`start to first paint, ${runs} runs each, interleaved after a warm-up:`);
    console.log(`  Orvane host        median ${a.toFixed(0)} ms (${list(times.host)})`);
    console.log(`  bare GTK+WebKit    median ${b.toFixed(0)} ms (${list(times.bare)})`);
    console.log(`  ratio ${(a / b).toFixed(2)}× — goal ≤ 1.10×: ${a / b <= 1.1 ? 'met' : 'NOT met'}`);
  } finally {
    x.stop();
  }
  const assetBench = path.join(path.dirname(h.HOST), 'orvane-asset-bench');
  if (fs.existsSync(assetBench)) process.stdout.write(execFileSync(assetBench, ['200']).toString());
})().catch((err) => {
  console.error(err.message);
  process.exit(1);
});

#!/usr/bin/env node
// Start-up time of the desktop host under Xvfb: from starting the process to
// the page's first contentful paint (median of several runs), then the time
// to look up and decompress the application page in the asset table.
//   node bench/startup.js [runs]      (needs a test build: scripts/build.sh test)
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../tests/support/host');

const runs = Math.max(1, Number(process.argv[2]) || 7);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function oneRun(display) {
  const profile = h.makeProfile();
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const proc = spawn(h.HOST, [], {
      env: h.hostEnv(display, profile, { ORVANE_TEST_REPORT_PAINT: '1' }),
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let out = '';
    proc.stdout.on('data', (c) => { out += c; });
    const timer = setTimeout(() => proc.kill('SIGKILL'), 60000);
    proc.on('exit', () => {
      clearTimeout(timer);
      profile.remove();
      const m = /orvane-first-paint-epoch-ms (-?[\d.]+)/.exec(out);
      if (!m || Number(m[1]) < 0) reject(new Error('no first paint reported'));
      else resolve(Number(m[1]) - started);
    });
  });
}

(async () => {
  if (!h.hostIsTestBuild()) {
    console.error(`needs a test build of the host at ${h.HOST}: scripts/build.sh test`);
    process.exit(2);
  }
  const x = await h.startXvfb();
  try {
    const times = [];
    for (let i = 0; i < runs; i++) times.push(await oneRun(x.display));
    console.log(`start to first paint: median ${median(times).toFixed(0)} ms over ${runs} runs ` +
                `(${times.map((t) => t.toFixed(0)).join(', ')})`);
  } finally {
    x.stop();
  }
  const assetBench = path.join(path.dirname(h.HOST), 'orvane-asset-bench');
  if (fs.existsSync(assetBench)) process.stdout.write(execFileSync(assetBench, ['200']).toString());
})().catch((err) => {
  console.error(err.message);
  process.exit(1);
});

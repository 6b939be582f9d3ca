#!/usr/bin/env node
// Photo import figures: preparing 24 frames from 24 phone photos of
// 4032 × 3024 in headless Chromium (wall time and the page's peak JS heap),
// and converting one 12 MP HEIC photo (with and without loading the decoder).
// With a test build of the host the HEIC conversion is measured inside
// WebKitGTK too, and beside it Debian's own libheif (heif-convert) as the
// figure a native host command would start from.
//   node tools/build-web.mjs && node bench/media.js [runs]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startSession } = require('../tests/support/browser');
const h = require('../tests/support/host');
const { median, RELEASE_PAGE } = require('./support');

const runs = Math.max(1, Number(process.argv[2]) || 3);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-media-'));

// 24 different 12 MP photos (a busy test pattern, so the JPEGs are of phone size).
function photos() {
  const list = [];
  for (let i = 0; i < 24; i++) {
    const file = path.join(dir, `IMG_${1000 + i}.jpg`);
    execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `testsrc2=s=4032x3024:d=1:r=1,hue=h=${i * 15}`,
      '-frames:v', '1', '-q:v', '3', file]);
    list.push(file);
  }
  return list;
}

function heic12mp() {
  const png = path.join(dir, 'big.png');
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=4032x3024:d=1:r=1', '-frames:v', '1', png]);
  const out = path.join(dir, 'IMG_2000.HEIC');
  execFileSync('heif-enc', ['-q', '80', '-o', out, png], { stdio: 'ignore' });
  return out;
}

// Converts a HEIC photo (base64) to a frame runs + 1 times, the first with
// the decoder's load; the times in ms. It runs in the page, so its source
// text is passed along.
const convertHeic = async (b64, runs) => {
  const bin = atob(b64);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  const file = new File([bytes], 'IMG_2000.HEIC');
  const out = [];
  for (let r = 0; r <= runs; r++) {
    const t0 = performance.now();
    await _imageFileForApi(file);
    out.push(Math.round(performance.now() - t0));
  }
  return out;
};

async function chromiumFigures(session, files, heic) {
  const prepare = [];
  const heaps = [];
  for (let r = 0; r < runs; r++) {
    const { page, context } = await session.openPage('/index.html');
    await page.waitForFunction(() => typeof handleFileList === 'function' && document.readyState === 'complete');
    await page.evaluate(() => openPhotoModal('mics'));
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    await cdp.send('HeapProfiler.collectGarbage');
    let peak = 0;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        const { metrics } = await cdp.send('Performance.getMetrics');
        const used = metrics.find((m) => m.name === 'JSHeapUsedSize').value;
        if (used > peak) peak = used;
        await new Promise((res) => setTimeout(res, 25));
      }
    })();
    const t0 = Date.now();
    await page.setInputFiles('#mediaFileInput', files);
    await page.waitForFunction(() => getAllFrames().length === 24, null, { timeout: 120000, polling: 20 });
    prepare.push(Date.now() - t0);
    sampling = false;
    await sampler;
    heaps.push(peak / 1048576);
    await context.close();
  }
  // The part no preparation can avoid, on the same machine at the same
  // moment: the browser decoding the 24 photos, one after another.
  const { page: basePage, context: baseContext } = await session.openPage('/index.html');
  await basePage.setContent('<input type=file id=f multiple>');
  await basePage.setInputFiles('#f', files);
  const decodeOnly = await basePage.evaluate(async () => {
    const t0 = performance.now();
    for (const file of document.getElementById('f').files) (await createImageBitmap(file)).close();
    return Math.round(performance.now() - t0);
  });
  await baseContext.close();
  const load = os.loadavg()[0].toFixed(1);
  console.log(`24 photos of 4032×3024 → 24 frames (Chromium): median ${median(prepare).toFixed(0)} ms ` +
    `(${prepare.join(', ')}), goal ≤ 3000 ms; ${(median(prepare) / decodeOnly).toFixed(2)}× the ${decodeOnly} ms the ` +
    `browser needs just to decode them one by one (load average ${load} on ${os.cpus().length} CPUs)`);
  console.log(`peak JS heap while preparing: median ${median(heaps).toFixed(0)} MB ` +
    `(${heaps.map((v) => v.toFixed(0)).join(', ')}), goal < 300 MB`);

  const { page, context } = await session.openPage('/index.html');
  await page.waitForFunction(() => typeof _heicToJpeg === 'function');
  const b64 = fs.readFileSync(heic).toString('base64');
  const times = await page.evaluate(({ convert, b64, runs }) => eval(convert)(b64, runs), { convert: String(convertHeic), b64, runs });
  console.log(`HEIC 12 MP → frame (Chromium): first with decoder load ${times[0]} ms; then median ` +
    `${median(times.slice(1)).toFixed(0)} ms (${times.slice(1).join(', ')}), goal ≤ 1500 ms`);
  await context.close();
}

async function hostFigures(heic) {
  const desktop = await h.startDesktop();
  const { session } = desktop;
  try {
    await session.request('POST', '/timeouts', { script: 600000 });
    const times = await session.runAsync(`const [b64, runs, done] = arguments;
      (${convertHeic})(b64, runs).then(done, (e) => done(String(e)));`, fs.readFileSync(heic).toString('base64'), runs);
    if (!Array.isArray(times)) throw new Error(String(times));
    console.log(`HEIC 12 MP → frame (desktop host, WebKitGTK): first with decoder load ${times[0]} ms; then median ` +
      `${median(times.slice(1)).toFixed(0)} ms (${times.slice(1).join(', ')})`);
  } finally {
    await desktop.stop();
  }
  const native = [];
  for (let r = 0; r < runs; r++) {
    const t0 = Date.now();
    execFileSync('heif-convert', ['-q', '92', heic, path.join(dir, 'native.jpg')], { stdio: 'ignore' });
    native.push(Date.now() - t0);
  }
  console.log(`HEIC 12 MP → JPEG with Debian's libheif (heif-convert, full size): median ${median(native).toFixed(0)} ms ` +
    `(${native.join(', ')}), before any transfer of the bytes between page and host`);
}

(async () => {
  const files = photos();
  const heic = heic12mp();
  const session = await startSession({ root: RELEASE_PAGE });
  try {
    await chromiumFigures(session, files, heic);
  } finally {
    await session.close();
  }
  if (h.hostIsTestBuild()) await hostFigures(heic);
  else console.log(`(no test build of the host at ${h.HOST}: host figures skipped)`);
})().catch((err) => {
  console.error(err.message);
  process.exitCode = 1;
}).finally(() => fs.rmSync(dir, { recursive: true, force: true }));

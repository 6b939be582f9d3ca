// The CSV, text and PNG exports as the browser saves them, byte for byte.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startSession } = require('../support/browser');
const { skipUnless } = require('../support/need');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

// A small session whose delays are known: Main L is the automatic reference,
// one mic is 20 ft from it and one 5 ft (17.75 ms / 852 and 4.44 ms / 213 samples at 20 °C, 48 kHz).
const SESSION = [
  { id: 'a', ch: 1, name: 'Main L', model: 'Schoeps MK2H', preamp: 'Neve 1073', gain: 42, stand: 'Suspended / Flown', height: 14, x: -3.5, z: 9, color: '#5599dd', notes: 'Decca tree — L' },
  { id: 'b', ch: 2, name: '=HYPERLINK("http://evil.example","x")', model: 'KM 184', preamp: '', gain: -6, stand: 'Tall boom', height: 14, x: 16.5, z: 9, color: '#c8a96e', notes: 'say "hi"' },
  { id: 'c', ch: '', name: 'Harp', model: '', preamp: 'Grace', gain: '', stand: 'Short boom', height: 9, x: -3.5, z: 9, color: '#c8a96e', notes: '' },
  { id: 'd', ch: 3, name: '@SUM(1)', model: 'MK4', preamp: '', gain: 0, stand: '', height: 6, x: 0, z: -2, color: '#c8a96e', notes: '+cmd' },
];

async function openWith(options = {}) {
  const opened = await session.openPage('/index.html', options);
  await opened.page.waitForFunction(() => typeof exportCSV === 'function' && Array.isArray(mics) && mics.length > 0);
  await opened.page.evaluate((list) => {
    mics = list;
    document.getElementById('sessionName').value = 'Gala  Night';
  }, SESSION);
  return opened;
}

async function download(page, call) {
  const [dl] = await Promise.all([page.waitForEvent('download'), page.evaluate(call)]);
  const file = await dl.path();
  return { name: dl.suggestedFilename(), bytes: fs.readFileSync(file), file };
}

// A microphone in front of the reference (smaller z) has a negative delay.
function expectedDelay(m) {
  const ref = SESSION[0];
  const d = Math.hypot(m.x - ref.x, m.height - ref.height, m.z - ref.z);
  const ms = d / (3.280839895 * (331.3 + 0.606 * 20) / 1000);
  const sign = m.z < ref.z ? -1 : 1;
  return { ms: sign * ms, samples: sign * Math.round(ms * 48000 / 1000) };
}

// The file begins with the UTF-8 byte-order mark.
const CSV = '\uFEFF' + 'Channel,Source,Mic Model,Preamp,Gain (dB),Stand Type,Height (ft),From Left Edge (ft; audience view),From Right Edge (ft; audience view),Depth Onstage (ft),Notes,Delay (ms),Delay (samples @ 48k)\n'
  + '"1","Main L","Schoeps MK2H","Neve 1073","42","Suspended / Flown","14","29.5","36.5","9.0","Decca tree — L","ref","ref"\n'
  + '"2","\'=HYPERLINK(""http://evil.example"",""x"")","KM 184","","-6","Tall boom","14","49.5","16.5","9.0","say ""hi""","17.75","852"\n'
  + `"3","'@SUM(1)","MK4","","0","","6","33.0","33.0","'-2.0 (audience)","'+cmd","${expectedDelay(SESSION[3]).ms.toFixed(2)}","${expectedDelay(SESSION[3]).samples}"\n`
  + '"","Harp","","Grace","","Short boom","9","29.5","36.5","9.0","","4.44","213"\n';

test('the CSV download is the input list in feet, quoted and guarded', async () => {
  const { page } = await openWith({ storage: { orvane_metric: '1' } });
  const got = await download(page, () => exportCSV());
  assert.strictEqual(got.name, 'Gala_Night_input_list.csv');
  assert.deepStrictEqual([...got.bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'the UTF-8 byte-order mark');
  assert.strictEqual(got.bytes.toString('utf8'), CSV);
  // Read back by the app's own table import (as the host hands it a file's
  // text, mark included), the first cell is the header's and not the mark.
  const rows = await page.evaluate((b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    return _parseTable(new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes));
  }, got.bytes.toString('base64'));
  assert.strictEqual(rows[0][0], 'Channel');
  assert.strictEqual(rows[1][10], 'Decca tree — L');
});

test('the text download is the input list in display units', async () => {
  const { page } = await openWith();
  const got = await download(page, () => exportText());
  assert.strictEqual(got.name, 'Gala_Night_input_list.txt');
  const d = expectedDelay(SESSION[3]);
  assert.strictEqual(got.bytes.toString('utf8'),
    'INPUT LIST — Gala  Night\n' + '─'.repeat(60) + '\n\n'
    + 'CH 1    Main L                   Schoeps MK2H        \n'
    + '       Preamp: Neve 1073 | Gain: 42dB | Stand: Suspended / Flown | Height: 14\'0" | Delay: reference\n'
    + '       Position: 3.5\' left of centre  ·  9\' upstage | Decca tree — L\n\n'
    + 'CH 2    =HYPERLINK("http://evil.example","x") KM 184              \n'
    + '       Preamp: — | Gain: -6dB | Stand: Tall boom | Height: 14\'0" | Delay: 17.8 ms · 852\n'
    + '       Position: 16.5\' right of centre  ·  9\' upstage | say "hi"\n\n'
    + 'CH 3    @SUM(1)                  MK4                 \n'
    + `       Preamp: — | Gain: — | Stand: — | Height: 6'0" | Delay: ${d.ms.toFixed(1)} ms · ${d.samples}\n`
    + '       Position: Centreline  ·  2\' into audience | +cmd\n\n'
    + 'CH      Harp                     —                   \n'
    + '       Preamp: Grace | Gain: — | Stand: Short boom | Height: 9\'0" | Delay: 4.44 ms · 213\n'
    + '       Position: 3.5\' left of centre  ·  9\' upstage\n\n');
});

function pngSize(bytes) {
  assert.strictEqual(bytes.toString('latin1', 1, 4), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('the stage image is the stage canvas under a title band scaled by the pixel ratio', async () => {
  for (const ratio of [1, 2]) {
    const { page } = await openWith({ deviceScaleFactor: ratio });
    await page.waitForFunction(() => document.getElementById('stage3d').width > 10);
    const canvas = await page.evaluate(() => [document.getElementById('stage3d').width, document.getElementById('stage3d').height, typeof _dpr === 'number' ? _dpr : 1]);
    const got = await download(page, () => exportStagePng());
    assert.strictEqual(got.name, 'Gala_Night_stage.png');
    assert.deepStrictEqual(pngSize(got.bytes), [canvas[0], canvas[1] + 44 * canvas[2]], `ratio ${ratio}`);
    assert.strictEqual(canvas[2], ratio);
    // The band is the dark title colour at its corner.
    const corner = await page.evaluate(async (b64) => {
      const img = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return [...g.getImageData(1, 1, 1, 1).data];
    }, got.bytes.toString('base64'));
    assert.deepStrictEqual(corner, [0x0a, 0x0d, 0x12, 255]);
  }
});

const soffice = (() => { try { return execFileSync('which', ['soffice'], { encoding: 'utf8' }).trim(); } catch (e) { return ''; } })();

test('LibreOffice opens the downloaded CSV: guarded cells as text, no formula, the dash intact, the negative delay a number', { skip: skipUnless(soffice, 'LibreOffice (soffice) is not installed') }, async () => {
  const { page } = await openWith();
  const got = await download(page, () => exportCSV());
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-csv-'));
  try {
    const src = path.join(dir, 'list.csv');
    fs.copyFileSync(got.file, src);
    // As a user opening the file would: comma, double quote, UTF-8, default cell detection.
    execFileSync(soffice, ['--headless', '-env:UserInstallation=file://' + path.join(dir, 'profile'),
      '--infilter=CSV:44,34,76,1', '--convert-to', 'fods', '--outdir', dir, src], { timeout: 300000, stdio: 'ignore' });
    const sheet = fs.readFileSync(path.join(dir, 'list.fods'), 'utf8');
    assert.doesNotMatch(sheet, /table:formula=/);
    assert.match(sheet, /HYPERLINK\(&quot;http:\/\/evil\.example&quot;,&quot;x&quot;\)/);
    assert.match(sheet, /SUM\(1\)/);
    assert.match(sheet, /-2\.0 \(audience\)/);
    assert.match(sheet, /<text:p>Decca tree — L<\/text:p>/);
    assert.doesNotMatch(sheet, /\uFEFF|â€/, 'the byte-order mark is no part of any cell');
    assert.match(sheet, /<table:table-row[^>]*>\s*<table:table-cell[^>]*>\s*<text:p>Channel<\/text:p>/, 'the first cell is the header');
    const ms = expectedDelay(SESSION[3]).ms.toFixed(2);
    assert.match(sheet, new RegExp(`office:value-type="float" office:value="${ms}"`), 'the negative delay is a number');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

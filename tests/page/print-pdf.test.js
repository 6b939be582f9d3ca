// The mic plot printed to PDF by Chromium: page count, page content, and the
// plan's scale measured on the paper.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startSession } = require('../support/browser');
const { skipUnless } = require('../support/need');
const { pdfWords } = require('../support/pdf');

const hasPoppler = ['pdfinfo', 'pdftoppm', 'pdftotext'].every((tool) => {
  try { execFileSync('which', [tool], { stdio: 'ignore' }); return true; } catch (e) { return false; }
});

let session;
let dir;
test.before(async () => {
  session = await startSession();
  // Not named as the host names its print runs ("orvane-print-"): a host
  // started meanwhile sweeps an empty folder of that name as a run it left.
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-pdf-test-'));
});
test.after(async () => {
  await session.close();
  if (!process.env.KEEP_PRINT_PDF) fs.rmSync(dir, { recursive: true, force: true });
  else console.log(dir);
});

const LOGO = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

// Pixels of a binary PPM (P6) file.
function readPpm(file) {
  const buf = fs.readFileSync(file);
  const head = buf.toString('latin1', 0, 40).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  return { w: +head[1], h: +head[2], data: buf.subarray(head[0].length) };
}

test('the mic plot prints three landscape pages with the plan to its stated scale', { skip: skipUnless(hasPoppler, 'poppler-utils not installed') }, async () => {
  // The tallest page-1 header: a brand with name, contact line and logo.
  const brand = { name: 'Northlight Recording', line: 'tel 555 0100 · desk@northlight.example', logo: LOGO };
  const { page, errors } = await session.openPage('/index.html', {
    init: () => { window.print = () => {}; },
    storage: { orvane_brand: JSON.stringify(brand) },
  });
  await page.waitForFunction(() => typeof printChecked === 'function' && Array.isArray(mics) && mics.length === 9);
  const ratio = await page.evaluate(() => {
    // One stand-mounted spot among the players adds the spot page.
    mics.push({ id: 'sp', ch: 10, name: 'Vln I spot', model: 'KM 184', stand: 'Tall boom', height: 8, x: -6, z: 6, color: '#c8a96e' });
    printChecked('plot');
    return Number(document.querySelector('#_printContent .plot-page svg').getAttribute('data-scale'));
  });
  await page.emulateMedia({ media: 'print' });
  const pdf = path.join(dir, 'plot.pdf');
  await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  assert.match(info, /^Pages:\s+3$/m);
  assert.match(info, /^Page size:\s+792 x 612 pts/m, 'US Letter, landscape');

  const p1 = pdfWords(pdf, 1); const p2 = pdfWords(pdf, 2); const p3 = pdfWords(pdf, 3);
  const has = (ws, t) => ws.some((w) => w.text === t);
  assert.ok(has(p1, 'MIC') && has(p1, 'PLOT') && has(p1, 'CTR'), 'page 1 is the plan');
  assert.ok(has(p2, 'CHANNEL') && has(p2, 'Vln'), 'page 2 is the channel list');
  assert.ok(has(p3, 'SPOT') && has(p3, 'MEASUREMENTS'), 'page 3 is the spot page');

  // Two x-axis labels 20 ft apart must lie 20 ft × 12 in × 72 pt / ratio apart on paper.
  const centre = (t) => { const w = p1.find((x) => x.text === t); return w && (w.x0 + w.x1) / 2; };
  const a = centre("+10'"); const b = centre("+30'");
  assert.ok(a && b, 'grid labels found on page 1');
  const expected = 20 * 12 * 72 / ratio;
  assert.ok(Math.abs((b - a) - expected) / expected < 0.005, `measured ${(b - a).toFixed(2)} pt, scale says ${expected.toFixed(2)} pt`);

  // The whole plan lies between the header and the footer of page 1.
  const first = (t) => p1.find((w) => w.text === t);
  assert.ok(first('Northlight') && first('CTR').y0 > first('Northlight').y1, 'plan below the brand header');
  assert.ok(first("-10'").y1 < first('next').y0, 'plan above the footer');

  // The rendered plan shows its red dimension lines.
  execFileSync('pdftoppm', ['-r', '40', '-f', '1', '-l', '1', pdf, path.join(dir, 'p')]);
  const ppm = readPpm(fs.readdirSync(dir).filter((f) => f.startsWith('p')).map((f) => path.join(dir, f))[0]);
  assert.strictEqual(ppm.w, Math.round(11 * 40));
  let red = 0;
  for (let i = 0; i < ppm.data.length; i += 3) if (ppm.data[i] > 170 && ppm.data[i + 1] < 110 && ppm.data[i + 2] < 110) red++;
  assert.ok(red > 20, `red dimension pixels on page 1: ${red}`);
  assert.deepStrictEqual(errors, []);
});

// Sample session seeded before the page starts, printed to a PDF of Letter
// landscape pages; returns the file and its page count.
async function printPlot(name, setup) {
  const { page, errors } = await session.openPage('/index.html', { init: () => { window.print = () => {}; } });
  await page.waitForFunction(() => typeof printChecked === 'function' && Array.isArray(mics) && mics.length === 9);
  await page.evaluate(setup);
  await page.evaluate(() => printChecked('plot'));
  await page.emulateMedia({ media: 'print' });
  const pdf = path.join(dir, name + '.pdf');
  await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
  assert.deepStrictEqual(errors, []);
  await page.close();
  return { pdf, pages: Number(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }).match(/^Pages:\s+(\d+)$/m)[1]) };
}

test('a long channel list goes on as many pages as it needs, each with its header and a true page number', { skip: skipUnless(hasPoppler, 'poppler-utils not installed') }, async () => {
  const { pdf, pages } = await printPlot('long-list', () => {
    document.getElementById('sessionName').value = 'Mahler 2 Finale';
    for (let ch = 10; ch <= 48; ch++) {
      mics.push({ id: 'x' + ch, ch, name: 'Desk' + ch, model: 'KM 184', stand: 'Tall boom', height: 7, x: -20 + (ch % 10) * 4, z: 2 + Math.floor(ch / 10) * 5, color: '#c8a96e',
        notes: ch % 7 ? '' : 'Watch the bell: cable runs under the riser, gaffer it twice. '.repeat(6) });
    }
  });
  // Plan, at least two list pages, the spot page.
  assert.ok(pages >= 4, `pages: ${pages}`);
  const found = new Set();
  for (let p = 1; p <= pages; p++) {
    const text = pdfWords(pdf, p).map((w) => w.text).join(' ');
    assert.ok(text.includes(`Page ${p} of ${pages}`), `page ${p} says "Page ${p} of ${pages}"`);
    assert.ok(/Mahler 2 Finale|MAHLER 2 FINALE/.test(text), `page ${p} names the session`);
    if (p > 1 && p < pages) {
      assert.ok(text.includes('CHANNEL LIST'), `page ${p} is a channel-list page with its title`);
      for (const m of text.matchAll(/\bDesk(\d+)\b/g)) found.add(Number(m[1]));
    }
  }
  assert.ok(pdfWords(pdf, pages).some((w) => w.text === 'SPOT'), 'the spot page comes last');
  assert.strictEqual(found.size, 39, 'every channel is listed on some page');
});

test('labels and dimension texts never print over other text; a tree on tall stands is dimensioned on page 1', { skip: skipUnless(hasPoppler, 'poppler-utils not installed') }, async () => {
  const spot = () => mics.push({ id: 'sp', ch: 10, name: 'Vln I spot', model: 'KM 184', stand: 'Tall boom', height: 8, x: -6, z: 6, color: '#c8a96e' });
  const cases = [
    { name: 'hall-flown', setup: spot },
    { name: 'hall-stands', setup: () => { for (const m of mics) m.stand = "Manfrotto 12'"; mics.push({ id: 'sp', ch: 10, name: 'Vln I spot', model: 'KM 184', stand: 'Tall boom', height: 8, x: -6, z: 6, color: '#c8a96e' }); } },
    { name: 'studio', setup: () => setVenue('studio') },
  ];
  const overlap = (a, b) => a.x0 < b.x1 - 0.3 && b.x0 < a.x1 - 0.3 && a.y0 < b.y1 - 0.3 && b.y0 < a.y1 - 0.3;
  for (const c of cases) {
    const { pdf, pages } = await printPlot(c.name, c.setup);
    for (const p of [1, pages]) {
      // The white outline under a text reads as a second copy of the same word.
      const ws = pdfWords(pdf, p);
      const clashes = [];
      for (let i = 0; i < ws.length; i++) {
        for (let j = i + 1; j < ws.length; j++) if (ws[i].text !== ws[j].text && overlap(ws[i], ws[j])) clashes.push(`${ws[i].text} × ${ws[j].text}`);
      }
      assert.deepStrictEqual(clashes, [], `${c.name} page ${p}`);
    }
    if (c.name === 'hall-stands') {
      // The 7 ft spacing of Main L/R belongs to page 1, not to the spot page.
      assert.ok(pdfWords(pdf, 1).some((w) => w.text === "7'"), 'the tree spacing is on page 1');
      assert.ok(!pdfWords(pdf, pages).some((w) => w.text === "7'"), 'and not on the spot page');
      const sub = pdfWords(pdf, pages).map((w) => w.text).join(' ');
      assert.match(sub, /Stand-mounted spot mics only — mains dimensioned on page 1/);
    }
  }
});

'use strict';
// Printing from the real host: the paper size and orientation the printout
// asks for, at 100 %, so the plan's stated scale holds on the paper. The
// test build's print-to-file hook goes through GTK's file printer, which has
// another name in each language: in English and in German.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { pdfWords } = require('../support/pdf');
const { PRINT_LOCALES } = require('../support/print-locales');

const hasPoppler = ['pdfinfo', 'pdftotext'].every((tool) => {
  try { execFileSync('which', [tool], { stdio: 'ignore' }); return true; } catch (e) { return false; }
});
const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`)
  || skipUnless(hasPoppler, 'poppler-utils not installed');

for (const locale of PRINT_LOCALES) {
  test.describe(`printing in ${locale.name}`, () => {
    let session;
    let printTarget;
    h.sharedDesktop(test, (desktop) => ({ session } = desktop), {
      skip,
      env: (profile) => {
        printTarget = path.join(profile.base, 'printed.pdf');
        return { ...locale.env, ORVANE_TEST_PRINT_TO: printTarget };
      },
      keepProfile: Boolean(process.env.KEEP_PRINT_PDF),
    });

    // Prints through the page's own print path and waits for the whole PDF.
    async function printed(script) {
      fs.rmSync(printTarget, { force: true });
      const value = await session.run(script);
      await h.waitFor('the printed PDF', () => fs.existsSync(printTarget) && fs.readFileSync(printTarget).includes('%%EOF'), 30000);
      const info = execFileSync('pdfinfo', [printTarget], { encoding: 'utf8' });
      const [, w, hgt] = /^Page size:\s+([\d.]+) x ([\d.]+) pts/m.exec(info);
      return { value, width: +w, height: +hgt, pages: Number(/^Pages:\s+(\d+)/m.exec(info)[1]) };
    }

    test('the mic plot prints landscape at the scale it states', { skip }, async () => {
      const out = await printed(`
        mics.push({ id: 'sp', ch: 10, name: 'Vln I spot', model: 'KM 184', stand: 'Tall boom', height: 8, x: -6, z: 6, color: '#c8a96e' });
        printChecked('plot');
        return Number(document.querySelector('#_printContent .plot-page svg').getAttribute('data-scale'));`);
      const ratio = out.value;
      assert.ok(ratio > 0, `the plan states its scale: ${ratio}`);
      assert.ok(out.width > out.height, `landscape paper, got ${out.width} x ${out.height}`);
      // Whichever the default paper, it is one the plan's scale is made for.
      const paper = `${Math.round(out.width)}x${Math.round(out.height)}`;
      assert.ok(['792x612', '842x595'].includes(paper), `US Letter or A4, got ${paper}`);
      assert.strictEqual(out.pages, 3, 'plan, channel list and spot page');

      // Two x-axis labels 20 ft apart lie 20 ft × 12 in × 72 pt / ratio apart on paper.
      const p1 = pdfWords(printTarget, 1);
      const centre = (t) => { const w = p1.find((wd) => wd.text === t); return w && (w.x0 + w.x1) / 2; };
      const a = centre("+10'");
      const b = centre("+30'");
      assert.ok(a && b, 'grid labels found on page 1');
      const expected = (20 * 12 * 72) / ratio;
      assert.ok(Math.abs((b - a) - expected) / expected < 0.005,
        `measured ${(b - a).toFixed(2)} pt, the plan says 1:${ratio} (${expected.toFixed(2)} pt)`);
      await h.waitFor('the print layer removed', () => session.run("return !document.getElementById('_printContent')"), 35000);
    });

    test('a page that asks for US Letter portrait gets it', { skip }, async () => {
      const out = await printed(`
        openPrintWindow('<html><head><style>@page { size: letter portrait; margin: 0.5in; } .box { width: 7.5in; height: 1in; }</style></head>' +
          '<body><div class="box">LEFTEDGE <span style="float:right">RIGHTEDGE</span></div></body></html>');
        return null;`);
      assert.strictEqual(`${Math.round(out.width)}x${Math.round(out.height)}`, '612x792');
      // 7.5 in of box between 0.5 in margins: at 100 % it spans the paper's width.
      const p1 = pdfWords(printTarget, 1);
      const left = p1.find((w) => w.text === 'LEFTEDGE');
      const right = p1.find((w) => w.text === 'RIGHTEDGE');
      assert.ok(left && right, JSON.stringify(p1));
      assert.ok(Math.abs(left.x0 - 36) < 2, `left edge at the margin, got ${left.x0}`);
      assert.ok(Math.abs(right.x1 - 576) < 2, `right edge at the margin, got ${right.x1}`);
      // What the host set up for printing leaves the page once it is done.
      await h.waitFor('the print width removed', () => session.run("return !document.getElementById('__orvanePrintWidth')"), 10000);
    });
  });
}

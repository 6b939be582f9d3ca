'use strict';
// Printing from the real host as a user does: the platform's print dialog,
// "Print to File", Print. The host runs without its print-to-file hook, so
// every print here goes through the dialog the user sees, and the PDF it
// writes is read back with poppler.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('../support/host');
const { skipUnless } = require('../support/need');

const hasPoppler = ['pdfinfo', 'pdftotext'].every((tool) => {
  try { execFileSync('which', [tool], { stdio: 'ignore' }); return true; } catch (e) { return false; }
});
const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`)
  || skipUnless(hasPoppler, 'poppler-utils not installed');

// How long a user may stay in the dialog: longer than any clean-up timer of
// the page, which must not take the printout away meanwhile.
const STAY_MS = 31000;

let desktop;
let output;
h.sharedDesktop(test, (d) => { desktop = d; }, {
  skip,
  env: (profile) => {
    // The user's Documents folder, where the dialog's "Print to File" puts
    // output.pdf unless told otherwise.
    const home = path.join(profile.base, 'home');
    const documents = path.join(home, 'Documents');
    fs.mkdirSync(documents, { recursive: true });
    fs.mkdirSync(path.join(home, '.config'), { recursive: true });
    fs.writeFileSync(path.join(home, '.config', 'user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
    output = path.join(documents, 'output.pdf');
    // No print server: whatever printers this machine has, the dialog offers
    // "Print to File" alone.
    return { CUPS_SERVER: path.join(profile.base, 'no-print-server.sock') };
  },
});

const run = (script) => desktop.session.run(script);
const layerPresent = () => run("return !!document.getElementById('_printContent')");

// The print dialog of the host, once it is on screen.
function printDialog() {
  return h.waitFor('the print dialog', () => h.fileDialog(desktop.display, 'Print'), 20000);
}

// Chooses the printer "Print to File" (the only one here; the dialog offers
// the one chosen last first) and presses Return,
// which prints. The dialog lists its printers a moment after it shows, and
// keys typed before that do nothing: again until the dialog has gone.
function printToFile() {
  return h.keysUntilGone(desktop.display, 'Print', [['key', 'Down', 'Return']], { everyMs: 500 });
}

async function printedText() {
  await h.waitFor('the printed PDF', () => fs.existsSync(output) && fs.readFileSync(output).includes('%%EOF'), 30000);
  // The print run is over once the page has taken its printout away.
  await h.waitFor('the print layer removed', async () => !(await layerPresent()), 30000);
  const text = execFileSync('pdftotext', ['-layout', output, '-'], { encoding: 'utf8' });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [output], { encoding: 'utf8' }))[1]);
  // Letters are spaced out in places ("M ain L"): compare without blanks.
  return { pages, words: text.replace(/\s+/g, '') };
}

test('the mic plot and the stage plot print through the dialog with what they show', { skip }, async () => {
  await run("mics.push({ id: 'sp', ch: 10, name: 'Vln I spot', model: 'KM 184', stand: 'Tall boom', height: 8, x: -6, z: 6, color: '#c8a96e' }); renderMicList(); return 1");

  fs.rmSync(output, { force: true });
  await run("printChecked('plot'); return 1");
  await printToFile();
  const plot = await printedText();
  assert.strictEqual(plot.pages, 3, 'plan, channel list and spot page');
  for (const word of ['MICPLOT', 'MainL', 'MainC', 'MainR', 'OutL', 'BigABR', 'VlnIspot']) {
    assert.ok(plot.words.includes(word), `the mic plot shows ${word}`);
  }

  fs.rmSync(output, { force: true });
  await run('printStagePlot(); return 1');
  await printToFile();
  const stage = await printedText();
  assert.ok(stage.pages >= 1);
  for (const word of ['STAGEPLOT', 'Timp', 'Harp1']) {
    assert.ok(stage.words.includes(word), `the stage plot shows ${word}`);
  }
});

test('a user who stays in the dialog still prints the input list', { skip }, async () => {
  fs.rmSync(output, { force: true });
  await run("printChecked('list'); return 1");
  await printDialog();
  await h.delay(STAY_MS);
  assert.ok(await layerPresent(), 'the printout is still in the page while the dialog is open');
  await printToFile();
  const list = await printedText();
  for (const word of ['INPUTLIST', 'MainL', 'SurrR', 'VlnIspot']) {
    assert.ok(list.words.includes(word), `the input list shows ${word}`);
  }
});

test('cancelling the dialog prints nothing and says nothing', { skip }, async () => {
  fs.rmSync(output, { force: true });
  await run("printChecked('plot'); return 1");
  await h.keysUntilGone(desktop.display, 'Print', [['key', 'Escape']]);
  await h.waitFor('the print layer removed', async () => !(await layerPresent()), 10000);
  assert.ok(!fs.existsSync(output));
  assert.deepStrictEqual(await run("return [...document.querySelectorAll('.toast')].map((t) => t.textContent)"), []);
});

'use strict';
// Where the host's file dialogs start, seen as a user sees it: pressing Enter
// in the save dialog saves the proposed name into the folder it shows. A
// fresh start shows the desktop's Documents folder (here named as a German
// desktop names it), then the folder of the session last saved or opened;
// exports do not move it. And a file that cannot be read says why.
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../support/host');
const { skipUnless } = require('../support/need');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);

let x;
let session;
let base;
let documents;
h.sharedDesktop(test, (desktop) => ({ x, session } = desktop), {
  skip,
  env: (profile) => {
    base = profile.base;
    const home = path.join(base, 'home');
    documents = path.join(home, 'Dokumente');
    fs.mkdirSync(documents);
    fs.mkdirSync(path.join(home, '.config'));
    fs.writeFileSync(path.join(home, '.config', 'user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"\n');
    return {};
  },
});

const folder = (...parts) => {
  const dir = path.join(base, ...parts);
  fs.mkdirSync(dir, { recursive: true });
  return dir;
};

// Starts a save or open from the page; `settled` waits for its outcome.
async function start(expr) {
  await session.run(`window.__outcome = undefined; Promise.resolve(${expr}).then((r) => { window.__outcome = { r }; }, (e) => { window.__outcome = { e: String(e) }; });`);
  return () => h.waitFor(`${expr} to settle`, () => session.run('return window.__outcome'));
}

// Saves with Enter alone: the proposed name, in the folder the dialog shows.
async function saveWithEnter(expr) {
  const settled = await start(expr);
  await h.keysUntilGone(x.display, 'Save', [['key', 'Return']]);
  return settled();
}

async function saveTo(expr, filePath) {
  const settled = await start(expr);
  await h.answerFileDialog(x.display, 'Save', filePath);
  return settled();
}

async function openPath(filePath) {
  const settled = await start('loadSession()');
  await h.answerFileDialog(x.display, 'Open', filePath);
  return settled();
}

const errorNotices = () => session.run("return [...document.querySelectorAll('#toast-container .toast-err .toast-text')].map((t) => t.textContent)");

test('save dialogs start in Documents, then in the folder of the session last saved or opened', { skip }, async () => {
  await session.run("document.getElementById('sessionName').value = 'Mahler 2'");
  assert.deepStrictEqual(await saveWithEnter('saveSessionHtml()'), { r: 'saved' });
  assert.ok(fs.existsSync(path.join(documents, 'Mahler_2.html')), 'a fresh start saves into the Documents folder');

  const gala = folder('plots', 'gala');
  assert.deepStrictEqual(await saveTo('saveSession()', path.join(gala, 'Mahler_2_orvane.json')), { r: 'saved' });
  // An export elsewhere is no session: the next dialog still starts with the session.
  const exports = folder('exports');
  await saveTo('exportCSV()', path.join(exports, 'input list.csv'));
  await h.waitFor('the CSV export', () => fs.existsSync(path.join(exports, 'input list.csv')));
  assert.deepStrictEqual(await saveWithEnter('saveSessionHtml()'), { r: 'saved' });
  assert.ok(fs.existsSync(path.join(gala, 'Mahler_2.html')), 'saved beside the session just saved');
  assert.ok(!fs.existsSync(path.join(exports, 'Mahler_2.html')));

  // Opening a session moves the dialogs to its folder.
  const tour = folder('tour');
  fs.copyFileSync(path.join(gala, 'Mahler_2_orvane.json'), path.join(tour, 'Bruckner 7.json'));
  assert.deepStrictEqual(await openPath(path.join(tour, 'Bruckner 7.json')), { r: true });
  await saveWithEnter('exportText()');
  const added = await h.waitFor('the text export', () => fs.readdirSync(tour).find((n) => n !== 'Bruckner 7.json'));
  assert.match(added, /_input_list\.txt$/, 'the text export lands beside the opened session');
  assert.deepStrictEqual(fs.readdirSync(exports), ['input list.csv']);
  // The open dialog starts there too: a bare name typed into it is found there.
  fs.copyFileSync(path.join(tour, 'Bruckner 7.json'), path.join(tour, 'Dvorak 8.json'));
  assert.deepStrictEqual(await openPath('Dvorak 8.json'), { r: true });
  assert.deepStrictEqual(await errorNotices(), []);
});

test('a table file that is gone when it is read says it could not be read', { skip }, async () => {
  const gone = path.join(folder('tables'), 'gala input list.csv');
  // Typed into the dialog, the path of a file that is no longer there goes to
  // the host's read, as a file deleted after it was chosen does.
  assert.ok(!fs.existsSync(gone));
  assert.deepStrictEqual(await openPath(gone), { r: false });
  const said = await errorNotices();
  assert.ok(said.includes("Couldn't read gala input list.csv: the file no longer exists."), said.join(' | '));
  assert.ok(!said.some((t) => t.includes('No channel rows')), said.join(' | '));

  // A pipe named like a table: no file to read.
  const pipe = path.join(base, 'tables', 'season.csv');
  execFileSync('mkfifo', [pipe]);
  await session.run("document.getElementById('toast-container').replaceChildren()");
  assert.deepStrictEqual(await openPath(pipe), { r: false });
  assert.deepStrictEqual(await errorNotices(), ["Couldn't read season.csv: it is a folder or a device, not a file."]);
});

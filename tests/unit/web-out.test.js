'use strict';
// Each kind of build has its own web output, and a new build replaces the
// old one without a moment in which a reader finds no folder or half a tree.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { webOut, currentTree, newTree, publishTree, builtFrom, pruneTrees, KEEP_REPLACED_MS } = require('../../tools/web-out');

function tempDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-web-out-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// A tree beside outDir holding one page that says `n`.
function writeTree(outDir, n) {
  const tree = newTree(outDir);
  fs.mkdirSync(path.join(tree, 'fonts'));
  fs.writeFileSync(path.join(tree, 'fonts', 'fonts.css'), `/* ${n} */`);
  fs.writeFileSync(path.join(tree, 'index.html'), `<!DOCTYPE html><title>${n}</title>` + 'x'.repeat(64 * 1024) + '</html>');
  return tree;
}

test('the release and test kinds write to folders of their own, and no other kind exists', () => {
  assert.strictEqual(path.relative(path.resolve(__dirname, '..', '..'), webOut('release')), path.join('dist', 'web'));
  assert.strictEqual(path.relative(path.resolve(__dirname, '..', '..'), webOut('test')), path.join('dist', 'web-test'));
  assert.throws(() => webOut('debug'), /unknown build kind "debug"/);
});

test('a reader opening the page while builds replace it always finds a whole page', async (t) => {
  const outDir = path.join(tempDir(t), 'web');
  publishTree(writeTree(outDir, 0), outDir);
  // The reader runs on a thread of its own, as another process would.
  const reader = new Worker(`
    const fs = require('node:fs');
    const { parentPort, workerData } = require('node:worker_threads');
    let reads = 0, stop = false;
    const problems = [];
    parentPort.on('message', () => { stop = true; });
    (function loop() {
      for (let i = 0; i < 200; i++) {
        try {
          const text = fs.readFileSync(workerData.file, 'utf8');
          if (!/^<!DOCTYPE html><title>\\d+<\\/title>x+<\\/html>$/.test(text)) problems.push('half a page: ' + text.length);
        } catch (err) {
          problems.push(err.code);
        }
        reads++;
      }
      if (stop) parentPort.postMessage({ reads, problems: problems.slice(0, 5), count: problems.length });
      else setImmediate(loop);
    })();
  `, { eval: true, workerData: { file: path.join(outDir, 'index.html') } });
  const result = new Promise((resolve, reject) => {
    reader.once('message', resolve);
    reader.once('error', reject);
  });
  await new Promise((r) => setTimeout(r, 20));
  for (let n = 1; n <= 150; n++) publishTree(writeTree(outDir, n), outDir);
  reader.postMessage('stop');
  const { reads, problems, count } = await result;
  await reader.terminate();
  assert.ok(reads > 150, `the reader read ${reads} times`);
  assert.deepStrictEqual({ count, problems }, { count: 0, problems: [] });
  assert.match(fs.readFileSync(path.join(outDir, 'index.html'), 'utf8'), /<title>150</);
  assert.strictEqual(fs.readFileSync(path.join(currentTree(outDir), 'fonts', 'fonts.css'), 'utf8'), '/* 150 */');
});

test('a folder written by an earlier build gives way to the new tree', (t) => {
  const outDir = path.join(tempDir(t), 'web');
  fs.mkdirSync(outDir);
  fs.writeFileSync(path.join(outDir, 'index.html'), 'old');
  publishTree(writeTree(outDir, 1), outDir);
  assert.ok(fs.lstatSync(outDir).isSymbolicLink());
  assert.match(fs.readFileSync(path.join(outDir, 'index.html'), 'utf8'), /<title>1</);
  assert.deepStrictEqual(fs.readdirSync(path.dirname(outDir)).filter((n) => !n.startsWith('.web-')), ['web']);
});

test('replaced trees stay while a reader may still use them, then go; the current one and others stay', (t) => {
  const dir = tempDir(t);
  const outDir = path.join(dir, 'web');
  const first = writeTree(outDir, 1);
  publishTree(first, outDir);
  const second = writeTree(outDir, 2);
  publishTree(second, outDir);
  // A tree a build is still writing, the test kind's output, and a failed
  // build's link beside them.
  const writing = newTree(outDir);
  const testOut = path.join(dir, 'web-test');
  publishTree(writeTree(testOut, 3), testOut);
  fs.symlinkSync(path.basename(writing), `${writing}.link`);
  const names = () => fs.readdirSync(dir).sort();
  const before = names();
  assert.ok(before.includes(path.basename(first)), 'just replaced: kept');

  pruneTrees(outDir, { now: Date.now() + KEEP_REPLACED_MS / 2 });
  assert.deepStrictEqual(names(), before);

  pruneTrees(outDir, { now: Date.now() + KEEP_REPLACED_MS + 1000 });
  const after = names();
  assert.ok(!after.includes(path.basename(first)), 'replaced long ago: removed');
  assert.ok(!after.includes(`${path.basename(writing)}.link`), "a failed build's link: removed");
  assert.ok(after.includes(path.basename(second)), 'current: kept');
  assert.ok(after.includes('web') && after.includes('web-test'), after.join(' '));
  assert.ok(after.includes(path.basename(currentTree(testOut))), "the other kind's tree: kept");
  assert.match(fs.readFileSync(path.join(outDir, 'index.html'), 'utf8'), /<title>2</);
});

test('a tree comes with the key of what it was built from, and the key goes with the tree', (t) => {
  const outDir = path.join(tempDir(t), 'web');
  const names = () => fs.readdirSync(path.dirname(outDir)).sort();
  assert.strictEqual(builtFrom(outDir), null, 'no tree yet');
  publishTree(writeTree(outDir, 1), outDir);
  assert.strictEqual(builtFrom(outDir), null, 'a tree published without a key');
  const second = writeTree(outDir, 2);
  publishTree(second, outDir, { key: 'k2' });
  assert.strictEqual(builtFrom(outDir), 'k2');
  const third = writeTree(outDir, 3);
  publishTree(third, outDir, { key: 'k3' });
  assert.strictEqual(builtFrom(outDir), 'k3');

  // A replaced tree keeps its key while readers may use it; the current one
  // keeps its key for good.
  pruneTrees(outDir, { now: Date.now() + KEEP_REPLACED_MS / 2 });
  assert.ok(names().includes(`${path.basename(second)}.key`), names().join(' '));
  pruneTrees(outDir, { now: Date.now() + KEEP_REPLACED_MS + 1000 });
  assert.deepStrictEqual(names(), [path.basename(third), `${path.basename(third)}.key`, 'web']);
  assert.strictEqual(builtFrom(outDir), 'k3');
});

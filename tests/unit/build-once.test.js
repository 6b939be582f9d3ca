'use strict';
// The test processes that need one built thing at once (the page tests' test
// page, the unit tests' pages) build it once between them.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile, execFileSync } = require('node:child_process');
const { buildOnce } = require('../support/build-once');

// A process that asks for `dir`/built: its build takes a moment and notes
// itself in `dir`/builds.
const ASKER = `
  const fs = require('node:fs');
  const { buildOnce } = require(${JSON.stringify(require.resolve('../support/build-once'))});
  const dir = process.argv[1];
  const file = dir + '/built';
  buildOnce({
    lock: dir + '/lock',
    what: 'the thing',
    built: () => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : undefined),
    make: async () => {
      fs.appendFileSync(dir + '/builds', process.pid + '\\n');
      await new Promise((resolve) => setTimeout(resolve, 300));
      fs.writeFileSync(file + '.part', 'made by ' + process.pid);
      fs.renameSync(file + '.part', file);
      return fs.readFileSync(file, 'utf8');
    },
  }).then((answer) => process.stdout.write(answer));
`;

function ask(dir) {
  return new Promise((resolve, reject) => {
    execFile(process.execPath, ['-e', ASKER, dir], (err, stdout) => (err ? reject(err) : resolve(stdout)));
  });
}

test('processes that ask at once build once and all get what was built; a dead builder\'s lock is taken over', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-build-once-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const answers = await Promise.all([ask(dir), ask(dir), ask(dir)]);
  const builds = fs.readFileSync(path.join(dir, 'builds'), 'utf8').trim().split('\n');
  assert.strictEqual(builds.length, 1, builds.join(' '));
  assert.deepStrictEqual(answers, Array(3).fill(`made by ${builds[0]}`));
  assert.ok(!fs.existsSync(path.join(dir, 'lock')));

  // A builder that died holding the lock.
  fs.rmSync(path.join(dir, 'built'));
  const dead = Number(execFileSync(process.execPath, ['-p', 'process.pid'], { encoding: 'utf8' }));
  fs.writeFileSync(path.join(dir, 'lock'), String(dead));
  const after = await ask(dir);
  const again = fs.readFileSync(path.join(dir, 'builds'), 'utf8').trim().split('\n');
  assert.strictEqual(again.length, 2);
  assert.strictEqual(after, `made by ${again[1]}`);
});

// One build for the test processes that need the same built thing at once
// (every test file runs in a process of its own, several at a time): the
// first to need it builds it while the others wait for its lock to go, then
// find it built; a builder that died leaves a lock that the next one takes
// over.
'use strict';
const fs = require('node:fs');
const { waitFor } = require('./wait');

// Building the page takes seconds, a few minutes on a machine under heavy load.
const BUILD_WAIT_MS = 10 * 60 * 1000;

function lockIsStale(lock) {
  let pid;
  let stat;
  try {
    pid = Number(fs.readFileSync(lock, 'utf8'));
    stat = fs.statSync(lock);
  } catch (err) {
    return false;
  }
  // A lock without its owner's id yet is being taken right now.
  if (!pid) return Date.now() - stat.mtimeMs > 60 * 1000;
  try {
    process.kill(pid, 0);
    return false;
  } catch (err) {
    return err.code === 'ESRCH';
  }
}

// Answers what `built()` answers once it answers something other than
// undefined: at once when the thing is built already, else after `make()`
// built it, here or in another process holding `lock` (a file path) meanwhile.
// `built` is asked again once the lock is held, so what another process
// finished building just then is not built twice. `what` names the thing
// in the message of a wait that timed out.
async function buildOnce({ lock, built, make, what }) {
  for (;;) {
    const found = await built();
    if (found !== undefined) return found;
    let fd;
    try {
      fd = fs.openSync(lock, 'wx');
    } catch (err) {
      if (err.code !== 'EEXIST') throw err;
      await waitFor(`${what}, which another test process builds (${lock})`, () => lockIsStale(lock) || !fs.existsSync(lock), BUILD_WAIT_MS);
      if (lockIsStale(lock)) fs.rmSync(lock, { force: true });
      continue;
    }
    try {
      fs.writeSync(fd, String(process.pid));
      fs.closeSync(fd);
      const meanwhile = await built();
      if (meanwhile !== undefined) return meanwhile;
      return await make();
    } finally {
      fs.rmSync(lock, { force: true });
    }
  }
}

module.exports = { buildOnce };

// A small disk that fills up, for the tests of what happens on a full disk: a
// tmpfs mounted in a mount namespace of its own (`unshare`, no root needed).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

// Whether this machine lets a process mount a tmpfs in a namespace of its own.
function canMountTmpfs() {
  const r = spawnSync('unshare', ['--user', '--map-root-user', '--mount', 'sh', '-c',
    'd=$(mktemp -d) && mount -t tmpfs -o size=1m tmpfs "$d" && umount "$d"; s=$?; rmdir "$d"; exit $s'], { stdio: 'ignore' });
  return r.status === 0;
}

// Fills the disk under `folder` to the last byte with a file named "filler".
function fillDisk(folder) {
  const fd = fs.openSync(path.join(folder, 'filler'), 'a');
  try {
    for (const size of [1 << 20, 64 << 10, 4096, 1]) {
      const chunk = Buffer.alloc(size, 1);
      try { for (;;) fs.writeSync(fd, chunk); } catch (err) { if (err.code !== 'ENOSPC') throw err; }
    }
  } finally {
    fs.closeSync(fd);
  }
}

// A launcher for WebKitWebDriver (the Driver's `launcher`) under which the
// driver, and every host it starts, see `folder` (which must exist) as a
// tmpfs of `size` ("16m") of its own; with `readOnly`, mounted read-only.
function tmpfsLauncher(folder, size, { readOnly = false } = {}) {
  const remount = readOnly ? ' && mount -o remount,ro "$0"' : '';
  return (driverArgs) => ['unshare', '--user', '--map-root-user', '--mount', 'sh', '-c',
    `mount -t tmpfs -o size=${size},mode=700 tmpfs "$0"${remount} && exec "$@"`, folder, ...driverArgs];
}

// `folder`, a tmpfs of tmpfsLauncher's, as the test reaches it: through the
// driver's root.
function seenBy(driver, folder) {
  return path.join('/proc', String(driver.proc.pid), 'root', folder);
}

module.exports = { canMountTmpfs, fillDisk, tmpfsLauncher, seenBy };

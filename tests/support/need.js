// What a test needs from the machine (a tool, a test build of the host).
// On a developer's machine a missing piece skips the test with its reason;
// under CI it fails the run, so a layer that cannot run never passes silently.
'use strict';

function skipUnless(ok, reason) {
  if (ok) return false;
  if (process.env.CI) throw new Error(`${reason}; under CI every test layer must run`);
  return reason;
}

module.exports = { skipUnless };

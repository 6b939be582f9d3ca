// The one way the tests wait for something outside their control (a page, a
// process, a server, a window): poll a condition until it holds. What runs on
// a pinned clock is moved by the clock instead.
'use strict';

const MAX_PAUSE_MS = 100;

// Polls `check` (which may answer a promise) until it answers something
// truthy, and answers that. The first check is at once, the next after 5 ms,
// then after pauses of a tenth of the time waited so far, at most 100 ms: a
// condition that soon holds is seen soon, and a long wait polls lightly.
// After `timeoutMs` it fails naming what was awaited and for how long;
// `what` is a text, or a function (it may be async) whose text is asked for
// only then, to say how far things got. A check that throws ends the wait
// with its error.
async function waitFor(what, check, timeoutMs = 15000) {
  const started = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    const waited = Date.now() - started;
    if (waited >= timeoutMs) {
      const described = typeof what === 'function' ? await what() : what;
      throw new Error(`timed out after ${formatMs(timeoutMs)} waiting for ${described}`);
    }
    const pause = Math.min(MAX_PAUSE_MS, Math.max(5, waited / 10), timeoutMs - waited);
    await new Promise((resolve) => setTimeout(resolve, pause));
  }
}

function formatMs(ms) {
  return ms >= 1000 ? `${ms / 1000} s` : `${ms} ms`;
}

module.exports = { waitFor };

// A clock the test moves, for a page driven through WebDriver (the desktop
// host's web view, which has no clock of Playwright's): from install() on,
// the page's timers (setTimeout, setInterval) run when the test moves the
// clock past their time, in the order they fall due, instead of when the wall
// clock gets there; restore() hands the timers still pending back to the
// page's own clock, each due when what is left of its time has passed.
'use strict';

const INSTALL = `
  if (window.__testClock) return 1;
  const own = { setTimeout: window.setTimeout.bind(window), clearTimeout: window.clearTimeout.bind(window),
    setInterval: window.setInterval.bind(window), clearInterval: window.clearInterval.bind(window) };
  const timers = new Map();
  // Numbered far from the page's own, so that neither is taken for the other.
  let next = 2 ** 30;
  let now = 0;
  const add = (fn, ms, args, every) => {
    const id = next++;
    timers.set(id, { at: now + Math.max(0, Number(ms) || 0), fn, args, every });
    return id;
  };
  const remove = (id) => { timers.delete(id); };
  window.setTimeout = (fn, ms, ...args) => add(fn, ms, args, 0);
  window.setInterval = (fn, ms, ...args) => add(fn, ms, args, Math.max(1, Number(ms) || 0));
  window.clearTimeout = remove;
  window.clearInterval = remove;
  const run = (t) => { try { if (typeof t.fn === 'function') t.fn(...t.args); } catch (err) { /* as from a timer */ } };
  window.__testClock = {
    advance(ms) {
      const end = now + ms;
      for (;;) {
        let due = null;
        for (const entry of timers) if (entry[1].at <= end && (!due || entry[1].at < due[1].at)) due = entry;
        if (!due) break;
        const [id, t] = due;
        now = t.at;
        if (t.every) t.at += t.every;
        else timers.delete(id);
        run(t);
      }
      now = end;
    },
    restore() {
      const moved = new Map();
      for (const [id, t] of timers) {
        const rest = t.at - now;
        moved.set(id, t.every
          ? own.setTimeout(() => { moved.set(id, own.setInterval(() => run(t), t.every)); run(t); }, rest)
          : own.setTimeout(() => { moved.delete(id); run(t); }, rest));
      }
      timers.clear();
      const clear = (id) => {
        if (!moved.has(id)) return own.clearTimeout(id);
        own.clearTimeout(moved.get(id));
        own.clearInterval(moved.get(id));
        moved.delete(id);
      };
      Object.assign(window, { setTimeout: own.setTimeout, setInterval: own.setInterval, clearTimeout: clear, clearInterval: clear });
      delete window.__testClock;
    },
  };
  return 1;`;

function installPageClock(session) {
  return session.run(INSTALL);
}

// WebDriver's own time limit for each script it runs is a timer of the page
// too: the clock moves on at most STEP_MS a script, well within that limit.
const STEP_MS = 10000;

async function advancePageClock(session, ms) {
  for (let left = ms; left > 0; left -= STEP_MS) {
    await session.run('window.__testClock.advance(arguments[0]); return 1', Math.min(STEP_MS, left));
  }
}

function restorePageClock(session) {
  return session.run('if (window.__testClock) window.__testClock.restore(); return 1');
}

module.exports = { installPageClock, advancePageClock, restorePageClock };

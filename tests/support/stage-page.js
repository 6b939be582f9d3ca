// Shared steps of the microphone and stage-interaction browser tests: open
// the page with the sample session and wait for the stage to settle, and turn
// stage positions (feet) into the client points a real mouse uses.
'use strict';

// Runs in the page before its scripts: counts the start-up's delayed resizes
// of the stage (the timers set with one of STARTUP_DELAYS.resizes while the
// page loads) as they are set and as they run.
function watchStartupResizes() {
  const setTimer = window.setTimeout;
  const resizes = { set: 0, ran: 0 };
  window.__startupResizes = resizes;
  window.setTimeout = function setTimeout(fn, ms, ...args) {
    let delayed = false;
    try {
      delayed = typeof fn === 'function' && document.readyState !== 'complete' && STARTUP_DELAYS.resizes.includes(ms);
    } catch (err) {
      // The start-up's delays are not declared yet.
    }
    if (!delayed) return setTimer.call(window, fn, ms, ...args);
    resizes.set++;
    return setTimer.call(window, (...a) => {
      try {
        fn(...a);
      } finally {
        resizes.ran++;
      }
    }, ms, ...args);
  };
}

// openPage's `init` with the watch above run first.
function withStartupWatch(init) {
  const own = typeof init === 'function' ? `(${init})();` : (init || '');
  return `(${watchStartupResizes})();\n${own}`;
}

// Resolves once every delayed start-up resize has run: only then are stage
// positions stable. The page must have been opened with withStartupWatch
// and without a pinned clock.
function startupResized(page) {
  return page.waitForFunction(() => window.__startupResizes.set >= STARTUP_DELAYS.resizes.length
    && window.__startupResizes.ran === window.__startupResizes.set);
}

async function openStagePage(session, options = {}) {
  const opened = await session.openPage('/index.html', { ...options, init: withStartupWatch(options.init) });
  const { page } = opened;
  await page.waitForFunction(() => typeof _stageMouseInstalled !== 'undefined' && _stageMouseInstalled &&
    typeof canvas !== 'undefined' && canvas && canvas.height > 200 && mics.length > 0);
  await startupResized(page);
  await page.waitForFunction(() => new Promise((resolve) => {
    const a = JSON.stringify(project(0, 0, 0));
    requestAnimationFrame(() => requestAnimationFrame(() => resolve(JSON.stringify(project(0, 0, 0)) === a)));
  }));
  return opened;
}

// The client point of a stage position (x, height, z in feet).
function clientAt(page, x, h, z) {
  return page.evaluate(([px, ph, pz]) => {
    const r = canvas.getBoundingClientRect();
    const p = project(px, ph, pz);
    return { x: r.left + p.sx * r.width / _vw(), y: r.top + p.sy * r.height / _vh() };
  }, [x, h, z]);
}

// The client point of a microphone's head, where a user would grab it.
async function micHead(page, id) {
  const m = await page.evaluate((mid) => mics.find((k) => k.id === mid), id);
  return clientAt(page, m.x, m.height || 8, m.z);
}

function micById(page, id) {
  return page.evaluate((mid) => {
    const m = mics.find((k) => k.id === mid);
    return m ? { ...m } : null;
  }, id);
}

async function dragMouse(page, from, to, { steps = 8, shift = false } = {}) {
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  if (shift) await page.keyboard.up('Shift');
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
}

function toastTexts(page) {
  return page.evaluate(() => [...document.querySelectorAll('.toast')].map((t) => t.textContent));
}

module.exports = { withStartupWatch, startupResized, openStagePage, clientAt, micHead, micById, dragMouse, toastTexts };

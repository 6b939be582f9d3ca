// What the benchmarks share: the median of their runs, a plot of many
// microphones, and the application page opened and settled in the browser.
'use strict';
const { webOut } = require('../tools/web-out');

// The benchmarks in the browser measure the page as it ships: the release
// build's web output (`node tools/build-web.mjs`), not the test build's.
const RELEASE_PAGE = webOut('release');

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// n microphones with every field of the lists filled in; `place(i)` gives
// the i-th one's { x, z } on the stage.
function micSet(n, place) {
  const out = [];
  for (let i = 0; i < n; i++) {
    out.push({
      id: 'b' + i, ch: i + 1, name: (i % 3 ? 'Spot ' : 'Main ') + (i + 1), model: i % 2 ? 'Schoeps MK4' : 'DPA 4006A',
      preamp: 'Neve 1073', gain: 30 + (i % 10), stand: i % 7 ? 'Regular Boom' : 'Suspended / Flown',
      height: 6 + (i % 5) * 2, ...place(i), color: '#5599dd',
      notes: i % 4 ? '' : 'note ' + i,
    });
  }
  return out;
}

// Opens the application page in a browser session (tests/support/browser.js)
// and waits until `ready` holds in it and the start-up's delayed steps are
// past.
async function openSettledPage(session, ready, options) {
  const opened = await session.openPage('/index.html', options);
  await opened.page.waitForFunction(ready);
  await opened.page.evaluate(() => new Promise((r) => setTimeout(r, 700)));
  return opened;
}

module.exports = { median, micSet, openSettledPage, RELEASE_PAGE };

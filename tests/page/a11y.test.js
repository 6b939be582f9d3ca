'use strict';
// Accessibility of the main screens, desktop and phone, checked with axe-core:
// no serious or critical violation anywhere a user spends time.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { startSession, animationsEnded } = require('../support/browser');
const { withStartupWatch, startupResized } = require('../support/stage-page');

const AXE = path.join(__dirname, '..', '..', 'node_modules', 'axe-core', 'axe.min.js');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

// A session long enough that the lists build only the part in view.
async function longSession(page, tab) {
  await page.evaluate((key) => {
    const list = Array.from({ length: 600 }, (_, i) => ({ id: 'm' + i, ch: i + 1, name: 'Source ' + i, x: (i % 40) - 20, z: 5, notes: i % 4 ? '' : 'note' }));
    applySessionData({ session: 'Long', mics: list, venue: 'hall' });
    switchTab(key);
  }, tab);
  await itemsInView(page, tab);
  await page.evaluate((key) => { const sc = document.getElementById('tab-' + key); sc.scrollTop = sc.scrollHeight / 2; }, tab);
  await itemsInView(page, tab);
}

// The list of the tab has built items where it shows.
function itemsInView(page, tab) {
  return page.waitForFunction((key) => {
    const sc = document.getElementById('tab-' + key);
    const view = sc.getBoundingClientRect();
    const [top, bottom] = [Math.max(view.top, 0), Math.min(view.bottom, innerHeight)];
    return [...sc.querySelectorAll('[data-mic-id]')].some((el) => {
      const r = el.getBoundingClientRect();
      return r.bottom > top && r.top < bottom;
    });
  }, tab);
}

const SCREENS = [
  ['the stage and mic list', async () => {}],
  ['the mic editor', async (page) => page.evaluate(() => selectMic('s2'))],
  ['the input list', async (page) => page.click('#tab-btn-export')],
  ['the Stage Plot tab', async (page) => page.click('#tab-btn-stageplot')],
  ['the Settings dialog', async (page) => page.evaluate(() => openSettings())],
  ['a long mic list, scrolled', async (page) => longSession(page, 'mics')],
  ['a long input list, scrolled', async (page) => longSession(page, 'export')],
];

const DEVICES = [
  ['desktop', { viewport: { width: 1320, height: 860 } }],
  ['phone', { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true }],
];

async function seriousViolations(page) {
  await page.addScriptTag({ path: AXE });
  return page.evaluate(async () => {
    const r = await axe.run(document, { resultTypes: ['violations'] });
    return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 4).map((n) => n.target.join(' ')).join(', ')}`);
  });
}

for (const [device, options] of DEVICES) {
  test(`no serious or critical axe violations on the main screens (${device})`, async () => {
    const found = [];
    for (const [screen, open] of SCREENS) {
      const { page, context, errors } = await session.openPage('/index.html', { ...options, init: withStartupWatch() });
      await page.waitForFunction(() => typeof mics !== 'undefined' && mics.length > 0);
      await startupResized(page);
      await open(page);
      await animationsEnded(page);
      for (const v of await seriousViolations(page)) found.push(`${screen}: ${v}`);
      assert.deepStrictEqual(errors, []);
      await context.close();
    }
    assert.deepStrictEqual(found, []);
  });
}

'use strict';
// The welcome dialog of a first start, in a browser whose automation markers
// are masked (otherwise the dialog stays away and every check would pass
// without it).
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { startSession } = require('../support/browser');

const AXE = path.resolve(__dirname, '..', '..', 'node_modules', 'axe-core', 'axe.min.js');
const START = new Date('2026-05-04T10:00:00Z').getTime();
const SAMPLE_IDS = ['s1', 's2', 's3', 's4', 's5', 's6', 's7', 's8', 's9'];

let session;
test.before(async () => { session = await startSession({ human: true }); });
test.after(async () => { await session.close(); });

function open(pathname = '/app', options = {}) {
  return session.openPage(pathname, { clockAt: START, ...options });
}

const dialogOpen = (page) => page.evaluate(() => document.getElementById('onboardingModal').classList.contains('active'));
const onboarded = (page) => page.evaluate(() => localStorage.getItem('orvane_onboarded'));
const toasts = (page) => page.evaluate(() => [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent));

test('a first visit greets after 350 ms with the three cards, the four choices and the focus on the sample', async () => {
  const { page, context, errors } = await open();
  try {
    assert.strictEqual(await page.evaluate(() => _isAutomation()), false, 'the markers are masked');
    await page.clock.runFor(340);
    assert.strictEqual(await dialogOpen(page), false);
    await page.clock.runFor(20);
    assert.strictEqual(await dialogOpen(page), true);
    const shown = await page.evaluate(() => ({
      title: document.getElementById('onboardingTitle').textContent,
      cards: [...document.querySelectorAll('.onboarding-card')].map((c) => c.textContent.replace(/\s+/g, ' ').trim()),
      buttons: [...document.querySelectorAll('#onboardingChoices button')].filter((b) => !b.hidden).map((b) => b.textContent),
      heights: [...document.querySelectorAll('#onboardingChoices button')].map((b) => b.getBoundingClientRect().height),
      width: document.querySelector('.onboarding-modal').getBoundingClientRect().width,
      focus: document.activeElement.id,
      foot: document.getElementById('onboardingFoot').textContent,
    }));
    assert.strictEqual(shown.title, 'Welcome to Orvane');
    assert.deepStrictEqual(shown.cards, [
      'Drag anything. Mics and chairs move on the stage floor; a click selects, double-click adds a mic, scroll zooms. Everything autosaves on this device.',
      'Three views, one setup. The mic list, input list and printable stage plot stay in sync. Save gives you a self-contained app file you can open anywhere.',
      'Import from photos. AI Import reads stage photos, video or your PDF input list and places the mics for you. Try it in Demo mode first.',
    ]);
    assert.deepStrictEqual(shown.buttons, ['Start with the sample setup', 'Start from a template', 'Start blank', 'Try AI import (demo)']);
    assert.ok(shown.heights.every((h) => h >= 40), shown.heights.join());
    assert.ok(shown.width <= 440, String(shown.width));
    assert.strictEqual(shown.focus, 'onboardingSample');
    assert.strictEqual(shown.foot, 'Press ? any time for shortcuts and gestures.');
    // The dialog was shown, so no install hint follows on this load.
    await page.clock.runFor(3000);
    assert.deepStrictEqual((await toasts(page)).filter((t) => t.includes('Install') || t.includes('app')), []);
    // axe waits on timers of its own.
    await page.clock.resume();
    await page.addScriptTag({ path: AXE });
    const found = await page.evaluate(() => axe.run(document.getElementById('onboardingModal'), { resultTypes: ['violations'] }));
    const serious = found.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepStrictEqual(serious.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), []);
    assert.deepStrictEqual(errors.map(String), []);
  } finally {
    await context.close();
  }
});

test('on a touch screen the gesture words and the footnote change', async () => {
  const { page, context } = await open('/app', { hasTouch: true, isMobile: true, viewport: { width: 390, height: 800 } });
  try {
    await page.clock.runFor(400);
    const texts = await page.evaluate(() => [document.getElementById('onboardingGestures').textContent, document.getElementById('onboardingFoot').textContent]);
    assert.deepStrictEqual(texts, ['a tap selects, double-tap adds a mic, pinch zooms', 'Gestures are under Controls → ? any time.']);
    const width = await page.evaluate(() => document.querySelector('.onboarding-modal').getBoundingClientRect().width);
    assert.ok(width <= 390 - 24, String(width));
  } finally {
    await context.close();
  }
});

test('no welcome, and nothing stored, where the user has something else to look at', async (t) => {
  const stored = JSON.stringify({ session: 'Brahms 4', mics: [{ id: 'm1', ch: 1, name: 'Spot', x: 0, z: 6, height: 8 }], venue: 'hall', panels: [], _v: 4, _savedAt: START - 60000 });
  const cases = [
    ['seen before', '/app', { storage: { orvane_onboarded: 'yes' } }, 'yes'],
    ['a session restored at start', '/app', { storage: { orvane_autosave: stored } }, null],
    ['opened to install', '/app#install', {}, null],
    ['opened for the AI import', '/app#ai', {}, null],
    ['opened for the templates', '/app#templates', {}, null],
    ['an automated browser (HeadlessChrome)', '/app', { userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/131.0.0.0 Safari/537.36' }, null],
    ['an automated browser (web-driver flag)', '/app', { init: () => Object.defineProperty(Navigator.prototype, 'webdriver', { get: () => true }) }, null],
  ];
  for (const [name, pathname, options, flag] of cases) {
    await t.test(name, async () => {
      const { page, context } = await open(pathname, options);
      try {
        await page.clock.runFor(1000);
        assert.strictEqual(await dialogOpen(page), false);
        assert.strictEqual(await page.evaluate(() => showOnboarding(false)), false);
        assert.strictEqual(await onboarded(page), flag);
      } finally {
        await context.close();
      }
    });
  }
});

test('a view link shows no welcome and stores nothing', async () => {
  const { page: maker, context: makerContext } = await open('/app', { storage: { orvane_onboarded: '1' } });
  const packed = await maker.evaluate(() => _packSession({ session: 'Shared', mics: [{ id: 'v1', ch: 1, name: 'Tree C', x: 0, z: 9, height: 12 }], venue: 'hall', panels: [], _v: 4 }));
  await makerContext.close();
  const { page, context } = await open(`/app#view=${packed}`);
  try {
    await page.clock.runFor(1000);
    assert.strictEqual(await page.evaluate(() => _viewOnly), true);
    assert.strictEqual(await dialogOpen(page), false);
    assert.strictEqual(await onboarded(page), null);
  } finally {
    await context.close();
  }
});

// A link to a hall as another device makes it.
async function hallLink() {
  const { page, context } = await open('/app', { storage: { orvane_onboarded: '1' } });
  const packed = await page.evaluate(() => _packSession({
    hall: { id: 'hBren', name: 'Brennick Hall', savedAt: 1, instruments: [{ id: 'c1', label: 'Vln I', section: 'strings', x: -4, z: 10 }] },
    _v: 4,
  }));
  await context.close();
  return '#hall=' + packed;
}

const OFFER = 'Hall shared with you: Brennick Hall (concert hall · 66 × 46 ft · 1 seats).';
const storedHalls = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('orvane_halls') || '[]').map((h) => h.name));

test('a first visit through a hall link: no welcome, and the offer waits for the user however long they take', async (t) => {
  const hash = await hallLink();
  // How the user answers, and what is stored afterwards.
  const answers = [['Add to my halls', ['Brennick Hall']], ['Close', []]];
  for (const [button, halls] of answers) {
    await t.test(button, async () => {
      const { page, context, errors } = await open('/app' + hash);
      try {
        const offer = page.locator('#toast-container .toast', { hasText: OFFER });
        await page.clock.runFor(1000);
        assert.strictEqual(await dialogOpen(page), false);
        assert.strictEqual(await offer.isVisible(), true);
        // Ten minutes on the stage, and notifications of other things come
        // and go: the offer is still there, and so is the link.
        await page.clock.runFor(10 * 60 * 1000);
        await page.evaluate(() => { for (const n of [1, 2, 3, 4]) toast('note ' + n, 'info', 3000); });
        await page.clock.runFor(4000);
        assert.strictEqual(await offer.isVisible(), true);
        assert.strictEqual(await page.evaluate(() => location.hash), hash);
        // A reload before answering offers the hall again, still without the welcome.
        await page.reload();
        await page.clock.runFor(1000);
        assert.strictEqual(await offer.count(), 1);
        assert.strictEqual(await dialogOpen(page), false);

        await offer.getByRole('button', { name: button, exact: true }).click();
        await page.clock.runFor(1000);
        assert.strictEqual(await offer.count(), 0);
        assert.strictEqual(await page.evaluate(() => location.hash), '');
        assert.deepStrictEqual(await storedHalls(page), halls);
        // Answered: the next start neither offers the hall nor greets.
        await page.reload();
        await page.clock.runFor(1000);
        assert.strictEqual(await offer.count(), 0);
        assert.strictEqual(await dialogOpen(page), false);
        assert.strictEqual(await onboarded(page), null);
        assert.deepStrictEqual(errors.map(String), []);
      } finally {
        await context.close();
      }
    });
  }
});

test('Escape closes the welcome, keeps the sample set and marks it as seen', async () => {
  const { page, context } = await open();
  try {
    await page.clock.runFor(400);
    await page.keyboard.press('Escape');
    assert.strictEqual(await dialogOpen(page), false);
    assert.strictEqual(await onboarded(page), '1');
    assert.deepStrictEqual(await page.evaluate(() => mics.map((m) => m.id)), SAMPLE_IDS);
    // The same Escape does not fall through to the layers below.
    assert.strictEqual(await page.evaluate(() => document.getElementById('shortcutsModal').classList.contains('active')), false);
  } finally {
    await context.close();
  }
});

test('"Start blank" empties the mics, keeps the seating, and survives a restart without the welcome', async () => {
  const { page, context } = await open();
  try {
    await page.clock.runFor(400);
    const chairs = await page.evaluate(() => INSTRUMENTS.length);
    assert.ok(chairs > 0);
    const undoBefore = await page.evaluate(() => undoStack.length);
    await page.click('#onboardingBlank');
    assert.strictEqual(await dialogOpen(page), false);
    assert.deepStrictEqual(await page.evaluate(() => [mics.length, INSTRUMENTS.length, _micsLoadedSnapshot.length, undoStack.length]), [0, chairs, 0, undoBefore]);
    assert.ok((await toasts(page)).includes('Blank session — double-click the stage or press Add Mic'));
    assert.strictEqual(await page.evaluate(() => document.querySelectorAll('#inputTableBody tr, .mic-card').length), 0);
    await page.clock.runFor(900);
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('orvane_autosave')));
    assert.deepStrictEqual(saved.mics, []);
    assert.strictEqual(saved.instruments.length, chairs);
    await page.reload();
    await page.clock.runFor(2000);
    assert.deepStrictEqual(await page.evaluate(() => [mics.length, INSTRUMENTS.length, _sessionWasRestored]), [0, chairs, true]);
    assert.strictEqual(await dialogOpen(page), false);
  } finally {
    await context.close();
  }
});

test('"Start from a template" opens the Templates dialog', async () => {
  const { page, context } = await open();
  try {
    await page.clock.runFor(400);
    await page.click('#onboardingTemplates');
    assert.deepStrictEqual(await page.evaluate(() => [
      document.getElementById('onboardingModal').classList.contains('active'),
      document.getElementById('templatesModal').classList.contains('active'),
      localStorage.getItem('orvane_onboarded'),
      mics.length,
    ]), [false, true, '1', 9]);
  } finally {
    await context.close();
  }
});

test('"Try AI import (demo)" switches to demo mode, opens the photo tab and remembers the mode to go back to', async (t) => {
  const cases = [['a stored key mode', 'key', 'key'], ['no stored mode', null, ''], ['demo already stored', 'demo', null]];
  for (const [name, stored, remembered] of cases) {
    await t.test(name, async () => {
      const { page, context } = await open('/app', { storage: stored ? { orvane_ai_mode: stored } : {} });
      try {
        await page.clock.runFor(400);
        await page.click('#onboardingDemo');
        const r = await page.evaluate(() => ({
          mode: localStorage.getItem('orvane_ai_mode'),
          back: _demoReturnMode,
          open: document.getElementById('photoModal').classList.contains('active'),
          tab: visionMode,
        }));
        assert.deepStrictEqual(r, { mode: 'demo', back: remembered, open: true, tab: 'mics' });
        assert.ok((await toasts(page)).includes('Demo mode: add any photo and press Analyse — nothing is uploaded'));
      } finally {
        await context.close();
      }
    });
  }
});

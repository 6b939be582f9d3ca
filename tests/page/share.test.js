'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const START = new Date('2026-03-02T09:00:00Z').getTime();
const MIC = (id, ch) => ({ id, ch, name: `Spot ${ch}`, model: 'Schoeps MK4', stand: 'Tall boom', height: 9, x: ch, z: 2, color: '#aa8844' });
const MINE = JSON.stringify({ session: 'My gig', mics: [MIC('mine1', 1), MIC('mine2', 2)], venue: 'hall', panels: [], _savedAt: START - 60000, _v: 4 });

const liveMicIds = (page) => page.evaluate(() => mics.map((m) => m.id));
const stored = (page) => page.evaluate(() => localStorage.getItem('orvane_autosave'));
const toastTexts = (page) => page.$$eval('#toast-container .toast', (els) => els.map((e) => e.textContent));

// A view link made by the page itself, for a plot another user drew.
async function viewLink(page, rec) {
  return page.evaluate(async (r) => _shareBase() + '#view=' + (await _packSession(r)), rec);
}

async function openMine(hash = '') {
  const opened = await session.openPage('/index.html' + hash, { storage: { orvane_autosave: MINE }, clockAt: START });
  await opened.page.clock.runFor(1500);
  return opened;
}

test('a shared plot opens read-only over the user\'s session, and Close brings that session back', async () => {
  const { page, context, errors } = await openMine();
  try {
    assert.deepStrictEqual(await liveMicIds(page), ['mine1', 'mine2']);
    const link = await viewLink(page, {
      session: 'Their concert', mics: [MIC('t1', 1), MIC('t2', 2), MIC('t3', 3)], venue: 'hall', panels: [],
      camera: { azimuth: 75, elevation: 20, zoom: 9 }, _v: 4,
    });
    await page.evaluate(() => { document.getElementById('sessionName').value = 'My gig, renamed'; mics[0].name = 'Pending edit'; autosave(); });
    await page.evaluate((url) => { location.hash = new URL(url).hash; }, link);
    await page.waitForFunction(() => !document.getElementById('viewBanner').hidden);

    assert.deepStrictEqual(await liveMicIds(page), ['t1', 't2', 't3']);
    assert.strictEqual(await page.textContent('#viewBannerText'), 'Viewing “Their concert” · 3 mics. Changes aren’t saved.');
    assert.deepStrictEqual(await page.evaluate(() => [azimuth, _cameraUserSet]), [0, false], 'the default view, not the sender\'s');
    const kept = JSON.parse(await stored(page));
    assert.strictEqual(kept.mics[0].name, 'Pending edit', 'the pending change was written before the plot replaced it');

    // Editing the shared plot writes nothing.
    await page.evaluate(() => { mics[0].name = 'Scribble'; autosave(); });
    await page.clock.runFor(5000);
    assert.strictEqual(JSON.parse(await stored(page)).mics[0].name, 'Pending edit');

    await page.click('#viewBanner button:has-text("Close")');
    await page.waitForLoadState('load');
    await page.clock.runFor(1500);
    assert.deepStrictEqual(await liveMicIds(page), ['mine1', 'mine2']);
    assert.strictEqual(await page.evaluate(() => location.hash), '');
    assert.strictEqual(await page.evaluate(() => _viewOnly), false);
    assert.strictEqual(await page.isHidden('#viewBanner'), true);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('Keep a copy makes the shared plot the session and files the previous one first', async () => {
  const { page, context, errors } = await openMine();
  try {
    const link = await viewLink(page, { session: 'Theirs', mics: [MIC('t1', 1)], venue: 'hall', panels: [], _v: 4 });
    await page.evaluate((url) => { location.hash = new URL(url).hash; }, link);
    await page.waitForFunction(() => !document.getElementById('viewBanner').hidden);
    assert.strictEqual(await page.textContent('#viewBannerText'), 'Viewing “Theirs” · 1 mic. Changes aren’t saved.');

    await page.click('#viewBanner button:has-text("Keep a copy")');
    assert.strictEqual(await page.isHidden('#viewBanner'), true);
    assert.strictEqual(await page.evaluate(() => location.hash), '');
    const history = await page.evaluate(() => _historyList());
    assert.strictEqual(history[0].why, 'shared');
    assert.deepStrictEqual(JSON.parse(history[0].data).mics.map((m) => m.id), ['mine1', 'mine2']);
    assert.deepStrictEqual(JSON.parse(await stored(page)).mics.map((m) => m.id), ['t1']);
    assert.ok((await toastTexts(page)).some((t) => t.includes('Saved on this device. Your previous session is in Settings → Earlier versions.')));

    // The kept plot is the user's own now: changes are saved again.
    await page.evaluate(() => { mics[0].name = 'Now mine'; autosave(); });
    await page.clock.runFor(1000);
    assert.strictEqual(JSON.parse(await stored(page)).mics[0].name, 'Now mine');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a damaged link at start shows the user\'s own session and says the link is damaged', async () => {
  const { page, context, errors } = await openMine('#view=jbm90IGEgc2Vzc2lvbg');
  try {
    assert.deepStrictEqual(await liveMicIds(page), ['mine1', 'mine2']);
    assert.strictEqual(await page.evaluate(() => _viewOnly), false);
    assert.strictEqual(await page.isHidden('#viewBanner'), true);
    assert.ok((await toastTexts(page)).some((t) => t.includes('This shared link is incomplete or damaged.')));
    await page.clock.runFor(5000);
    const kept = JSON.parse(await stored(page));
    assert.deepStrictEqual([kept.session, kept.mics.map((m) => m.id)], ['My gig', ['mine1', 'mine2']]);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a view link at start shows the shared plot and leaves the stored session alone', async () => {
  const maker = await openMine();
  const link = await viewLink(maker.page, { session: '', mics: [MIC('t1', 1), MIC('t2', 2)], venue: 'hall', panels: [], _v: 4 });
  await maker.context.close();
  const { page, context, errors } = await openMine(new URL(link).hash);
  try {
    await page.waitForFunction(() => !document.getElementById('viewBanner').hidden);
    assert.deepStrictEqual(await liveMicIds(page), ['t1', 't2']);
    assert.strictEqual(await page.textContent('#viewBannerText'), 'Viewing a shared plot · 2 mics. Changes aren’t saved.');
    await page.clock.runFor(5000);
    assert.strictEqual(await stored(page), MINE);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('at phone width, saving an edit of a shared plot in the mic editor says it is not saved, as the banner does', async () => {
  const maker = await openMine();
  const link = await viewLink(maker.page, { session: 'Their concert', mics: [MIC('t1', 1), MIC('t2', 2)], venue: 'hall', panels: [], _v: 4 });
  await maker.context.close();
  const opened = await session.openPage('/index.html' + new URL(link).hash, {
    storage: { orvane_autosave: MINE }, clockAt: START, viewport: { width: 390, height: 844 },
  });
  const { page, context, errors } = opened;
  try {
    await page.clock.runFor(1500);
    await page.waitForFunction(() => !document.getElementById('viewBanner').hidden);
    await page.click('#micList .mic-card[data-mic-id="t1"]');
    await page.fill('#f_name', 'Scribble');
    await page.click('#editForm .btn.primary');
    const said = await page.$$eval('#toast-container .toast-text', (els) => els.map((e) => e.textContent));
    assert.deepStrictEqual(said, ['CH1 · Scribble changed — not saved. This is a shared plot: changes aren’t saved unless you choose Keep a copy.']);
    assert.ok(await page.locator('#toast-container .toast').isVisible());
    assert.strictEqual(await page.textContent('#viewBannerText'), 'Viewing “Their concert” · 2 mics. Changes aren’t saved.');
    await page.clock.runFor(5000);
    assert.strictEqual(await stored(page), MINE, 'nothing was written');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('Share link in the Save menu copies a link that opens this plot', async () => {
  const init = () => {
    window.__copied = [];
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (t) => { window.__copied.push(t); } } });
  };
  const { page, context, errors } = await session.openPage('/index.html', { init, storage: { orvane_autosave: MINE }, clockAt: START });
  try {
    await page.clock.runFor(1500);
    await page.evaluate(() => shareViewLink());
    const [link] = await page.evaluate(() => window.__copied);
    assert.ok(link.startsWith(`${session.origin}/index.html#view=`), link);
    const rec = await page.evaluate((url) => _unpackSession(_viewHashFrom(new URL(url).hash)), link);
    assert.deepStrictEqual(rec.mics.map((m) => m.id), ['mine1', 'mine2']);
    assert.ok(!('camera' in rec));
    assert.ok((await toastTexts(page)).some((t) => t.includes('View-only link copied.')));
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

'use strict';
// The page chrome: side-panel tabs, toolbar and legend toggles, the expanded
// stage view, the panel dock on phones and the Settings dialog.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { startSession, DIST } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const START = new Date('2026-03-02T09:00:00Z').getTime();
const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };

// The page with seeded storage and the fake clock paused at the first script.
function openAtStart(pathname = '/index.html', options = {}) {
  return session.openPage(pathname, { clockAt: START, ...options });
}

// The stage canvas's backing store and the box it is laid out in, in device
// pixels.
const canvasAndBox = (page) => page.evaluate(() => {
  const ratio = Math.min(window.devicePixelRatio || 1, 2);
  return {
    backing: [canvas.width, canvas.height],
    box: [Math.round(canvas.parentElement.clientWidth * ratio), Math.round(canvas.clientHeight * ratio)],
  };
});

test('each tab shows its own content and only the Input List rebuilds on choosing it', async () => {
  const { page, context, errors } = await openAtStart();
  try {
    // The input table's rows as they are now, marked: a rebuilt table has
    // none of them.
    const markRows = () => page.evaluate(() => { for (const row of document.getElementById('inputTableBody').rows) row.__shown = true; });
    const rebuilt = () => page.evaluate(() => {
      const rows = [...document.getElementById('inputTableBody').rows];
      return rows.length > 0 && rows.every((row) => !row.__shown);
    });
    for (const [label, key, rebuilds] of [['Input List', 'export', true], ['Stage Plot', 'stageplot', false], ['Mic List', 'mics', false]]) {
      await markRows();
      await page.getByRole('tab', { name: label }).click();
      const state = await page.evaluate(() => ({
        selected: [...document.querySelectorAll('#sidePanel [role="tab"]')].map((t) => [t.getAttribute('aria-selected'), t.classList.contains('active')]),
        shown: [...document.querySelectorAll('#sidePanel .tab-content.active')].map((el) => el.id),
      }));
      const order = ['mics', 'export', 'stageplot'];
      assert.deepStrictEqual(state.selected, order.map((k) => (k === key ? ['true', true] : ['false', false])), label);
      assert.deepStrictEqual(state.shown, [`tab-${key}`], label);
      assert.strictEqual(await rebuilt(), rebuilds, label);
    }
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the expanded stage view hides header and panel and is left by its exit button', async () => {
  const { page, context, errors } = await openAtStart();
  try {
    await page.clock.runFor(1000);
    const before = await canvasAndBox(page);
    await page.locator('#btnFullscreen').click();
    const on = await page.evaluate(() => ({
      pane: document.getElementById('stagePane').classList.contains('fake-fullscreen'),
      body: document.body.classList.contains('has-fullscreen'),
      header: getComputedStyle(document.querySelector('header')).display,
      panel: getComputedStyle(document.getElementById('sidePanel')).display,
      first: document.getElementById('stageToolbar').firstElementChild.textContent,
      firstShown: document.getElementById('stageToolbar').firstElementChild.getBoundingClientRect().left
        <= Math.min(...[...document.querySelectorAll('#stageToolbar button')].map((b) => b.getBoundingClientRect().left || Infinity)),
      title: document.getElementById('btnFullscreen').title,
      float: [document.getElementById('fsFloatBtn').textContent, document.getElementById('fsFloatBtn').getAttribute('aria-label')],
    }));
    assert.deepStrictEqual(on, {
      pane: true, body: true, header: 'none', panel: 'none', first: 'Exit Fullscreen', firstShown: true,
      title: 'Exit expanded view', float: ['\u2715', 'Exit fullscreen'],
    });
    // Once the layout has settled the canvas fills the larger stage.
    await page.clock.runFor(100);
    const expanded = await canvasAndBox(page);
    assert.deepStrictEqual(expanded.backing, expanded.box);
    assert.ok(expanded.box[0] > before.box[0] && expanded.box[1] > before.box[1], `${before.box} grew to ${expanded.box}`);

    await page.getByRole('button', { name: 'Exit Fullscreen' }).click();
    const off = await page.evaluate(() => ({
      pane: document.getElementById('stagePane').classList.contains('fake-fullscreen'),
      body: document.body.classList.contains('has-fullscreen'),
      exitShown: getComputedStyle(document.getElementById('fsExitBtn')).display !== 'none',
      title: document.getElementById('btnFullscreen').title,
      float: document.getElementById('fsFloatBtn').textContent,
    }));
    assert.deepStrictEqual(off, { pane: false, body: false, exitShown: false, title: 'Expand stage view', float: '\u26f6' });
    await page.clock.runFor(100);
    assert.deepStrictEqual(await canvasAndBox(page), before, 'the canvas fits the stage it came back to');
    // Entering again reuses the one exit button.
    await page.locator('#btnFullscreen').click();
    assert.strictEqual(await page.locator('#fsExitBtn').count(), 1);
    await page.keyboard.press('Escape');
    assert.strictEqual(await page.evaluate(() => document.body.classList.contains('has-fullscreen')), false);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('legend and toolbar toggles flip their state and icon', async () => {
  const { page, context, errors } = await openAtStart('/index.html', PHONE);
  try {
    const legend = () => page.evaluate(() => [document.getElementById('legendBox').classList.contains('collapsed'), document.getElementById('legendToggle').textContent]);
    assert.deepStrictEqual(await legend(), [true, '\u229e']);
    await page.locator('#legendToggle').click();
    assert.deepStrictEqual(await legend(), [false, '\u2715']);
    await page.locator('#legendToggle').click();
    assert.deepStrictEqual(await legend(), [true, '\u229e']);

    // A phone starts with the toolbar folded to its toggle.
    // Folded, the toggle shows the word "Controls" after its icon; its name stays "Toggle toolbar".
    const toolbar = () => page.evaluate(() => [document.getElementById('toolbarWrap').classList.contains('collapsed'), document.getElementById('toolbarToggleIcon').textContent,
      getComputedStyle(document.getElementById('stageToolbar')).display !== 'none', getComputedStyle(document.getElementById('toolbarToggle'), '::after').content]);
    assert.deepStrictEqual(await toolbar(), [true, '\u25b8', false, '"Controls"']);
    const toggle = page.getByRole('button', { name: 'Toggle toolbar', exact: true });
    assert.strictEqual(await toggle.getAttribute('id'), 'toolbarToggle');
    await toggle.click();
    assert.deepStrictEqual(await toolbar(), [false, '\u25be', true, 'none']);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('"🎻 Instruments" follows the tool group and restyles together with the Stage Plot tab\'s button', async () => {
  const { page, context, errors } = await openAtStart();
  try {
    const box = (sel) => page.locator(sel).boundingBox();
    const [tools, inst] = [await box('#stageToolbar .tool-group'), await box('#btnInstLayer')];
    assert.ok(inst.x > tools.x + tools.width || inst.y > tools.y + tools.height - 1, 'after the tool group');
    assert.strictEqual(await page.getAttribute('#btnInstLayer', 'title'), 'Show/hide instruments');
    assert.strictEqual(await page.textContent('#btnInstLayer'), '🎻 Instruments');
    const colours = await page.evaluate(() => ['btnInstLayer', 'spToggleBtn'].map((id) => {
      const cs = getComputedStyle(document.getElementById(id));
      return [cs.color, cs.borderTopColor];
    }));
    assert.deepStrictEqual(colours, [['rgb(200, 132, 76)', 'rgb(200, 132, 76)'], ['rgb(200, 132, 76)', 'rgb(200, 132, 76)']], 'both start shown');
    const looks = () => page.evaluate(() => ['btnInstLayer', 'spToggleBtn'].map((id) => {
      const b = document.getElementById(id);
      return [b.style.color, b.style.borderColor, b.getAttribute('aria-pressed')];
    }));
    await page.click('#btnInstLayer');
    await page.click('#btnInstLayer');
    const on = await looks();
    assert.deepStrictEqual(on[0], on[1]);
    assert.deepStrictEqual(on[0], ['rgb(200, 132, 76)', 'rgb(200, 132, 76)', 'true']);
    await page.click('#btnInstLayer');
    assert.strictEqual(await page.evaluate(() => showInstruments), false);
    const off = await looks();
    assert.deepStrictEqual(off[0], off[1]);
    assert.notDeepStrictEqual(off[0], on[0]);
    assert.strictEqual(off[0][2], 'false');
    await page.click('#tab-btn-stageplot');
    await page.click('#spToggleBtn');
    assert.deepStrictEqual(await looks(), on);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a wide window keeps the toolbar open and shows no dock handle', async () => {
  const { page, context } = await openAtStart();
  try {
    const state = await page.evaluate(() => ({
      collapsed: document.getElementById('toolbarWrap').classList.contains('collapsed'),
      handle: getComputedStyle(document.getElementById('panelHandle')).display,
      notice: document.getElementById('noJsFallback'),
    }));
    assert.deepStrictEqual(state, { collapsed: false, handle: 'none', notice: null });
  } finally {
    await context.close();
  }
});

// Touch gestures on the panel handle, made of real touch events.
async function dragHandle(page, dy) {
  await page.evaluate((delta) => {
    const handle = document.getElementById('panelHandle');
    const r = handle.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y0 = r.top + r.height / 2;
    const send = (type, y) => {
      const t = new Touch({ identifier: 7, target: handle, clientX: x, clientY: y });
      handle.dispatchEvent(new TouchEvent(type, {
        touches: type === 'touchend' ? [] : [t], changedTouches: [t], bubbles: true, cancelable: true,
      }));
    };
    send('touchstart', y0);
    if (delta) {
      send('touchmove', y0 + delta / 2);
      send('touchmove', y0 + delta);
    }
    send('touchend', y0 + delta);
  }, dy);
}
const panelState = (page) => page.evaluate(() => {
  const panel = document.getElementById('sidePanel');
  return { h: Math.round(panel.getBoundingClientRect().height), docked: panel.classList.contains('docked'), stored: localStorage.getItem('orvane_panel_dock'), storedH: localStorage.getItem('orvane_panel_h') };
});

test('on a phone a tap on the handle docks the panel and another brings it back', async () => {
  const { page, context, errors } = await openAtStart('/index.html', PHONE);
  try {
    const before = await panelState(page);
    assert.ok(before.h > 90 && !before.docked, `panel starts open (${before.h} px)`);
    await dragHandle(page, 0);
    assert.deepStrictEqual(await panelState(page), { h: 26, docked: true, stored: '1', storedH: null });
    await dragHandle(page, 0);
    const back = await panelState(page);
    assert.deepStrictEqual(back, { h: before.h, docked: false, stored: '0', storedH: null });
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('dragging the handle docks a low panel and remembers a chosen height for the next start', async () => {
  const { page, context, errors } = await openAtStart('/index.html', PHONE);
  try {
    const h0 = (await panelState(page)).h;
    await dragHandle(page, h0 - 60); // down to 60 px
    assert.deepStrictEqual(await panelState(page), { h: 26, docked: true, stored: '1', storedH: null });
    await dragHandle(page, 0); // tap: back to the height before docking
    assert.strictEqual((await panelState(page)).h, h0);
    await dragHandle(page, h0 - 300); // to 300 px
    assert.deepStrictEqual(await panelState(page), { h: 300, docked: false, stored: '0', storedH: '300' });
    // Dragging never goes past 80 % of the window.
    await dragHandle(page, -2000);
    assert.strictEqual((await panelState(page)).h, Math.round(844 * 0.8));
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
  for (const [storage, expected] of [
    [{ orvane_panel_dock: '0', orvane_panel_h: '300' }, { h: 300, docked: false }],
    [{ orvane_panel_dock: '1', orvane_panel_h: '300' }, { h: 26, docked: true }],
    [{ orvane_panel_h: '5000' }, { h: Math.round(844 * 0.8), docked: false }],
  ]) {
    const next = await openAtStart('/index.html', { ...PHONE, storage });
    try {
      const s = await panelState(next.page);
      assert.deepStrictEqual({ h: s.h, docked: s.docked }, expected, JSON.stringify(storage));
    } finally {
      await next.context.close();
    }
  }
});

const settingsOpen = (page) => page.evaluate(() => document.getElementById('settingsModal').classList.contains('open'));
const savedNote = (page) => page.evaluate(() => document.getElementById('settingsSavedMsg').style.opacity);

test('Settings Save sets a typed name, keeps the name when the field is empty, stores the units', async () => {
  const { page, context, errors } = await openAtStart();
  try {
    await page.locator('#sessionName').fill('Brahms 4');
    for (const [typed, expected] of [['', 'Brahms 4'], ['   ', 'Brahms 4'], ['  Gig at Usher Hall  ', 'Gig at Usher Hall']]) {
      await page.getByRole('button', { name: 'Settings' }).click();
      assert.strictEqual(await page.locator('#settingsSessionName').inputValue(), await page.locator('#sessionName').inputValue());
      await page.locator('#settingsSessionName').fill(typed);
      await page.getByRole('button', { name: 'Save', exact: true }).click();
      assert.strictEqual(await page.locator('#sessionName').inputValue(), expected, JSON.stringify(typed));
      assert.strictEqual(await savedNote(page), '1');
      await page.clock.runFor(1100);
      assert.strictEqual(await settingsOpen(page), true, 'still open at 1.1 s');
      await page.clock.runFor(200);
      assert.strictEqual(await settingsOpen(page), false, 'closed after 1.2 s');
    }
    await page.clock.runFor(1000);
    assert.strictEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('orvane_autosave')).session), 'Gig at Usher Hall');

    await page.getByRole('button', { name: 'Settings' }).click();
    assert.strictEqual(await page.locator('#settingsMetric').isChecked(), false);
    await page.locator('#settingsMetric').check();
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    assert.deepStrictEqual(await page.evaluate(() => [useMetric, localStorage.getItem('orvane_metric')]), [true, '1']);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('opening Settings again clears the timers of an earlier Save', async () => {
  const { page, context } = await openAtStart();
  try {
    await page.evaluate(() => openSettings());
    await page.evaluate(() => saveSettings());
    await page.clock.runFor(500);
    await page.evaluate(() => openSettings());
    assert.strictEqual(await savedNote(page), '0');
    await page.clock.runFor(3000);
    assert.strictEqual(await settingsOpen(page), true, 'the old close timer must not close the reopened dialog');
    await page.evaluate(() => closeSettings());
    assert.strictEqual(await settingsOpen(page), false);
  } finally {
    await context.close();
  }
});

test('a Save that could not store the units does not say "Saved"', async () => {
  const refuseMetric = () => {
    const original = Storage.prototype.setItem;
    Storage.prototype.setItem = function setItem(key, value) {
      if (key === 'orvane_metric') throw new DOMException('full', 'QuotaExceededError');
      return original.call(this, key, value);
    };
  };
  const { page, context, errors } = await openAtStart('/index.html', { init: refuseMetric });
  try {
    await page.evaluate(() => openSettings());
    await page.locator('#settingsMetric').check();
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.clock.runFor(2500);
    assert.strictEqual(await savedNote(page), '0');
    assert.strictEqual(await settingsOpen(page), true, 'the dialog stays open');
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('orvane_metric')), null);
    assert.match(await page.locator('.toast-err').first().textContent(), /units/);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the privacy note shows on a web page, not in a file opened from disk, and the build id is filled in', async () => {
  const fileUrl = pathToFileURL(path.join(DIST, 'index.html')).href;
  for (const [url, shown] of [['/index.html', true], [fileUrl, false]]) {
    const { page, context, errors } = await openAtStart(url);
    try {
      await page.evaluate(() => openSettings());
      assert.strictEqual(await page.locator('#privacyRow').isVisible(), shown, url);
      const [build, meta] = await page.evaluate(() => [document.getElementById('appBuild').textContent,
        document.querySelector('meta[name="orvane-build"]').content]);
      assert.strictEqual(build, meta);
      assert.match(build, /^[0-9a-f]{12}$/);
      assert.deepStrictEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

test('choosing the studio records one undo step and resets the view; the same room again records nothing', async () => {
  const { page, context, errors } = await openAtStart();
  try {
    await page.clock.runFor(1000);
    await page.evaluate(() => { _cameraUserSet = true; });
    const depth = () => page.evaluate(() => undoStack.length);
    const d0 = await depth();
    await page.evaluate(() => openSettings());
    await page.locator('#settingsVenue').selectOption('studio');
    assert.strictEqual(await page.evaluate(() => VENUE), 'studio');
    assert.strictEqual(await depth(), d0 + 1);
    assert.deepStrictEqual(await page.evaluate(() => undoStack[undoStack.length - 1]), { type: 'venue', before: 'hall', after: 'studio' });
    assert.strictEqual(await page.evaluate(() => _cameraUserSet), false);
    assert.match(await page.locator('#label_z').textContent(), /^Z — from the front line \(ft\)/);
    await page.evaluate(() => setVenue('studio'));
    assert.strictEqual(await depth(), d0 + 1, 'the same room records nothing');
    await page.evaluate(() => setVenue('hall', true));
    assert.strictEqual(await depth(), d0 + 1, 'a silent change records nothing');
    assert.strictEqual(await page.locator('#settingsVenue').inputValue(), 'hall');
    await page.evaluate(() => setVenue('studio'));
    await page.clock.runFor(900);
    assert.strictEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('orvane_autosave')).venue), 'studio');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('many resize requests within one frame measure the stage as often as one does', async () => {
  const { page, context } = await openAtStart();
  try {
    await page.clock.runFor(1000);
    // Every read of the stage pane's width, the layout read a resize costs,
    // counted by the browser's element.
    await page.evaluate(() => {
      window.__measured = 0;
      const width = Object.getOwnPropertyDescriptor(Element.prototype, 'clientWidth').get;
      Object.defineProperty(canvas.parentElement, 'clientWidth', { get() { window.__measured += 1; return width.call(this); } });
    });
    const measuredAfter = async (ask) => {
      await page.evaluate(() => { window.__measured = 0; });
      await page.evaluate(ask);
      await page.clock.runFor(50);
      return page.evaluate(() => window.__measured);
    };
    const once = await measuredAfter(() => requestResize());
    assert.ok(once >= 1, 'a resize measures the stage');
    assert.strictEqual(await measuredAfter(() => { for (let i = 0; i < 25; i++) requestResize(); }), once);
    assert.strictEqual(await measuredAfter(() => { window.dispatchEvent(new Event('resize')); window.dispatchEvent(new Event('resize')); }), once);
  } finally {
    await context.close();
  }
});

test('without scripts the page explains how to open it', async () => {
  const context = await session.browser.newContext({ javaScriptEnabled: false });
  try {
    const page = await context.newPage();
    await page.goto(session.origin + '/index.html');
    assert.strictEqual(await page.locator('#noJsFallback').isVisible(), true);
    assert.match(await page.locator('#noJsFallback').textContent(), /Open in Safari/);
  } finally {
    await context.close();
  }
});

test('a frame painted before the page script runs hides the notice for viewers without scripts and has the header as it stays', async () => {
  // The page as a frame painted before its script runs would show it: the
  // markup and style sheet without the script.
  const context = await session.browser.newContext();
  try {
    await context.route(`${session.origin}/index.html`, async (route) => {
      const html = await (await route.fetch()).text();
      const at = html.lastIndexOf('<script>');
      route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: html.slice(0, at) + html.slice(html.indexOf('</script>', at) + 9) });
    });
    const page = await context.newPage();
    await page.goto(session.origin + '/index.html');
    assert.strictEqual(await page.evaluate(() => typeof _startDocument), 'undefined', 'the page script is left out');
    assert.strictEqual(await page.locator('#noJsFallback').count(), 1);
    assert.strictEqual(await page.locator('#noJsFallback').isVisible(), false);
    // The header's controls, in order, are those of the started page.
    const before = await headerControls(page);
    const started = await session.openPage('/index.html');
    try {
      assert.deepStrictEqual(before, await headerControls(started.page));
      assert.ok(before.indexOf('⬇ Save') > before.indexOf('＋ Add Mic') && before.indexOf('⬇ Save') < before.indexOf('Settings'),
        `Save sits between Add Mic and Settings: ${before.join(' | ')}`);
    } finally {
      await started.context.close();
    }
  } finally {
    await context.close();
  }
});

const headerControls = (page) => page.evaluate(() => [...document.querySelectorAll('header button, header input')]
  .map((el) => el.getAttribute('aria-label') || el.textContent.trim() || el.id));

test('moving to a display with another pixel ratio resizes the canvas backing store, again and again', async () => {
  const { page, context, errors } = await openAtStart();
  try {
    await page.clock.runFor(1000);
    const backing = () => page.evaluate(() => {
      const c = document.getElementById('stage3d');
      return Math.round(c.width / c.getBoundingClientRect().width * 100) / 100;
    });
    assert.strictEqual(await backing(), 1);
    const cdp = await context.newCDPSession(page);
    // Headless Chromium re-evaluates media queries only when the viewport
    // changes too, so each move also changes the width a little.
    for (const [ratio, width] of [[2, 1290], [1.5, 1300], [1, 1290]]) {
      await cdp.send('Emulation.setDeviceMetricsOverride', { width, height: 800, deviceScaleFactor: ratio, mobile: false });
      await page.waitForFunction((r) => window.devicePixelRatio === r, ratio);
      await page.waitForFunction((r) => _dprQuery && _dprQuery.media === `(resolution: ${r}dppx)`, ratio);
      await page.clock.runFor(50);
      assert.strictEqual(await backing(), ratio, `ratio ${ratio}`);
    }
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

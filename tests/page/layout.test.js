'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession, animationsEnded } = require('../support/browser');
const { withStartupWatch, startupResized } = require('../support/stage-page');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const PHONE = { hasTouch: true, isMobile: true };

function boxes(page) {
  return page.evaluate(() => {
    const r = (sel) => {
      const el = document.querySelector(sel);
      if (!el) return null;
      const b = el.getBoundingClientRect();
      return { x: b.x, y: b.y, w: b.width, h: b.height, bottom: b.bottom, right: b.right, shown: b.width > 0 && b.height > 0 };
    };
    return { header: r('header.header'), stage: r('#stagePane'), panel: r('#sidePanel'), vw: innerWidth, vh: innerHeight };
  });
}

test('the side panel is 420 px beside the stage on wide windows and 340 px from 769 to 1180 px', async () => {
  const cases = [[1300, 800, 420], [1181, 800, 420], [1180, 800, 340], [1000, 800, 340], [769, 800, 340]];
  for (const [width, height, panelW] of cases) {
    const { page, context } = await session.openPage('/index.html', { viewport: { width, height } });
    const b = await boxes(page);
    assert.strictEqual(b.panel.w, panelW, `${width}px: panel width`);
    assert.strictEqual(b.panel.right, width, `${width}px: panel at the right edge`);
    assert.strictEqual(b.stage.x, 0);
    assert.strictEqual(b.stage.right, width - panelW);
    assert.strictEqual(b.panel.y, b.header.bottom, 'panel starts under the header');
    assert.strictEqual(b.panel.bottom, height, 'panel reaches the bottom');
    assert.strictEqual(b.stage.bottom, height);
    await context.close();
  }
});

test('narrow windows put the panel below the stage at 42 % of the height, within 220 px and 52 %', async () => {
  const cases = [
    [700, 800, {}, 0.42 * 800],
    [768, 1000, {}, 0.42 * 1000],
    [390, 844, PHONE, 0.42 * 844],
    [400, 500, {}, 220],
  ];
  for (const [width, height, extra, panelH] of cases) {
    const { page, context } = await session.openPage('/index.html', { viewport: { width, height }, ...extra });
    // Start-up may restore a stored panel height; this checks the sheet's own rule.
    await page.evaluate(() => { const p = document.getElementById('sidePanel'); p.style.height = ''; p.style.maxHeight = ''; p.classList.remove('docked'); });
    const b = await boxes(page);
    assert.strictEqual(b.panel.w, width, `${width}x${height}: full width`);
    assert.ok(Math.abs(b.panel.h - panelH) < 1, `${width}x${height}: panel ${b.panel.h} high, want ${panelH}`);
    assert.strictEqual(b.panel.bottom, height, 'panel at the bottom');
    assert.ok(Math.abs(b.panel.y - b.stage.bottom) < 1, 'stage directly above the panel');
    assert.strictEqual(b.stage.w, width);
    assert.ok(b.stage.h > 100, 'the stage keeps a usable height');
    await context.close();
  }
});

test('a phone held sideways shows the panel beside the stage, 240 to 300 px wide', async () => {
  for (const [width, height] of [[844, 390], [667, 375], [932, 430]]) {
    const { page, context } = await session.openPage('/index.html', { viewport: { width, height }, ...PHONE });
    const b = await boxes(page);
    assert.ok(b.panel.w >= 240 && b.panel.w <= 300, `${width}x${height}: panel ${b.panel.w} wide`);
    assert.strictEqual(b.panel.right, width);
    assert.strictEqual(b.panel.bottom, height);
    assert.ok(Math.abs(b.stage.right - b.panel.x) < 1);
    await context.close();
  }
});

test('on a touch phone every shown button of the header, toolbar and tab bar is at least 40 px high', async () => {
  const { page } = await session.openPage('/index.html', { viewport: { width: 390, height: 844 }, ...PHONE });
  const small = await page.evaluate(() => [...document.querySelectorAll(
    'header button, .stage-toolbar button, .toolbar-wrap button, #stagePane button, [role="tab"]')]
    .filter((b) => b.getBoundingClientRect().width > 0)
    .map((b) => [b.id || b.className || b.textContent.trim(), b.getBoundingClientRect().height])
    .filter(([, h]) => h < 40));
  assert.deepStrictEqual(small, []);
  const fontOk = await page.evaluate(() => getComputedStyle(document.querySelector('.tab')).fontSize);
  assert.strictEqual(fontOk, '9px', 'tabs shrink at 480 px and below');
});

test('only the active tab content shows, and it scrolls inside the panel', async () => {
  const { page } = await session.openPage('/index.html', { viewport: { width: 1300, height: 800 } });
  const tabs = await page.evaluate(() => {
    const bar = document.querySelector('#sidePanel [role="tablist"]');
    return {
      label: bar.getAttribute('aria-label'),
      tabs: [...bar.querySelectorAll('[role="tab"]')].map((t) => [t.id, t.textContent.replace(/\s+\d+$/, ''), t.getAttribute('aria-controls')]),
      shown: [...document.querySelectorAll('#sidePanel .tab-content')].filter((c) => getComputedStyle(c).display !== 'none').map((c) => c.id),
      overflowY: getComputedStyle(document.querySelector('.tab-content.active')).overflowY,
    };
  });
  assert.deepStrictEqual(tabs, {
    label: 'Panels',
    tabs: [['tab-btn-mics', 'Mic List', 'tab-mics'], ['tab-btn-export', 'Input List', 'tab-export'], ['tab-btn-stageplot', 'Stage Plot', 'tab-stageplot']],
    shown: ['tab-mics'],
    overflowY: 'auto',
  });
  // A very long list scrolls inside the tab, never the page.
  const scroll = await page.evaluate(() => {
    const filler = document.createElement('div');
    filler.style.height = '5000px';
    document.getElementById('tab-mics').appendChild(filler);
    const panel = document.getElementById('sidePanel').getBoundingClientRect();
    const out = { pageFits: document.scrollingElement.scrollHeight <= innerHeight, panelBottom: panel.bottom };
    filler.remove();
    return out;
  });
  assert.deepStrictEqual(scroll, { pageFits: true, panelBottom: 800 });
});

test('the expanded stage covers the window and hides the header and panel', async () => {
  const { page } = await session.openPage('/index.html', { viewport: { width: 1300, height: 800 } });
  const r = await page.evaluate(() => {
    document.getElementById('stagePane').classList.add('fake-fullscreen');
    document.body.classList.add('has-fullscreen');
    const s = document.getElementById('stagePane').getBoundingClientRect();
    return {
      stage: [s.x, s.y, s.width, s.height],
      header: getComputedStyle(document.querySelector('header.header')).display,
      panel: getComputedStyle(document.getElementById('sidePanel')).display,
      z: getComputedStyle(document.getElementById('stagePane')).zIndex,
    };
  });
  assert.deepStrictEqual(r, { stage: [0, 0, 1300, 800], header: 'none', panel: 'none', z: '9990' });
});

test('layers stack in order: Settings over the expanded stage, dialog overlays over Settings', async () => {
  const { page } = await session.openPage('/index.html', { viewport: { width: 1300, height: 800 } });
  const top = await page.evaluate(() => {
    document.getElementById('stagePane').classList.add('fake-fullscreen');
    document.body.classList.add('has-fullscreen');
    const at = () => document.elementFromPoint(650, 400);
    const layers = [];
    layers.push(at().closest('#stagePane') ? 'stage' : at().id);
    document.getElementById('settingsModal').classList.add('open');
    layers.push(at().closest('#settingsModal') ? 'settings' : at().id);
    const overlay = document.createElement('div');
    overlay.className = 'modal-overlay active';
    overlay.innerHTML = '<div class="modal"><div class="modal-header"><h2>T</h2><button class="modal-close">✕</button></div><div class="modal-body">x</div></div>';
    document.body.appendChild(overlay);
    layers.push(at().closest('.modal-overlay') ? 'dialog' : at().id);
    return layers;
  });
  assert.deepStrictEqual(top, ['stage', 'settings', 'dialog']);
});

test('a dialog box takes the window width less 16 px on small screens and never scrolls sideways', async () => {
  for (const [width, want] of [[1300, 680], [700, 665], [390, 374]]) {
    const { page, context } = await session.openPage('/index.html', { viewport: { width, height: 800 } });
    const r = await page.evaluate(() => {
      const overlay = document.createElement('div');
      overlay.className = 'modal-overlay active';
      overlay.innerHTML = '<div class="modal"><div class="modal-body"><p>' + 'W'.repeat(400) + '</p><button class="btn">' + 'long label '.repeat(20) + '</button></div></div>';
      document.body.appendChild(overlay);
      const m = overlay.querySelector('.modal');
      const body = overlay.querySelector('.modal-body');
      return { w: m.getBoundingClientRect().width, sideways: body.scrollWidth > body.clientWidth };
    });
    assert.strictEqual(r.w, want, `${width}px`);
    assert.strictEqual(r.sideways, false);
    await context.close();
  }
});

test('a docked panel on a narrow window shows only its 26 px handle', async () => {
  const { page } = await session.openPage('/index.html', { viewport: { width: 390, height: 844 }, ...PHONE });
  const r = await page.evaluate(() => {
    const p = document.getElementById('sidePanel');
    p.classList.add('docked');
    p.style.height = '26px';
    p.style.maxHeight = '26px';
    const shown = [...p.children].filter((c) => c.getBoundingClientRect().height > 0).map((c) => c.id || c.className);
    return { h: p.getBoundingClientRect().height, shown, stageBottom: document.getElementById('stagePane').getBoundingClientRect().bottom };
  });
  assert.strictEqual(r.h, 26);
  assert.deepStrictEqual(r.shown, ['panelHandle']);
  assert.strictEqual(r.stageBottom, 844 - 26);
});

test('the page draws in its own shipped faces with every outside address refused, and starts without errors', async () => {
  // Only the test server answers; any other origin gets an empty response.
  const { page, errors } = await session.openPage('/index.html', { viewport: { width: 1300, height: 800 } });
  await page.evaluate(() => document.fonts.ready);
  const r = await page.evaluate(() => ({
    body: getComputedStyle(document.body).fontFamily,
    logo: getComputedStyle(document.querySelector('.logo')).fontFamily,
    bg: getComputedStyle(document.body).backgroundColor,
    monoReady: document.fonts.check('400 13px "DM Mono"'),
    serifReady: document.fonts.check('300 20px "Cormorant Garamond"'),
    outsideFonts: performance.getEntriesByType('resource').map((e) => e.name).filter((n) => /\.woff2?$|fonts\./.test(n) && !n.startsWith(location.origin)),
    scrollable: document.scrollingElement.scrollHeight > innerHeight || document.scrollingElement.scrollWidth > innerWidth,
  }));
  assert.deepStrictEqual(r, {
    body: '"DM Mono", monospace', logo: '"Cormorant Garamond", serif', bg: 'rgb(8, 11, 15)', monoReady: true, serifReady: true, outsideFonts: [], scrollable: false,
  });
  assert.deepStrictEqual(errors.map(String), []);
});

const overlaps = (a, b) => a.x < b.right && b.x < a.right && a.y < b.bottom && b.y < a.bottom;

test('notifications keep clear of the open mic editor, wide and on a phone', async () => {
  const cases = [[{ viewport: { width: 1320, height: 860 } }, 'wide'], [{ viewport: { width: 390, height: 844 }, ...PHONE }, 'phone']];
  for (const [options, name] of cases) {
    const { page, context, errors } = await session.openPage('/index.html', options);
    await page.waitForFunction(() => mics.length > 0);
    await page.evaluate(() => selectMic('s5'));
    // Three notifications, the most that stay on screen, the last with an action.
    await page.evaluate(() => {
      toast('Main L deleted — a fairly long message that wraps onto a second line', 'info', 60000);
      toast('Another notification', 'ok', 60000);
      toast('Third', 'info', 60000, { label: 'Undo', onClick() {} });
    });
    await animationsEnded(page);
    const got = await page.evaluate(() => {
      const r = (el) => { const b = el.getBoundingClientRect(); return { x: b.x, y: b.y, right: b.right, bottom: b.bottom }; };
      return { form: r(document.getElementById('editForm')), toasts: [...document.querySelectorAll('.toast')].map(r) };
    });
    assert.strictEqual(got.toasts.length, 3);
    for (const t of got.toasts) assert.ok(!overlaps(t, got.form), `${name}: ${JSON.stringify(t)} covers the editor ${JSON.stringify(got.form)}`);
    // Closed editor: back in the bottom right corner.
    await page.evaluate(() => cancelEdit());
    const edge = await page.evaluate(() => innerWidth - document.querySelector('.toast:last-child').getBoundingClientRect().right);
    assert.strictEqual(edge, 24, `${name}: back at the right edge`);
    assert.deepStrictEqual(errors, []);
    await context.close();
  }
});

test('small windows: the header ✕ shows at 900 × 600, a phone shows the whole session name', async () => {
  {
    const { page, context } = await session.openPage('/index.html', { viewport: { width: 900, height: 600 } });
    await page.waitForFunction(() => mics.length > 0);
    // A longer Save group, as the desktop host's fonts draw it, must not push ✕ out either.
    await page.addStyleTag({ content: '.header-actions .btn { letter-spacing: 0.25em; }' });
    const hit = await page.evaluate(() => {
      const b = document.getElementById('clearBtn').getBoundingClientRect();
      const at = document.elementFromPoint(b.x + b.width / 2, b.y + b.height / 2);
      return { right: b.right, vw: innerWidth, hit: !!at && (at.id === 'clearBtn' || at.closest('#clearBtn') !== null) };
    });
    assert.ok(hit.right <= hit.vw && hit.hit, JSON.stringify(hit));
    await context.close();
  }
  {
    const { page, context } = await session.openPage('/index.html', { viewport: { width: 390, height: 844 }, ...PHONE });
    await page.waitForFunction(() => mics.length > 0);
    const fit = await page.evaluate(() => {
      const f = document.getElementById('sessionName');
      f.value = 'Untitled Session';
      return { sw: f.scrollWidth, cw: f.clientWidth };
    });
    assert.ok(fit.sw <= fit.cw, `the name needs ${fit.sw} px and has ${fit.cw}`);
    await context.close();
  }
});

test('on a phone the selection bar never covers the microphone just placed', async () => {
  const { page, context, errors } = await session.openPage('/index.html', { viewport: { width: 390, height: 844 }, ...PHONE, init: withStartupWatch() });
  await page.waitForFunction(() => typeof _stageTouchInstalled !== 'undefined' && _stageTouchInstalled && mics.length > 0);
  await startupResized(page);
  // Where the bar stands, found by showing it once.
  await page.evaluate(() => selectMic('s1'));
  const bar = await page.locator('#selectionBar').boundingBox();
  await page.evaluate(() => cancelEdit());
  // Placed on the floor point under the middle of where the bar stood (the
  // placing banner covers that strip for a finger, so the floor point is used).
  await page.evaluate((b) => {
    const r = canvas.getBoundingClientRect();
    const f = stageCoordFromMouse((b.x + b.width / 2 - r.left) * _vw() / r.width, (b.y + b.height / 2 - r.top) * _vh() / r.height);
    const at = _placePoint(f.x, f.z);
    placeMicAt(at.x, at.z);
  }, bar);
  const got = await page.evaluate(() => {
    const m = mics[mics.length - 1];
    const r = canvas.getBoundingClientRect();
    const at = (h) => { const p = project(m.x, h, m.z); return { x: r.left + p.sx * r.width / _vw(), y: r.top + p.sy * r.height / _vh() }; };
    const b = document.getElementById('selectionBar').getBoundingClientRect();
    return { n: mics.length, points: [at(0), at(m.height)], bar: { x: b.x, y: b.y, right: b.right, bottom: b.bottom }, shown: b.width > 0 };
  });
  assert.strictEqual(got.n, 10, 'the tap placed a microphone');
  assert.ok(got.shown);
  for (const p of got.points) {
    const inside = p.x > got.bar.x && p.x < got.bar.right && p.y > got.bar.y && p.y < got.bar.bottom;
    assert.ok(!inside, `${JSON.stringify(p)} under the bar ${JSON.stringify(got.bar)}`);
  }
  assert.deepStrictEqual(errors, []);
  await context.close();
});

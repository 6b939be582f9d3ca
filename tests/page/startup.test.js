'use strict';
// Which session the page shows first, and when it is stored.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { startSession, DIST } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const BUILT_PAGE = () => fs.readFileSync(path.join(DIST, 'index.html'), 'utf8');

const START = new Date('2026-03-02T09:00:00Z').getTime();

// Opens the page with seeded storage and the fake clock running from the very
// first script, so every start-up timer is under the test's control.
function openAtStart(pathname = '/index.html', options = {}) {
  return session.openPage(pathname, { clockAt: START, ...options });
}

const storedAutosave = (page) => page.evaluate(() => {
  const text = localStorage.getItem('orvane_autosave');
  return text === null ? null : JSON.parse(text);
});
const liveMicIds = (page) => page.evaluate(() => mics.map((m) => m.id));
const SAMPLE_IDS = ['s1', 's2', 's3', 's4', 's5', 's6', 's7', 's8', 's9'];

function autosaveRecord(fields) {
  return JSON.stringify({ session: '', mics: [], venue: 'hall', panels: [], _savedAt: START - 5 * 60000, _v: 4, ...fields });
}
const MIC = (id, ch, x, z) => ({ id, ch, name: `Spot ${ch}`, model: 'Schoeps MK4', stand: 'Tall boom', height: 9, x, z, color: '#aa8844' });

test('a first start shows the nine sample mics and stores them about 800 ms later', async () => {
  const { page, context, errors } = await openAtStart();
  try {
    assert.deepStrictEqual(await liveMicIds(page), SAMPLE_IDS);
    const first = await page.evaluate(() => mics[0]);
    assert.deepStrictEqual(first, {
      id: 's1', ch: 1, name: 'Main L', model: 'Schoeps MK2H', stand: 'Suspended / Flown', preamp: 'Neve 1073',
      gain: 42, height: 14, x: -3.5, z: 9, color: '#5599dd', notes: 'Decca tree \u2014 L',
    });
    assert.strictEqual(await page.evaluate(() => _sessionWasRestored), false);
    // The live list is a copy: editing it must not change the sample table.
    await page.evaluate(() => { mics[0].x = 5; });
    assert.strictEqual(await page.evaluate(() => sampleMics[0].x), -3.5);
    await page.clock.runFor(700);
    assert.strictEqual(await storedAutosave(page), null, 'nothing is stored before the delay');
    await page.clock.runFor(200);
    const rec = await storedAutosave(page);
    assert.ok(rec, 'the sample session is stored');
    assert.deepStrictEqual(rec.mics.map((m) => m.id), SAMPLE_IDS);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a stored session comes back instead of the samples and is not overwritten', async (t) => {
  const cases = [
    { name: 'microphones', record: { session: 'Mahler 2', mics: [MIC('m1', 1, -4, 6), MIC('m2', 2, 4, 6)] }, micIds: ['m1', 'm2'] },
    // Seating and a name without microphones is still the user's work.
    {
      name: 'seating and a name, no microphones',
      record: { session: 'Chairs only', mics: [], instruments: [{ id: 'c1', label: 'Vln I', section: 'violin1', x: -6, z: 8 }] },
      micIds: [],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, context, errors } = await openAtStart('/index.html', { storage: { orvane_autosave: autosaveRecord(c.record) } });
      try {
        assert.deepStrictEqual(await liveMicIds(page), c.micIds);
        assert.strictEqual(await page.evaluate(() => _sessionWasRestored), true);
        assert.strictEqual(await page.evaluate(() => document.getElementById('sessionName').value), c.record.session);
        await page.clock.runFor(2000);
        const rec = await storedAutosave(page);
        assert.deepStrictEqual(rec.mics.map((m) => m.id), c.micIds, 'the samples never replace the stored session');
        assert.strictEqual(rec.session, c.record.session);
        assert.deepStrictEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

test('a damaged or empty autosave starts with the samples', async (t) => {
  for (const [name, text] of [['not JSON', '{"mics": [ {'], ['an empty record', autosaveRecord({})], ['not an object', '42']]) {
    await t.test(name, async () => {
      const { page, context, errors } = await openAtStart('/index.html', { storage: { orvane_autosave: text } });
      try {
        assert.deepStrictEqual(await liveMicIds(page), SAMPLE_IDS);
        assert.strictEqual(await page.evaluate(() => _sessionWasRestored), false);
        assert.deepStrictEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

test('an app file opens its own session even when an autosave exists', async () => {
  const fileSession = { session: 'From the file', mics: [MIC('f1', 1, 0, 3)], venue: 'studio', panels: [], _savedAt: START - 3600000, _v: 4 };
  const html = BUILT_PAGE();
  const empty = 'const _EMBEDDED_SESSION = null;';
  assert.ok(html.includes(empty), 'the built page carries an empty session slot');
  const slot = 'const _EMBEDDED_SESSION = ' + JSON.stringify(JSON.stringify(fileSession)).split('<').join('\\u003c') + ';';
  const { page, context, errors } = await openAtStart('/saved-gig.html', {
    pageHtml: html.split(empty).join(slot),
    storage: { orvane_autosave: autosaveRecord({ session: 'Browser copy', mics: [MIC('b1', 1, 2, 2)] }) },
  });
  try {
    assert.deepStrictEqual(await liveMicIds(page), ['f1']);
    assert.strictEqual(await page.evaluate(() => VENUE), 'studio');
    assert.strictEqual(await page.evaluate(() => document.getElementById('sessionName').value), 'From the file');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('an app file of a large session starts with one paint of its stage and one in which its labels settle', async () => {
  // Made the way File ▸ Save App File makes it, from a page showing the session.
  const maker = await session.openPage('/index.html', { storage: { orvane_onboarded: '1' } });
  const many = Array.from({ length: 200 }, (_, i) => MIC('g' + i, i + 1, -30 + (i % 40) * 1.5, -10 + Math.floor(i / 40) * 6));
  const html = await maker.page.evaluate((list) => {
    applySessionData({ session: 'Large gig', mics: list, venue: 'hall', panels: [] });
    return _appFileText(_appFileRecord(_liveSession(), Date.now()));
  }, many);
  await maker.context.close();
  const { page, context, errors } = await openAtStart('/large-gig.html', { pageHtml: html, storage: { orvane_onboarded: '1' } });
  try {
    // Past the start's delayed resizes and the fonts' arrival.
    await page.clock.runFor(1500);
    const got = await page.evaluate(() => ({
      mics: mics.length, paints: _stagePaintCount, sized: canvas.width === Math.round(canvas.parentElement.clientWidth * _dpr),
    }));
    assert.deepStrictEqual(got, { mics: 200, paints: 2, sized: true });
    // The frame shown is the whole current one, its labels settled: painting
    // again changes nothing.
    const changed = await page.evaluate(() => {
      const shown = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      ctx.save();
      _draw(_vw(), _vh());
      ctx.restore();
      const again = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      let n = 0;
      for (let i = 0; i < shown.length; i++) if (shown[i] !== again[i]) n++;
      return n;
    });
    assert.strictEqual(changed, 0);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a view link start never writes the autosave', async () => {
  const stored = autosaveRecord({ session: 'Mine', mics: [MIC('m1', 1, 1, 1)] });
  const { page, context } = await openAtStart('/index.html#view=jAAAAAAAAAAAA', { storage: { orvane_autosave: stored } });
  try {
    const viewOnly = await page.evaluate(() => (typeof _viewOnly === 'undefined' ? null : _viewOnly));
    if (viewOnly === null) {
      // Without the read-only mode the page must start on the stored session
      // rather than show the samples over it.
      assert.deepStrictEqual(await liveMicIds(page), ['m1']);
    } else {
      assert.strictEqual(await page.evaluate(() => _sessionWasRestored), false);
    }
    await page.clock.runFor(3000);
    assert.deepStrictEqual((await storedAutosave(page)).mics.map((m) => m.id), ['m1']);
  } finally {
    await context.close();
  }
});

// The stage canvas's backing store and the box it is laid out in, in device
// pixels.
const canvasAndBox = (page) => page.evaluate(() => {
  const ratio = Math.min(window.devicePixelRatio || 1, 2);
  return {
    backing: [canvas.width, canvas.height],
    box: [Math.round(canvas.parentElement.clientWidth * ratio), Math.round(canvas.clientHeight * ratio)],
  };
});

test('the canvas matches its box once the start settles, even where no resize is reported', async () => {
  // A browser that does not report the stage's box changing (here: none that
  // can) still gets a canvas that fits: the layout changes twice while the
  // page starts, the header growing as its fonts come in, say.
  const { page, context, errors } = await openAtStart('/index.html', { init: () => { delete window.ResizeObserver; } });
  try {
    const fits = async (what) => {
      const { backing, box } = await canvasAndBox(page);
      assert.deepStrictEqual(backing, box, what);
    };
    await fits('at start');
    const growHeader = (px) => page.evaluate((p) => { document.querySelector('header').style.paddingBottom = p + 'px'; }, px);
    await page.clock.runFor(100);
    await growHeader(30);
    await page.clock.runFor(50);
    await fits('150 ms after start');
    await page.clock.runFor(150);
    await growHeader(60);
    await page.clock.runFor(200);
    await fits('500 ms after start');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

// What each animation frame of the start finds before it is painted: the
// mic list's rows and the stage's paints so far.
function recordFrames() {
  window.__frames = [];
  const look = () => {
    const list = document.getElementById('micList');
    window.__frames.push({
      rows: list ? list.children.length : 0,
      paints: typeof _stagePaintCount === 'number' ? _stagePaintCount : 0,
    });
    if (window.__frames.length < 200 && !(window.__frames.at(-1).paints > 0)) requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

// The canvas's backing store against its pane, once the stage has started.
const stageSize = (page) => page.evaluate(async () => {
  // A message posted now arrives after any the start-up posted before it.
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(null);
  });
  const ratio = Math.min(window.devicePixelRatio || 1, 2);
  return {
    width: canvas.width,
    wanted: Math.round(canvas.parentElement.clientWidth * ratio),
    paints: _stagePaintCount,
    viewSet: _viewInitialized,
  };
});

test('the lists reach the screen a frame before the stage, which a loaded page always has', async (t) => {
  await t.test('frames rendered', async () => {
    const { page, context, errors } = await session.openPage('/index.html', { init: recordFrames });
    try {
      await page.waitForFunction(() => window.__frames.some((f) => f.paints > 0));
      const frames = await page.evaluate(() => window.__frames);
      const firstWithLists = frames.findIndex((f) => f.rows > 0);
      assert.ok(firstWithLists >= 0, 'a frame shows the mic list');
      assert.strictEqual(frames[firstWithLists].paints, 0, 'the stage is not painted before the lists are on screen');
      const size = await stageSize(page);
      assert.strictEqual(size.width, size.wanted);
      assert.strictEqual(size.viewSet, true);
      assert.deepStrictEqual(errors, []);
    } finally {
      await context.close();
    }
  });
  // A paused clock renders no frame: the stage starts right after the load.
  await t.test('no frame rendered', async () => {
    const { page, context, errors } = await openAtStart();
    try {
      const size = await stageSize(page);
      assert.strictEqual(size.width, size.wanted);
      assert.strictEqual(size.viewSet, true);
      assert.ok(size.paints >= 1, 'the stage is painted');
      assert.deepStrictEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

// Every read of layout the page's scripts make while the page is parsed. Any
// such read lays the whole page out before its first frame, while the web
// fonts are still on their way, and the frame then lays it out again.
function recordLayoutReads() {
  window.__layoutReads = [];
  const note = (what) => {
    if (document.readyState !== 'loading') return;
    const where = (new Error().stack || '').split('\n').slice(2, 5).map((s) => s.trim()).join(' < ');
    window.__layoutReads.push(`${what} at ${where}`);
  };
  const getters = {
    HTMLElement: ['offsetWidth', 'offsetHeight', 'offsetTop', 'offsetLeft', 'offsetParent'],
    Element: ['clientWidth', 'clientHeight', 'clientTop', 'clientLeft', 'scrollTop', 'scrollLeft', 'scrollWidth', 'scrollHeight'],
  };
  for (const [type, names] of Object.entries(getters)) {
    const proto = window[type].prototype;
    for (const name of names) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      Object.defineProperty(proto, name, { ...d, get() { note(name); return d.get.call(this); } });
    }
  }
  for (const name of ['getBoundingClientRect', 'getClientRects']) {
    const real = Element.prototype[name];
    Element.prototype[name] = function (...args) { note(name); return real.apply(this, args); };
  }
  const realStyle = window.getComputedStyle;
  window.getComputedStyle = function (...args) { note('getComputedStyle'); return realStyle.apply(this, args); };
}

test('the page reads no layout while it is being parsed', async (t) => {
  const cases = [
    ['a first start', {}],
    ['a stored session', { storage: { orvane_autosave: autosaveRecord({ session: 'Kept', mics: [MIC('k1', 1, -4, 6), MIC('k2', 2, 4, 6)] }) } }],
  ];
  for (const [name, options] of cases) {
    await t.test(name, async () => {
      const { page, context, errors } = await session.openPage('/index.html', { init: recordLayoutReads, ...options });
      try {
        await page.waitForFunction(() => document.readyState === 'complete');
        assert.ok(await page.evaluate(() => mics.length > 0), 'the session is on stage');
        assert.deepStrictEqual(await page.evaluate(() => window.__layoutReads), []);
        assert.deepStrictEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

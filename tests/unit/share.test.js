'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { WEB, loadWeb } = require('../support/load-web');
const { openDocument } = require('../support/document');
const { QuotaStorage, MemoryStorage, useStorage, useWebStreams, lastNotice } = require('../support/browser-fakes');
const { waitFor } = require('../support/wait');
const { plain } = require('../support/records');
const { useFakeClock } = require('../support/ai-fakes');

const DAMAGED = 'This shared link is incomplete or damaged. Ask for it again, or for the saved app file.';
// Past the autosave's delay after the last change.
const AUTOSAVE_WAIT = 1000;
const PAGE = 'https://example.org/app?x=1';

function record(fields) {
  return JSON.stringify({ session: '', mics: [], venue: 'hall', panels: [], _v: 4, ...fields });
}

// The page served from PAGE (plus `hash`), on `storage`, with the stream APIs
// of a current browser unless `streams` says otherwise, its timers on a
// pinned clock (`clock`). `setup(window)` adds browser fakes (clipboard,
// navigator.storage, the host).
function sharePage({ storage = new MemoryStorage(), hash = '', name, streams = {}, setup } = {}) {
  let clock;
  return openDocument({
    url: PAGE + hash,
    before: (w) => {
      useStorage(w, storage);
      useWebStreams(w, streams);
      clock = useFakeClock(w);
      if (setup) setup(w);
    },
  }).then((doc) => {
    if (name !== undefined) doc.document.getElementById('sessionName').value = name;
    return Object.assign(doc, { clock });
  });
}

// A clipboard that keeps what it is given; `allow` false refuses like a
// browser without permission.
function fakeClipboard(w, state) {
  Object.defineProperty(w.navigator, 'clipboard', {
    configurable: true,
    value: { writeText: async (t) => { if (state.allow === false) throw new Error('denied'); state.copied.push(t); } },
  });
}

// Inside the desktop host: the host's injected object, and the bridge script
// the page loads from its own file (jsdom fetches no script files).
const BRIDGE = fs.readFileSync(path.join(WEB, 'bridge', 'native-bridge.js'), 'utf8');
function insideHost(w) {
  w.__ORVANE_HOST__ = { dialog: {}, fs: {} };
  w.eval(BRIDGE);
}

const ids = (doc) => plain(doc.run('mics')).map((m) => m.id);
const banner = (doc) => doc.document.getElementById('viewBanner');
const bannerText = (doc) => doc.document.getElementById('viewBannerText').textContent;
const clickBanner = (doc, label) => [...banner(doc).querySelectorAll('button')].find((b) => b.textContent === label).click();
const notice = (doc) => { const n = lastNotice(doc); return n && [n.text, n.kind]; };

// Presses a notification's button and answers the notification it leads to.
async function press(doc, offer) {
  const shown = () => [...doc.document.querySelectorAll('#toast-container .toast')];
  const before = new Set(shown());
  offer.click();
  await waitFor(`the notice that "${offer.textContent}" leads to`, () => shown().some((t) => !before.has(t)));
  return notice(doc);
}

// Links are made by the sessions' scripts (and the bridge's, which tell a
// page in the host) served from PAGE, loaded on their own; so are the rules
// that need no page.
let maker;
before(async () => { maker = await loadWeb({ features: ['sessions', 'bridge'], url: PAGE, before: (w) => useWebStreams(w) }); });
after(() => maker.close());
const linkFor = (rec) => maker.run('_packSession')(rec);

test('the base of every link: the page itself only where a receiver can open it', async () => {
  const app = 'https://orvane.app/app';
  const page = (protocol, hostname, pathname = '/tools/index.html') => ({
    protocol, hostname, origin: protocol + '//' + hostname + (hostname === 'localhost' ? ':8080' : ''), pathname,
  });
  const cases = [
    // [location, inside the host, expected base]
    [page('https:', 'plots.example.com'), false, 'https://plots.example.com/tools/index.html'],
    [page('http:', 'localhost'), false, 'http://localhost:8080/tools/index.html'],
    [page('http:', '127.0.0.1'), false, 'http://127.0.0.1/tools/index.html'],
    [page('http:', 'plots.example.com'), false, app],
    [page('http:', '192.168.1.20'), false, app],
    [page('file:', ''), false, app],
    [page('https:', 'plots.example.com'), true, app],
  ];
  const baseFor = maker.run('_shareBaseFor');
  for (const [loc, inHost, expected] of cases) {
    assert.strictEqual(baseFor(loc, inHost, app), expected, `${loc.protocol}//${loc.hostname} host=${inHost}`);
  }
  // The live address loses its query and fragment.
  assert.strictEqual(maker.run('_shareBase()'), 'https://example.org/app');
  const inHost = await loadWeb({ features: ['sessions', 'bridge'], url: PAGE, before: insideHost });
  try {
    assert.strictEqual(inHost.run('_shareBase()'), app);
  } finally {
    inHost.close();
  }
});

test('only links past 12,000 characters carry the long-link note, with their length in thousands', () => {
  const note = maker.run('_shareLongNote');
  assert.strictEqual(note(12000), '');
  assert.strictEqual(note(800), '');
  assert.strictEqual(note(12001),
    ' It’s long (12k characters), so if a chat app cuts it off, email it or send the app file.');
  assert.match(note(12500), /\(13k characters\)/);
});

test('a view link carries the session without its camera; no mics, no link', async () => {
  const clip = { copied: [] };
  const doc = await sharePage({ name: 'Mahler 2', setup: (w) => fakeClipboard(w, clip) });
  try {
    doc.run('mics = []');
    await doc.run('shareViewLink()');
    assert.deepStrictEqual(notice(doc), ['Add some mics first, then share the plot.', 'info']);
    assert.deepStrictEqual(clip.copied, []);

    doc.run("applySessionData({ session: 'Mahler 2', mics: [{ id: 'm1', name: 'Tree L' }] })");
    doc.run('azimuth = 30');
    await doc.run('shareViewLink()');
    assert.strictEqual(clip.copied.length, 1);
    const [base, packed] = clip.copied[0].split('#view=');
    assert.strictEqual(base, 'https://example.org/app');
    const rec = plain(await doc.run('_unpackSession')(packed));
    assert.strictEqual(rec.session, 'Mahler 2');
    assert.deepStrictEqual(rec.mics.map((m) => m.name), ['Tree L']);
    assert.strictEqual(rec._v, 4);
    assert.ok(!('camera' in rec), 'the receiver sees the plot in their own default view');
    assert.deepStrictEqual(notice(doc),
      ['View-only link copied. Paste it into a message or email; it opens this plot in any browser.', 'ok']);
  } finally {
    doc.close();
  }
});

test('a refused clipboard offers the link with a retry; a failed pack suggests the app file', async () => {
  // No page to run the copy command either: both ways refuse at first.
  const clip = { copied: [], allow: false };
  const doc = await sharePage({ setup: (w) => fakeClipboard(w, clip) });
  try {
    doc.run("applySessionData({ mics: [{ id: 'm1' }] })");
    await doc.run('shareViewLink()');
    let offer = lastNotice(doc);
    assert.deepStrictEqual([offer.text, offer.kind, offer.action], ['Link ready.', 'info', 'Copy link']);
    assert.deepStrictEqual(await press(doc, offer), ['Couldn’t copy on this device', 'err']);

    await doc.run('shareViewLink()');
    offer = lastNotice(doc);
    assert.strictEqual(offer.action, 'Copy link');
    clip.allow = true;
    assert.deepStrictEqual(await press(doc, offer), ['Link copied', 'ok']);
    assert.match(clip.copied[0], /^https:\/\/example\.org\/app#view=z/);

    // The browser runs out of memory while the link is encoded.
    doc.window.TextEncoder = class { encode() { throw new RangeError('no memory'); } };
    await doc.run('shareViewLink()');
    assert.deepStrictEqual(notice(doc),
      ['Couldn’t make a link on this device. Use ⬇ Save → App file and send that instead.', 'err']);
  } finally {
    doc.close();
  }
});

test('opening a shared plot writes the pending change first, then never touches the stored session', async () => {
  const storage = new QuotaStorage(1e9);
  const doc = await sharePage({ storage, name: 'Mine' });
  try {
    doc.run("applySessionData({ session: 'Mine', mics: [{ id: 'mine', name: 'Spot' }] }); azimuth = 77; _cameraUserSet = true");
    assert.notStrictEqual(doc.run('_autosaveTimer'), null, 'a change is pending');
    assert.doesNotMatch(String(storage.getItem('orvane_autosave')), /"mine"/, 'not written yet');
    const longName = 'N'.repeat(60) + 'cut off!!!';
    const link = await linkFor({ session: longName, mics: [{ id: 's1' }, { id: 's2' }], camera: { azimuth: 90 }, _v: 4 });

    assert.strictEqual(await doc.run('_openSharedView')(link), true);
    const stored = storage.getItem('orvane_autosave');
    assert.deepStrictEqual(JSON.parse(stored).mics.map((m) => m.id), ['mine'], 'the pending change was written');
    assert.strictEqual(doc.run('_viewOnly'), true);
    assert.deepStrictEqual(ids(doc), ['s1', 's2']);
    assert.deepStrictEqual(plain(doc.run('({ azimuth, elevation, _cameraUserSet })')),
      { azimuth: 0, elevation: 50, _cameraUserSet: false }, 'the default view, not the sender\'s camera');
    assert.strictEqual(banner(doc).hidden, false);
    assert.strictEqual(bannerText(doc), 'Viewing “' + 'N'.repeat(60) + '” · 2 mics. Changes aren’t saved.');

    // Edits on the shared plot are not written.
    doc.run('mics[0].name = "edited"; autosave();');
    assert.strictEqual(doc.run('_autosaveNow()'), false);
    assert.strictEqual(storage.getItem('orvane_autosave'), stored);

    // A second link replaces the plot and keeps the mode.
    assert.strictEqual(await doc.run('_openSharedView')(await linkFor({ mics: [{ id: 'x' }] })), true);
    assert.strictEqual(bannerText(doc), 'Viewing a shared plot · 1 mic. Changes aren’t saved.');
    await doc.clock.advance(AUTOSAVE_WAIT);
    assert.strictEqual(storage.getItem('orvane_autosave'), stored, 'nothing written after the autosave delay either');
  } finally {
    doc.close();
  }
});

test('a damaged or unreadable link brings the user\'s own session back and says why', async () => {
  const mine = record({ session: 'Mine', mics: [{ id: 'mine' }] });
  const cases = [
    'zAAAAAAAAAAAA',
    'j' + Buffer.from('{"mics": 3}').toString('base64url'),
    'j' + Buffer.from('[1,2,3]').toString('base64url'),
    'j' + Buffer.from('{not json').toString('base64url'),
    'q12345678',
  ];
  for (const link of cases) {
    const storage = new MemoryStorage();
    storage.setItem('orvane_autosave', mine);
    const doc = await sharePage({ storage });
    try {
      // On screen as a shared plot, with the link in the address.
      doc.window.history.replaceState(null, '', '/app?x=1#view=' + link);
      doc.run('_viewOnly = true');
      assert.strictEqual(await doc.run('_openSharedView')(link), false, link);
      assert.strictEqual(doc.run('_viewOnly'), false);
      assert.strictEqual(banner(doc).hidden, true);
      assert.deepStrictEqual(ids(doc), ['mine'], link);
      assert.deepStrictEqual(notice(doc), [DAMAGED, 'err']);
      assert.strictEqual(doc.window.location.href, PAGE, 'the fragment is dropped, the rest kept');
    } finally {
      doc.close();
    }
  }

  // The same at start-up, from the address the page was opened with.
  const storage = new MemoryStorage();
  storage.setItem('orvane_autosave', mine);
  const opened = await sharePage({ storage, hash: '#view=zAAAAAAAAAAAA' });
  try {
    await waitFor('a notice about the damaged view link', () => lastNotice(opened));
    assert.deepStrictEqual(notice(opened), [DAMAGED, 'err']);
    assert.deepStrictEqual(ids(opened), ['mine']);
    assert.strictEqual(opened.run('_viewOnly'), false);
    assert.strictEqual(opened.window.location.href, PAGE);
    await opened.clock.advance(AUTOSAVE_WAIT);
    const stored = JSON.parse(storage.getItem('orvane_autosave'));
    assert.deepStrictEqual([stored.session, stored.mics.map((m) => m.id)], ['Mine', ['mine']], 'the own session stays stored');
  } finally {
    opened.close();
  }

  const old = await sharePage({ streams: { compression: false } });
  try {
    assert.strictEqual(await old.run('_openSharedView')('z' + 'A'.repeat(20)), false);
    assert.deepStrictEqual(notice(old), [
      'This browser is too old to open shared links (iOS 16.4 or newer, or a current Chrome). Ask for the saved app file instead.', 'err']);
  } finally {
    old.close();
  }
});

test('keeping a shared plot files the previous session under Earlier versions and saves the plot', async () => {
  const storage = new QuotaStorage(1e9);
  const mine = record({ session: 'Mine', mics: [{ id: 'mine' }], _savedAt: 5 });
  storage.setItem('orvane_autosave', mine);
  const link = await linkFor({ session: 'Theirs', mics: [{ id: 'theirs' }] });
  const doc = await sharePage({ storage, hash: '#view=' + link });
  try {
    await waitFor('the shared plot on screen', () => ids(doc)[0] === 'theirs');
    assert.strictEqual(doc.run('_viewOnly'), true);
    assert.strictEqual(banner(doc).hidden, false);

    // No room for the copy: the stored session must not be replaced.
    storage.quota = storage.used() + 10;
    clickBanner(doc, 'Keep a copy');
    assert.strictEqual(doc.run('_viewOnly'), true);
    assert.strictEqual(storage.getItem('orvane_autosave'), mine);
    assert.strictEqual(lastNotice(doc).kind, 'err');

    storage.quota = 1e9;
    clickBanner(doc, 'Keep a copy');
    assert.strictEqual(doc.run('_viewOnly'), false);
    assert.strictEqual(banner(doc).hidden, true);
    assert.strictEqual(doc.window.location.href, PAGE);
    const top = doc.run('_historyList()[0]');
    assert.deepStrictEqual([top.why, top.data], ['shared', mine]);
    assert.strictEqual(doc.run('_HISTORY_WHY')[top.why], 'before keeping a shared plot');
    assert.deepStrictEqual(JSON.parse(storage.getItem('orvane_autosave')).mics.map((m) => m.id), ['theirs']);
    assert.deepStrictEqual(notice(doc),
      ['Saved on this device. Your previous session is in Settings → Earlier versions.', 'ok']);
  } finally {
    doc.close();
  }
});

test('closing a shared plot cancels any pending write and reloads without the view fragment', async () => {
  const storage = new MemoryStorage();
  const mine = record({ session: 'Mine', mics: [{ id: 'mine' }] });
  storage.setItem('orvane_autosave', mine);
  const link = await linkFor({ mics: [{ id: 'theirs' }] });
  const doc = await sharePage({ storage, hash: '#view=' + link });
  try {
    await waitFor('the shared plot on screen', () => ids(doc)[0] === 'theirs');
    doc.run('_autosaveTimer = setTimeout(_autosaveNow, 800)');
    clickBanner(doc, 'Close');
    assert.strictEqual(doc.run('_autosaveTimer'), null);
    assert.strictEqual(doc.window.location.href, PAGE);
    // jsdom cannot navigate; the reload shows up as its "not implemented" report.
    assert.strictEqual(doc.errors.length, 1);
    assert.match(String(doc.errors[0].message), /navigation/);
    await doc.clock.advance(AUTOSAVE_WAIT);
    assert.strictEqual(storage.getItem('orvane_autosave'), mine);
  } finally {
    doc.close();
  }
});

test('fragments: which are routed, and what each one does', async () => {
  const cases = [
    // [fragment, routed?, dialog opened, fragment left in the address]
    ['#ai', true, 'ai', ''],
    ['#templates', true, 'templates', ''],
    ['#AI', false, null, '#AI'],
    ['#ai?x', false, null, '#ai?x'],
    ['#install', false, null, '#install'],
    ['#view=', false, null, '#view='],
    ['', false, null, ''],
  ];
  const doc = await sharePage();
  try {
    // Two dialog routes as a dialog registers them; one of them fails to open.
    doc.window.__opened = [];
    doc.run(`_ROUTE_DIALOGS.set('#ai', () => __opened.push('ai'));
      _ROUTE_DIALOGS.set('#templates', () => { __opened.push('templates'); throw new Error('not ready'); });`);
    for (const [fragment, routed, dialog, left] of cases) {
      doc.window.__opened.length = 0;
      doc.run('_arrivedViaLink = false');
      doc.window.history.replaceState(null, '', '/app?x=1' + fragment);
      assert.strictEqual(doc.run('_handleAppHash')(fragment, false), routed, fragment);
      assert.deepStrictEqual(plain(doc.window.__opened), dialog ? [dialog] : [], fragment);
      assert.strictEqual(doc.window.location.hash, left, fragment);
      assert.strictEqual(doc.run('_arrivedViaLink'), routed, fragment);
    }

    // At start the dialog waits for the page to settle.
    doc.window.__opened.length = 0;
    assert.strictEqual(doc.run('_handleAppHash')('#ai', true), true);
    assert.deepStrictEqual(plain(doc.window.__opened), []);
    await doc.clock.advance(doc.run('_ROUTE_DELAY_DIALOG'));
    assert.deepStrictEqual(plain(doc.window.__opened), ['ai']);

    // A view fragment typed into the address opens the shared plot.
    doc.window.location.hash = '#view=' + await linkFor({ mics: [{ id: 'v1' }] });
    // The fragment change is announced in a task of its own.
    await doc.clock.advance(0);
    await waitFor('the plot of the typed view link on screen', () => ids(doc)[0] === 'v1');
    assert.strictEqual(doc.run('_viewOnly'), true);
    assert.strictEqual(banner(doc).hidden, false);
  } finally {
    doc.close();
  }
});

test('the storage status line counts earlier versions', () => {
  const cases = [
    [0, 'Sessions autosave on this device.'],
    [1, 'Sessions autosave on this device · 1 earlier version kept.'],
    [2, 'Sessions autosave on this device · 2 earlier versions kept.'],
    [12, 'Sessions autosave on this device · 12 earlier versions kept.'],
  ];
  for (const [n, text] of cases) assert.strictEqual(maker.run('_storageStatusText')(n), text);
});

// navigator.storage, the user agent and display-mode of a browser.
function browserLike(w, { userAgent, storage, standalone = false }) {
  if (userAgent) Object.defineProperty(w.navigator, 'userAgent', { configurable: true, get: () => userAgent });
  if (storage) Object.defineProperty(w.navigator, 'storage', { configurable: true, value: storage });
  w.matchMedia = (query) => ({
    media: query, matches: standalone && /standalone/.test(query),
    addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {},
  });
}

test('persistent storage is asked for once per page, and only where the browser manages it', async () => {
  const cases = [
    // [address, user agent, standalone, in host, asks?]
    ['https://example.org/app', 'Chrome/120', false, false, true],
    ['http://127.0.0.1/index.html', 'Chrome/120', false, false, true],
    ['file:///home/me/Orvane.html', 'Chrome/120', false, false, false],
    ['https://example.org/app', 'Chrome/120', false, true, false],
    ['https://example.org/app', 'Mozilla/5.0 Firefox/121.0', false, false, false],
    ['https://example.org/app', 'Mozilla/5.0 Firefox/121.0', true, false, true],
  ];
  for (const [url, userAgent, standalone, inHost, asks] of cases) {
    let requests = 0;
    let clock;
    const storage = { persisted: async () => false, persist: async () => { requests++; return true; } };
    const doc = await openDocument({
      url,
      before: (w) => { browserLike(w, { userAgent, storage, standalone }); if (inHost) insideHost(w); clock = useFakeClock(w); },
    });
    try {
      doc.run('_askPersist(); _askPersist()');
      // The storage's answers (promises that settle at once) and what is due now.
      await clock.advance(0);
      assert.strictEqual(requests, asks ? 1 : 0, `${url} ${userAgent} standalone=${standalone} host=${inHost}`);
      // The first autosave asks as well; still once per page.
      doc.run('_autosaveNow()');
      await clock.advance(0);
      assert.strictEqual(requests, asks ? 1 : 0);
    } finally {
      doc.close();
    }
  }
});

test('Settings shows how many earlier versions are kept and whether the browser may clear them', async () => {
  const cases = [
    // [address, persisted answer, text after the answer]
    ['https://example.org/app', true, 'Sessions autosave on this device · 2 earlier versions kept. Protected: the browser won’t clear it to free up space.'],
    ['https://example.org/app', false, 'Sessions autosave on this device · 2 earlier versions kept. The browser can clear site data when the device is low on space or the site goes unused for weeks, so ⬇ Save a file for anything you need to keep.'],
    ['file:///home/me/Orvane.html', true, 'Sessions autosave on this device · 2 earlier versions kept.'],
  ];
  for (const [url, persisted, text] of cases) {
    let clock;
    const doc = await openDocument({
      url,
      before: (w) => {
        browserLike(w, { storage: { persisted: async () => persisted, persist: async () => persisted } });
        clock = useFakeClock(w);
      },
    });
    try {
      doc.run('_historySnapshot')('', record({ session: 'a', mics: [{ id: 'a' }] }));
      doc.run('_historySnapshot')('', record({ session: 'b', mics: [{ id: 'b' }] }));
      doc.run('openSettings()');
      // The storage's answer (a promise that settles at once) and what is due now.
      await clock.advance(0);
      assert.strictEqual(doc.document.getElementById('storageStatus').textContent, text, `${url} ${persisted}`);
    } finally {
      doc.close();
    }
  }
});

test('going offline says the page keeps working; coming back says so too', async () => {
  const doc = await sharePage();
  try {
    doc.window.dispatchEvent(new doc.window.Event('offline'));
    assert.deepStrictEqual(notice(doc),
      ['You’re offline. Orvane keeps working and saving on this device; only AI Import needs a connection.', 'info']);
    doc.window.dispatchEvent(new doc.window.Event('online'));
    assert.deepStrictEqual(notice(doc), ['Back online', 'ok']);
  } finally {
    doc.close();
  }
});

'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadSessions, QuotaStorage, MemoryStorage } = require('../support/session-load');

const plain = (v) => JSON.parse(JSON.stringify(v));
const DAMAGED = 'This shared link is incomplete or damaged. Ask for it again, or for the saved app file.';

function record(fields) {
  return JSON.stringify({ session: '', mics: [], venue: 'hall', panels: [], _v: 4, ...fields });
}

// A page with the banner, the name field and an address whose fragment the
// code may replace; `calls` records the page functions the code reaches.
function sharePage({ storage = new MemoryStorage(), hash = '', name = '', globals = {} } = {}) {
  const node = (extra) => ({ hidden: true, textContent: '', value: '', ...extra });
  const nodes = {
    viewBanner: node(),
    viewBannerText: node(),
    sessionName: node({ value: name }),
    storageStatus: node(),
  };
  const loc = { protocol: 'https:', hostname: 'example.org', origin: 'https://example.org', pathname: '/app', search: '?x=1', hash };
  const calls = [];
  const historyStub = {
    state: null,
    replaceState: (s, t, url) => { calls.push(['replaceState', url]); loc.hash = ''; },
  };
  const ctx = loadSessions({
    storage,
    document: { getElementById: (id) => nodes[id] || null },
    globals: {
      location: loc,
      history: historyStub,
      navigator: {},
      draw: () => calls.push(['draw']),
      _applyDefaultView: () => calls.push(['defaultView']),
      _cameraUserSet: true,
      ...globals,
    },
  });
  return { ctx, nodes, loc, calls };
}

async function linkFor(ctx, rec) {
  return ctx._packSession(rec);
}

test('the base of every link: the page itself only where a receiver can open it', () => {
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
  const { ctx } = sharePage();
  for (const [loc, inHost, expected] of cases) {
    assert.strictEqual(ctx._shareBaseFor(loc, inHost, app), expected, `${loc.protocol}//${loc.hostname} host=${inHost}`);
  }
  // The live address loses its query and fragment.
  assert.strictEqual(ctx._shareBase(), 'https://example.org/app');
  const inHost = sharePage({ globals: { _native: () => ({}) } });
  assert.strictEqual(inHost.ctx._shareBase(), 'https://orvane.app/app');
});

test('only links past 12,000 characters carry the long-link note, with their length in thousands', () => {
  const { ctx } = sharePage();
  assert.strictEqual(ctx._shareLongNote(12000), '');
  assert.strictEqual(ctx._shareLongNote(800), '');
  assert.strictEqual(ctx._shareLongNote(12001),
    ' It’s long (12k characters), so if a chat app cuts it off, email it or send the app file.');
  assert.match(ctx._shareLongNote(12500), /\(13k characters\)/);
});

test('a view link carries the session without its camera; no mics, no link', async () => {
  const copied = [];
  const navigator = { clipboard: { writeText: async (t) => { copied.push(t); } } };
  const { ctx } = sharePage({ name: 'Mahler 2', globals: { navigator, _cameraState: () => ({ az: 30 }) } });

  await ctx.shareViewLink();
  assert.deepStrictEqual(ctx.toasts.map((t) => [t.message, t.kind, t.ms]),
    [['Add some mics first, then share the plot.', 'info', 3500]]);
  assert.deepStrictEqual(copied, []);

  ctx.applySessionData({ session: 'Mahler 2', mics: [{ id: 'm1', name: 'Tree L' }] });
  ctx.run('clearTimeout(_autosaveTimer)');
  await ctx.shareViewLink();
  assert.strictEqual(copied.length, 1);
  const [base, packed] = copied[0].split('#view=');
  assert.strictEqual(base, 'https://example.org/app');
  const rec = plain(await ctx._unpackSession(packed));
  assert.strictEqual(rec.session, 'Mahler 2');
  assert.deepStrictEqual(rec.mics.map((m) => m.name), ['Tree L']);
  assert.strictEqual(rec._v, 4);
  assert.ok(!('camera' in rec), 'the receiver sees the plot in their own default view');
  const done = ctx.toasts.at(-1);
  assert.deepStrictEqual([done.message, done.kind, done.ms],
    ['View-only link copied. Paste it into a message or email; it opens this plot in any browser.', 'ok', 6000]);
});

test('a refused clipboard offers the link with a retry; a failed pack suggests the app file', async () => {
  let allow = false;
  const copied = [];
  const navigator = { clipboard: { writeText: async (t) => { if (!allow) throw new Error('denied'); copied.push(t); } } };
  // No page to run the copy command either: both ways refuse at first.
  const { ctx } = sharePage({ globals: { navigator } });
  ctx.applySessionData({ mics: [{ id: 'm1' }] });
  ctx.run('clearTimeout(_autosaveTimer)');
  await ctx.shareViewLink();
  const offer = ctx.toasts.at(-1);
  assert.deepStrictEqual([offer.message, offer.kind, offer.ms, offer.action.label], ['Link ready.', 'info', 12000, 'Copy link']);
  await offer.action.onClick();
  assert.deepStrictEqual(ctx.toasts.at(-1).message, 'Couldn’t copy on this device');
  allow = true;
  await offer.action.onClick();
  assert.deepStrictEqual([ctx.toasts.at(-1).message, ctx.toasts.at(-1).kind], ['Link copied', 'ok']);
  assert.match(copied[0], /#view=[jz]/);

  ctx._packSession = async () => { throw new Error('no memory'); };
  await ctx.shareViewLink();
  assert.deepStrictEqual([ctx.toasts.at(-1).message, ctx.toasts.at(-1).kind],
    ['Couldn’t make a link on this device. Use ⬇ Save → App file and send that instead.', 'err']);
});

test('opening a shared plot writes the pending change first, then never touches the stored session', async () => {
  const storage = new QuotaStorage(1e9);
  const { ctx, nodes, calls } = sharePage({ storage, name: 'Mine' });
  ctx.applySessionData({ session: 'Mine', mics: [{ id: 'mine', name: 'Spot' }] });
  assert.notStrictEqual(ctx.run('_autosaveTimer'), null, 'a change is pending');
  const longName = 'N'.repeat(60) + 'cut off!!!';
  const link = await linkFor(ctx, { session: longName, mics: [{ id: 's1' }, { id: 's2' }], camera: { azimuth: 90 }, _v: 4 });

  assert.strictEqual(await ctx._openSharedView(link), true);
  const stored = storage.getItem('orvane_autosave');
  assert.deepStrictEqual(JSON.parse(stored).mics.map((m) => m.id), ['mine'], 'the pending change was written');
  assert.strictEqual(ctx._viewOnly, true);
  assert.deepStrictEqual(plain(ctx.run('mics')).map((m) => m.id), ['s1', 's2']);
  assert.strictEqual(ctx.run('_cameraUserSet'), false);
  assert.ok(calls.some((c) => c[0] === 'defaultView'));
  assert.strictEqual(nodes.viewBanner.hidden, false);
  assert.strictEqual(nodes.viewBannerText.textContent, 'Viewing “' + 'N'.repeat(60) + '” · 2 mics. Changes aren’t saved.');

  // Edits on the shared plot are not written.
  ctx.run('mics[0].name = "edited"; autosave();');
  assert.strictEqual(ctx._autosaveNow(), false);
  assert.strictEqual(storage.getItem('orvane_autosave'), stored);

  // A second link replaces the plot and keeps the mode.
  assert.strictEqual(await ctx._openSharedView(await linkFor(ctx, { mics: [{ id: 'x' }] })), true);
  assert.strictEqual(nodes.viewBannerText.textContent, 'Viewing a shared plot · 1 mic. Changes aren’t saved.');
  assert.strictEqual(storage.getItem('orvane_autosave'), stored);
});

test('a damaged or unreadable link brings the user\'s own session back and says why', async () => {
  const cases = [
    // [link text, message]
    ['zAAAAAAAAAAAA', DAMAGED],
    ['j' + Buffer.from('{"mics": 3}').toString('base64url'), DAMAGED],
    ['j' + Buffer.from('[1,2,3]').toString('base64url'), DAMAGED],
    ['j' + Buffer.from('{not json').toString('base64url'), DAMAGED],
    ['q12345678', DAMAGED],
  ];
  for (const [link, message] of cases) {
    const storage = new MemoryStorage();
    storage.setItem('orvane_autosave', record({ session: 'Mine', mics: [{ id: 'mine' }] }));
    const { ctx, nodes, calls } = sharePage({ storage, hash: '#view=' + link, globals: { _viewOnly: true } });
    assert.strictEqual(await ctx._openSharedView(link), false, link);
    assert.strictEqual(ctx._viewOnly, false);
    assert.strictEqual(nodes.viewBanner.hidden, true);
    assert.deepStrictEqual(plain(ctx.run('mics')).map((m) => m.id), ['mine'], link);
    assert.deepStrictEqual([ctx.toasts.at(-1).message, ctx.toasts.at(-1).kind], [message, 'err']);
    assert.deepStrictEqual(calls.find((c) => c[0] === 'replaceState'), ['replaceState', '/app?x=1']);
  }
  const old = sharePage({ globals: { DecompressionStream: undefined } });
  assert.strictEqual(await old.ctx._openSharedView('z' + 'A'.repeat(20)), false);
  assert.strictEqual(old.ctx.toasts.at(-1).message,
    'This browser is too old to open shared links (iOS 16.4 or newer, or a current Chrome). Ask for the saved app file instead.');
});

test('keeping a shared plot files the previous session under Earlier versions and saves the plot', async () => {
  const storage = new QuotaStorage(1e9);
  const mine = record({ session: 'Mine', mics: [{ id: 'mine' }], _savedAt: 5 });
  storage.setItem('orvane_autosave', mine);
  const { ctx, nodes } = sharePage({ storage, hash: '#view=x' });
  assert.strictEqual(await ctx._openSharedView(await linkFor(ctx, { session: 'Theirs', mics: [{ id: 'theirs' }] })), true);

  // No room for the copy: the stored session must not be replaced.
  storage.quota = storage.used() + 10;
  ctx.keepSharedCopy();
  assert.strictEqual(ctx._viewOnly, true);
  assert.strictEqual(storage.getItem('orvane_autosave'), mine);
  assert.strictEqual(ctx.toasts.at(-1).kind, 'err');

  storage.quota = 1e9;
  ctx.keepSharedCopy();
  assert.strictEqual(ctx._viewOnly, false);
  assert.strictEqual(nodes.viewBanner.hidden, true);
  const top = ctx._historyList()[0];
  assert.deepStrictEqual([top.why, top.data], ['shared', mine]);
  assert.strictEqual(ctx.run('_HISTORY_WHY')[top.why], 'before keeping a shared plot');
  assert.deepStrictEqual(JSON.parse(storage.getItem('orvane_autosave')).mics.map((m) => m.id), ['theirs']);
  assert.deepStrictEqual([ctx.toasts.at(-1).message, ctx.toasts.at(-1).kind],
    ['Saved on this device. Your previous session is in Settings → Earlier versions.', 'ok']);
});

test('closing a shared plot cancels any pending write and reloads without the view fragment', async () => {
  const storage = new MemoryStorage();
  const mine = record({ session: 'Mine', mics: [{ id: 'mine' }] });
  storage.setItem('orvane_autosave', mine);
  let reloads = 0;
  const { ctx, loc } = sharePage({ storage });
  loc.reload = () => { reloads++; };
  const link = await linkFor(ctx, { mics: [{ id: 'theirs' }] });
  loc.hash = '#view=' + link;
  await ctx._openSharedView(link);
  ctx.run('_autosaveTimer = setTimeout(_autosaveNow, 800)');
  ctx.closeSharedView();
  assert.strictEqual(ctx.run('_autosaveTimer'), null);
  assert.strictEqual(reloads, 1);
  assert.strictEqual(loc.hash, '');
  assert.strictEqual(storage.getItem('orvane_autosave'), mine);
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
  // Two dialog routes as a dialog registers them; one of them fails to open.
  const withRoutes = (opened, hash) => {
    const page = sharePage({ hash });
    page.ctx.__opened = opened;
    page.ctx.run(`_ROUTE_DIALOGS.set('#ai', () => __opened.push('ai'));
      _ROUTE_DIALOGS.set('#templates', () => { __opened.push('templates'); throw new Error('not ready'); });`);
    return page;
  };
  for (const [fragment, routed, dialog, left] of cases) {
    const opened = [];
    const { ctx, loc } = withRoutes(opened, fragment);
    assert.strictEqual(ctx._handleAppHash(fragment, false), routed, fragment);
    assert.deepStrictEqual(opened, dialog ? [dialog] : [], fragment);
    assert.strictEqual(loc.hash, left, fragment);
    assert.strictEqual(ctx.run('_arrivedViaLink'), routed, fragment);
  }

  // At start the dialog waits for the page to settle.
  const opened = [];
  const { ctx } = withRoutes(opened, '#ai');
  assert.strictEqual(ctx._handleAppHash('#ai', true), true);
  assert.deepStrictEqual(opened, []);
  await new Promise((r) => setTimeout(r, 350));
  assert.deepStrictEqual(opened, ['ai']);

  // A valid view fragment opens the shared plot.
  const view = sharePage();
  const link = await linkFor(view.ctx, { mics: [{ id: 'v1' }] });
  assert.strictEqual(view.ctx._handleAppHash('#view=' + link, false), true);
  await new Promise((r) => setTimeout(r, 50));
  assert.strictEqual(view.ctx._viewOnly, true);
  assert.deepStrictEqual(plain(view.ctx.run('mics')).map((m) => m.id), ['v1']);
});

test('the storage status line counts earlier versions', () => {
  const { ctx } = sharePage();
  const cases = [
    [0, 'Sessions autosave on this device.'],
    [1, 'Sessions autosave on this device · 1 earlier version kept.'],
    [2, 'Sessions autosave on this device · 2 earlier versions kept.'],
    [12, 'Sessions autosave on this device · 12 earlier versions kept.'],
  ];
  for (const [n, text] of cases) assert.strictEqual(ctx._storageStatusText(n), text);
});

test('persistent storage is asked for once per page, and only where the browser manages it', async () => {
  const cases = [
    // [protocol, user agent, standalone, in host, asks?]
    ['https:', 'Chrome/120', false, false, true],
    ['http:', 'Chrome/120', false, false, true],
    ['file:', 'Chrome/120', false, false, false],
    ['https:', 'Chrome/120', false, true, false],
    ['https:', 'Mozilla/5.0 Firefox/121.0', false, false, false],
    ['https:', 'Mozilla/5.0 Firefox/121.0', true, false, true],
  ];
  for (const [protocol, userAgent, standalone, inHost, asks] of cases) {
    let requests = 0;
    const storage = { persisted: async () => false, persist: async () => { requests++; return true; } };
    const { ctx, loc } = sharePage({
      globals: { navigator: { userAgent, storage }, matchMedia: () => ({ matches: standalone }) },
    });
    loc.protocol = protocol;
    if (inHost) ctx._native = () => ({});
    ctx._askPersist();
    ctx._askPersist();
    await new Promise((r) => setImmediate(r));
    assert.strictEqual(requests, asks ? 1 : 0, `${protocol} ${userAgent} standalone=${standalone} host=${inHost}`);
  }
});

test('Settings shows how many earlier versions are kept and whether the browser may clear them', async () => {
  const cases = [
    // [protocol, persisted answer, text after the answer]
    ['https:', true, 'Sessions autosave on this device · 2 earlier versions kept. Protected: the browser won’t clear it to free up space.'],
    ['https:', false, 'Sessions autosave on this device · 2 earlier versions kept. The browser can clear site data when the device is low on space or the site goes unused for weeks, so ⬇ Save a file for anything you need to keep.'],
    ['file:', true, 'Sessions autosave on this device · 2 earlier versions kept.'],
  ];
  for (const [protocol, persisted, text] of cases) {
    const { ctx, nodes, loc } = sharePage({ globals: { navigator: { storage: { persisted: async () => persisted } } } });
    loc.protocol = protocol;
    ctx._historySnapshot('', record({ session: 'a', mics: [{ id: 'a' }] }));
    ctx._historySnapshot('', record({ session: 'b', mics: [{ id: 'b' }] }));
    ctx._syncStorageStatus();
    await new Promise((r) => setImmediate(r));
    assert.strictEqual(nodes.storageStatus.textContent, text, `${protocol} ${persisted}`);
  }
});

test('going offline shows the AI note unless AI runs in demo mode; coming back hides it', () => {
  for (const [mode, shown] of [['key', true], ['demo', false]]) {
    const navigator = { onLine: false };
    const note = { hidden: true };
    const { ctx } = sharePage({ globals: { navigator, _aiMode: () => mode } });
    const getElementById = ctx.document.getElementById;
    ctx.document.getElementById = (id) => (id === 'aiOfflineNote' ? note : getElementById(id));
    ctx._onWentOffline();
    assert.strictEqual(note.hidden, !shown, mode);
    assert.deepStrictEqual([ctx.toasts.at(-1).message, ctx.toasts.at(-1).kind],
      ['You’re offline. Orvane keeps working and saving on this device; only AI Import needs a connection.', 'info']);
    navigator.onLine = true;
    ctx._onCameOnline();
    assert.strictEqual(note.hidden, true);
    assert.deepStrictEqual([ctx.toasts.at(-1).message, ctx.toasts.at(-1).kind], ['Back online', 'ok']);
  }
});

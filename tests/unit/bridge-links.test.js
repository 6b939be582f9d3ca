'use strict';
// Addresses leaving the application: openExternal, its failure notice, the
// site base and the link rewiring inside the host.
const test = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');

const SITE = 'https://orvane.app';
const FAILED = "Couldn't open the browser from here. Copy the address and open it in your browser.";

// A page with optional bridge; window.open, location and toast are recorded.
function page({ bridge, open, location, copy, noToast } = {}) {
  const log = { opened: [], toasts: [], navigated: [] };
  const loc = location || {
    protocol: 'http:', hostname: '127.0.0.1', origin: 'http://127.0.0.1:8080',
    set href(v) { log.navigated.push(v); },
  };
  const globals = {
    location: loc,
    open: (url, target) => {
      log.opened.push([url, target]);
      return typeof open === 'function' ? open(url) : open;
    },
  };
  if (bridge !== undefined) globals.OrvaneNative = bridge;
  if (!noToast) globals.toast = (text, kind, ms, action) => log.toasts.push({ text, kind, ms, action });
  if (copy !== undefined) globals._copyText = copy;
  const ctx = loadWeb(['bridge/links.js'], globals);
  return { ctx, log };
}

function recordingBridge(result) {
  const calls = [];
  return {
    calls,
    bridge: {
      platform: 'linux',
      openExternal: (url) => {
        calls.push(url);
        if (result instanceof Error) throw result;
        return result;
      },
    },
  };
}

const tick = () => new Promise((r) => setImmediate(r));

test('_native returns the bridge inside the host and null in a browser', () => {
  assert.strictEqual(page().ctx._native(), null);
  const bridge = { platform: 'linux' };
  assert.strictEqual(page({ bridge }).ctx._native(), bridge);
});

test('openExternal refuses anything but lower-case http and https addresses, touching nothing', () => {
  const refused = ['mailto:hello@orvane.app', 'tel:+15550100', 'HTTPS://orvane.app', 'Http://orvane.app',
    'javascript:alert(1)', 'ftp://orvane.app', ' https://orvane.app', '//orvane.app', 'orvane.app', '', undefined, null];
  for (const withBridge of [false, true]) {
    const { bridge, calls } = recordingBridge(Promise.resolve());
    const { ctx, log } = page({ bridge: withBridge ? bridge : undefined, open: {} });
    for (const url of refused) assert.strictEqual(ctx.openExternal(url), false, String(url));
    assert.deepStrictEqual(calls, []);
    assert.deepStrictEqual(log, { opened: [], toasts: [], navigated: [] });
  }
});

test('inside the host the bridge opens the address; a later refusal shows the notice once', async () => {
  const { bridge, calls } = recordingBridge(Promise.resolve());
  const ok = page({ bridge, open: {} });
  assert.strictEqual(ok.ctx.openExternal('https://orvane.app/privacy'), true);
  await tick();
  assert.deepStrictEqual(calls, ['https://orvane.app/privacy']);
  assert.deepStrictEqual(ok.log.opened, [], 'no new window inside the host');
  assert.deepStrictEqual(ok.log.toasts, []);

  const refused = recordingBridge(Promise.reject(new Error('failed the validation')));
  const r = page({ bridge: refused.bridge, open: {} });
  assert.strictEqual(r.ctx.openExternal('https://evil.example/'), true);
  await tick();
  assert.strictEqual(r.log.toasts.length, 1);
  const [notice] = r.log.toasts;
  assert.deepStrictEqual([notice.text, notice.kind, notice.ms, notice.action.label], [FAILED, 'info', 9000, 'Copy address']);
});

test('a bridge that throws at once shows the notice and answers false', () => {
  const { bridge } = recordingBridge(new Error('shell plugin missing'));
  const { ctx, log } = page({ bridge, open: {} });
  assert.strictEqual(ctx.openExternal('https://orvane.app/'), false);
  assert.deepStrictEqual(log.toasts.map((t) => t.text), [FAILED]);
  assert.deepStrictEqual(log.opened, []);
});

test('"Copy address" copies the address and reports whether that worked', async () => {
  const cases = [
    [async () => true, ['Address copied', 'ok', 3000]],
    [async () => false, ["Couldn't copy on this device", 'err', 3000]],
    [async () => { throw new Error('denied'); }, ["Couldn't copy on this device", 'err', 3000]],
    [undefined, ["Couldn't copy on this device", 'err', 3000]],
  ];
  for (const [copy, expected] of cases) {
    const copied = [];
    const wrapped = copy && (async (text) => { copied.push(text); return copy(); });
    const { ctx, log } = page({ copy: wrapped });
    ctx._openExternalFailed('https://evil.example/x?y=1');
    await log.toasts[0].action.onClick();
    const last = log.toasts[log.toasts.length - 1];
    assert.deepStrictEqual([last.text, last.kind, last.ms], expected);
    if (copy) assert.deepStrictEqual(copied, ['https://evil.example/x?y=1']);
  }
});

test('without toast the failure notice is skipped quietly', () => {
  const { ctx } = page({ noToast: true });
  assert.doesNotThrow(() => ctx._openExternalFailed('https://orvane.app/'));
});

test('in a browser the address opens in a new tab cut off from this page', () => {
  const tab = { opener: 'this page' };
  const { ctx, log } = page({ open: tab });
  assert.strictEqual(ctx.openExternal('https://orvane.app/terms'), true);
  assert.deepStrictEqual(log.opened, [['https://orvane.app/terms', '_blank']]);
  assert.strictEqual(tab.opener, null);
  assert.deepStrictEqual(log.navigated, []);
});

test('with pop-ups blocked a browser navigates this page; inside the host it shows the notice instead', () => {
  for (const open of [null, () => { throw new Error('blocked'); }]) {
    const browser = page({ open });
    assert.strictEqual(browser.ctx.openExternal('http://example.com/a'), true);
    assert.deepStrictEqual(browser.log.navigated, ['http://example.com/a']);
    assert.deepStrictEqual(browser.log.toasts, []);
  }
  // A bridge without openExternal falls back to window.open like a browser.
  const host = page({ bridge: { platform: 'linux' }, open: null });
  assert.strictEqual(host.ctx.openExternal('https://orvane.app/'), false);
  assert.deepStrictEqual(host.log.navigated, []);
  assert.deepStrictEqual(host.log.toasts.map((t) => t.text), [FAILED]);

  const stuck = page({ open: null, location: { set href(v) { throw new Error('sandboxed'); } } });
  assert.strictEqual(stuck.ctx.openExternal('https://orvane.app/'), false);
});

test('_siteBase: a public https page uses its own origin, everything else the public site', () => {
  const cases = [
    [{ protocol: 'https:', hostname: 'plots.example.org', origin: 'https://plots.example.org' }, 'https://plots.example.org'],
    [{ protocol: 'https:', hostname: 'orvane.app', origin: 'https://orvane.app' }, 'https://orvane.app'],
    [{ protocol: 'http:', hostname: 'plots.example.org', origin: 'http://plots.example.org' }, SITE],
    [{ protocol: 'https:', hostname: 'localhost', origin: 'https://localhost:8443' }, SITE],
    [{ protocol: 'https:', hostname: 'localhost.test', origin: 'https://localhost.test' }, SITE],
    [{ protocol: 'https:', hostname: '127.0.0.1', origin: 'https://127.0.0.1' }, SITE],
    [{ protocol: 'https:', hostname: '[::1]', origin: 'https://[::1]' }, SITE],
    [{ protocol: 'file:', hostname: '', origin: 'null' }, SITE],
    [{ protocol: 'orvane:', hostname: 'localhost', origin: 'orvane://localhost' }, SITE],
    [{ get protocol() { throw new Error('denied'); } }, SITE],
  ];
  cases.forEach(([location, expected], i) => {
    assert.strictEqual(page({ location }).ctx._siteBase(), expected, `case ${i}`);
  });
  const publicPage = { protocol: 'https:', hostname: 'plots.example.org', origin: 'https://plots.example.org' };
  assert.strictEqual(page({ location: publicPage, bridge: { platform: 'linux' } }).ctx._siteBase(), SITE, 'inside the host');
});

// ---- Link rewiring ---------------------------------------------------------

// Just enough DOM for the rewiring: anchors with attributes and a resolved
// href, nested nodes, and a document that records listeners.
function fakeDom(base = 'orvane://localhost/index.html') {
  const listeners = [];
  const anchors = [];
  const doc = {
    nodeType: 9,
    querySelectorAll: (sel) => {
      assert.strictEqual(sel, 'a[target="_blank"]');
      return anchors.filter((a) => a.getAttribute('target') === '_blank');
    },
    addEventListener: (type, fn, capture) => listeners.push({ type, fn, capture }),
  };
  function anchor(href, target) {
    const attrs = { href, target };
    const a = {
      nodeType: 1, localName: 'a', parentNode: doc,
      getAttribute: (k) => (attrs[k] === undefined ? null : attrs[k]),
      setAttribute: (k, v) => { attrs[k] = String(v); },
      get href() { try { return new URL(attrs.href, base).href; } catch (e) { return attrs.href; } },
    };
    anchors.push(a);
    return a;
  }
  const child = (parent) => ({ nodeType: 1, localName: 'span', parentNode: parent, getAttribute: () => null });
  const text = (parent) => ({ nodeType: 3, parentNode: parent });
  return { doc, listeners, anchor, child, text };
}

function click(target) {
  const ev = { target, prevented: false, stopped: false };
  ev.preventDefault = () => { ev.prevented = true; };
  ev.stopPropagation = () => { ev.stopped = true; };
  return ev;
}

test('inside the host, site pages linked by file name move to the public site', () => {
  const dom = fakeDom();
  const links = [
    ['privacy.html', '_blank', `${SITE}/privacy`],
    ['Terms.HTML', '_blank', `${SITE}/Terms`],
    ['contact-us.html', '_blank', `${SITE}/contact-us`],
    ['sub/privacy.html', '_blank', 'sub/privacy.html'],
    ['privacy.html?x=1', '_blank', 'privacy.html?x=1'],
    ['privacy.htm', '_blank', 'privacy.htm'],
    ['my_page.html', '_blank', 'my_page.html'],
    ['https://example.com/privacy.html', '_blank', 'https://example.com/privacy.html'],
    ['privacy.html', undefined, 'privacy.html'],
    ['privacy.html', '_self', 'privacy.html'],
  ].map(([href, target, after]) => [dom.anchor(href, target), after]);
  const { ctx } = page({ bridge: { platform: 'linux', openExternal: async () => {} }, open: {} });
  ctx.document = dom.doc;
  ctx._nativeLinks();
  for (const [a, after] of links) assert.strictEqual(a.getAttribute('href'), after);
});

test('inside the host, a click on an http(s) link for a new window goes to openExternal and no further', async () => {
  const dom = fakeDom();
  const { bridge, calls } = recordingBridge(Promise.resolve());
  const { ctx } = page({ bridge, open: {} });
  ctx.document = dom.doc;
  ctx._nativeLinks();
  ctx._nativeLinks();
  assert.strictEqual(dom.listeners.length, 1, 'one listener however often it is called');
  const [{ type, fn, capture }] = dom.listeners;
  assert.deepStrictEqual([type, capture], ['click', true]);

  const privacy = dom.anchor('privacy.html', '_blank');
  privacy.setAttribute('href', `${SITE}/privacy`);
  const cases = [
    // clicked node, expected call
    [dom.child(dom.anchor('https://orvane.app/terms', '_blank')), 'https://orvane.app/terms'],
    [dom.text(dom.anchor('http://example.com/', '_blank')), 'http://example.com/'],
    [privacy, `${SITE}/privacy`],
    [dom.anchor('mailto:hello@orvane.app', '_blank'), null],
    [dom.anchor('tel:+15550100', '_blank'), null],
    [dom.anchor('https://orvane.app/', undefined), null],
    [dom.child(dom.doc), null],
  ];
  for (const [target, expected] of cases) {
    calls.length = 0;
    const ev = click(target);
    fn(ev);
    assert.deepStrictEqual(calls, expected ? [expected] : []);
    assert.strictEqual(ev.prevented, !!expected);
    assert.strictEqual(ev.stopped, !!expected);
  }
});

test('in a browser the rewiring does nothing', () => {
  const dom = fakeDom('http://127.0.0.1/index.html');
  const a = dom.anchor('privacy.html', '_blank');
  const { ctx } = page({ open: {} });
  ctx.document = dom.doc;
  ctx._nativeLinks();
  assert.strictEqual(a.getAttribute('href'), 'privacy.html');
  assert.deepStrictEqual(dom.listeners, []);
});

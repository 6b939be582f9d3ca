'use strict';
// Addresses leaving the application: openExternal, its failure notice, the
// site base and the link rewiring inside the host.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument, builtPage, toastTexts } = require('../support/document');
const { loadWeb } = require('../support/load-web');
const { fakeHost, inHost } = require('../support/fake-host');
const { useFakeClock } = require('../support/ai-fakes');

const SITE = 'https://orvane.app';
const FAILED = "Couldn't open the browser from here. Copy the address and open it in your browser.";

// The host of these tests opens addresses on orvane.app and refuses the rest.
const hostShell = (url) => (/^https:\/\/orvane\.app(\/|$)/.test(url) ? undefined : new Error('the address failed the validation'));

// In a browser, or inside the host when `host` is given: window.open is
// recorded and answers `open` (a value, or a function of the address); the
// clock stands still, and every timer's delay is kept in `delays`. `settled()`
// lets the answers of the fakes (promises that settle at once) arrive.
function browserFakes({ host, open = {} }) {
  const out = { opened: [] };
  const fakes = (window) => {
    window.open = (address, target) => {
      out.opened.push([address, target]);
      return typeof open === 'function' ? open(address) : open;
    };
    const clock = useFakeClock(window);
    out.delays = clock.delays;
    out.settled = () => clock.advance(0);
  };
  return { out, before: host ? inHost(host, { then: fakes }) : fakes };
}

// The bridge's scripts (and the sessions', which copy an address) on their
// markup, without the rest of the page.
async function openBridge({ host, open, url } = {}) {
  const { out, before } = browserFakes({ host, open });
  const doc = await loadWeb({ features: ['bridge', 'sessions'], url, before });
  return Object.assign(doc, out);
}

// The whole page, start-up included, which rewires the links; `links` are
// anchors put into the page before its start-up runs: [id, href, target].
async function openPage({ host, open, url, links } = {}) {
  let html;
  if (links) {
    const markup = links.map(([id, href, target]) =>
      `<a id="${id}" href="${href}"${target === undefined ? '' : ` target="${target}"`}>${id}</a>`).join('');
    html = (await builtPage()).replace(/<body[^>]*>/, (body) => body + `<div id="testLinks">${markup}</div>`);
  }
  const { out, before } = browserFakes({ host, open });
  const doc = await openDocument({ before, url, html });
  return Object.assign(doc, out);
}

// Attempts to navigate this page away: jsdom reports each one and stays.
function navigations(doc) {
  const tried = doc.errors.filter((e) => /navigation/.test(e.message));
  doc.errors.splice(0, doc.errors.length, ...doc.errors.filter((e) => !tried.includes(e)));
  return tried.length;
}

// The newest notification: its text, kind and button.
function lastToast(doc) {
  const all = doc.document.querySelectorAll('#toast-container .toast');
  const el = all[all.length - 1];
  if (!el) return null;
  const button = el.querySelector('button');
  return {
    text: el.querySelector('.toast-text').textContent,
    kind: [...el.classList].find((c) => c.startsWith('toast-')).slice(6),
    button,
  };
}

test('_native returns the bridge inside the host and null in a browser', async () => {
  const browser = await openBridge();
  assert.strictEqual(browser.run('_native()'), null);
  browser.close();
  const inside = await openBridge({ host: fakeHost().host });
  assert.strictEqual(inside.run('_native()'), inside.window.OrvaneNative);
  assert.strictEqual(typeof inside.window.OrvaneNative, 'object');
  inside.close();
});

test('openExternal refuses anything but lower-case http and https addresses, touching nothing', async () => {
  const refused = ['mailto:hello@orvane.app', 'tel:+15550100', 'HTTPS://orvane.app', 'Http://orvane.app',
    'javascript:alert(1)', 'ftp://orvane.app', ' https://orvane.app', '//orvane.app', 'orvane.app', '', undefined, null];
  for (const withHost of [false, true]) {
    const fake = fakeHost({ shell: hostShell });
    const doc = await openBridge({ host: withHost ? fake.host : undefined });
    for (const url of refused) assert.strictEqual(doc.window.openExternal(url), false, String(url));
    await doc.settled();
    assert.deepStrictEqual(fake.calls, []);
    assert.deepStrictEqual(doc.opened, []);
    assert.deepStrictEqual(toastTexts(doc), []);
    assert.strictEqual(navigations(doc), 0);
    assert.deepStrictEqual(doc.errors, []);
    doc.close();
  }
});

test('inside the host the bridge opens the address; a later refusal shows the notice once', async () => {
  const fake = fakeHost({ shell: hostShell });
  const doc = await openBridge({ host: fake.host });
  assert.strictEqual(doc.window.openExternal('https://orvane.app/privacy'), true);
  await doc.settled();
  assert.deepStrictEqual(fake.calls, [['shell.open', 'https://orvane.app/privacy']]);
  assert.deepStrictEqual(doc.opened, [], 'no new window inside the host');
  assert.deepStrictEqual(toastTexts(doc), []);

  doc.delays.length = 0;
  assert.strictEqual(doc.window.openExternal('https://evil.example/'), true);
  await doc.settled();
  assert.deepStrictEqual(toastTexts(doc), [FAILED]);
  const notice = lastToast(doc);
  assert.deepStrictEqual([notice.kind, notice.button.textContent], ['info', 'Copy address']);
  assert.ok(doc.delays.includes(9000), `the notice stays 9 s: ${doc.delays}`);
  assert.deepStrictEqual(doc.opened, []);
  assert.strictEqual(navigations(doc), 0);
  doc.close();
});

test('a host without its shell module shows the notice and opens no window', async () => {
  const { host } = fakeHost();
  const doc = await openBridge({ host: { ...host, shell: undefined } });
  doc.window.openExternal('https://orvane.app/');
  await doc.settled();
  assert.deepStrictEqual(toastTexts(doc), [FAILED]);
  assert.deepStrictEqual(doc.opened, []);
  assert.strictEqual(navigations(doc), 0);
  doc.close();
});

test('"Copy address" copies the address and reports whether that worked', async () => {
  const fake = fakeHost({ shell: hostShell });
  const doc = await openBridge({ host: fake.host });
  const { window } = doc;
  const address = 'https://evil.example/x?y=1';
  // clipboard: writeText's answer, or null for no clipboard; command: what
  // document.execCommand('copy') answers (an Error: throws; undefined: missing).
  const cases = [
    ['clipboard', { clipboard: true }, ['Address copied', 'ok'], 'clipboard'],
    ['copy command', { clipboard: null, command: true }, ['Address copied', 'ok'], 'command'],
    ['command refused', { clipboard: new Error('denied'), command: false }, ["Couldn't copy on this device", 'err'], 'command'],
    ['command fails', { clipboard: null, command: new Error('not allowed') }, ["Couldn't copy on this device", 'err'], 'command'],
    ['neither', { clipboard: null, command: undefined }, ["Couldn't copy on this device", 'err'], null],
  ];
  for (const [what, { clipboard, command }, expected, via] of cases) {
    const copied = [];
    const writeText = async (text) => {
      copied.push(['clipboard', text]);
      if (clipboard instanceof Error) throw clipboard;
    };
    Object.defineProperty(window.navigator, 'clipboard', { value: clipboard === null ? undefined : { writeText }, configurable: true });
    window.document.execCommand = command === undefined ? undefined : (name) => {
      const area = window.document.querySelector('textarea[aria-hidden="true"]');
      copied.push(['command', area && area.value, name]);
      if (command instanceof Error) throw command;
      return command;
    };
    window.openExternal(address);
    await doc.settled();
    lastToast(doc).button.click();
    await doc.settled();
    doc.delays.length = 0;
    const result = lastToast(doc);
    assert.deepStrictEqual([result.text, result.kind], expected, what);
    if (via === 'clipboard') assert.deepStrictEqual(copied, [['clipboard', address]], what);
    if (via === 'command') assert.deepStrictEqual(copied.at(-1), ['command', address, 'copy'], what);
    assert.strictEqual(window.document.querySelector('textarea[aria-hidden="true"]'), null, 'the copy field is gone again');
  }
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

test('the copy result notices stay 3 s', async () => {
  const doc = await openBridge({ host: fakeHost({ shell: hostShell }).host });
  Object.defineProperty(doc.window.navigator, 'clipboard', { value: { writeText: async () => {} }, configurable: true });
  doc.window.openExternal('https://evil.example/');
  await doc.settled();
  lastToast(doc).button.click();
  doc.delays.length = 0;
  await doc.settled();
  assert.strictEqual(lastToast(doc).text, 'Address copied');
  assert.ok(doc.delays.includes(3000), String(doc.delays));
  doc.close();
});

test('in a browser the address opens in a new tab cut off from this page', async () => {
  const tab = { opener: 'this page' };
  const doc = await openBridge({ open: tab });
  assert.strictEqual(doc.window.openExternal('https://orvane.app/terms'), true);
  assert.deepStrictEqual(doc.opened, [['https://orvane.app/terms', '_blank']]);
  assert.strictEqual(tab.opener, null);
  assert.strictEqual(navigations(doc), 0);
  doc.close();
});

test('with pop-ups blocked a browser navigates this page to the address instead', async () => {
  for (const open of [null, () => { throw new Error('blocked'); }]) {
    const doc = await openBridge({ open });
    assert.strictEqual(doc.window.openExternal('http://example.com/a'), true);
    assert.deepStrictEqual(doc.opened, [['http://example.com/a', '_blank']]);
    assert.strictEqual(navigations(doc), 1);
    assert.deepStrictEqual(toastTexts(doc), []);
    doc.close();
  }
});

test('_siteBase: a public https page uses its own origin, everything else the public site', async () => {
  const cases = [
    ['https://plots.example.org/index.html', 'https://plots.example.org'],
    ['https://orvane.app/app/index.html', 'https://orvane.app'],
    ['http://plots.example.org/index.html', SITE],
    ['https://localhost:8443/index.html', SITE],
    ['https://localhost.test/index.html', SITE],
    ['https://127.0.0.1/index.html', SITE],
    ['https://[::1]/index.html', SITE],
    ['file:///home/ann/Plots/Gala.html', SITE],
    ['orvane://localhost/index.html', SITE],
  ];
  for (const [url, expected] of cases) {
    const doc = await openBridge({ url });
    assert.strictEqual(doc.run('_siteBase()'), expected, url);
    doc.close();
  }
  const inside = await openBridge({ url: 'https://plots.example.org/index.html', host: fakeHost().host });
  assert.strictEqual(inside.run('_siteBase()'), SITE, 'inside the host');
  inside.close();
});

// ---- Link rewiring ---------------------------------------------------------

const SITE_LINKS = [
  // id, href, target, href inside the host
  ['plain', 'privacy.html', '_blank', `${SITE}/privacy`],
  ['upper', 'Terms.HTML', '_blank', `${SITE}/Terms`],
  ['dashed', 'contact-us.html', '_blank', `${SITE}/contact-us`],
  ['folder', 'sub/privacy.html', '_blank', 'sub/privacy.html'],
  ['query', 'privacy.html?x=1', '_blank', 'privacy.html?x=1'],
  ['htm', 'privacy.htm', '_blank', 'privacy.htm'],
  ['underscore', 'my_page.html', '_blank', 'my_page.html'],
  ['absolute', 'https://example.com/privacy.html', '_blank', 'https://example.com/privacy.html'],
  ['noTarget', 'privacy.html', undefined, 'privacy.html'],
  ['self', 'privacy.html', '_self', 'privacy.html'],
];

test('inside the host, site pages linked by file name move to the public site', async () => {
  const doc = await openPage({ host: fakeHost().host, links: SITE_LINKS });
  for (const [id, , , after] of SITE_LINKS) {
    assert.strictEqual(doc.document.getElementById(id).getAttribute('href'), after, id);
  }
  // The page's own links to the site's pages.
  const own = [...doc.document.querySelectorAll('a[target="_blank"]')].filter((a) => !a.closest('#testLinks'));
  assert.ok(own.length > 0);
  for (const a of own) assert.match(a.getAttribute('href'), /^https:\/\/orvane\.app\/[a-z-]+$/);
  doc.close();
});

// Clicks `target` (an element or a text node) as a user would; answers
// whether the page took the click (prevented the default before it reached
// the clicked node) and whether it still reached that node.
function click(doc, target) {
  let reached = false;
  let takenOnTheWay = false;
  const seen = (e) => { reached = true; takenOnTheWay = e.defaultPrevented; };
  target.addEventListener('click', seen);
  const ev = new doc.window.MouseEvent('click', { bubbles: true, cancelable: true });
  target.dispatchEvent(ev);
  target.removeEventListener('click', seen);
  return { taken: reached ? takenOnTheWay : ev.defaultPrevented, reached };
}

test('inside the host, a click on an http(s) link for a new window goes to openExternal and no further', async () => {
  const fake = fakeHost({ shell: hostShell });
  const doc = await openPage({ host: fake.host });
  const { document } = doc;
  // A second call changes nothing: still one listener, one call per click.
  doc.run('_nativeLinks()');
  const anchor = (href, target) => {
    const a = document.createElement('a');
    a.href = href;
    if (target) a.target = target;
    a.textContent = href;
    document.body.appendChild(a);
    return a;
  };
  const inside = (parent) => parent.appendChild(document.createElement('span'));
  const cases = [
    // clicked node, expected address
    [inside(anchor('https://orvane.app/terms', '_blank')), 'https://orvane.app/terms'],
    [anchor('http://example.com/', '_blank').firstChild, 'http://example.com/'],
    [document.querySelector('a[target="_blank"][href$="/privacy"]'), `${SITE}/privacy`],
    [anchor('mailto:hello@orvane.app', '_blank'), null],
    [anchor('tel:+15550100', '_blank'), null],
    [anchor('https://orvane.app/', undefined), null],
    [inside(document.body), null],
  ];
  for (const [target, expected] of cases) {
    fake.calls.length = 0;
    const { taken, reached } = click(doc, target);
    await doc.settled();
    const what = expected || target.textContent || target.nodeName;
    assert.deepStrictEqual(fake.calls, expected ? [['shell.open', expected]] : [], what);
    assert.strictEqual(taken, !!expected, what);
    assert.strictEqual(reached, !expected, what);
    if (expected) assert.strictEqual(navigations(doc), 0, what);
  }
  navigations(doc);
  assert.deepStrictEqual(doc.opened, []);
  assert.deepStrictEqual(doc.errors, []);
  doc.close();
});

test('in a browser the rewiring does nothing', async () => {
  const doc = await openPage({ links: SITE_LINKS });
  for (const [id, href] of SITE_LINKS) assert.strictEqual(doc.document.getElementById(id).getAttribute('href'), href, id);
  const a = doc.document.createElement('a');
  a.href = 'https://orvane.app/terms';
  a.target = '_blank';
  doc.document.body.appendChild(a);
  doc.window.addEventListener('click', (e) => e.preventDefault()); // the test page stays where it is
  assert.deepStrictEqual(click(doc, a), { taken: false, reached: true });
  assert.deepStrictEqual(doc.opened, []);
  doc.close();
});

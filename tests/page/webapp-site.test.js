'use strict';
// The site pages: frame, accessibility (axe-core), and the contact form
// against a fake relay on 127.0.0.1. The deployment is built for the test
// with that relay as its relay address.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { startSession } = require('../support/browser');

const BUILD = pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'build-web.mjs')).href;
let tmp;

const AXE = path.resolve(__dirname, '..', '..', 'node_modules', 'axe-core', 'axe.min.js');

let session;
let relay;
let relayOrigin;
// What the fake relay received, and what it answers next.
const received = [];
let nextAnswer = { status: 200, type: 'application/json', body: '{"ok":true}' };

test.before(async () => {
  relay = http.createServer((req, res) => {
    const cors = { 'access-control-allow-origin': '*', 'access-control-allow-headers': 'content-type', 'access-control-allow-methods': 'POST' };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors);
      res.end();
      return;
    }
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', () => {
      received.push({ path: req.url, type: req.headers['content-type'], body });
      res.writeHead(nextAnswer.status, { ...cors, 'content-type': nextAnswer.type });
      res.end(nextAnswer.body);
    });
  });
  await new Promise((r) => relay.listen(0, '127.0.0.1', r));
  relayOrigin = `http://127.0.0.1:${relay.address().port}`;
  const { build, readSettings } = await import(BUILD);
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-site-'));
  build(path.join(tmp, 'web'), { settings: { ...readSettings(), aiRelayOrigin: relayOrigin } });
  session = await startSession({ human: true, root: path.join(tmp, 'web') });
});
test.after(async () => {
  await session.close();
  await new Promise((r) => relay.close(r));
  fs.rmSync(tmp, { recursive: true, force: true });
});

test('each site page has its frame and no serious accessibility faults', async (t) => {
  const pages = [['/404.html', 'Orvane — Page not found'], ['/terms', 'Orvane — Terms of Service'], ['/privacy', 'Privacy Policy'], ['/contact', 'Orvane — Contact']];
  for (const [p, title] of pages) {
    await t.test(p, async () => {
      const { page, context, errors } = await session.openPage(p);
      try {
        const r = await page.evaluate(() => ({
          title: document.title,
          home: [document.querySelector('.wordmark').getAttribute('href'), document.querySelector('.wordmark').getAttribute('aria-label')],
          open: document.querySelector('.site-header .btn-primary').getAttribute('href'),
          footer: [...document.querySelectorAll('nav[aria-label="Site"] a')].map((a) => a.getAttribute('href')),
          scripts: [...document.scripts].map((s) => s.getAttribute('src')),
        }));
        assert.strictEqual(r.title, title);
        assert.deepStrictEqual(r.home, ['/', 'Orvane home']);
        assert.strictEqual(r.open, '/app');
        assert.deepStrictEqual(r.footer, ['/', '/guides/', '/guides/mic-plot-template', '/terms', '/privacy', '/contact']);
        assert.deepStrictEqual(r.scripts, p === '/contact' ? ['/contact.js'] : []);
        await page.addScriptTag({ path: AXE });
        const found = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
        const serious = found.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
        assert.deepStrictEqual(serious.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), []);
        assert.deepStrictEqual(errors.map(String), []);
      } finally {
        await context.close();
      }
    });
  }
});

test('the terms link libheif\'s licence text, served beside them', async () => {
  const { page, context, errors } = await session.openPage('/terms');
  try {
    const link = page.getByRole('link', { name: /Lesser General Public License/ });
    const href = await link.evaluate((a) => a.href);
    assert.strictEqual(new URL(href).origin, new URL(page.url()).origin);
    const r = await page.evaluate((u) => fetch(u).then(async (x) => [x.status, x.headers.get('content-type'), await x.text()]), href);
    assert.deepStrictEqual(r.slice(0, 2), [200, 'text/plain; charset=utf-8']);
    assert.match(r[2], /GNU LESSER GENERAL PUBLIC LICENSE\s+Version 3/);
    assert.deepStrictEqual(errors.map(String), []);
  } finally {
    await context.close();
  }
});

async function openContact(query = '', referer) {
  const { page, context } = await session.openPage(`/contact${query}`, { extraHTTPHeaders: referer ? { referer } : undefined });
  assert.strictEqual(await page.evaluate(() => document.querySelector('meta[name="orvane-relay"]').content), relayOrigin);
  return { page, context };
}

async function fill(page, { name = 'Ada', email = 'ada@example.org', message = 'Hello there, a question.', website = '' } = {}) {
  await page.fill('[name=name]', name);
  await page.fill('[name=email]', email);
  await page.fill('[name=message]', message);
  if (website) await page.evaluate((v) => { document.querySelector('[name=website]').value = v; }, website);
}

const status = (page) => page.evaluate(() => [document.getElementById('status').textContent, document.getElementById('status').className]);

test('the form refuses what it must not send, and sends nothing then', async () => {
  const { page, context } = await openContact();
  try {
    const cases = [
      [{ email: 'ada@example' }, 'Please enter a valid email address so we can reply.', 'email'],
      [{ email: 'ada@example.c' }, 'Please enter a valid email address so we can reply.', 'email'],
      [{ email: 'a da@example.org' }, 'Please enter a valid email address so we can reply.', 'email'],
      [{ email: `${'a'.repeat(195)}@example.org` }, 'Please enter a valid email address so we can reply.', 'email'],
      [{ message: '  abcd  ' }, 'Please write a message.', 'message'],
    ];
    for (const [fields, text, focus] of cases) {
      await page.evaluate(() => { for (const el of document.querySelectorAll('[maxlength]')) el.removeAttribute('maxlength'); });
      await fill(page, fields);
      await page.click('#sendBtn');
      assert.deepStrictEqual(await status(page), [text, 'status err'], JSON.stringify(fields));
      assert.strictEqual(await page.evaluate(() => document.activeElement.name), focus);
    }
    // Past the limits even with the page's own limits taken away.
    await fill(page, { message: 'x'.repeat(5001) });
    await page.click('#sendBtn');
    assert.deepStrictEqual(await status(page), ['Please keep your message to 5000 characters.', 'status err']);
    await fill(page, { name: 'n'.repeat(101) });
    await page.click('#sendBtn');
    assert.deepStrictEqual(await status(page), ['Please keep your name to 100 characters.', 'status err']);
    assert.deepStrictEqual(received, []);
  } finally {
    await context.close();
  }
});

test('a good message goes to the relay as JSON with the page address cut of its query', async () => {
  received.length = 0;
  nextAnswer = { status: 200, type: 'application/json', body: '{"ok":true}' };
  const { page, context } = await openContact('?topic=IDEA', 'http://127.0.0.1/app?secret=1#x');
  try {
    assert.strictEqual(await page.evaluate(() => document.querySelector('[name=topic]').value), 'Feature idea');
    await fill(page, { email: '  ada@example.org ', message: '  Please add harps.  ' });
    await page.click('#sendBtn');
    await page.waitForFunction(() => document.getElementById('status').className === 'status ok');
    assert.deepStrictEqual(await status(page), ['Thanks, your message is on its way. We will reply to ada@example.org, usually within a day or two.', 'status ok']);
    assert.strictEqual(received.length, 1);
    assert.strictEqual(received[0].path, '/contact');
    assert.strictEqual(received[0].type, 'application/json');
    const body = JSON.parse(received[0].body);
    assert.deepStrictEqual(Object.keys(body), ['name', 'email', 'topic', 'message', 'website', 'page']);
    assert.deepStrictEqual(body, { name: 'Ada', email: 'ada@example.org', topic: 'Feature idea', message: 'Please add harps.', website: '', page: 'http://127.0.0.1/app' });
    assert.deepStrictEqual(await page.evaluate(() => [document.querySelector('[name=message]').value, document.getElementById('sendBtn').disabled]), ['', false]);
  } finally {
    await context.close();
  }
});

test('the relay\'s refusals are shown as text, a dead relay as no connection, a filled trap sends nothing', async () => {
  const cases = [
    [{ status: 429, type: 'application/json', body: '{"error":{"message":"<img src=x onerror=alert(1)> Too many messages"}}' }, '<img src=x onerror=alert(1)> Too many messages'],
    [{ status: 502, type: 'text/html', body: '<html>Bad gateway</html>' }, 'Something went wrong. Please try again in a minute.'],
  ];
  for (const [answer, text] of cases) {
    nextAnswer = answer;
    const { page, context } = await openContact();
    try {
      await fill(page);
      await page.click('#sendBtn');
      await page.waitForFunction(() => document.getElementById('status').className === 'status err');
      assert.deepStrictEqual(await status(page), [text, 'status err']);
      assert.deepStrictEqual(await page.evaluate(() => [document.querySelectorAll('#status *').length, document.getElementById('sendBtn').disabled, document.querySelector('[name=message]').value]), [0, false, 'Hello there, a question.']);
    } finally {
      await context.close();
    }
  }
  const { page, context } = await openContact();
  try {
    await page.evaluate(() => { document.querySelector('meta[name="orvane-relay"]').content = 'http://127.0.0.1:9'; });
    await fill(page);
    await page.click('#sendBtn');
    await page.waitForFunction(() => document.getElementById('status').className === 'status err');
    assert.deepStrictEqual(await status(page), ['Couldn’t reach Orvane (no connection?). Please try again.', 'status err']);
    received.length = 0;
    await fill(page, { website: 'spam.example' });
    await page.click('#sendBtn');
    assert.strictEqual((await status(page))[1], 'status ok');
    assert.deepStrictEqual(received, []);
  } finally {
    await context.close();
  }
});

test('the manifest\'s shortcuts open the app on their dialogs', async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(tmp, 'web', 'manifest.webmanifest'), 'utf8'));
  const cases = [['Templates', 'templatesModal'], ['AI Import', 'photoModal']];
  for (const [name, dialog] of cases) {
    const shortcut = manifest.shortcuts.find((s) => s.name === name);
    const { page, context } = await session.openPage(`/${shortcut.url}`);
    try {
      await page.waitForFunction((id) => document.getElementById(id).classList.contains('active'), dialog);
      assert.deepStrictEqual(await page.evaluate(() => [location.hash, document.getElementById('onboardingModal').classList.contains('active')]), ['', false]);
    } finally {
      await context.close();
    }
  }
});

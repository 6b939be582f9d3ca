'use strict';
// AI access in Chromium against the tests' fake provider and relay on
// 127.0.0.1: the exact request on the wire per mode, retries and failures as
// real HTTP gives them (headers exposed through CORS, dropped connections,
// a silent server), cancel closing the connection, the model list from the
// account, demo mode without requests, the key kept encrypted in IndexedDB,
// never in local storage, and the device token kept across reloads; redirects
// never followed, answers that stall after their headers, oversized answers.
const test = require('node:test');
const assert = require('node:assert');
const { startAiSession, aiTabEnded } = require('../support/ai-page');
const { answer, GOOD_KEY } = require('../support/fake-provider');
const { startRedirectTarget } = require('../support/redirect-target');
const { waitFor } = require('../support/wait');

let session;
let fake;
test.before(async () => {
  session = await startAiSession();
  fake = session.fake;
});
test.after(async () => { await session.close(); });
test.beforeEach(() => fake.reset());

// The key as typed into the dialog's field (which cloud mode hides).
const typeKey = (page, key) => page.evaluate((k) => {
  const field = document.getElementById('apiKeyInput');
  field.value = k;
  field.dispatchEvent(new Event('input', { bubbles: true }));
}, key);
// callClaude from the page: { text } or { error, name }.
const ask = (page, options = '{}', content = [{ type: 'text', text: 'Where are the mics?' }]) => page.evaluate(
  ([o, c]) => callClaude(c, 'You read stages.', eval('(' + o + ')')).then((text) => ({ text }), (e) => ({ error: e.message, name: e.name })),
  [options, content],
);

test('key mode: one POST to the provider with the key header, the version headers and the body in order; nothing else', async () => {
  const { page, context, errors } = await session.openPage('/index.html');
  try {
    // Chosen and typed as a user does: Settings, then the dialog's key field.
    await page.evaluate(() => openSettings());
    await page.selectOption('#settingsAiMode', 'key');
    await page.evaluate(() => { closeSettings(); openPhotoModal(); });
    await page.locator('#apiKeyInput').fill(GOOD_KEY);
    fake.script(answer.ok('{"mics":[]}'));
    assert.deepStrictEqual(await ask(page, '{ schema: SCHEMA_MIC_FINAL }'), { text: '{"mics":[]}' });
    const [sent] = fake.messages();
    assert.strictEqual(sent.role, 'provider');
    assert.strictEqual(sent.method, 'POST');
    assert.strictEqual(sent.path, '/v1/messages');
    assert.strictEqual(sent.headers['x-api-key'], GOOD_KEY);
    assert.strictEqual(sent.headers['anthropic-version'], '2023-06-01');
    assert.strictEqual(sent.headers['anthropic-dangerous-direct-browser-access'], 'true');
    assert.strictEqual(sent.headers['content-type'], 'application/json');
    assert.strictEqual(sent.headers.authorization, undefined);
    assert.strictEqual(sent.headers['x-orvane-client'], undefined);
    assert.deepStrictEqual(Object.keys(sent.json), ['model', 'max_tokens', 'system', 'messages', 'output_config']);
    assert.ok(sent.rawBody.startsWith('{"model":"claude-sonnet-5-5","max_tokens":16000,"system":[{"type":"text","text":"You read stages.","cache_control":{"type":"ephemeral"}}],"messages":[{"role":"user","content":[{"type":"text","text":"Where are the mics?"}]}],"output_config":{"format":{"type":"json_schema","schema":{"type":"object"'));
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('cloud mode: the relay gets the bearer device token and the client header, never the key; the token stays the same', async () => {
  const { page, context } = await session.openPage('/index.html');
  try {
    assert.strictEqual(await page.evaluate(() => _aiMode()), 'cloud');
    await ask(page);
    await ask(page);
    const [a, b] = fake.messages();
    assert.strictEqual(a.role, 'relay');
    assert.match(a.headers.authorization, /^Bearer [0-9a-f-]{36}$/);
    assert.strictEqual(a.headers['x-orvane-client'], 'web');
    assert.strictEqual(a.headers['anthropic-version'], '2023-06-01');
    assert.strictEqual(a.headers['x-api-key'], undefined);
    assert.strictEqual(a.headers['anthropic-dangerous-direct-browser-access'], undefined);
    assert.strictEqual(b.headers.authorization, a.headers.authorization);
    // A key typed but cloud chosen: still no key at the relay.
    await page.evaluate(() => _store.set('orvane_ai_mode', 'cloud'));
    await typeKey(page, GOOD_KEY);
    await ask(page);
    assert.strictEqual(fake.messages()[2].role, 'relay');
    assert.strictEqual(fake.messages()[2].headers['x-api-key'], undefined);
  } finally {
    await context.close();
  }
});

test('over real HTTP: retry-after read through CORS, a dropped connection retried once, a 400 about the schema retried without it', async () => {
  const { page, context } = await session.openPage('/index.html');
  try {
    await typeKey(page, GOOD_KEY);
    // Longer than any back-off of a first retry (at most 2.4 s): only a
    // header the page could read explains the wait.
    fake.script(answer.rateLimited(3), answer.ok('{"a":1}'));
    await page.evaluate(() => {
      window.__shown = [];
      new MutationObserver(() => {
        for (const t of document.querySelectorAll('.toast-text')) if (!window.__shown.includes(t.textContent)) window.__shown.push(t.textContent);
      }).observe(document.getElementById('toast-container'), { childList: true, subtree: true });
    });
    assert.deepStrictEqual(await ask(page), { text: '{"a":1}' });
    const [first, second] = fake.messages();
    assert.ok(second.startedAt - first.startedAt >= 2900, 'waited the 3 s the service asked for');
    assert.ok((await page.evaluate(() => window.__shown)).includes('API rate-limited \u2014 retrying in 3s (1/4)'));

    fake.reset();
    fake.script(answer.reset(), answer.reset());
    const dropped = await ask(page);
    assert.strictEqual(dropped.error, 'Network error \u2014 check your connection and try again. (Failed to fetch)');
    assert.strictEqual(fake.messages().length, 2);

    fake.reset();
    fake.script(answer.raw(400, JSON.stringify({ type: 'error', error: { type: 'invalid_request_error', message: 'output_config: json_schema not supported' } })), answer.ok('{"b":2}'));
    assert.deepStrictEqual(await ask(page, '{ schema: SCHEMA_SKETCH }'), { text: '{"b":2}' });
    assert.deepStrictEqual(fake.messages().map((m) => 'output_config' in m.json), [true, false]);

    fake.reset();
    fake.script(answer.notJson());
    assert.strictEqual((await ask(page)).error, 'Bad response from API (not JSON). Try again.');
    fake.script(answer.raw(400, JSON.stringify({ error: { message: '<img src=x onerror="window.__pwned=1">' } })));
    const hostile = await ask(page);
    await page.evaluate((m) => showError(m, 'mics'), hostile.error);
    assert.strictEqual(await page.locator('#aiStatusBody-mics').textContent(), '<img src=x onerror="window.__pwned=1"> [status=400]');
    assert.strictEqual(await page.evaluate(() => window.__pwned), undefined);
  } finally {
    await context.close();
  }
});

test('a server that never answers: the 90 s timer gives up and closes the connection; cancel closes it at once', async () => {
  const { page, context } = await session.openPage('/index.html', { clockAt: Date.now() });
  try {
    await typeKey(page, GOOD_KEY);
    fake.script(answer.hang());
    const pending = ask(page);
    pending.catch(() => {});
    await fake.waitForMessages(1);
    await page.clock.runFor(89000);
    assert.strictEqual(fake.messages()[0].aborted, false);
    await page.clock.runFor(1500);
    assert.strictEqual((await pending).error, 'Request timed out after 90 seconds \u2014 API may be busy. Try again, or reduce images.');
    await waitFor('the server to see the connection close', () => fake.messages()[0].aborted);
    assert.strictEqual(fake.messages().length, 1, 'a time-out is not retried');

    fake.reset();
    fake.script(answer.hang());
    await page.evaluate(() => { openPhotoModal('mics'); showAnalysing('Reading', '', false, 'mics'); });
    const cancelled = ask(page);
    cancelled.catch(() => {});
    await fake.waitForMessages(1);
    await page.locator('#aiStatus-mics .ai-cancel-btn').click();
    assert.deepStrictEqual(await cancelled, { error: 'Cancelled', name: 'CancelledError' });
    await waitFor('the server to see the cancelled connection close', () => fake.messages()[0].aborted);
  } finally {
    await context.close();
  }
});

test('demo mode answers with the network unused', async () => {
  const { page, context } = await session.openPage('/index.html', { storage: { orvane_ai_mode: 'demo' } });
  try {
    await page.evaluate(() => openPhotoModal('mics'));
    assert.ok(await page.locator('#photoModal').evaluate((el) => el.classList.contains('demo-mode')));
    assert.strictEqual(await page.locator('#modelSelect').isVisible(), false, 'no model to choose in demo mode');
    await context.setOffline(true);
    const out = await ask(page, '{ schema: SCHEMA_MIC_OBS }');
    assert.strictEqual(JSON.parse(out.text).mics[0].name, 'Main L');
    assert.strictEqual(fake.requests.length, 0);
  } finally {
    await context.close();
  }
});

test('the account\u2019s models are listed as text under their own group, remembered, and chosen again after a reload', async () => {
  const { page, context } = await session.openPage('/index.html');
  try {
    await typeKey(page, GOOD_KEY);
    await page.waitForFunction(() => !!document.getElementById('modelDiscoveredGroup'));
    const discovery = fake.requests.filter((r) => r.path.startsWith('/v1/models'));
    assert.strictEqual(discovery.length, 1, 'one discovery after the typing stopped');
    assert.strictEqual(discovery[0].path, '/v1/models?limit=100');
    assert.strictEqual(discovery[0].headers['x-api-key'], GOOD_KEY);
    const group = await page.evaluate(() => {
      const g = document.getElementById('modelDiscoveredGroup');
      return { label: g.label, options: [...g.children].map((o) => [o.value, o.textContent]), markup: g.innerHTML.includes('<b>') };
    });
    assert.deepStrictEqual(group, { label: 'More models on your account', options: [['claude-mythic-9', 'Mythic <b>9</b>']], markup: false });
    await page.evaluate(() => openPhotoModal());
    await page.selectOption('#modelSelect', 'claude-mythic-9');
    assert.strictEqual(await page.locator('#modelHint').textContent(), 'claude-mythic-9 \u2014 from your account\u2019s model list');
    assert.strictEqual(await page.evaluate(() => getModel()), 'claude-mythic-9');
    await page.reload();
    const after = await page.evaluate(() => ({
      options: [...document.getElementById('modelDiscoveredGroup').children].map((o) => [o.value, o.textContent]),
      selected: document.getElementById('modelSelect').value,
    }));
    assert.deepStrictEqual(after, { options: [['claude-mythic-9', 'claude-mythic-9']], selected: 'claude-mythic-9' });
  } finally {
    await context.close();
  }
});

test('in a browser the key is kept encrypted in IndexedDB, comes back after a reload, and an old local-storage copy is moved', async () => {
  const { page, context } = await session.openPage('/index.html', { storage: { orvane_apikey: GOOD_KEY, orvane_device: 'old-device-token-0123456789' } });
  try {
    await page.waitForFunction(() => localStorage.getItem('orvane_apikey') === null);
    const state = () => page.evaluate(async () => {
      const db = await new Promise((res, rej) => { const r = indexedDB.open('orvane-credentials'); r.onsuccess = () => res(r.result); r.onerror = rej; });
      const all = await new Promise((res) => {
        const out = {};
        const cur = db.transaction('secrets').objectStore('secrets').openCursor();
        cur.onsuccess = () => {
          const c = cur.result;
          if (!c) { res(out); return; }
          out[c.key] = c.value;
          c.continue();
        };
      });
      db.close();
      const key = all.__aes_key;
      return {
        names: Object.keys(all).sort(),
        extractable: key.extractable,
        algorithm: key.algorithm.name,
        plainInStore: JSON.stringify(Object.values(all).map((v) => (v && v.data ? [...new Uint8Array(v.data)] : null))).includes('sk-ant'),
        field: document.getElementById('apiKeyInput').value,
        local: [localStorage.getItem('orvane_apikey'), localStorage.getItem('orvane_device')],
        device: _aiCredential('orvane_device'),
        hint: document.getElementById('settingsKeyPlace').textContent,
      };
    });
    const first = await state();
    assert.deepStrictEqual(first.names, ['__aes_key', 'orvane_apikey', 'orvane_device']);
    assert.strictEqual(first.extractable, false);
    assert.strictEqual(first.algorithm, 'AES-GCM');
    assert.strictEqual(first.plainInStore, false);
    assert.deepStrictEqual(first.local, [null, null]);
    assert.strictEqual(first.field, GOOD_KEY);
    assert.strictEqual(first.device, 'old-device-token-0123456789');
    assert.match(first.hint, /encrypted in this browser/);
    await page.reload();
    await page.waitForFunction((k) => document.getElementById('apiKeyInput').value === k, GOOD_KEY);
    await typeKey(page, '');
    await waitFor('the key gone from the browser\'s database', () => page.evaluate(async () => {
      const db = await new Promise((res) => { const r = indexedDB.open('orvane-credentials'); r.onsuccess = () => res(r.result); });
      const v = await new Promise((res) => { const r = db.transaction('secrets').objectStore('secrets').get('orvane_apikey'); r.onsuccess = () => res(r.result); });
      db.close();
      return v === undefined;
    }));
  } finally {
    await context.close();
  }
});

test('without IndexedDB the key lives for the page only, the hint says so, and an old copy stays where it was', async () => {
  const noIdb = () => { Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true }); };
  const { page, context } = await session.openPage('/index.html', { init: noIdb, storage: { orvane_apikey: GOOD_KEY } });
  try {
    await page.waitForFunction((k) => document.getElementById('apiKeyInput').value === k, GOOD_KEY);
    await page.evaluate(() => openSettings());
    assert.match(await page.locator('#settingsKeyPlace').textContent(), /only until this page closes/);
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('orvane_apikey')), GOOD_KEY, 'not removed before a store took it');
    await page.evaluate(() => closeSettings());
    await typeKey(page, GOOD_KEY + 'x');
    const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => localStorage.getItem(k).includes('sk-ant') && k !== 'orvane_apikey'));
    assert.deepStrictEqual(kept, [], 'typing writes nothing new to local storage');
  } finally {
    await context.close();
  }
});

test('a redirect from the provider or the relay is never followed: the key, the token and the request go nowhere else', async () => {
  const elsewhere = await startRedirectTarget();
  const { page, context } = await session.openPage('/index.html');
  try {
    const photo = { type: 'image', source: { type: 'base64', media_type: 'image/jpeg', data: '/9j/4AAQSkZJRg==' } };
    const cases = [
      // [what, mode, status, message]
      ['a 307 from the provider', 'key', 307, /^The Anthropic API answered with a redirect instead of an answer\. Orvane does not follow redirects/],
      ['a 308 from the provider', 'key', 308, /^The Anthropic API answered with a redirect instead/],
      ['a 307 from the relay', 'cloud', 307, /^Orvane Cloud answered with a redirect instead/],
    ];
    // Put in place without typing, so no discovery of its own runs meanwhile.
    await page.evaluate((k) => { document.getElementById('apiKeyInput').value = k; }, GOOD_KEY);
    for (const [what, mode, status, message] of cases) {
      fake.reset();
      await page.evaluate((m) => _store.set('orvane_ai_mode', m), mode);
      fake.script(answer.redirect(status, elsewhere.origin + '/v1/messages'), answer.ok());
      const out = await ask(page, '{ schema: SCHEMA_MIC_OBS }', [photo, { type: 'text', text: 'The brief: Mahler 2.' }]);
      assert.match(out.error || '', message, what);
      assert.strictEqual(fake.messages().length, 1, `${what}: not retried`);
      assert.deepStrictEqual(elsewhere.requests, [], `${what}: nothing reached the other origin`);
    }
    // Model discovery with the key: a 302 finds nothing and follows nothing.
    fake.reset();
    await page.evaluate(() => _store.set('orvane_ai_mode', 'key'));
    fake.scriptModels(answer.redirect(302, elsewhere.origin + '/v1/models?limit=100'));
    assert.deepStrictEqual(await page.evaluate(() => refreshModelList()), []);
    assert.strictEqual(fake.requests.filter((r) => r.path.startsWith('/v1/models')).length, 1);
    assert.deepStrictEqual(elsewhere.requests, []);
    assert.strictEqual(await page.evaluate(() => !!document.getElementById('modelDiscoveredGroup')), false);
  } finally {
    await context.close();
    await elsewhere.close();
  }
});

test('an answer that stalls after its headers ends the draft with the time-out message after 90 s, without a retry', async () => {
  const { page, context } = await session.openPage('/index.html', { clockAt: Date.now(), storage: { orvane_ai_mode: 'key' } });
  try {
    await page.waitForFunction(() => typeof openPhotoModal === 'function');
    await typeKey(page, GOOD_KEY);
    await page.evaluate(() => openPhotoModal('brief'));
    await page.fill('#briefText', 'Mahler 2 in the big hall, tree and spots');
    fake.script(answer.stall());
    await page.click('#btnAnalyse-brief');
    await fake.waitForMessages(1);
    const [sent] = fake.messages();
    await waitFor('the headers to go out', () => sent.answered === 200);
    await page.clock.runFor(89000);
    assert.ok(await page.evaluate(() => document.getElementById('aiStatus-brief').classList.contains('thinking')), 'still drafting at 89 s');
    assert.strictEqual(sent.aborted, false);
    await page.clock.runFor(1500);
    const ended = await aiTabEnded(page, 'brief');
    assert.strictEqual(ended.title, 'Analysis failed');
    assert.strictEqual(ended.body, 'Draft: Request timed out after 90 seconds \u2014 API may be busy. Try again, or reduce images.');
    await waitFor('the connection to close', () => sent.aborted);
    assert.strictEqual(fake.messages().length, 1, 'a time-out is not retried');
  } finally {
    await context.close();
  }
});

test('an answer over 4 MB is refused while it streams in: the connection closes long before the rest is sent', async () => {
  const { page, context } = await session.openPage('/index.html', { storage: { orvane_ai_mode: 'key' } });
  // Far more than the browser's network buffers take in before the page
  // gives up (about 16 MB seen here under load), so a body read to its end
  // shows as a quarter or more of it.
  const total = 512 * 1024 * 1024;
  try {
    await typeKey(page, GOOD_KEY);
    for (const declareLength of [false, true]) {
      fake.reset();
      fake.script(answer.oversized(total, { declareLength }));
      const out = await ask(page);
      assert.strictEqual(out.error, 'The AI service sent an answer larger than 4 MB, which is no answer to this request \u2014 it was not read. Try again.');
      const [sent] = fake.messages();
      await waitFor('the connection to close', () => sent.endedAt !== null);
      assert.ok(sent.aborted && sent.bytesSent < total / 4, `declared ${declareLength}: ${sent.bytesSent} bytes went out`);
      assert.strictEqual(fake.messages().length, 1, 'not retried');
    }
  } finally {
    await context.close();
  }
});

test('a cloud request made before the stored credentials have been read waits for them and keeps the device token', async () => {
  const KEPT = 'kept-device-token-0123456789';
  // The first visit moves an old local-storage token into the encrypted store.
  const { page, context } = await session.openPage('/index.html', { storage: { orvane_device: KEPT } });
  try {
    await page.waitForFunction(() => localStorage.getItem('orvane_device') === null && _aiCredential('orvane_device') !== '');
    // From now on the store answers only when the test lets it, as a slow
    // keychain or a busy disk does.
    await context.addInitScript(() => {
      const decrypt = SubtleCrypto.prototype.decrypt;
      let open;
      const answered = new Promise((resolve) => { open = resolve; });
      window.__letStoreAnswer = () => open();
      SubtleCrypto.prototype.decrypt = function held(...args) { return answered.then(() => decrypt.apply(this, args)); };
    });
    await page.reload();
    await page.waitForFunction(() => typeof openPhotoModal === 'function' && typeof __letStoreAnswer === 'function');
    assert.strictEqual(await page.evaluate(() => _aiCredential('orvane_device')), '', 'the store has not answered yet');
    await page.evaluate(() => openPhotoModal('brief'));
    await page.fill('#briefText', 'Mahler 2 in the big hall, tree and spots');
    await page.click('#btnAnalyse-brief');
    await page.evaluate(() => __letStoreAnswer());
    // The store and the page share a loaded machine with other tests: a
    // generous wait, ended by the request's arrival.
    const [sent] = await fake.waitForMessages(1, 30000);
    assert.strictEqual(sent.role, 'relay');
    assert.strictEqual(sent.headers.authorization, 'Bearer ' + KEPT);
    await aiTabEnded(page, 'brief');
    // The next visit still finds the same token in the store.
    await page.reload();
    await page.waitForFunction(() => typeof __letStoreAnswer === 'function');
    await page.evaluate(() => __letStoreAnswer());
    assert.strictEqual(await page.evaluate(() => _aiCredentialsReady().then(() => _aiCredential('orvane_device'))), KEPT);
  } finally {
    await context.close();
  }
});

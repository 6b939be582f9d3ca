'use strict';
// AI import inside the real host: the dialog from the menu key, the AI key
// kept in the system keychain (a real Secret Service: a private session bus
// with gnome-keyring) across a restart and never in local storage, requests
// reaching the tests' fake provider through the host's security policy, demo
// mode without any request, and a clear message when there is no keychain.
const test = require('node:test');
const assert = require('node:assert');
const { spawn, execFileSync } = require('node:child_process');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { startFakeProvider, answer, GOOD_KEY } = require('../support/fake-provider');

const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);

// A private session bus with an unlocked gnome-keyring on it.
async function startKeyring(profile) {
  const base = { PATH: process.env.PATH, HOME: `${profile.base}/home`, XDG_DATA_HOME: `${profile.base}/data`, XDG_RUNTIME_DIR: `${profile.base}/runtime` };
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env: base, stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    bus.on('exit', (code) => reject(new Error(`dbus-daemon ended with ${code}`)));
    bus.stdout.on('data', (c) => {
      text += c;
      if (text.includes('\n')) resolve(text.trim());
    });
  });
  const env = { ...base, DBUS_SESSION_BUS_ADDRESS: address };
  const keyring = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], { env, stdio: ['pipe', 'ignore', 'ignore'] });
  keyring.stdin.end('test-password');
  // Asking for the service before the daemon owns its name would make the bus
  // start a second, locked one; so first the name, then a value stored.
  await h.waitFor('the keyring on the bus', () => {
    try {
      const out = execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
        'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets'], { env }).toString();
      return /boolean true/.test(out);
    } catch {
      return false;
    }
  });
  await h.waitFor('the keyring taking a value', () => {
    try {
      execFileSync('secret-tool', ['store', '--label=probe', 'name', 'orvane_probe'], { env, input: 'x', stdio: ['pipe', 'ignore', 'ignore'], timeout: 5000 });
      return true;
    } catch {
      return false;
    }
  });
  return {
    address,
    lookup: (name) => {
      try {
        return execFileSync('secret-tool', ['lookup', 'name', name], { env }).toString();
      } catch {
        return null;
      }
    },
    stop: () => {
      keyring.kill('SIGTERM');
      bus.kill('SIGTERM');
    },
  };
}

const PAGE_STATE = `return {
  field: document.getElementById('apiKeyInput').value,
  mode: _aiMode(),
  place: _aiCredentialPlace,
  local: Object.keys(localStorage).filter((k) => String(localStorage.getItem(k)).includes('sk-ant-')),
}`;

test('with a keychain: the menu key opens the dialog, a key saved in Settings survives a restart, requests reach the provider', { skip }, async (t) => {
  let fake;
  let keyring;
  const { x, driver, stop } = await h.startDesktop({
    session: false,
    env: async (profile, atStop) => {
      fake = await startFakeProvider();
      atStop(() => fake.close());
      keyring = await startKeyring(profile);
      atStop(keyring.stop);
      return { DBUS_SESSION_BUS_ADDRESS: keyring.address, ...h.aiOriginsEnv(fake) };
    },
  });
  t.after(stop);

  let session = await driver.newSession();
  const [win] = h.orvaneWindows(x.display);
  h.xdotool(x.display, 'windowfocus', '--sync', win.id);
  h.xdotool(x.display, 'key', 'ctrl+i');
  await h.waitFor('the AI dialog', () => session.run("return document.getElementById('photoModal').classList.contains('active') && visionMode === 'mics'"));

  await session.run(`openSettings();
    document.getElementById('settingsApiKey').value = arguments[0];
    saveSettings();`, GOOD_KEY);
  await h.waitFor('the key in the keychain', () => keyring.lookup('orvane_apikey') === GOOD_KEY);
  assert.deepStrictEqual(await session.run(PAGE_STATE), { field: GOOD_KEY, mode: 'key', place: 'host', local: [] });

  // The request leaves the host for the provider with the key header only.
  fake.script(answer.ok('{"mics":[{"name":"Main L"}]}'));
  const reply = await session.runAsync(`const done = arguments[arguments.length - 1];
    callClaude([{ type: 'text', text: 'hello' }], '', { schema: SCHEMA_MIC_OBS }).then((t) => done({ t }), (e) => done({ e: e.message }));`);
  assert.deepStrictEqual(reply, { t: '{"mics":[{"name":"Main L"}]}' });
  const [sent] = fake.messages();
  assert.strictEqual(sent.role, 'provider');
  assert.strictEqual(sent.headers['x-api-key'], GOOD_KEY);
  assert.strictEqual(sent.headers.authorization, undefined);
  assert.strictEqual(sent.json.output_config.format.type, 'json_schema');

  // Demo mode answers with no request at all.
  const before = fake.requests.length;
  const demo = await session.runAsync(`const done = arguments[arguments.length - 1];
    onAiModeChange('demo');
    callClaude([], '', { schema: SCHEMA_MIC_FINAL }).then((t) => done(JSON.parse(t).mics.length), (e) => done(e.message));`);
  assert.strictEqual(demo, 7);
  assert.strictEqual(fake.requests.length, before);
  await session.run("onAiModeChange('key')");

  // Quit and start again: the key comes back from the keychain.
  const pid = session.hostPid();
  h.xdotool(x.display, 'windowfocus', '--sync', h.orvaneWindows(x.display)[0].id);
  h.xdotool(x.display, 'key', 'ctrl+q');
  await h.waitFor('the host to end', () => !h.processAlive(pid), 15000);
  await session.close();
  session = await driver.newSession();
  await h.waitFor('the key read back', async () => (await session.run(PAGE_STATE)).field === GOOD_KEY);
  assert.deepStrictEqual(await session.run(PAGE_STATE), { field: GOOD_KEY, mode: 'key', place: 'host', local: [] });

  // Emptying the key field deletes the key from the keychain.
  await session.run(`const f = document.getElementById('apiKeyInput'); f.value = ''; f.dispatchEvent(new Event('input', { bubbles: true }));`);
  await h.waitFor('the key gone from the keychain', () => keyring.lookup('orvane_apikey') === null);
  await session.close();
});

test('without a keychain the page is told so at once, keeps the key for the session and never writes it to local storage', { skip }, async (t) => {
  // hostEnv gives no session bus at all.
  const { driver, stop } = await h.startDesktop({ session: false });
  t.after(stop);
  const session = await driver.newSession();
  const started = Date.now();
  const result = await session.runAsync(`const done = arguments[arguments.length - 1];
    window.__ORVANE_HOST__.secret.set('orvane_apikey', arguments[1]).then(() => done({ ok: true }), (e) => done({ refused: e.message }));`, GOOD_KEY);
  assert.ok(Date.now() - started < 9000, 'answered before the keychain time-out');
  assert.match(result.refused || '', /keychain/i, JSON.stringify(result));
  assert.ok(!result.refused.includes(GOOD_KEY));
  await session.run(`const f = document.getElementById('apiKeyInput'); f.value = arguments[0]; f.dispatchEvent(new Event('input', { bubbles: true }));`, GOOD_KEY);
  const seen = await h.waitFor('the failure notice', async () => {
    const texts = await session.run("return [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent)");
    return texts.find((tx) => tx.startsWith('Couldn\u2019t keep the AI key'));
  });
  assert.ok(!seen.includes(GOOD_KEY));
  assert.deepStrictEqual(await session.run(PAGE_STATE), { field: GOOD_KEY, mode: 'key', place: 'memory', local: [] });
  assert.match(await session.run("openSettings(); return document.getElementById('settingsKeyPlace').textContent"), /only until this page closes/);
  assert.match(result.refused, /^No system keychain is running/);
  await session.close();
});

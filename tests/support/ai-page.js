// The page for the AI tests in Chromium: built from web/ with the AI provider
// and the relay pointed at a fake on 127.0.0.1 (tests/support/fake-provider.js),
// served from a folder of its own beside a copy of the test build's web
// output, so the browser treats it as a real page of the loopback address and
// lets it reach the fake.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { startSession, testPage } = require('./browser');
const { currentTree } = require('../../tools/web-out');
const { startFakeProvider, GOOD_KEY } = require('./fake-provider');

const BUILD = pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'build-web.mjs')).href;

// settings: changes to the build settings (on top of the fake's origins).
async function startAiSession({ settings = {}, fakeOptions } = {}) {
  const fake = await startFakeProvider(fakeOptions);
  const { buildPage, readSettings } = await import(BUILD);
  const html = buildPage({
    ...readSettings('release'), aiProviderOrigin: fake.providerOrigin, aiRelayOrigin: fake.relayOrigin, testBuild: true, ...settings,
  });
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-ai-page-'));
  fs.cpSync(currentTree(await testPage()), root, { recursive: true });
  fs.writeFileSync(path.join(root, 'index.html'), html);
  const session = await startSession({ root });
  return {
    ...session,
    fake,
    async close() {
      await session.close();
      await fake.close();
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
}

// Opens the page of an AI session with the test key in the key field and the
// AI import dialog on `tab`; `mode`: the access mode stored beforehand.
async function openAiTab(session, tab, { mode = 'key' } = {}) {
  session.fake.reset();
  const opened = await session.openPage('/index.html', { storage: { orvane_ai_mode: mode } });
  const { page } = opened;
  await page.waitForFunction(() => typeof openPhotoModal === 'function' && Array.isArray(mics) && mics.length > 0);
  await page.evaluate(({ key, name }) => {
    document.getElementById('apiKeyInput').value = key;
    openPhotoModal(name);
  }, { key: GOOD_KEY, name: tab });
  return opened;
}

// What the status box of an AI import tab says, and whether its import
// button can be pressed.
const aiTabStatus = (page, tab) => page.evaluate((name) => ({
  title: document.getElementById(`aiStatusText-${name}`).textContent,
  body: document.getElementById(`aiStatusBody-${name}`).textContent,
  importable: !document.getElementById(`btnImport-${name}`).disabled,
}), tab);

// The tab's status once its analysis has ended: done, failed or cancelled.
async function aiTabEnded(page, tab) {
  await page.waitForFunction((name) => {
    const box = document.getElementById(`aiStatus-${name}`);
    return box.classList.contains('done') || box.classList.contains('error') || /cancelled/i.test(document.getElementById(`aiStatusText-${name}`).textContent);
  }, tab);
  return aiTabStatus(page, tab);
}

module.exports = { startAiSession, openAiTab, aiTabEnded };

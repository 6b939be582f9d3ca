// The page for the AI tests in Chromium: built from web/ with the AI provider
// and the relay pointed at a fake on 127.0.0.1 (tests/support/fake-provider.js),
// served from a folder of its own beside a copy of dist/web, so the browser
// treats it as a real page of the loopback address and lets it reach the fake.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { startSession, DIST } = require('./browser');
const { startFakeProvider } = require('./fake-provider');

const BUILD = pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'build-web.mjs')).href;

// settings: changes to the build settings (on top of the fake's origins).
async function startAiSession({ settings = {}, fakeOptions } = {}) {
  const fake = await startFakeProvider(fakeOptions);
  const { buildPage, readSettings } = await import(BUILD);
  const html = buildPage({
    ...readSettings('release'), aiProviderOrigin: fake.providerOrigin, aiRelayOrigin: fake.relayOrigin, testBuild: true, ...settings,
  });
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-ai-page-'));
  fs.cpSync(DIST, root, { recursive: true });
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

module.exports = { startAiSession };

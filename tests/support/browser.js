// Serves the test build's web output (dist/web-test, what `scripts/build.sh
// test` writes, built here first when it is not current) on 127.0.0.1 and
// drives Debian's Chromium with playwright-core, headless, for the
// end-to-end tests of the page.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');
const { serveWeb } = require('../../tools/serve-web');
const { webOut, builtFrom } = require('../../tools/web-out');
const { readSettings, sourceKey } = require('../../tools/web-sources');
const { buildOnce } = require('./build-once');

// The page under test: the test kind's, built with the host the desktop
// tests run. A release build (dist/web) never changes it.
const DIST = webOut('test');
const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const BUILD = pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'build-web.mjs')).href;
const BUILD_COMMAND = 'ORVANE_BUILD_KIND=test node tools/build-web.mjs';

// The test page built from the sources as they are now (tools/web-sources.js):
// a dist/web-test that is missing, or was built from other sources, is built
// again first, once for all the test files that start at once (an edit of
// web/ followed by `npm run build:web`, which builds only the release kind,
// is tested as it is). Answers DIST.
let testPageReady = null;
function testPage() {
  if (!testPageReady) testPageReady = currentTestPage();
  return testPageReady;
}

async function currentTestPage() {
  const settings = readSettings('test');
  const key = sourceKey(settings);
  const built = () => (builtFrom(DIST) === key ? DIST : undefined);
  if (built()) return DIST;
  fs.mkdirSync(path.dirname(DIST), { recursive: true });
  return buildOnce({
    lock: path.join(path.dirname(DIST), `.${path.basename(DIST)}.lock`),
    what: `the test page (${path.relative(process.cwd(), DIST)})`,
    built,
    make: async () => {
      process.stderr.write(`${path.relative(process.cwd(), DIST)} is missing or not built from the current sources: building it (${BUILD_COMMAND})\n`);
      try {
        (await import(BUILD)).build(DIST, { settings });
      } catch (err) {
        throw new Error(`the page tests serve ${DIST}, which is missing or not built from the current sources, `
          + `and building it failed: ${err.message}\nBuild it with: ${BUILD_COMMAND}`);
      }
      return DIST;
    },
  });
}

// The project's own static server (tools/serve-web.js), the way the web
// deployment is served: clean addresses, a 404 page for unknown paths.
// root: the folder to serve (default: the test page, built first when it is
// not current).
async function serveDist(root) {
  return serveWeb({ root: root ?? await testPage() });
}

const BROWSER_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// A desktop Chrome's user agent, without the "HeadlessChrome" marker.
const HUMAN_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36';

// human: mask the automation markers (the web-driver flag; contexts get a
// user agent without "HeadlessChrome"), so that the page behaves as it does
// for a person: the welcome dialog and the install hints stay silent otherwise.
function browserOptions({ human = false } = {}) {
  return {
    executablePath: CHROMIUM,
    headless: true,
    args: human ? [...BROWSER_ARGS, '--disable-blink-features=AutomationControlled'] : BROWSER_ARGS,
    ignoreDefaultArgs: human ? ['--enable-automation'] : undefined,
  };
}

async function launchBrowser(options) {
  return chromium.launch(browserOptions(options));
}

// One server and one browser for a test file. Outside requests (fonts) are
// answered locally with an empty response so tests never wait on the network.
// root: the deployment to serve (default dist/web-test, built first when it
// is not current).
// human: see browserOptions.
async function startSession({ root, human = false } = {}) {
  const site = await serveDist(root);
  const browser = await launchBrowser({ human });
  // options: viewport, storage (localStorage entries seeded once per context),
  // init (an init script), pageHtml (served in place of the page at pathname),
  // clockAt (install Playwright's clock, paused at this time, before any script
  // runs), and any other browser-context option. pathname may be a file: URL.
  async function openPage(pathname = '/index.html', options = {}) {
    const { viewport = { width: 1300, height: 800 }, init, storage, pageHtml, clockAt, ...contextOptions } = options;
    const context = await browser.newContext({ viewport, ...(human ? { userAgent: HUMAN_UA } : {}), ...contextOptions });
    await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.fulfill({ status: 204, body: '' }));
    if (pageHtml) {
      await context.route(`${site.origin}${pathname}`, (route) => route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: pageHtml }));
    }
    if (storage) {
      await context.addInitScript((entries) => {
        if (sessionStorage.getItem('__seeded')) return;
        sessionStorage.setItem('__seeded', '1');
        for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
      }, storage);
    }
    if (init) await context.addInitScript(init);
    if (clockAt !== undefined) {
      await context.clock.install({ time: clockAt - 1000 });
      await context.clock.pauseAt(clockAt);
    }
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (err) => errors.push(err));
    await page.goto(/^file:/.test(pathname) ? pathname : site.origin + pathname);
    return { page, context, errors };
  }
  async function close() {
    await browser.close();
    await site.close();
  }
  return { origin: site.origin, browser, openPage, close };
}

// Resolves once every animation and transition of the page that has an end
// has ended (a notification sliding in, a colour fading).
function animationsEnded(page) {
  return page.evaluate(() => Promise.all(document.getAnimations()
    .filter((a) => a.effect && a.effect.getComputedTiming().endTime !== Infinity)
    .map((a) => a.finished.catch(() => {}))));
}

module.exports = { serveDist, testPage, launchBrowser, browserOptions, startSession, animationsEnded, DIST, HUMAN_UA };

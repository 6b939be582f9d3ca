// Serves dist/web on 127.0.0.1 and drives Debian's Chromium with
// playwright-core, headless, for the end-to-end tests of the page.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');

const DIST = path.resolve(__dirname, '..', '..', 'dist', 'web');
const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css',
  '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png', '.txt': 'text/plain',
  '.xml': 'text/xml', '.webmanifest': 'application/manifest+json',
};

// Starts a static server over dist/web. Unknown paths answer 404 like a plain
// web server would.
function serveDist(root = DIST) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let rel = decodeURIComponent(url.pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ server, origin: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

async function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// One server and one browser for a test file. Outside requests (fonts) are
// answered locally with an empty response so tests never wait on the network.
// root: the deployment to serve (default dist/web).
async function startSession({ root } = {}) {
  const site = await serveDist(root);
  const browser = await launchBrowser();
  // options: viewport, storage (localStorage entries seeded once per context),
  // init (an init script), pageHtml (served in place of the page at pathname),
  // clockAt (install Playwright's clock, paused at this time, before any script
  // runs), and any other browser-context option. pathname may be a file: URL.
  async function openPage(pathname = '/index.html', options = {}) {
    const { viewport = { width: 1300, height: 800 }, init, storage, pageHtml, clockAt, ...contextOptions } = options;
    const context = await browser.newContext({ viewport, ...contextOptions });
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

module.exports = { serveDist, launchBrowser, startSession, DIST };

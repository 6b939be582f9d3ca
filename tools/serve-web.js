#!/usr/bin/env node
// Serves the web deployment (dist/web) on 127.0.0.1 the way a static host
// does: clean addresses (/app is app.html, /terms is terms.html), a folder's
// index.html, the deployment's 404.html with status 404 for anything else,
// and content types by extension. Nothing is cached by the browser's HTTP
// cache, so a rebuilt deployment is seen at once (the offline worker keeps
// its own copies).
//
//   node tools/serve-web.js [port] [folder]     (npm run serve:web)
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const DIST = path.resolve(__dirname, '..', 'dist', 'web');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png', '.jpg': 'image/jpeg',
  '.txt': 'text/plain; charset=utf-8', '.xml': 'application/xml', '.webmanifest': 'application/manifest+json',
  '.woff2': 'font/woff2', '.woff': 'font/woff', '.wasm': 'application/wasm',
};

function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch (err) {
    return false;
  }
}

// The file a request path names, or null. Paths that climb out of the root
// name nothing.
function resolvePath(root, pathname) {
  let rel;
  try {
    rel = decodeURIComponent(pathname);
  } catch (err) {
    return null;
  }
  if (rel.includes('\0')) return null;
  const base = path.join(root, path.normalize(rel));
  if (base !== root && !base.startsWith(root + path.sep)) return null;
  const tries = rel.endsWith('/') ? [path.join(base, 'index.html')] : [base, `${base}.html`, path.join(base, 'index.html')];
  return tries.find(isFile) || null;
}

function createServer(root = DIST) {
  const top = path.resolve(root);
  return http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const headers = { 'cache-control': 'no-cache', 'x-content-type-options': 'nosniff' };
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { ...headers, allow: 'GET, HEAD', 'content-type': 'text/plain' });
      res.end('method not allowed');
      return;
    }
    let file = resolvePath(top, url.pathname);
    let status = 200;
    if (!file) {
      status = 404;
      file = isFile(path.join(top, '404.html')) ? path.join(top, '404.html') : null;
    }
    if (!file) {
      res.writeHead(404, { ...headers, 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
    const body = fs.readFileSync(file);
    res.writeHead(status, { ...headers, 'content-type': TYPES[path.extname(file)] || 'application/octet-stream', 'content-length': body.length });
    res.end(req.method === 'HEAD' ? undefined : body);
  });
}

// Starts a server on 127.0.0.1 (port 0: any free port).
function serveWeb({ root = DIST, port = 0 } = {}) {
  const server = createServer(root);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const address = server.address();
      resolve({ server, origin: `http://127.0.0.1:${address.port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

module.exports = { serveWeb, createServer, resolvePath, DIST };

if (require.main === module) {
  const port = Number(process.argv[2] || 8080);
  const root = process.argv[3] ? path.resolve(process.argv[3]) : DIST;
  if (!isFile(path.join(root, 'index.html'))) {
    console.error(`${root} holds no web build; run node tools/build-web.mjs first`);
    process.exit(1);
  }
  serveWeb({ root, port }).then(({ origin }) => {
    console.log(`serving ${path.relative(process.cwd(), root) || '.'} at ${origin}/app`);
  }, (err) => {
    console.error(`cannot serve on port ${port}: ${err.message}`);
    process.exit(1);
  });
}

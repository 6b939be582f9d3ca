#!/usr/bin/env node
// Serves the web deployment (by default dist/web, the release build's) on
// 127.0.0.1 the way a static host does: clean addresses (/app is app.html, /terms is terms.html), a folder's
// index.html, the deployment's 404.html with status 404 for anything else,
// and content types by extension. Nothing is cached by the browser's HTTP
// cache, so a rebuilt deployment is seen at once (the offline worker keeps
// its own copies).
//
// Only files whose real path lies inside the folder are served: a symbolic
// link that leads out of it names nothing. Files are streamed, whatever their
// size; one that cannot be read gets a 500 and the server goes on.
//
//   node tools/serve-web.js [port] [folder]     (npm run serve:web)
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { pipeline } = require('node:stream');

const { webOut } = require('./web-out');

const DIST = webOut('release');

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

function within(top, file) {
  return file === top || file.startsWith(top + path.sep);
}

// The real path of `file` when it is a regular file inside the folder whose
// real path is `realRoot`, else null.
function servable(realRoot, file) {
  let real;
  try {
    real = fs.realpathSync(file);
  } catch (err) {
    return null;
  }
  return within(realRoot, real) && isFile(real) ? real : null;
}

// The real path of the file a request path names, or null. Paths that climb
// out of the root, lexically or through a symbolic link, name nothing.
function resolvePath(root, pathname) {
  let rel;
  try {
    rel = decodeURIComponent(pathname);
  } catch (err) {
    return null;
  }
  if (rel.includes('\0')) return null;
  // The root is resolved once per request and every path is taken inside
  // what it names then: a build that switches the folder to a new tree
  // meanwhile (tools/web-out.js) cannot mix the two.
  let realRoot;
  try {
    realRoot = fs.realpathSync(path.resolve(root));
  } catch (err) {
    return null;
  }
  const base = path.join(realRoot, path.normalize(rel));
  if (!within(realRoot, base)) return null;
  const tries = rel.endsWith('/') ? [path.join(base, 'index.html')] : [base, `${base}.html`, path.join(base, 'index.html')];
  for (const file of tries) {
    const real = servable(realRoot, file);
    if (real) return real;
  }
  return null;
}

function plain(res, status, headers, text) {
  res.writeHead(status, { ...headers, 'content-type': 'text/plain' });
  res.end(text);
}

// Streams `file` with `status`; a file that cannot be opened gets a 500. A read
// that fails once the answer has begun cuts the connection, so the client sees
// a short answer rather than a complete-looking one.
function sendFile(req, res, status, file, headers, log) {
  fs.open(file, 'r', (openErr, fd) => {
    if (openErr) {
      log(`${file}: ${openErr.message}`);
      plain(res, 500, headers, 'cannot read file');
      return;
    }
    fs.fstat(fd, (statErr, stat) => {
      if (statErr) {
        fs.close(fd, () => {});
        log(`${file}: ${statErr.message}`);
        plain(res, 500, headers, 'cannot read file');
        return;
      }
      res.writeHead(status, { ...headers, 'content-type': TYPES[path.extname(file)] || 'application/octet-stream', 'content-length': stat.size });
      if (req.method === 'HEAD') {
        fs.close(fd, () => {});
        res.end();
        return;
      }
      pipeline(fs.createReadStream(null, { fd }), res, (err) => {
        if (err && err.code !== 'ERR_STREAM_PREMATURE_CLOSE') log(`${file}: ${err.message}`);
      });
    });
  });
}

// log: where problems are reported (default: nowhere).
function createServer(root = DIST, { log = () => {} } = {}) {
  const top = path.resolve(root);
  return http.createServer((req, res) => {
    const headers = { 'cache-control': 'no-cache', 'x-content-type-options': 'nosniff' };
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      if (req.method !== 'GET' && req.method !== 'HEAD') {
        res.writeHead(405, { ...headers, allow: 'GET, HEAD', 'content-type': 'text/plain' });
        res.end('method not allowed');
        return;
      }
      let file = resolvePath(top, url.pathname);
      let status = 200;
      if (!file) {
        status = 404;
        file = resolvePath(top, '/404.html');
      }
      if (!file) {
        plain(res, 404, headers, 'not found');
        return;
      }
      sendFile(req, res, status, file, headers, log);
    } catch (err) {
      log(`${req.url}: ${err.message}`);
      if (res.headersSent) res.destroy();
      else plain(res, 500, headers, 'server error');
    }
  });
}

// Starts a server on 127.0.0.1 (port 0: any free port).
function serveWeb({ root = DIST, port = 0, log } = {}) {
  const server = createServer(root, { log });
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
  serveWeb({ root, port, log: (line) => console.error(line) }).then(({ origin }) => {
    console.log(`serving ${path.relative(process.cwd(), root) || '.'} at ${origin}/app`);
  }, (err) => {
    console.error(`cannot serve on port ${port}: ${err.message}`);
    process.exit(1);
  });
}

#!/usr/bin/env node
// Serves the web deployment (by default dist/web, the release build's) on
// 127.0.0.1 the way a static host does: clean addresses (/app is app.html, /terms is terms.html), a folder's
// index.html, the deployment's 404.html with status 404 for anything else,
// and content types by extension. Nothing is cached by the browser's HTTP
// cache, so a rebuilt deployment is seen at once (the offline worker keeps
// its own copies).
//
// Only files whose real path lies inside the folder are served: a symbolic
// link that leads out of it names nothing. The check is made on the file as
// opened, not on its name, so a link swapped in meanwhile cannot lead out. Files are streamed, whatever their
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

// Whether `file`, by its name, is a regular file inside the folder whose real
// path is `realRoot`. Only used to tell a missing file from one that cannot be
// read: what is served is judged by what was opened.
function namesFileInside(realRoot, file) {
  try {
    const real = fs.realpathSync(file);
    return within(realRoot, real) && isFile(real);
  } catch (err) {
    return false;
  }
}

// The files a request path may name, in the order tried, and the folder's
// real path; null for a path that climbs out of the root lexically.
function candidates(root, pathname) {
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
  const files = rel.endsWith('/') ? [path.join(base, 'index.html')] : [base, `${base}.html`, path.join(base, 'index.html')];
  return { realRoot, files };
}

// Opening never waits on a pipe or a device that a name may lead to.
const OPEN_FLAGS = fs.constants.O_RDONLY | (fs.constants.O_NONBLOCK || 0);

// The real path of what descriptor `fd` has open: the kernel's own record of
// it (/proc/self/fd), whatever `file` names by now. Without /proc, the real
// path of `file` when it still names the very file that is open (same device
// and inode), else null.
function openedPath(fd, file) {
  try {
    return fs.readlinkSync(`/proc/self/fd/${fd}`);
  } catch (err) {
    // no /proc on this system
  }
  try {
    const real = fs.realpathSync(file);
    const opened = fs.fstatSync(fd);
    const named = fs.statSync(real);
    return opened.dev === named.dev && opened.ino === named.ino ? real : null;
  } catch (err) {
    return null;
  }
}

// Opens the first of `files` that is a regular file inside the folder, judged
// on the open descriptor, so a link swapped in between a check and the open
// cannot lead the server out of the folder: done(null, {fd, real, size}) or
// done(null, null) when none is; done(err) when a file inside cannot be
// opened or examined.
function openServable(realRoot, files, done) {
  const next = (i) => {
    if (i >= files.length) {
      done(null, null);
      return;
    }
    const file = files[i];
    fs.open(file, OPEN_FLAGS, (openErr, fd) => {
      if (openErr) {
        if (namesFileInside(realRoot, file)) done(Object.assign(openErr, { file }));
        else next(i + 1);
        return;
      }
      let opened = null;
      try {
        const stat = fs.fstatSync(fd);
        const real = openedPath(fd, file);
        if (stat.isFile() && real && within(realRoot, real)) opened = { fd, real, size: stat.size };
      } catch (err) {
        fs.close(fd, () => done(Object.assign(err, { file })));
        return;
      }
      if (opened) done(null, opened);
      else fs.close(fd, () => next(i + 1));
    });
  };
  next(0);
}

function plain(res, status, headers, text) {
  res.writeHead(status, { ...headers, 'content-type': 'text/plain' });
  res.end(text);
}

// Streams an opened file with `status`. A read that fails once the answer has
// begun cuts the connection, so the client sees a short answer rather than a
// complete-looking one.
function sendFile(req, res, status, opened, headers, log) {
  res.writeHead(status, { ...headers, 'content-type': TYPES[path.extname(opened.real)] || 'application/octet-stream', 'content-length': opened.size });
  if (req.method === 'HEAD') {
    fs.close(opened.fd, () => {});
    res.end();
    return;
  }
  pipeline(fs.createReadStream(null, { fd: opened.fd }), res, (err) => {
    if (err && err.code !== 'ERR_STREAM_PREMATURE_CLOSE') log(`${opened.real}: ${err.message}`);
  });
}

// Opens what a request path names inside the root: done(err, opened or null).
function openPath(top, pathname, done) {
  const found = candidates(top, pathname);
  if (!found) done(null, null);
  else openServable(found.realRoot, found.files, done);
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
      const failed = (err) => {
        log(`${err.file || req.url}: ${err.message}`);
        plain(res, 500, headers, 'cannot read file');
      };
      openPath(top, url.pathname, (err, opened) => {
        if (err) return failed(err);
        if (opened) return sendFile(req, res, 200, opened, headers, log);
        return openPath(top, '/404.html', (err404, missing) => {
          if (err404) return failed(err404);
          if (missing) return sendFile(req, res, 404, missing, headers, log);
          return plain(res, 404, headers, 'not found');
        });
      });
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

module.exports = { serveWeb, createServer, DIST };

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

'use strict';
// The web deployment as the build writes it and the project's static server
// serves it: manifest, icons, crawler files, the worker's file list, and the
// server's answers.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { serveWeb } = require('../../tools/serve-web');

const BUILD = pathToFileURL(path.resolve(__dirname, '..', '..', 'tools', 'build-web.mjs')).href;

let dir;
let site;
test.before(async () => {
  const { build } = await import(BUILD);
  dir = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-deploy-')), 'web');
  build(dir);
  site = await serveWeb({ root: dir });
});
test.after(async () => {
  if (site) await site.close();
  if (dir) fs.rmSync(path.dirname(dir), { recursive: true, force: true });
});

const read = (name) => fs.readFileSync(path.join(dir, name));

// Width and height from a PNG's header chunk.
function pngSize(bytes) {
  assert.deepStrictEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'PNG signature');
  assert.strictEqual(bytes.subarray(12, 16).toString('latin1'), 'IHDR');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('every icon the manifest and the page name exists, PNGs at their stated sizes', () => {
  const manifest = JSON.parse(read('manifest.webmanifest'));
  assert.deepStrictEqual(Object.keys(manifest), ['name', 'short_name', 'description', 'id', 'start_url', 'scope', 'display',
    'orientation', 'background_color', 'theme_color', 'icons', 'screenshots', 'launch_handler', 'shortcuts']);
  assert.deepStrictEqual([manifest.start_url, manifest.scope, manifest.id, manifest.display], ['app', './', './', 'standalone']);
  const icons = [...manifest.icons, ...manifest.shortcuts.flatMap((s) => s.icons)];
  for (const icon of icons) {
    if (icon.type === 'image/svg+xml') {
      assert.match(read(icon.src).toString('utf8'), /^<svg [^>]*viewBox="0 0 512 512"/);
      continue;
    }
    const [w, h] = icon.sizes.split('x').map(Number);
    assert.deepStrictEqual(pngSize(read(icon.src)), [w, h], icon.src);
  }
  assert.deepStrictEqual(manifest.icons.map((i) => i.purpose), ['any', 'any', 'any', 'maskable', undefined]);
  assert.deepStrictEqual(manifest.shortcuts.map((s) => s.url), ['app#ai', 'app#templates']);
  const page = read('index.html').toString('utf8');
  for (const href of ['manifest.webmanifest', 'apple-touch-icon.png', 'icon.svg']) assert.ok(page.includes(`href="${href}"`), href);
  // The maskable icon fills the whole square (a launcher crops it to its own
  // shape): no transparency at all, while the plain icon has clear corners.
  const colourType = (name) => read(name)[25];
  assert.strictEqual(colourType('icon-maskable-512.png'), 2, 'opaque RGB');
  assert.strictEqual(colourType('icon-512.png'), 6, 'RGB with alpha');
});

test('the page carries no outside font service, and ships the faces it names', () => {
  const page = read('index.html').toString('utf8');
  assert.doesNotMatch(page, /fonts\.googleapis|fonts\.gstatic/);
  const urls = [...page.matchAll(/url\((fonts\/[^)]+\.woff2)\)/g)].map((m) => m[1]);
  assert.ok(urls.length >= 8);
  for (const u of urls) assert.deepStrictEqual([...read(u).subarray(0, 4)].map((c) => String.fromCharCode(c)).join(''), 'wOF2', u);
  const siteCss = read('fonts/fonts.css').toString('utf8');
  for (const m of siteCss.matchAll(/url\(([^)]+)\)/g)) assert.ok(fs.existsSync(path.join(dir, 'fonts', m[1])), m[1]);
});

test('the worker keeps exactly the deployment\'s own files, under the page\'s build id', () => {
  const sw = read('sw.js').toString('utf8');
  const build = /<meta name="orvane-build" content="([0-9a-f]+)">/.exec(read('index.html').toString('utf8'))[1];
  assert.ok(sw.includes(`const BUILD_ID = "${build}";`));
  const files = JSON.parse(/const FILES = (\[.*\]);/.exec(sw)[1]);
  assert.deepStrictEqual(files.slice(0, 2), ['./', 'app']);
  for (const f of files.slice(2)) assert.ok(fs.existsSync(path.join(dir, f)), f);
  for (const f of ['sw.js', 'sitemap.xml', 'robots.txt']) assert.ok(!files.includes(f), f);
  assert.doesNotMatch(sw, /@[A-Z_]+@/);
});

test('the deployment comes with the key of the sources and settings it was built from', () => {
  const { builtFrom } = require('../../tools/web-out');
  const { readSettings, sourceKey } = require('../../tools/web-sources');
  assert.strictEqual(builtFrom(dir), sourceKey(readSettings()));
  assert.notStrictEqual(sourceKey(readSettings('release')), sourceKey(readSettings('test')), 'the test kind is another page');
});

test('sitemap and robots name the public site', () => {
  const sitemap = read('sitemap.xml').toString('utf8');
  const locs = [...sitemap.matchAll(/<loc>([^<]+)<\/loc>/g)].map((m) => m[1]);
  assert.strictEqual(locs.length, 14);
  assert.deepStrictEqual(locs.slice(0, 3), ['https://orvane.app/', 'https://orvane.app/app', 'https://orvane.app/guides/']);
  assert.deepStrictEqual(locs.slice(-3), ['https://orvane.app/contact', 'https://orvane.app/terms', 'https://orvane.app/privacy']);
  assert.strictEqual([...sitemap.matchAll(/<lastmod>2026-10-09<\/lastmod>/g)].length, 14);
  assert.match(sitemap, /xmlns="http:\/\/www\.sitemaps\.org\/schemas\/sitemap\/0\.9"/);
  assert.strictEqual(read('robots.txt').toString('utf8'), 'User-agent: *\nAllow: /\nSitemap: https://orvane.app/sitemap.xml\n');
  assert.match(read('terms.html').toString('utf8'), /<link rel="canonical" href="https:\/\/orvane\.app\/terms">/);
});

test('the page\'s body holds its parts in order, the session slot right before the main script', () => {
  const { JSDOM } = require('jsdom');
  const { body } = new JSDOM(read('index.html')).window.document;
  const top = [...body.children].map((el) => el.id || (el.classList.contains('main') ? '.main' : el.tagName.toLowerCase()));
  assert.deepStrictEqual(top, ['toast-container', 'settingsModal', 'viewBanner', 'header', '.main', 'templatesModal', 'photoModal', 'orvaneEmbeddedSession', 'script']);
  const main = body.querySelector(':scope > .main');
  assert.deepStrictEqual([...main.children].slice(0, 2).map((el) => el.id), ['stagePane', 'sidePanel']);
  for (const id of ['onboardingModal', 'shortcutsModal', 'installModal', 'historyModal', 'preflightModal', 'micCtxMenu']) {
    assert.strictEqual(body.ownerDocument.getElementById(id).parentElement, main, id);
  }
});

test('the static server answers like a static host', async () => {
  const cases = [
    ['/app', 200, 'text/html; charset=utf-8', /<meta name="orvane-build"/],
    ['/', 200, 'text/html; charset=utf-8', /<meta name="orvane-build"/],
    ['/terms', 200, 'text/html; charset=utf-8', /Terms of Service/],
    ['/manifest.webmanifest', 200, 'application/manifest+json', /"start_url": "app"/],
    ['/fonts/dm-mono-latin-400-normal.woff2', 200, 'font/woff2', /^wOF2/],
    ['/icon%2D192.png', 200, 'image/png', /^\x89PNG/],
    ['/guides/decca-tree', 404, 'text/html; charset=utf-8', /Page not found/],
    ['/..%2F..%2Fetc/passwd', 404, 'text/html; charset=utf-8', /Page not found/],
    ['/fonts', 404, 'text/html; charset=utf-8', /Page not found/],
  ];
  for (const [p, status, type, body] of cases) {
    const r = await fetch(site.origin + p);
    assert.strictEqual(r.status, status, p);
    assert.strictEqual(r.headers.get('content-type'), type, p);
    assert.match(Buffer.from(await r.arrayBuffer()).toString('latin1'), body, p);
  }
  assert.strictEqual((await fetch(`${site.origin}/contact`, { method: 'POST', body: '{}' })).status, 405);
});

test('the static server serves only what lies inside its folder, streams files of any size and outlives a failed read', async (t) => {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-serve-'));
  t.after(() => fs.rmSync(top, { recursive: true, force: true }));
  const root = path.join(top, 'site');
  const outside = path.join(top, 'outside');
  fs.mkdirSync(root);
  fs.mkdirSync(outside);
  fs.writeFileSync(path.join(root, 'index.html'), '<h1>Home</h1>');
  fs.writeFileSync(path.join(root, '404.html'), '<h1>Missing</h1>');
  fs.writeFileSync(path.join(root, 'notes.txt'), 'inside');
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'secret');
  fs.writeFileSync(path.join(outside, 'secret.html'), 'secret');
  fs.symlinkSync('notes.txt', path.join(root, 'alias.txt'));
  fs.symlinkSync(outside, path.join(root, 'outlink'));
  fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(root, 'secret.txt'));
  fs.symlinkSync(path.join(outside, 'secret.html'), path.join(root, 'secret.html'));
  fs.symlinkSync('/etc', path.join(root, 'etclink'));
  // Over 2 GiB, more than a file can be read into memory in one go; sparse, so
  // it takes no room on the disk.
  const bigSize = 2 ** 31 + 1;
  fs.writeFileSync(path.join(root, 'big.bin'), '');
  fs.truncateSync(path.join(root, 'big.bin'), bigSize);

  const server = await serveWeb({ root });
  t.after(() => server.close());
  const get = async (p, init) => {
    const r = await fetch(server.origin + p, init);
    return [r.status, await r.text()];
  };

  for (const [p, status, body] of [
    ['/notes.txt', 200, 'inside'],
    ['/alias.txt', 200, 'inside'],
    ['/outlink/secret.txt', 404, '<h1>Missing</h1>'],
    ['/secret.txt', 404, '<h1>Missing</h1>'],
    ['/secret', 404, '<h1>Missing</h1>'],
    ['/etclink/passwd', 404, '<h1>Missing</h1>'],
  ]) {
    assert.deepStrictEqual(await get(p), [status, body], p);
  }

  const head = await fetch(`${server.origin}/big.bin`, { method: 'HEAD' });
  assert.strictEqual(head.status, 200);
  assert.strictEqual(head.headers.get('content-length'), String(bigSize));
  // The first bytes of the big file arrive; the client then hangs up.
  const first = await new Promise((resolve, reject) => {
    const req = http.get(`${server.origin}/big.bin`, (res) => {
      res.once('data', (chunk) => {
        resolve({ status: res.statusCode, length: res.headers['content-length'], zeros: chunk.every((b) => b === 0) });
        req.destroy();
      });
    });
    req.on('error', (err) => { if (err.code !== 'ECONNRESET') reject(err); });
  });
  assert.deepStrictEqual(first, { status: 200, length: String(bigSize), zeros: true });
  assert.deepStrictEqual(await get('/notes.txt'), [200, 'inside']);

  // A file that cannot be read is a 500, and the next request is served.
  const open = fs.open;
  const failing = t.mock.method(fs, 'open', (file, ...rest) => {
    const done = rest[rest.length - 1];
    if (String(file).endsWith('notes.txt')) process.nextTick(done, Object.assign(new Error('EIO: i/o error, open'), { code: 'EIO' }));
    else open(file, ...rest);
  });
  assert.strictEqual((await get('/notes.txt'))[0], 500);
  assert.deepStrictEqual(await get('/'), [200, '<h1>Home</h1>']);
  failing.mock.restore();
  assert.deepStrictEqual(await get('/notes.txt'), [200, 'inside']);
});

test('a link swapped in while the server opens a file never serves a byte from outside the folder', async (t) => {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-swap-'));
  t.after(() => fs.rmSync(top, { recursive: true, force: true }));
  const root = path.join(top, 'site');
  fs.mkdirSync(root);
  fs.writeFileSync(path.join(root, '404.html'), 'missing');
  fs.writeFileSync(path.join(root, 'inside.txt'), 'inside');
  fs.writeFileSync(path.join(top, 'secret.txt'), 'secret');
  fs.symlinkSync('inside.txt', path.join(root, 'swap.txt'));
  // Someone who can write in the folder points swap.txt at the file inside
  // and at the secret outside by turns, as fast as they can, from a process
  // of their own; they stop after 30 s at the latest.
  const { spawn } = require('node:child_process');
  const swapper = spawn(process.execPath, ['-e', `
    const fs = require('fs');
    const [root, secret] = process.argv.slice(1);
    const until = Date.now() + 30000;
    for (let i = 0; Date.now() < until; i++) {
      const tmp = root + '/.swap' + (i % 2);
      try { fs.unlinkSync(tmp); } catch (e) {}
      fs.symlinkSync(i % 2 ? secret : 'inside.txt', tmp);
      fs.renameSync(tmp, root + '/swap.txt');
    }
  `, root, path.join(top, 'secret.txt')], { stdio: 'ignore' });
  t.after(() => swapper.kill());
  // Once it has begun (the link has pointed outside at least once).
  const began = Date.now();
  while (!fs.readlinkSync(path.join(root, 'swap.txt')).endsWith('secret.txt')) {
    assert.ok(Date.now() - began < 20000, 'the swapper never started');
    await new Promise((resolve) => setTimeout(resolve, 5));
  }

  // Eight clients ask for the link for a second: long enough for the swapper
  // to point it both ways many times over on a busy machine. The swap at the
  // worst moment, below, is made every time rather than by chance.
  const server = await serveWeb({ root });
  // The clients' kept-alive connections go with the server, rather than when
  // they time out.
  t.after(() => {
    const closed = server.close();
    server.server.closeAllConnections();
    return closed;
  });
  const seen = new Map();
  const until = Date.now() + 1000;
  const client = async () => {
    while (Date.now() < until) {
      const r = await fetch(server.origin + '/swap.txt');
      const key = r.status + ' ' + (await r.text());
      seen.set(key, (seen.get(key) || 0) + 1);
    }
  };
  await Promise.all(Array.from({ length: 8 }, client));
  swapper.kill();
  assert.deepStrictEqual([...seen.keys()].filter((k) => k !== '200 inside' && k !== '404 missing'), [], JSON.stringify([...seen]));
  assert.ok(seen.get('200 inside') > 0 && seen.get('404 missing') > 0, JSON.stringify([...seen]));

  // The swap at the worst moment, every time: just before the server opens
  // the name it was given.
  const link = path.join(root, 'swap.txt');
  const open = fs.open;
  let swaps = 0;
  t.mock.method(fs, 'open', (file, ...rest) => {
    if (String(file) === link) {
      const target = swaps++ % 2 ? 'inside.txt' : path.join(top, 'secret.txt');
      fs.symlinkSync(target, link + '.new');
      fs.renameSync(link + '.new', link);
    }
    return open(file, ...rest);
  });
  for (const start of ['inside.txt', path.join(top, 'secret.txt')]) {
    fs.symlinkSync(start, link + '.new');
    fs.renameSync(link + '.new', link);
    for (let i = 0; i < 4; i++) {
      const r = await fetch(server.origin + '/swap.txt');
      const body = await r.text();
      assert.ok(body === 'inside' ? r.status === 200 : r.status === 404 && body === 'missing', `${r.status} ${body}`);
    }
  }
  assert.strictEqual(swaps, 8);
});

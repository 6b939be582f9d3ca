#!/usr/bin/env node
// Builds the web deployment from the sources in web/: the release kind into
// dist/web, the test kind (ORVANE_BUILD_KIND=test) into dist/web-test; an
// output folder given on the command line takes the place of either
// (tools/web-out.js). `--stamp FILE` builds only when the output is not
// built from the current sources (what the host build runs, buildIfStale);
// `--check` lists layer problems.
//
// The application page must run by itself when saved as an app file, so every
// classic script of the document is joined into one inline <script> and every
// style sheet into one inline <style>. The only script kept apart is the host
// bridge, which the page loads first from its own file.
//
// Layout the build relies on:
//   web/page/index.html      the page template with the @-markers below
//   web/<folder>/*.js        joined in SCRIPT_FOLDERS order; inside a folder the
//                            names listed in its order.txt come first, the rest
//                            alphabetically
//   web/<folder>/*.css       joined the same way, web/page first
//   web/<folder>/*.html      markup fragments; the first line names the slot,
//                            e.g. <!-- slot: main -->, and the build inserts it
//                            at <!--@slot main--> of the template
//   web/bridge/native-bridge.js   copied as its own file
//   web/site/**              copied as they are to the root of the deployment;
//                            in its .html pages @publicSite@ and @aiRelayOrigin@
//                            name the configured addresses, and a marker
//                            <!-- include: NAME --> stands for the shared part
//                            web/site-parts/NAME.html
//   web/worker/sw.js         the offline worker, with its build id and file list
//
// Also written at build time: the PNG icons, rasterised from web/site/icon.svg
// with rsvg-convert; the two web-font families as files of the deployment
// (fonts/), with their @font-face rules inline in the page and in
// fonts/fonts.css for the site pages; sitemap.xml and robots.txt for the
// public site; app.html, the application page at /app.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import * as esbuild from 'esbuild';
import { minify_sync as terserMinify } from 'terser';
import { LAYERS, checkLayers, readForCheck } from './layers.mjs';
import { webOut, newTree, publishTree, builtFrom } from './web-out.js';
import { readSettings, sourceKey } from './web-sources.js';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const WEB = path.join(ROOT, 'web');

// The document's subsystems in the order their scripts run: layer by layer,
// lowest first (tools/layers.mjs). `page` is last: it holds the start-up
// sequence, which calls into everything below it.
export const SCRIPT_FOLDERS = LAYERS.flatMap((layer) => layer.folders);
const STYLE_FOLDERS = ['page', ...SCRIPT_FOLDERS.filter((f) => f !== 'page')];
const BRIDGE_FILE = 'native-bridge.js';

// The deployment's settings (config/settings.json, with the test kind's laid
// over it): tools/web-sources.js, which the host build's check and the tests
// read without loading the build. A test run tells a test build's page where
// its fake AI provider and relay listen (settingsHead).
export { readSettings };

function orderedFiles(folder, ext) {
  const dir = path.join(WEB, folder);
  if (!fs.existsSync(dir)) return [];
  const all = fs.readdirSync(dir).filter((n) => n.endsWith(ext) && !(folder === 'bridge' && n === BRIDGE_FILE)).sort();
  const orderFile = path.join(dir, 'order.txt');
  const listed = fs.existsSync(orderFile)
    ? fs.readFileSync(orderFile, 'utf8').split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#') && l.endsWith(ext))
    : [];
  for (const name of listed) {
    if (!all.includes(name)) throw new Error(`web/${folder}/order.txt names ${name}, which does not exist`);
  }
  return [...listed, ...all.filter((n) => !listed.includes(n))].map((n) => path.join(dir, n));
}

// The folders of the named layers, in load order.
export function layerFolders(names) {
  return LAYERS.filter((l) => names.includes(l.name)).flatMap((l) => l.folders);
}

// The list of script files in join order; the node tests use it to load the
// same scripts the page runs.
export function scriptFiles() {
  return SCRIPT_FOLDERS.flatMap((f) => orderedFiles(f, '.js'));
}

function rel(file) {
  return path.relative(ROOT, file);
}

// Fails the build when a file reaches into a later layer, tests for one of
// the document's own names with typeof, or uses a name declared nowhere.
// Inline handlers of the markup are checked as code of the start-up layer:
// they may call anything, but what they call must exist.
export function layerProblems() {
  const handlers = [];
  const htmlFiles = [path.join(WEB, 'page', 'index.html'), ...STYLE_FOLDERS.flatMap((f) => orderedFiles(f, '.html'))];
  for (const file of new Set(htmlFiles)) {
    const text = fs.readFileSync(file, 'utf8');
    for (const m of text.matchAll(/\son[a-z]+="([^"]*)"/g)) {
      const line = text.slice(0, m.index).split('\n').length;
      const code = m[1].replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
      handlers.push({ file: `${rel(file)}:${line}`, folder: 'page', text: `(function (event) {\n${code}\n});` });
    }
  }
  return checkLayers([...readForCheck(scriptFiles(), WEB), ...handlers]);
}

// The settings as the page's first statement. A test build's page takes its
// AI origins from window.__ORVANE_TEST_SETTINGS__ when something set it before
// the page's scripts ran (the test host does, with the origins its policy
// allows): a test run's fake provider listens on a port chosen at run time.
// A release page has no such hook.
const TEST_SETTINGS_KEYS = Object.freeze(['aiProviderOrigin', 'aiRelayOrigin']);
export function settingsHead(settings) {
  const baked = JSON.stringify(settings);
  if (!settings.testBuild) return `const ORVANE_SETTINGS = Object.freeze(${baked});\n`;
  return `const ORVANE_SETTINGS = Object.freeze(((s, given) => {
  for (const k of ${JSON.stringify(TEST_SETTINGS_KEYS)}) if (given && typeof given[k] === 'string') s[k] = given[k];
  return s;
})(${baked}, globalThis.__ORVANE_TEST_SETTINGS__));\n`;
}

function joinScripts(settings) {
  const problems = layerProblems();
  if (problems.length) throw new Error(`the document's layers do not hold:\n  ${problems.join('\n  ')}`);
  const head = settingsHead(settings);
  const parts = scriptFiles().map((file) => {
    const text = fs.readFileSync(file, 'utf8');
    if (/<\/script/i.test(text)) throw new Error(`${rel(file)} contains "</script", which would end the inline script`);
    if (/<!--/.test(text)) throw new Error(`${rel(file)} contains "<!--", which changes how an inline script is parsed`);
    return `// ---- ${rel(file)}\n${text.replace(/\s*$/, '')}\n`;
  });
  const joined = `'use strict';\n${head}\n${parts.join('\n')}`;
  // A syntax error or a name declared twice (let/const in two files) would stop
  // the whole page; fail the build instead.
  new vm.Script(joined, { filename: 'index.html (inline script)' });
  return minifyScript(joined);
}

// The page ships without comments and spaces, its local names shortened. Its
// top-level names stay as written: they are global names of the page, which
// the markup, the host, the app file and outside scripts call. The readable
// sources stay in web/. ORVANE_NO_MINIFY=1 builds the joined sources
// unchanged.
function minifyScript(joined) {
  if (process.env.ORVANE_NO_MINIFY === '1') return joined;
  // terser rather than esbuild for the script: its local names, chosen by how
  // often they occur, leave the page about 2 kB smaller after brotli. With
  // `toplevel` off (for compress and mangle alike) it neither renames nor
  // drops a top-level name, used or not. The compress options are the ones
  // that leave the least after brotli rather than the fewest characters:
  // statements kept apart (no comma sequences), loops as written, functions
  // declared at the top of their scope.
  const out = terserMinify(minifyPrintoutStyles(joined), {
    ecma: 2020,
    toplevel: false,
    compress: { passes: 3, hoist_funs: true, sequences: false, loops: false },
    mangle: true,
    format: { comments: false },
  }).code;
  if (/<\/script/i.test(out) || /<!--/.test(out)) throw new Error('the minified script contains "</script" or "<!--"');
  new vm.Script(out, { filename: 'index.html (inline script, minified)' });
  return out;
}

// The printouts' style sheets, written in the script as `const NAME_CSS = `…``
// templates with nothing put in, ship minified like the page's own. One that
// would not stay a plain template as minified is left as written; "</style"
// in one fails the build, as in the page's own.
function minifyPrintoutStyles(joined) {
  return joined.replace(/(\nconst [A-Z][A-Z0-9_]*_CSS = )`([^`$\\]*)`/g, (whole, head, css) => {
    const out = minifyStyles(css).trim();
    return /[`$\\]/.test(out) ? whole : `${head}\`${out}\``;
  });
}

// The style sheet and the markup ship without comments and indentation, on
// the same switch.
function minifyStyles(css) {
  if (process.env.ORVANE_NO_MINIFY === '1') return css;
  const out = esbuild.transformSync(css, { loader: 'css', minify: true, legalComments: 'none', charset: 'utf8' }).code;
  if (/<\/style/i.test(out)) throw new Error('the minified style sheet contains "</style"');
  return out;
}

function minifyMarkup(html) {
  if (process.env.ORVANE_NO_MINIFY === '1') return html;
  return html.replace(/[ \t]*\n\s*/g, '\n');
}

function joinStyles() {
  return STYLE_FOLDERS.flatMap((f) => orderedFiles(f, '.css'))
    .map((file) => {
      const text = fs.readFileSync(file, 'utf8');
      if (/<\/style/i.test(text)) throw new Error(`${rel(file)} contains "</style"`);
      return `/* ---- ${rel(file)} */\n${text.replace(/\s*$/, '')}\n`;
    })
    .join('\n');
}

function collectFragments(folders = STYLE_FOLDERS) {
  const slots = new Map();
  for (const folder of folders) {
    for (const file of orderedFiles(folder, '.html')) {
      if (folder === 'page' && path.basename(file) === 'index.html') continue;
      const text = fs.readFileSync(file, 'utf8');
      const m = /^\s*<!--\s*slot:\s*([\w-]+)\s*-->\s*\n?/.exec(text);
      if (!m) throw new Error(`${rel(file)} must begin with <!-- slot: NAME -->`);
      if (!slots.has(m[1])) slots.set(m[1], []);
      slots.get(m[1]).push(text.slice(m[0].length).replace(/\s*$/, ''));
    }
  }
  return slots;
}

// The faces the page and the site pages use, shipped so that the page looks
// the same offline and inside the desktop host: [package, file stem, style, weight].
const FONT_FACES = [
  ...[300, 400, 500, 600].map((w) => ['cormorant-garamond', 'Cormorant Garamond', 'normal', w]),
  ...[300, 400, 500].map((w) => ['cormorant-garamond', 'Cormorant Garamond', 'italic', w]),
  ...[300, 400, 500].map((w) => ['dm-mono', 'DM Mono', 'normal', w]),
  ['dm-mono', 'DM Mono', 'italic', 300],
].map(([pkg, family, style, weight]) => ({ pkg, family, style, weight, file: `${pkg}-latin-${weight}-${style}.woff2` }));

// The faces the page's first screen draws with (the header's titles, the
// toolbar and the lists). They are asked for at once, while the page is still
// being parsed, rather than once its style is worked out: the first frame
// waits for the load event, and the load event for the fonts in flight.
const FIRST_SCREEN_FACES = ['cormorant-garamond-latin-300-normal.woff2', 'cormorant-garamond-latin-300-italic.woff2',
  'dm-mono-latin-400-normal.woff2', 'dm-mono-latin-500-normal.woff2'];

function fontPreloads(dir) {
  const shipped = new Set(FONT_FACES.map((f) => f.file));
  const missing = FIRST_SCREEN_FACES.filter((file) => !shipped.has(file));
  if (missing.length) throw new Error(`first-screen faces that are not shipped: ${missing.join(', ')}`);
  return FIRST_SCREEN_FACES.map((file) => `<link rel="preload" href="${dir}${file}" as="font" type="font/woff2" crossorigin>\n`).join('');
}

// @font-face rules for the shipped faces, their files under `dir`.
export function fontFaceCss(dir) {
  return FONT_FACES.map((f) => `@font-face { font-family: '${f.family}'; font-style: ${f.style}; font-weight: ${f.weight}; `
    + `font-display: swap; src: url(${dir}${f.file}) format('woff2'); }\n`).join('');
}

// The page template with the markup fragments in their slots. Function
// replacements throughout: the inserted texts may contain "$&" and the like,
// which a replacement string would expand. A fragment may hold slots of its
// own (a dialog with a place for each feature's pane), so the markers are
// filled until none is left. Answers the markup and the slot names used.
function fillSlots(slots) {
  let html = fs.readFileSync(path.join(WEB, 'page', 'index.html'), 'utf8');
  const used = new Set();
  for (let depth = 0; /<!--@slot [\w-]+-->/.test(html); depth++) {
    if (depth > 4) throw new Error('markup slots nest too deeply (a fragment fills its own slot?)');
    html = html.replace(/<!--@slot ([\w-]+)-->/g, (_, name) => {
      used.add(name);
      return (slots.get(name) || []).join('\n');
    });
  }
  return { html, used };
}

// The page's markup as written, with only the fragments of `folders` in it:
// no style sheet, no script, the settings' @name@ markers left as they are.
// The node tests run a few features' scripts on it.
export function pageMarkup(folders) {
  for (const folder of folders) {
    if (!STYLE_FOLDERS.includes(folder)) throw new Error(`web/${folder} is no folder of the page`);
  }
  return fillSlots(collectFragments(folders)).html;
}

export function buildPage(settings = readSettings()) {
  const slots = collectFragments();
  const filled = fillSlots(slots);
  let html = filled.html;
  for (const name of slots.keys()) {
    if (!filled.used.has(name)) throw new Error(`no <!--@slot ${name}--> in web/page/index.html or its fragments for the fragments that name it`);
  }
  // The shipped faces get a style element of their own: a saved app file
  // leaves it out, since it opens where the font files are not.
  const fonts = fontFaceCss('fonts/');
  html = minifyMarkup(html);
  const styles = minifyStyles(joinStyles());
  const script = joinScripts(settings);
  // Settings named in the template as @name@, e.g. the font style sheet address.
  html = html.replace(/@([a-zA-Z]+)@/g, (whole, key) =>
    (Object.prototype.hasOwnProperty.call(settings, key) ? escapeAttr(String(settings[key])) : whole));
  const countMarker = (m) => html.split(m).length - 1;
  for (const m of ['<!--@styles-->', '<!--@script-->']) {
    if (countMarker(m) !== 1) throw new Error(`web/page/index.html must hold ${m} exactly once`);
  }
  const buildId = createHash('sha256').update(html).update(fonts).update(styles).update(script).digest('hex').slice(0, 12);
  html = html.replace(/@BUILD_ID@/g, buildId);
  html = html.replace('<!--@styles-->', () => `${fontPreloads('fonts/')}<style id="shippedFonts">\n${fonts}</style>\n<style>\n${styles}</style>`);
  html = html.replace('<!--@script-->', () => `<script>\n${script}</script>`);
  return html;
}

function escapeAttr(text) {
  return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function copyTree(from, to) {
  if (!fs.existsSync(from)) return;
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    const src = path.join(from, entry.name);
    const dst = path.join(to, entry.name);
    if (entry.isDirectory()) {
      fs.mkdirSync(dst, { recursive: true });
      copyTree(src, dst);
    } else {
      fs.copyFileSync(src, dst);
    }
  }
}

// Extra files of the deployment that come from npm packages rather than web/.
// Each entry: [package-relative source, deployment name].
const VENDOR_FILES = [
  ...FONT_FACES.map((f) => [`@fontsource/${f.pkg}/files/${f.file}`, `fonts/${f.file}`]),
  // The HEIC decoder of the photo import, loaded by the page on first use.
  ['libheif-js/libheif-wasm/libheif.js', 'libheif.js'],
  ['libheif-js/libheif-wasm/libheif.wasm', 'libheif.wasm'],
  ['libheif-js/libheif-wasm/LICENSE', 'LICENSE-libheif.txt'],
];

// PNG renderings of the icon: [name, size, maskable]. The maskable icon fills
// the whole square with the backdrop and draws the design smaller, inside the
// safe circle that launchers crop to.
const ICONS = [
  ['icon-192.png', 192, false],
  ['icon-512.png', 512, false],
  ['icon-maskable-512.png', 512, true],
  ['apple-touch-icon.png', 180, false],
];

function maskableSvg(svg) {
  const square = svg.replace(/(<rect id="backdrop"[^>]*?) rx="\d+"/, '$1');
  const wrapped = square.replace('<g id="design"', '<g transform="translate(256 256) scale(0.72) translate(-256 -256)"><g id="design"')
    .replace(/<\/svg>\s*$/, '</g></svg>\n');
  if (wrapped === svg || !wrapped.includes('scale(0.72)') || square === svg) throw new Error('web/site/icon.svg: no backdrop or design group to make the maskable icon from');
  return wrapped;
}

function rasteriseIcons(dir) {
  const svg = fs.readFileSync(path.join(WEB, 'site', 'icon.svg'), 'utf8');
  const maskable = path.join(dir, '.icon-maskable.svg');
  fs.writeFileSync(maskable, maskableSvg(svg));
  try {
    for (const [name, size, isMaskable] of ICONS) {
      const source = isMaskable ? maskable : path.join(WEB, 'site', 'icon.svg');
      try {
        execFileSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-o', path.join(dir, name), source], { stdio: ['ignore', 'ignore', 'pipe'] });
      } catch (err) {
        throw new Error(`rsvg-convert could not draw ${name} (scripts/install-deps.sh installs it): ${err.stderr || err.message}`);
      }
    }
  } finally {
    fs.rmSync(maskable, { force: true });
  }
}

// Replaces @name@ of the settings named in `keys`.
function withSettings(text, settings, keys) {
  return text.replace(/@([a-zA-Z]+)@/g, (whole, key) =>
    (keys.includes(key) ? escapeAttr(String(settings[key] ?? '')) : whole));
}

const SITE_SETTINGS = ['publicSite', 'aiRelayOrigin'];
const SITE_PARTS = path.join(WEB, 'site-parts');

// Copies web/site to `dir`. In its pages a marker <!-- include: NAME --> becomes
// web/site-parts/NAME.html (the head, header and footer they share), then the
// settings are filled in, the included lines' too.
function copySite(dir, settings) {
  copyTree(path.join(WEB, 'site'), dir);
  for (const name of listTree(dir).filter((f) => f.endsWith('.html'))) {
    const file = path.join(dir, name);
    const text = fs.readFileSync(file, 'utf8').replace(/<!--\s*include:\s*([\w-]+)\s*-->/g, (_, part) => {
      const source = path.join(SITE_PARTS, `${part}.html`);
      if (!fs.existsSync(source)) throw new Error(`web/site/${name} includes ${part}, but there is no ${rel(source)}`);
      return fs.readFileSync(source, 'utf8').replace(/\s*$/, '');
    });
    fs.writeFileSync(file, withSettings(text, settings, SITE_SETTINGS));
  }
}

// The public pages, in sitemap order.
const SITEMAP_PATHS = ['/', '/app', '/guides/', ...[
  'orchestral-mic-plot', 'decca-tree', 'orchestral-input-list', 'orchestral-spot-mics',
  'microphone-heights-orchestral-recording', 'choir-and-orchestra-microphone-setup',
  'mic-plot-vs-stage-plot-vs-input-list', 'mic-plot-template',
].map((p) => `/guides/${p}`), '/contact', '/terms', '/privacy'];
const SITEMAP_DATE = '2026-10-09';

function sitemapXml(site) {
  const urls = SITEMAP_PATHS.map((p) => `  <url>\n    <loc>${escapeAttr(site + p)}</loc>\n    <lastmod>${SITEMAP_DATE}</lastmod>\n  </url>\n`).join('');
  return `<?xml version="1.0" encoding="UTF-8"?>\n<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">\n${urls}</urlset>\n`;
}

function robotsTxt(site) {
  return `User-agent: *\nAllow: /\nSitemap: ${site}/sitemap.xml\n`;
}

// Every file of the deployment, as paths relative to its root.
function listTree(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    (e.isDirectory() ? listTree(path.join(dir, e.name), `${prefix}${e.name}/`) : [`${prefix}${e.name}`])).sort();
}

// Not kept for offline use: the worker itself, the crawler files, and the
// aliases of the page (it is kept once under "./" and "app").
const NOT_OFFLINE = new Set(['sw.js', 'robots.txt', 'sitemap.xml', 'index.html', 'app.html', 'mic-plot.html']);

// The worker with this build's id and the fixed list of files it keeps.
function workerScript(dir, buildId) {
  const files = ['./', 'app', ...listTree(dir).filter((f) => !NOT_OFFLINE.has(f))];
  const digest = createHash('sha256');
  for (const f of listTree(dir)) digest.update(f).update(fs.readFileSync(path.join(dir, f)));
  const text = fs.readFileSync(path.join(WEB, 'worker', 'sw.js'), 'utf8');
  return text.replace("'@BUILD_ID@'", () => JSON.stringify(buildId))
    .replace("'@FILES_DIGEST@'", () => JSON.stringify(digest.digest('hex').slice(0, 12)))
    .replace("['@FILES@']", () => JSON.stringify(files));
}

export function pageBuildId(html) {
  const m = /<meta name="orvane-build" content="([^"]*)">/.exec(html);
  return m ? m[1] : '';
}

// outDir: where the deployment goes (default: the output folder of the kind
// ORVANE_BUILD_KIND names, tools/web-out.js); settings: the deployment's
// settings (default: config/settings.json, with the test kind's laid over).
// The tree is written in full beside outDir, then outDir is switched to it
// in one step: a reader never sees half a tree, nor none. The key of what it
// was built from goes beside it (tools/web-sources.js), taken before the
// sources are read: a source changed meanwhile leaves the tree stale, never
// current.
export function build(outDir = webOut(), { settings = readSettings() } = {}) {
  const key = sourceKey(settings);
  const page = buildPage(settings);
  const tmp = newTree(outDir);
  try {
    copySite(tmp, settings);
    const site = String(settings.publicSite || '').replace(/\/+$/, '');
    fs.writeFileSync(path.join(tmp, 'sitemap.xml'), sitemapXml(site));
    fs.writeFileSync(path.join(tmp, 'robots.txt'), robotsTxt(site));
    rasteriseIcons(tmp);
    fs.writeFileSync(path.join(tmp, 'index.html'), page);
    // The installed application starts at /app (the manifest's start_url).
    fs.writeFileSync(path.join(tmp, 'app.html'), page);
    // The mic-plot address serves the application page too (the host stores it once).
    fs.writeFileSync(path.join(tmp, 'mic-plot.html'), page);
    fs.copyFileSync(path.join(WEB, 'bridge', BRIDGE_FILE), path.join(tmp, BRIDGE_FILE));
    for (const [src, name] of VENDOR_FILES) {
      fs.mkdirSync(path.dirname(path.join(tmp, name)), { recursive: true });
      fs.copyFileSync(path.join(ROOT, 'node_modules', src), path.join(tmp, name));
    }
    fs.writeFileSync(path.join(tmp, 'fonts', 'fonts.css'), fontFaceCss(''));
    fs.writeFileSync(path.join(tmp, 'sw.js'), workerScript(tmp, pageBuildId(page)));
  } catch (err) {
    fs.rmSync(tmp, { recursive: true, force: true });
    throw err;
  }
  return publishTree(tmp, outDir, { key });
}

// What the host build runs (CMakeLists.txt): builds the output of the kind
// ORVANE_BUILD_KIND names unless it is built from the current sources
// already, by whatever build wrote it, then writes the key of the tree it
// names to `stamp` when that changed. The host packs the page again exactly
// when the stamp changes.
function buildIfStale(stamp) {
  const out = webOut();
  if (builtFrom(out) === sourceKey(readSettings())) {
    console.log(`${rel(out)} is built from the current sources`);
  } else {
    build(out);
    console.log(`web build written to ${rel(out)}`);
  }
  const key = `${builtFrom(out)}\n`;
  let stamped = null;
  try {
    stamped = fs.readFileSync(stamp, 'utf8');
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
  }
  if (stamped !== key) fs.writeFileSync(stamp, key);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  if (process.argv[2] === '--check') {
    const problems = layerProblems();
    for (const p of problems) console.log(p);
    process.exit(problems.length ? 1 : 0);
  }
  try {
    if (process.argv[2] === '--stamp') {
      if (!process.argv[3]) throw new Error('--stamp needs the file to write the key to');
      buildIfStale(path.resolve(process.argv[3]));
    } else {
      const out = build(process.argv[2] ? path.resolve(process.argv[2]) : undefined);
      console.log(`web build written to ${rel(out)}`);
    }
  } catch (err) {
    console.error(`web build failed: ${err.message}`);
    process.exit(1);
  }
}

#!/usr/bin/env node
// What the page weighs on the wire: index.html compressed with brotli at its
// highest quality, as shipped and as the joined sources before minifying,
// split into script, style sheets and markup. Goal: 140 kB (140,000 bytes).
'use strict';
const path = require('node:path');
const zlib = require('node:zlib');
const { pathToFileURL } = require('node:url');

const BUILD = pathToFileURL(path.resolve(__dirname, '..', 'tools', 'build-web.mjs')).href;
const GOAL = 140000;

const brotli = (text) => zlib.brotliCompressSync(Buffer.from(text), {
  params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: Buffer.byteLength(text) },
}).length;

function parts(html) {
  const out = { script: '', style: '' };
  const markup = html
    .replace(/<script\b[^>]*>([\s\S]*?)<\/script>/g, (m, body) => { out.script += body; return ''; })
    .replace(/<style\b[^>]*>([\s\S]*?)<\/style>/g, (m, body) => { out.style += body; return ''; });
  return { page: html, script: out.script, style: out.style, markup };
}

async function main() {
  const { buildPage, readSettings } = await import(BUILD);
  const settings = readSettings('release');
  const saved = process.env.ORVANE_NO_MINIFY;
  process.env.ORVANE_NO_MINIFY = '1';
  const joined = parts(buildPage(settings));
  if (saved === undefined) delete process.env.ORVANE_NO_MINIFY; else process.env.ORVANE_NO_MINIFY = saved;
  const shipped = parts(buildPage(settings));
  const kb = (n) => (n / 1000).toFixed(1).padStart(7) + ' kB';
  console.log('index.html with brotli (quality 11):   joined sources   shipped');
  for (const key of ['page', 'script', 'style', 'markup']) {
    console.log(`  ${key.padEnd(8)}${' '.repeat(26)}${kb(brotli(joined[key]))}  ${kb(brotli(shipped[key]))}`);
  }
  const size = brotli(shipped.page);
  console.log(`goal ≤ ${kb(GOAL).trim()}: ${size <= GOAL ? 'met' : 'not met'} (${size} bytes)`);
}

main().catch((err) => { console.error(err); process.exit(1); });

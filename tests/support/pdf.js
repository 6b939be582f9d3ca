// Reading printed PDFs back with poppler-utils.
'use strict';
const { execFileSync } = require('node:child_process');

// Words of one PDF page with their boxes in points.
function pdfWords(pdf, pageNo) {
  const xml = execFileSync('pdftotext', ['-bbox', '-f', String(pageNo), '-l', String(pageNo), pdf, '-'], { encoding: 'utf8' });
  const out = [];
  for (const m of xml.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)) {
    out.push({ x0: +m[1], y0: +m[2], x1: +m[3], y1: +m[4], text: m[5].replace(/&apos;/g, "'").replace(/&amp;/g, '&') });
  }
  return out;
}

module.exports = { pdfWords };

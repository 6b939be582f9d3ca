'use strict';
// Every character the page can show beyond plain ASCII (icons on buttons,
// arrows, dashes, emoji in labels) must have a glyph in some installed font.
// A character without one is drawn as the "missing glyph" box: each is drawn
// on a canvas in the page's own font and compared with a code point that no
// font covers.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { startSession, DIST } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

// Marks that shape a neighbour rather than show on their own.
const NOT_DRAWN = /[\u200b-\u200f\u2028-\u202f\u2060-\u206f\ufe00-\ufe0f\u20e3\ufeff\u{1f3fb}-\u{1f3ff}\u{e0020}-\u{e007f}]/u;

function pageCharacters() {
  const html = fs.readFileSync(path.join(DIST, 'index.html'), 'utf8');
  const out = new Set();
  for (const ch of html) {
    const cp = ch.codePointAt(0);
    if (cp < 0x80 || NOT_DRAWN.test(ch) || /\p{Cc}|\p{Cs}|\p{Co}/u.test(ch)) continue;
    out.add(ch);
  }
  return [...out].sort();
}

test('every character the page uses has a glyph in an installed font', async () => {
  const chars = pageCharacters();
  assert.ok(chars.includes('⧉') && chars.includes('🎻') && chars.includes('⛶'), 'the icons are among them');
  const { page, context, errors } = await session.openPage('/index.html');
  await page.waitForFunction(() => document.fonts.status === 'loaded');
  const missing = await page.evaluate((list) => {
    const family = getComputedStyle(document.querySelector('.btn') || document.body).fontFamily;
    const cv = document.createElement('canvas');
    cv.width = 64;
    cv.height = 64;
    const ctx = cv.getContext('2d', { willReadFrequently: true });
    const draw = (ch) => {
      ctx.clearRect(0, 0, 64, 64);
      ctx.font = '40px ' + family;
      ctx.fillStyle = '#000';
      ctx.textBaseline = 'middle';
      ctx.fillText(ch, 4, 32);
      const px = ctx.getImageData(0, 0, 64, 64).data;
      let ink = 0;
      for (let i = 3; i < px.length; i += 4) ink += px[i] > 0 ? 1 : 0;
      return { key: Array.from(px).join(','), ink, width: ctx.measureText(ch).width };
    };
    // Code points no font covers (private use, unassigned): their drawing is
    // the missing-glyph box.
    const boxes = ['\u{10fffd}', '\u0378'].map(draw);
    const out = [];
    for (const ch of list) {
      const d = draw(ch);
      if (boxes.some((b) => b.key === d.key && b.width === d.width) || (d.ink === 0 && !/\s/u.test(ch))) {
        out.push(ch + ' U+' + ch.codePointAt(0).toString(16).toUpperCase());
      }
    }
    return out;
  }, chars);
  assert.deepStrictEqual(missing, [], 'drawn as the missing-glyph box');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

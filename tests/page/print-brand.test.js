// The printout brand: typing in Settings, and logos scaled and re-encoded.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');
const { flatJpeg, wideFrameGif } = require('../support/media-fixtures');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

async function open() {
  const opened = await session.openPage('/index.html');
  await opened.page.waitForFunction(() => typeof _setBrandLogoFile === 'function');
  return opened;
}

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('orvane_brand') || 'null'));

// Builds a picture file in the page: flat colour, or noise that compresses badly.
function makeLogo(page, w, h, kind = 'flat', type = 'image/png') {
  return page.evaluate(async ([w, h, kind, type]) => {
    const c = new OffscreenCanvas(w, h);
    const g = c.getContext('2d');
    if (kind === 'noise') {
      const img = g.createImageData(w, h);
      for (let i = 0; i < img.data.length; i++) img.data[i] = i % 4 === 3 ? 255 : Math.floor(Math.random() * 256);
      g.putImageData(img, 0, 0);
    } else {
      g.fillStyle = '#c62828';
      g.fillRect(0, 0, w, h);
    }
    window.__logo = new File([await c.convertToBlob({ type })], 'logo', { type });
  }, [w, h, kind, type]);
}

// The start of a PNG: its signature and a header claiming w × h pixels.
function pngHeader(w, h) {
  const b = Buffer.alloc(33);
  Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex').copy(b);
  b.writeUInt32BE(w, 16);
  b.writeUInt32BE(h, 20);
  b.set([8, 6, 0, 0, 0], 24);
  return b;
}

async function logoSize(page) {
  return page.evaluate(async () => {
    const rec = JSON.parse(localStorage.getItem('orvane_brand'));
    const img = new Image();
    img.src = rec.logo;
    await img.decode();
    return [rec.logo.slice(0, 15), img.naturalWidth, img.naturalHeight];
  });
}

test('logos are stored scaled to fit 600 × 200, as PNG or, when large, as JPEG', async () => {
  const { page, errors } = await open();
  for (const [w, h, kind, want] of [
    [1200, 400, 'flat', ['data:image/png;', 600, 200]],
    [300, 50, 'flat', ['data:image/png;', 300, 50]],
    [5000, 100, 'flat', ['data:image/png;', 600, 12]],
    [600, 200, 'noise', ['data:image/jpeg', 600, 200]],
  ]) {
    await makeLogo(page, w, h, kind);
    assert.strictEqual(await page.evaluate(() => _setBrandLogoFile(window.__logo)), true);
    assert.deepStrictEqual(await logoSize(page), want, `${w}×${h} ${kind}`);
  }
  // A WebP picture becomes a PNG too.
  await makeLogo(page, 100, 40, 'flat', 'image/webp');
  assert.strictEqual(await page.evaluate(() => _setBrandLogoFile(window.__logo)), true);
  assert.deepStrictEqual(await logoSize(page), ['data:image/png;', 100, 40]);
  assert.deepStrictEqual(errors, []);
});

test('a file that is too large or not a picture is refused and the stored logo kept', async () => {
  const { page } = await open();
  await makeLogo(page, 120, 40);
  await page.evaluate(() => _setBrandLogoFile(window.__logo));
  const before = await stored(page);
  const results = await page.evaluate(async () => [
    await _setBrandLogoFile(new File([new Uint8Array(8388609)], 'big.png', { type: 'image/png' })),
    await _setBrandLogoFile(new File(['not a picture'], 'x.png', { type: 'image/png' })),
    await _setBrandLogoFile(null),
  ]);
  assert.deepStrictEqual(results, [false, false, false]);
  assert.deepStrictEqual(await stored(page), before);
  const text = await page.evaluate(() => document.body.textContent);
  assert.match(text, /That image is too large\. Use a logo under 8 MB\./);
  assert.match(text, /Couldn’t read that image\. Try a PNG or JPEG\./);
});

test('a logo over 100 megapixels, whose size cannot be read, or that carries a font, is refused before it is decoded', async () => {
  const { page, errors } = await open();
  await makeLogo(page, 120, 40);
  await page.evaluate(() => _setBrandLogoFile(window.__logo));
  const before = await stored(page);
  const files = [
    ['wide.jpg', 'image/jpeg', flatJpeg(20000, 20000, { strayByte: true })],
    ['anim.gif', 'image/gif', wideFrameGif(1, 1, 20000, 20000)],
    ['nosize.jpg', 'image/jpeg', Buffer.from([0xff, 0xd8, 0xff, 0xda, 0, 8, 1, 1, 0, 0, 63, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xd9])],
    // A small SVG whose style sheet draws a 12000 × 12000 PNG through an
    // address that a comment splits in the text but not for the parser.
    ['hidden.svg', 'image/svg+xml', Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="600" height="200"><style>rect{mask-image:url(da<!-- x -->ta:image/png;base64,'
      + pngHeader(12000, 12000).toString('base64') + ')}</style><rect width="600" height="200"/></svg>')],
    // A logo as design tools export it, with its font inside.
    ['font.svg', 'image/svg+xml', Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="600" height="200"><style>@font-face{font-family:Brand;src:url(data:font/woff2;base64,'
      + Buffer.from('wOF2\0\x01\0\0' + '\0'.repeat(40), 'latin1').toString('base64') + ') format("woff2")}</style><text font-family="Brand" y="100">Brand</text></svg>')],
  ];
  const results = await page.evaluate(async (files) => {
    window.__decodes = [];
    const real = URL.createObjectURL;
    URL.createObjectURL = function (...args) { window.__decodes.push('image'); return real.apply(this, args); };
    document.getElementById('toast-container').replaceChildren();
    const out = [];
    for (const [name, type, b64] of files) {
      out.push(await _setBrandLogoFile(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name, { type })));
    }
    URL.createObjectURL = real;
    return out;
  }, files.map(([name, type, bytes]) => [name, type, bytes.toString('base64')]));
  assert.deepStrictEqual(results, [false, false, false, false, false]);
  assert.deepStrictEqual(await page.evaluate(() => window.__decodes), []);
  assert.deepStrictEqual(await stored(page), before);
  assert.deepStrictEqual(await page.$$eval('#toast-container .toast-text', (els) => els.map((e) => e.textContent)), [
    'Couldn’t use “wide.jpg” as a logo — at 20000 × 20000 pixels it is over the 100-megapixel limit. Save a smaller copy and try again.',
    'Couldn’t use “anim.gif” as a logo — at 20000 × 20000 pixels it is over the 100-megapixel limit. Save a smaller copy and try again.',
    'Couldn’t read that image. Try a PNG or JPEG.',
    'Couldn’t use “hidden.svg” as a logo — at 12000 × 12000 pixels it is over the 100-megapixel limit. Save a smaller copy and try again.',
    'Couldn’t use “font.svg” as a logo — it embeds a font or other data, not only pictures. Save it as a PNG, or as an SVG with its text as outlines, and try again.',
  ]);
  // A vector logo of any declared size is still taken: it is drawn at the logo's size.
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="60000" height="20000"><rect width="60000" height="20000" fill="#06c"/></svg>';
  assert.strictEqual(await page.evaluate((text) => _setBrandLogoFile(new File([text], 'logo.svg', { type: 'image/svg+xml' })), svg), true);
  assert.deepStrictEqual(await logoSize(page), ['data:image/png;', 600, 200]);
  assert.deepStrictEqual(errors, []);
});

test('typing the name saves on every keystroke without rewriting the field; removing the logo', async () => {
  const { page } = await open();
  await page.evaluate(() => { if (typeof openSettings === 'function') openSettings(); });
  await page.waitForSelector('#brandName', { state: 'visible' });
  await page.type('#brandName', 'Acme  Sound');
  assert.strictEqual(await page.inputValue('#brandName'), 'Acme  Sound');
  assert.deepStrictEqual(await stored(page), { name: 'Acme  Sound', line: '', logo: '' });
  await page.fill('#brandLine', 'L'.repeat(130));
  assert.strictEqual((await stored(page)).line.length, 120);
  await makeLogo(page, 50, 20);
  await page.evaluate(() => _setBrandLogoFile(window.__logo));
  assert.strictEqual(await page.evaluate(() => document.getElementById('brandLogoPreview').hidden), false);
  await page.evaluate(() => removeBrandLogo());
  assert.strictEqual((await stored(page)).logo, '');
  assert.strictEqual((await stored(page)).name, 'Acme  Sound');
  assert.deepStrictEqual(await page.evaluate(() => [document.getElementById('brandLogoPreview').hidden, document.getElementById('brandLogoRemove').hidden]), [true, true]);
});

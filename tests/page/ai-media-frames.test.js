// Frame preparation in Chromium with its real decoders and encoders: photos
// scaled onto white, a HEIC photo converted by the shipped decoder (and the
// decoder loaded again after a failed load), and frames cut from real clips.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const { startSession, DIST } = require('../support/browser');
const { skipUnless } = require('../support/need');
const zlib = require('node:zlib');
const { heicPhoto, heicClaiming, videoClip, flatJpeg, wideFrameGif, READ_BACK } = require('../support/media-fixtures');

const HEIC = heicPhoto();
const HEIC_HUGE = heicClaiming(23000, 23000);
const CLIP = videoClip(10);
const SHORT = videoClip(0.4);

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

// No offline worker: it would keep its own copy of the decoder, and these
// tests decide what the network answers for it.
async function openPage() {
  const opened = await session.openPage('/index.html', { serviceWorkers: 'block', init: countingDecodes });
  await opened.page.waitForFunction(() => typeof addImageItem === 'function' && document.readyState === 'complete');
  return opened;
}

// In each page, window.__countDecodes(canvas) starts counting in
// window.__decodes every way the page turns bytes into pixels: bitmaps,
// image elements (through object addresses) and the 2D canvas methods named
// in `canvas` ({ method: what it is counted as }). Counted once each, however
// often it is started.
function countingDecodes() {
  const counted = new Set();
  const count = (obj, key, what) => {
    if (counted.has(key)) return;
    counted.add(key);
    const real = obj[key];
    obj[key] = function (...args) { window.__decodes.push(what); return real.apply(this, args); };
  };
  window.__countDecodes = (canvas = {}) => {
    window.__decodes = [];
    count(window, 'createImageBitmap', 'bitmap');
    count(URL, 'createObjectURL', 'image element');
    for (const [key, what] of Object.entries(canvas)) count(CanvasRenderingContext2D.prototype, key, what);
  };
}

// Puts a file of the machine into the page as window.__files[name].
async function putFile(page, file, name, type = '') {
  const b64 = fs.readFileSync(file).toString('base64');
  await page.evaluate(({ b64, name, type }) => {
    const bin = atob(b64);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    window.__files = window.__files || {};
    window.__files[name] = new File([bytes], name, { type });
  }, { b64, name, type });
}

const near = (got, want, what) => assert.ok(got.every((v, i) => Math.abs(v - want[i]) <= 24), `${what}: ${got} ≈ ${want}`);

test('a photo becomes one JPEG on white, its longer side capped at 1568 (2000 for a plot)', async () => {
  const { page, context, errors } = await openPage();
  const out = await page.evaluate(async (readBack) => {
    const read = eval(readBack);
    // A transparent 3000 × 2000 PNG with an opaque red left half.
    const c = document.createElement('canvas');
    c.width = 3000;
    c.height = 2000;
    const ctx = c.getContext('2d');
    ctx.fillStyle = '#f00';
    ctx.fillRect(0, 0, 1500, 2000);
    const blob = await new Promise((r) => c.toBlob(r, 'image/png'));
    const file = new File([blob], 'stage.png', { type: 'image/png' });
    const photo = await _imageFileForApi(file);
    const plot = await _imageFileForApi(file, 2000);
    let refused = null;
    try {
      await _imageFileForApi(new File(['not a picture'], 'x.jpg', { type: 'image/jpeg' }));
    } catch (err) {
      refused = err.message;
    }
    return {
      photo: await read(photo.dataUrl, [[0.25, 0.5], [0.75, 0.5]]),
      plot: await read(plot.dataUrl, []),
      mime: photo.mimeType,
      prefix: photo.dataUrl.slice(0, 23),
      b64Matches: photo.dataUrl.endsWith(',' + photo.base64) && !photo.base64.startsWith('data:'),
      refused,
    };
  }, READ_BACK.toString());
  assert.deepStrictEqual([out.photo.w, out.photo.h], [1568, 1045]);
  assert.deepStrictEqual([out.plot.w, out.plot.h], [2000, 1333]);
  near(out.photo.px[0], [255, 0, 0], 'the opaque half');
  near(out.photo.px[1], [255, 255, 255], 'the transparent half is flattened onto white');
  assert.strictEqual(out.mime, 'image/jpeg');
  assert.strictEqual(out.prefix, 'data:image/jpeg;base64,');
  assert.ok(out.b64Matches);
  assert.strictEqual(out.refused, 'Couldn\'t read "x.jpg" as an image \u2014 use a JPG, PNG or PDF.');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('a HEIC photo is converted by the shipped decoder, which loads again after a failed load', { skip: skipUnless(HEIC, 'heif-enc and ffmpeg make the HEIC fixture') }, async () => {
  const heic = HEIC;
  const { page, context, errors } = await openPage();
  await putFile(page, heic, 'IMG_0001.HEIC', '');
  // The first load of the decoder fails (the server is down for it).
  let wasmRequests = 0;
  await context.route('**/libheif.wasm', (route) => { wasmRequests++; route.fulfill({ status: 503, body: 'busy' }); });
  const toastTexts = () => page.$$eval('#toast-container .toast-text', (els) => els.map((e) => e.textContent));
  const first = await page.evaluate(() => addImageItem(window.__files['IMG_0001.HEIC']));
  assert.strictEqual(first, false);
  assert.strictEqual(wasmRequests, 1);
  const toasts = await toastTexts();
  assert.ok(toasts.includes('Converting iPhone photo "IMG_0001.HEIC"\u2026'), toasts.join(' | '));
  assert.ok(toasts.some((m) => m === 'Couldn\'t convert "IMG_0001.HEIC" (an iPhone HEIC photo) in this browser. Open Orvane in Safari, or export it as JPEG (iPhone: Settings \u2192 Camera \u2192 Formats \u2192 Most Compatible).'), toasts.join(' | '));
  await context.unroute('**/libheif.wasm');
  const second = await page.evaluate(() => addImageItem(window.__files['IMG_0001.HEIC']));
  assert.strictEqual(second, true, (await toastTexts()).join(' | '));
  const item = await page.evaluate(() => ({ n: mediaItems.length, id: mediaItems[0].id, label: mediaItems[0].frames[0].label, url: mediaItems[0].frames[0].thumb }));
  assert.deepStrictEqual([item.n, item.id, item.label], [1, 2, 'IMG_0001.HEIC'], 'the failed photo used up id 1 and left no item');
  const read = await page.evaluate(async ({ readBack, url }) => eval(readBack)(url, [[0.25, 0.5], [0.75, 0.5]]), { readBack: READ_BACK.toString(), url: item.url });
  assert.deepStrictEqual([read.w, read.h], [640, 480]);
  near(read.px[0], [255, 0, 0], 'left half');
  near(read.px[1], [0, 0, 255], 'right half');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

function crc32(buf) {
  let c = ~0;
  for (const byte of buf) {
    c ^= byte;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

// A PNG of a hundred bytes whose header claims width × height: the browser
// would decode it into gigabytes of blank pixels.
function pngClaiming(width, height) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), body.length + 4);
    return out;
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 1;
  return Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(Buffer.alloc(8))), chunk('IEND', Buffer.alloc(0))]);
}

test('a picture that claims more than 100 megapixels is refused before anything decodes it', { skip: skipUnless(HEIC_HUGE, 'heif-enc and ffmpeg make the HEIC fixture') }, async () => {
  const { page, context, errors } = await openPage();
  const decoderRequests = [];
  page.on('request', (req) => { if (/libheif\.(js|wasm)$/.test(req.url())) decoderRequests.push(req.url()); });
  await putFile(page, HEIC_HUGE, 'IMG_9999.HEIC', 'image/heic');
  const png = pngClaiming(23000, 23000);
  await page.evaluate((b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    window.__files['scan.png'] = new File([bytes], 'scan.png', { type: 'image/png' });
    // Every way the page turns bytes into pixels, counted.
    window.__countDecodes({ createImageData: 'pixel buffer' });
  }, png.toString('base64'));
  const toastTexts = () => page.$$eval('#toast-container .toast-text', (els) => els.map((e) => e.textContent));

  assert.strictEqual(await page.evaluate(() => addImageItem(window.__files['IMG_9999.HEIC'])), false);
  assert.strictEqual(await page.evaluate(() => addImageItem(window.__files['scan.png'])), false);
  // A HEIC says its size like any other picture: no browser could open it.
  assert.deepStrictEqual(await toastTexts(), [
    'Couldn\'t read "IMG_9999.HEIC" as an image \u2014 at 23000 \u00d7 23000 pixels it is over the 100-megapixel limit. Save a smaller copy and try again.',
    'Couldn\'t read "scan.png" as an image \u2014 at 23000 \u00d7 23000 pixels it is over the 100-megapixel limit. Save a smaller copy and try again.',
  ]);
  assert.deepStrictEqual(await page.evaluate(() => [window.__decodes, mediaItems.length]), [[], 0]);
  assert.deepStrictEqual(decoderRequests, [], 'the HEIC decoder is not even loaded');

  // Past that check, the decoder reads the size of the picture it holds
  // before it decodes a pixel.
  const converted = await page.evaluate(async () => {
    const lib = await _loadHeicDecoder();
    const display = lib.HeifImage.prototype.display;
    lib.HeifImage.prototype.display = function (...args) { window.__decodes.push('heif'); return display.apply(this, args); };
    try {
      return await _heicToJpeg(window.__files['IMG_9999.HEIC']).then(() => 'converted', (err) => err.message);
    } finally {
      lib.HeifImage.prototype.display = display;
    }
  });
  assert.strictEqual(converted, 'The HEIC image is too large: 23000 \u00d7 23000 pixels.');
  assert.deepStrictEqual(await page.evaluate(() => window.__decodes), []);
  // Refused there, the photo says its size as well.
  const refused = await page.evaluate(async () => {
    const heic = window.__files['IMG_9999.HEIC'];
    const claim = new File([(await heic.arrayBuffer())], 'IMG_0002.HEIC', { type: 'image/heic' });
    const check = _imageSizeCheck;
    _imageSizeCheck = () => ({ ok: true, w: 64, h: 64 });
    try {
      return await _imageFileForApi(claim).then(() => 'converted', (err) => err.message);
    } finally {
      _imageSizeCheck = check;
    }
  });
  assert.strictEqual(refused, 'Couldn\'t read "IMG_0002.HEIC" as an image \u2014 at 23000 \u00d7 23000 pixels it is over the 100-megapixel limit. Save a smaller copy and try again.');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

// Puts bytes into the page as window.__files[name].
async function putBytes(page, bytes, name, type) {
  await page.evaluate(({ b64, name, type }) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    window.__files = window.__files || {};
    window.__files[name] = new File([bytes], name, { type });
  }, { b64: Buffer.from(bytes).toString('base64'), name, type });
}

test('a picture whose size hides from a simple reading is sized as the decoder sizes it, and refused when huge or unreadable', async () => {
  const { page, context, errors } = await openPage();
  // What the decoder makes of these constructions, small enough to let it:
  // it reads past the stray byte, and widens the GIF's screen to its frame.
  await putBytes(page, flatJpeg(640, 480, { strayByte: true }), 'stray.jpg', 'image/jpeg');
  await putBytes(page, wideFrameGif(1, 1, 300, 200), 'wide.gif', 'image/gif');
  const decoded = await page.evaluate(async (readBack) => {
    const read = eval(readBack);
    const sizes = [];
    for (const name of ['stray.jpg', 'wide.gif']) {
      const out = await _imageFileForApi(window.__files[name]);
      const got = await read(out.dataUrl, []);
      sizes.push([got.w, got.h]);
    }
    return sizes;
  }, READ_BACK.toString());
  assert.deepStrictEqual(decoded, [[640, 480], [300, 200]]);

  // The same at 20000 × 20000 (a complete 1.5 MB JPEG, a GIF of a few
  // dozen bytes), and a JPEG whose scan comes before any frame header, through
  // every way a picture comes in: photos (and so sketches), documents, the
  // reference plot.
  await putBytes(page, flatJpeg(20000, 20000, { strayByte: true }), 'bomb.jpg', 'image/jpeg');
  await putBytes(page, wideFrameGif(1, 1, 20000, 20000), 'bomb.gif', 'image/gif');
  await putBytes(page, [0xff, 0xd8, 0xff, 0xda, 0, 8, 1, 1, 0, 0, 63, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xd9], 'nosize.jpg', 'image/jpeg');
  await page.evaluate(() => {
    window.__countDecodes({ drawImage: 'drawing' });
    document.getElementById('toast-container').replaceChildren();
  });
  const results = await page.evaluate(async () => {
    const pick = (name) => ({ target: { files: [window.__files[name]], value: 'x' } });
    return [
      await addImageItem(window.__files['bomb.jpg']),
      await addImageItem(window.__files['bomb.gif']),
      await loadRefPlot(pick('bomb.gif')),
      await loadDocFile('inputList', pick('bomb.jpg')).then(() => docFiles.inputList),
      await addImageItem(window.__files['nosize.jpg']),
      await loadRefPlot(pick('nosize.jpg')),
    ];
  });
  assert.deepStrictEqual(results, [false, false, false, null, false, false]);
  const huge = (name) => `Couldn't read "${name}" as an image \u2014 at 20000 \u00d7 20000 pixels it is over the 100-megapixel limit. Save a smaller copy and try again.`;
  const unreadable = 'Couldn\'t read "nosize.jpg" as an image \u2014 its size can\'t be read, so it was not opened. Save it again as a JPG or PNG and try again.';
  assert.deepStrictEqual(await page.$$eval('#toast-container .toast-text', (els) => els.map((e) => e.textContent)).then((t) => t.slice(-6)),
    [huge('bomb.jpg'), huge('bomb.gif'), huge('bomb.gif'), huge('bomb.jpg'), unreadable, unreadable]);
  assert.deepStrictEqual(await page.evaluate(() => [window.__decodes, mediaItems.length]), [[], 0]);
  // The page is still quick to answer, and holds no picture's pixels.
  const started = Date.now();
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  assert.ok(Date.now() - started < 5000);
  assert.ok(await page.evaluate(() => performance.memory.usedJSHeapSize) < 300e6);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

// SVGs that carry a picture where the XML parser, not the text, shows it: in
// a style sheet behind a comment or a CDATA section, in a style attribute
// behind a reference, behind a percent escape, without a type.
function svgFiles(b64) {
  const inner = {
    'comment.svg': `<style>.m{mask-image:url(da<!-- x -->ta:image/png;base64,${b64});mask-size:100px 100px}</style><rect class="m" width="100" height="100" fill="#00f"/>`,
    'cdata.svg': `<style><![CDATA[.m{mask-image:url(da]]>ta:image/png;base64,${b64});mask-size:100px 100px}</style><rect class="m" width="100" height="100" fill="#00f"/>`,
    'reference.svg': `<rect style="mask-image:url(&#x64;ata:image/png;base64,${b64});mask-size:100px 100px" width="100" height="100" fill="#00f"/>`,
    'escaped.svg': `<image width="100" height="100" href="data:;base64,%${b64.charCodeAt(0).toString(16)}${b64.slice(1)}"/>`,
  };
  return Object.entries(inner).map(([name, body]) => [name, `<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">${body}</svg>`]);
}

test('an SVG\'s embedded pictures are found where the browser finds them; one over the limit, or one with a font inside, is refused', async () => {
  const { page, context, errors } = await openPage();
  // A picture with an opaque left half: the browser draws each SVG through
  // it, so the check must find and measure it too.
  const half = await page.evaluate(async () => {
    const c = new OffscreenCanvas(8, 8);
    c.getContext('2d').fillRect(0, 0, 4, 8);
    const bytes = new Uint8Array(await (await c.convertToBlob({ type: 'image/png' })).arrayBuffer());
    return btoa(String.fromCharCode(...bytes));
  });
  const drawn = await page.evaluate(async (files) => {
    const out = {};
    for (const [name, text] of files) {
      const bytes = new TextEncoder().encode(text);
      const image = await _decodeImage(new Blob([bytes], { type: 'image/svg+xml' }));
      const c = new OffscreenCanvas(100, 100);
      const g = c.getContext('2d');
      g.drawImage(image, 0, 0);
      out[name] = [g.getImageData(25, 50, 1, 1).data[3], g.getImageData(75, 50, 1, 1).data[3], _imageSizeCheck(bytes).ok];
    }
    return out;
  }, svgFiles(half));
  for (const [name] of svgFiles(half)) assert.deepStrictEqual(drawn[name], [255, 0, true], `${name}: drawn through its picture, and taken`);

  // The same with a PNG that claims 12000 × 12000 pixels.
  const files = svgFiles(pngClaiming(12000, 12000).toString('base64'));
  const refused = await page.evaluate(async (files) => {
    window.__countDecodes();
    document.getElementById('toast-container').replaceChildren();
    const added = [];
    for (const [name, text] of files) added.push(await addImageItem(new File([text], name, { type: 'image/svg+xml' })));
    return { added, decodes: window.__decodes, items: mediaItems.length, toasts: [...document.querySelectorAll('#toast-container .toast-text')].map((e) => e.textContent) };
  }, files);
  assert.deepStrictEqual(refused, {
    added: files.map(() => false), decodes: [], items: 0,
    toasts: files.map(([name]) => `Couldn't read "${name}" as an image \u2014 at 12000 \u00d7 12000 pixels it is over the 100-megapixel limit. Save a smaller copy and try again.`),
  });

  // An SVG with its font inside, as design tools export logos, is refused
  // too, and says why.
  const woff2 = Buffer.from('wOF2\0\x01\0\0' + '\0'.repeat(40), 'latin1').toString('base64');
  const font = `<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>@font-face{font-family:Brand;src:url(data:font/woff2;base64,${woff2})}</style><text font-family="Brand" y="50">Brand</text></svg>`;
  const withFont = await page.evaluate(async (text) => {
    document.getElementById('toast-container').replaceChildren();
    const added = await addImageItem(new File([text], 'brand.svg', { type: 'image/svg+xml' }));
    return { added, decodes: window.__decodes, items: mediaItems.length, toasts: [...document.querySelectorAll('#toast-container .toast-text')].map((e) => e.textContent) };
  }, font);
  assert.deepStrictEqual(withFont, {
    added: false, decodes: [], items: 0,
    toasts: ['Couldn\'t read "brand.svg" as an image \u2014 it embeds a font or other data, not only pictures, so it was not opened. Save it again as a JPG or PNG, or as an SVG with its text as outlines, and try again.'],
  });
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('a page opened from a file cannot reach the decoder and says so', async () => {
  const { page, context } = await session.openPage('file://' + require('node:path').join(DIST, 'index.html'));
  await page.waitForFunction(() => typeof _heicToJpeg === 'function');
  const message = await page.evaluate(() => _heicToJpeg(new File([new Uint8Array(8)], 'a.heic')).then(() => 'converted', (err) => err.message));
  assert.strictEqual(message, 'HEIC decoder needs the hosted app');
  await context.close();
});

async function waitFrames(page, id, count) {
  await page.waitForFunction(([id, count]) => {
    const it = mediaItems.find((m) => m.id === id);
    return it && !it._extracting && it.frames.length === count;
  }, [id, count], { timeout: 15000 });
}

test('a 10 s clip gives five frames at 1, 3, 5, 7 and 9 s; Re-extract midway leaves five of the new run', { skip: skipUnless(CLIP, 'ffmpeg makes the video fixture') }, async () => {
  const clip = CLIP;
  const { page, context, errors } = await openPage();
  await putFile(page, clip, 'rehearsal.webm', 'video/webm');
  const id = await page.evaluate(() => addVideoItem(window.__files['rehearsal.webm']).id);
  await waitFrames(page, id, 5);
  const first = await page.evaluate((id) => {
    const it = mediaItems.find((m) => m.id === id);
    return { labels: it.frames.map((f) => f.label), duration: it.duration, mime: it.frames.map((f) => f.mimeType), url: it.videoURL };
  }, id);
  assert.deepStrictEqual(first.labels, ['rehearsal.webm @0:01', 'rehearsal.webm @0:03', 'rehearsal.webm @0:05', 'rehearsal.webm @0:07', 'rehearsal.webm @0:09']);
  assert.ok(Math.abs(first.duration - 10) < 0.2, String(first.duration));
  assert.deepStrictEqual(first.mime, Array(5).fill('image/jpeg'));
  // Re-extract, and again while that run is cutting: once its first frame
  // is in (its next seek pending). Only the last run's frames stay.
  await page.evaluate((id) => new Promise((resolve) => {
    const it = mediaItems.find((m) => m.id === id);
    reExtractFrames(id);
    it.videoEl.addEventListener('seeked', () => {
      resolve();
      reExtractFrames(id);
    }, { once: true });
  }), id);
  await waitFrames(page, id, 5);
  const again = await page.evaluate((id) => {
    const it = mediaItems.find((m) => m.id === id);
    return { labels: it.frames.map((f) => f.label), run: it._extractRun };
  }, id);
  assert.deepStrictEqual(again.labels, first.labels);
  assert.strictEqual(again.run, 3);
  // Capture adds the picture now shown.
  await page.evaluate(async (id) => {
    scrubItem(id, 40);
    const it = mediaItems.find((m) => m.id === id);
    await new Promise((r) => it.videoEl.addEventListener('seeked', r, { once: true }));
    captureFrameFromItem(id);
  }, id);
  // Nothing but the captured frame has come since.
  assert.deepStrictEqual(await page.evaluate((id) => mediaItems.find((m) => m.id === id).frames.map((f) => f.label), id),
    [...first.labels, 'rehearsal.webm @0:04']);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('a clip too short for frames, a removed clip and a cleared library stop cleanly', { skip: skipUnless(CLIP && SHORT, 'ffmpeg makes the video fixtures') }, async () => {
  const [clip, short] = [CLIP, SHORT];
  const { page, context, errors } = await openPage();
  await putFile(page, short, 'blip.webm', 'video/webm');
  await putFile(page, clip, 'long.webm', 'video/webm');
  const shortId = await page.evaluate(() => addVideoItem(window.__files['blip.webm']).id);
  await page.waitForFunction((id) => { const it = mediaItems.find((m) => m.id === id); return it && it.duration > 0 && !it._extracting; }, shortId);
  assert.deepStrictEqual(await page.evaluate((id) => mediaItems.find((m) => m.id === id).frames.length, shortId), 0);
  // From here the page's timers move only with the test.
  await page.clock.install();
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 60000);
  // A cutting that went on would wait for a seek of the clip, which has no
  // source any more, or for that seek's time-out: past every time-out it
  // could set, all it would do is done.
  const pastSeekTimeouts = async () => page.clock.runFor(await page.evaluate(() => VIDEO_SEEK_TIMEOUT_MS * (VIDEO_AUTO_FRAMES + 1)));
  // Removing a clip while its frames are cut stops the cutting and frees it.
  await page.evaluate(async () => {
    const item = addVideoItem(window.__files['long.webm']);
    await new Promise((r) => item.videoEl.addEventListener('seeked', r, { once: true }));
    const revoked = [];
    const revoke = URL.revokeObjectURL;
    URL.revokeObjectURL = (u) => { revoked.push(u); revoke.call(URL, u); };
    const url = item.videoURL;
    removeMediaItem(item.id);
    URL.revokeObjectURL = revoke;
    window.__removed = { item, revoked: revoked.includes(url) };
  });
  await pastSeekTimeouts();
  const removed = await page.evaluate(() => {
    const { item, revoked } = window.__removed;
    return { frames: item.frames.length, extracting: item._extracting, revoked, src: item.videoEl.getAttribute('src'), left: mediaItems.map((m) => m.name) };
  });
  assert.ok(removed.frames <= 1, `frames kept coming after removal: ${removed.frames}`);
  assert.strictEqual(removed.extracting, false);
  assert.ok(removed.revoked);
  assert.strictEqual(removed.src, null);
  assert.deepStrictEqual(removed.left, ['blip.webm']);
  await page.evaluate(async () => {
    const item = addVideoItem(window.__files['long.webm']);
    await new Promise((r) => item.videoEl.addEventListener('seeked', r, { once: true }));
    clearMedia();
    window.__cleared = item;
  });
  await pastSeekTimeouts();
  const cleared = await page.evaluate(() => {
    const item = window.__cleared;
    return { frames: item.frames.length, items: mediaItems.length, src: item.videoEl.getAttribute('src') };
  });
  assert.ok(cleared.frames <= 1, `frames kept coming after clearing: ${cleared.frames}`);
  assert.deepStrictEqual([cleared.items, cleared.src], [0, null]);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

test('the library lists what was chosen or dropped, names as text, and skips the rest with one notice', { skip: skipUnless(SHORT, 'ffmpeg makes the video fixture') }, async () => {
  const { page, context, errors } = await openPage();
  await page.evaluate(() => openPhotoModal('mics'));
  assert.strictEqual(await page.isVisible('#dropZone'), true);
  assert.strictEqual(await page.isVisible('#mediaLibrary'), false);
  const png = await page.evaluate(async () => {
    const c = document.createElement('canvas');
    c.width = 40;
    c.height = 30;
    const blob = await new Promise((r) => c.toBlob(r, 'image/png'));
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  });
  await page.setInputFiles('#mediaFileInput', [
    { name: '<b>bold</b>.png', mimeType: 'image/png', buffer: Buffer.from(png) },
    { name: '<i>notes</i>.txt', mimeType: 'text/plain', buffer: Buffer.from('x') },
    { name: 'blip.webm', mimeType: 'video/webm', buffer: fs.readFileSync(SHORT) },
    { name: 'clip.mkv', mimeType: 'application/octet-stream', buffer: Buffer.from('x') },
  ]);
  await page.waitForFunction(() => mediaItems.length === 2 && mediaItems[1].duration > 0 && !mediaItems[1]._extracting);
  await page.evaluate(() => renderMediaLibrary());
  const view = await page.evaluate(() => ({
    label: document.getElementById('mediaLibraryLabel').textContent,
    badge: document.getElementById('totalFramesBadge').textContent,
    rows: [...document.querySelectorAll('#mediaGrid .media-item')].map((r) => r.textContent),
    bold: document.querySelectorAll('#mediaGrid b, #toast-container i').length,
    toasts: [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent),
    analyse: ['mics', 'layout', 'sketch', 'docs'].map((t) => !document.getElementById('btnAnalyse-' + t).disabled),
    thumbAlt: document.querySelector('#mediaGrid img').alt,
    chooser: document.getElementById('mediaFileInput').value,
  }));
  assert.strictEqual(view.label, '2 sources · 1 frame');
  assert.strictEqual(view.badge, '1 frame ready');
  assert.ok(view.rows[0].startsWith('<b>bold</b>.png'), view.rows[0]);
  assert.ok(view.rows[1].includes('🎬 Video · 0 frames') && view.rows[1].includes('No frames — use Capture') && view.rows[1].includes('0:00 / 0:00'), view.rows[1]);
  assert.strictEqual(view.bold, 0);
  assert.ok(view.toasts.includes('Skipped 2 unsupported files: <i>notes</i>.txt, clip.mkv — use photos (JPG/PNG/HEIC) or video (MP4/MOV)'), view.toasts.join(' | '));
  assert.deepStrictEqual(view.analyse, [true, true, true, false]);
  assert.strictEqual(view.thumbAlt, '<b>bold</b>.png');
  assert.strictEqual(view.chooser, '');
  assert.strictEqual(await page.isVisible('#dropZone'), false);
  assert.strictEqual(await page.isVisible('#mediaLibrary'), true);
  await page.evaluate(() => setVisionMode('docs'));
  assert.strictEqual(await page.isVisible('#mediaLibrary'), false);
  await page.evaluate(() => setVisionMode('layout'));
  assert.strictEqual(await page.isVisible('#mediaLibrary'), true);
  // A file dropped on the zone joins the library.
  await page.click('button[onclick="clearPhoto()"]');
  assert.strictEqual(await page.textContent('#mediaGrid'), 'No media added yet');
  assert.strictEqual(await page.isVisible('#dropZone'), true);
  assert.strictEqual(await page.evaluate(() => document.getElementById('btnAnalyse-mics').disabled), true);
  await page.evaluate(async (bytes) => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(bytes)], 'dropped.png', { type: 'image/png' }));
    const zone = document.getElementById('dropZone');
    zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true }));
    const over = zone.classList.contains('dragover');
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    if (!over || zone.classList.contains('dragover')) throw new Error('dragover class not kept in step');
  }, png);
  await page.waitForFunction(() => mediaItems.length === 1 && mediaItems[0].name === 'dropped.png');
  assert.deepStrictEqual(errors, []);
  await context.close();
});

'use strict';
// Frame preparation and the photo analyses' rules that need no browser
// decoding: sizes, accepted files, times, HEIC recognition, the round-robin
// sample, batches, the frames the seating pass sees, the clamps of the
// answers, the direct conversion of one batch and the seating merge.
const test = require('node:test');
const assert = require('node:assert');
const { sharedWeb } = require('../support/load-web');
const { useWebStreams } = require('../support/browser-fakes');

// The media scripts and those they lean on, on their markup, with the
// browser's text decoder (an SVG is read as its XML parser reads it).
let doc;
sharedWeb(test, (d) => { doc = d; }, { features: ['ai-media', 'ai', 'sessions', 'mics'], before: (w) => useWebStreams(w) });
const page = () => doc.window;
const plainJson = (v) => JSON.parse(JSON.stringify(v));

test('_fitDims caps the longer side and keeps the proportions', () => {
  const cases = [
    [[4032, 3024], { w: 1568, h: 1176 }],
    [[3024, 4032], { w: 1176, h: 1568 }],
    [[1000, 800], { w: 1000, h: 800 }],
    [[2000, 2000], { w: 1568, h: 1568 }],
    [[1568, 1568], { w: 1568, h: 1568 }],
    [[1569, 3], { w: 1568, h: 3 }],
    [[10000, 1], { w: 1568, h: 1 }],   // never rounds to nothing
    [[0, -5], { w: 1, h: 1 }],
    [[800.6, 600.2], { w: 801, h: 600 }],
  ];
  for (const [[w, h], want] of cases) assert.deepStrictEqual(plainJson(page()._fitDims(w, h)), want, `${w}×${h}`);
  assert.deepStrictEqual(plainJson(page()._fitDims(4000, 3000, 2000)), { w: 2000, h: 1500 });
});

test('_mediaKind takes photos and videos by type, or by name when the type says nothing', () => {
  const cases = [
    ['a.jpg', 'image/jpeg', 'image'],
    ['noext', 'image/png', 'image'],
    ['IMG_0001.HEIC', '', 'image'],
    ['IMG_0001.heif', 'application/octet-stream', 'image'],
    ['scan.TIFF', '', 'image'],
    ['plot.svg', '', 'image'],
    ['clip.mov', 'video/quicktime', 'video'],
    ['clip.mkv', '', 'video'],
    ['clip.mkv', 'application/octet-stream', null],
    ['clip.3GP', '', 'video'],
    ['notes.txt', 'text/plain', null],
    ['plot.pdf', 'application/pdf', null],
    ['photo.jpg', 'text/plain', null],
    ['', '', null],
  ];
  for (const [name, type, want] of cases) assert.strictEqual(page()._mediaKind({ name, type }), want, `${name} (${type})`);
});

test('fmtTime writes whole minutes and two-digit seconds', () => {
  const cases = [[0, '0:00'], [1, '0:01'], [9.99, '0:09'], [59.5, '0:59'], [75.9, '1:15'], [600, '10:00'], [-3, '0:00'], [NaN, '0:00']];
  for (const [s, want] of cases) assert.strictEqual(page().fmtTime(s), want, String(s));
});

test('a HEIC photo is known by its ftyp brand or its name; the converted name drops the old extension', () => {
  const bytesOf = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
  const box = (brand) => bytesOf('\0\0\0\x18ftyp' + brand + '\0\0\0\0mif1heic');
  const cases = [
    [box('heic'), 'x.bin', true],
    [box('mif1'), 'x.bin', true],
    [box('msf1'), 'upload', true],
    [box('hevx'), 'upload', true],
    [box('avif'), 'x.avif', false],      // AVIF shares the container, not the codec
    [box('isom'), 'clip.mp4', false],
    [bytesOf('\xFF\xD8\xFF\xE0'), 'IMG_0002.HEIC', true],
    [bytesOf('\xFF\xD8\xFF\xE0'), 'a.jpg', false],
    [bytesOf('\0\0\0\x18ftypqt  '), 'b.heif', true],
    [bytesOf('012345678901234567890123ftypheic'), 'late.bin', false],  // past the first 24 bytes
  ];
  for (const [bytes, name, want] of cases) assert.strictEqual(page()._isHeic(bytes, name), want, name);
  const names = [['IMG_0001.HEIC', 'IMG_0001.jpg'], ['a.heif', 'a.jpg'], ['b.jpeg', 'b.jpg'], ['c.HEIC.heic', 'c.HEIC.jpg'], ['', 'photo.jpg'], [undefined, 'photo.jpg'], ['.heic', 'photo.jpg'], ['d.png', 'd.png.jpg']];
  for (const [name, want] of names) assert.strictEqual(page()._heicJpegName(name), want, String(name));
});

// Byte helpers for image headers.
const be32 = (n) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const be16 = (n) => [(n >>> 8) & 255, n & 255];
const le16 = (n) => [n & 255, (n >>> 8) & 255];
const le24 = (n) => [n & 255, (n >>> 8) & 255, (n >>> 16) & 255];
const le32 = (n) => [...le16(n & 0xffff), ...le16((n >>> 16) & 0xffff)];
const ascii = (s) => [...s].map((c) => c.charCodeAt(0));
const box = (type, ...body) => { const b = body.flat(); return [...be32(8 + b.length), ...ascii(type), ...b]; };
const fullBox = (type, ...body) => box(type, [0, 0, 0, 0], ...body);
const ispe = (w, h) => fullBox('ispe', be32(w), be32(h));
const heif = (...metaBoxes) => [...box('ftyp', ascii('heicmif1heic')), ...fullBox('meta', ...metaBoxes), ...box('mdat', new Array(16).fill(0))];
const jpegSegment = (marker, body) => [0xff, marker, ...be16(body.length + 2), ...body];
const sof = (marker, w, h) => jpegSegment(marker, [8, ...be16(h), ...be16(w), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]);

test('the declared pixel size is read from each format header without decoding', () => {
  const exifThumb = jpegSegment(0xe1, [...ascii('Exif'), 0, 0, 0xff, 0xd8, ...sof(0xc0, 160, 120)]);
  const cases = [
    ['PNG', [0x89, ...ascii('PNG'), 13, 10, 26, 10, ...be32(13), ...ascii('IHDR'), ...be32(23000), ...be32(21000), 8, 6, 0, 0, 0], [23000, 21000]],
    ['JPEG: the picture, not the Exif thumbnail', [0xff, 0xd8, ...exifThumb, 0xff, 0xff, ...jpegSegment(0xdb, new Array(65).fill(1)), ...sof(0xc0, 4032, 3024), 0xff, 0xd9], [4032, 3024]],
    ['progressive JPEG', [0xff, 0xd8, ...sof(0xc2, 9000, 12000)], [9000, 12000]],
    ['JPEG whose scan comes before any frame header', [0xff, 0xd8, ...jpegSegment(0xda, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10])], null],
    ['GIF', [...ascii('GIF89a'), ...le16(30000), ...le16(200), 0, 0, 0, 0, 0, 0], [30000, 200]],
    ['WebP VP8X', [...ascii('RIFF'), 0, 0, 0, 0, ...ascii('WEBPVP8X'), ...le32(10), 0, 0, 0, 0, ...le24(16383), ...le24(11999), 0, 0], [16384, 12000]],
    ['WebP VP8L', [...ascii('RIFF'), 0, 0, 0, 0, ...ascii('WEBPVP8L'), ...le32(10), 0x2f, ...le32((4031) | (3023 << 14)), 0, 0, 0, 0, 0], [4032, 3024]],
    ['WebP VP8', [...ascii('RIFF'), 0, 0, 0, 0, ...ascii('WEBPVP8 '), ...le32(10), 0, 0, 0, 0x9d, 0x01, 0x2a, ...le16(1600), ...le16(1200)], [1600, 1200]],
    ['BMP stored top-down', [...ascii('BM'), ...new Array(12).fill(0), ...le32(40), ...le32(640), ...le32(-480 >>> 0), 0, 0], [640, 480]],
    ['HEIC: the largest declared picture (grid over tiles)', heif(fullBox('pitm', be16(1)), box('iprp', box('ipco', box('hvcC', [1, 2, 3]), ispe(512, 512), ispe(8064, 6048)))), [8064, 6048]],
    ['HEIC claiming 23000 × 23000', heif(box('iprp', box('ipco', ispe(23000, 23000)))), [23000, 23000]],
    ['HEIC whose size box claims to run past its parent', heif(box('iprp', box('ipco', ispe(23000, 23000)))).map((b, i) => (i === 48 ? 0x7f : b)), null],
    ['a size only in the media data', [...box('ftyp', ascii('heic')), ...box('mdat', ispe(23000, 23000))], null],
    ['text', ascii('not a picture at all'), null],
    ['too short', [0x89, ...ascii('PNG')], null],
  ];
  for (const [what, bytes, want] of cases) {
    const got = page()._imageDeclaredSize(new Uint8Array(bytes));
    assert.deepStrictEqual(got && [got.w, got.h], want, what);
  }
});

test('sizes are read as the decoders read them: stray bytes before a JPEG segment, every frame of a GIF', () => {
  const { flatJpeg, wideFrameGif } = require('../support/media-fixtures');
  const withStray = [...flatJpeg(20000, 20000, { strayByte: true }).subarray(0, 200)];
  const stuffed = [0xff, 0xd8, ...jpegSegment(0xe0, [0, 0]), 0xff, 0x00, 0x11, 0xff, 0xff, 0xff, ...sof(0xc0, 640, 480)];
  const gifFrame = (left, top, w, h) => [0x2c, ...le16(left), ...le16(top), ...le16(w), ...le16(h), 0, 2, 1, 0, 0];
  const gif = (w, h, ...rest) => [...ascii('GIF89a'), ...le16(w), ...le16(h), 0x80, 0, 0, 0, 0, 0, 255, 255, 255, ...rest.flat(), 0x3b];
  const cases = [
    ['JPEG with a stray byte before its frame header', withStray, [20000, 20000]],
    ['JPEG with a stuffed 0xFF 0x00 and fill bytes before its frame header', stuffed, [640, 480]],
    ['JPEG whose frame header is cut short', [0xff, 0xd8, ...jpegSegment(0xe0, [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]), 0xff, 0xc0, 0, 17, 8], null],
    ['JPEG with a marker decoders do not know', [0xff, 0xd8, ...jpegSegment(0xf1, [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]), ...sof(0xc0, 64, 64)], null],
    ['GIF whose screen is 1 × 1 and whose frame is 20000 × 20000', [...wideFrameGif(1, 1, 20000, 20000)], [20000, 20000]],
    ['GIF whose second frame lies past the screen', gif(100, 100, [0x21, 0xf9, 4, 0, 0, 0, 0, 0], gifFrame(0, 0, 10, 10), gifFrame(15000, 7000, 9000, 8000)), [24000, 15000]],
    ['GIF with a local colour table before its frame data', gif(10, 10, [0x2c, 0, 0, 0, 0, ...le16(500), ...le16(400), 0x81, ...new Array(12).fill(0), 2, 1, 0, 0]), [500, 400]],
  ];
  for (const [what, bytes, want] of cases) {
    const got = page()._imageDeclaredSize(new Uint8Array(bytes));
    assert.deepStrictEqual(got && [got.w, got.h], want, what);
  }
});

test('a picture over 100 megapixels or whose size cannot be read is not to be decoded', () => {
  const { flatJpeg } = require('../support/media-fixtures');
  const png = (w, h) => [0x89, ...ascii('PNG'), 13, 10, 26, 10, ...be32(13), ...ascii('IHDR'), ...be32(w), ...be32(h), 8, 6, 0, 0, 0];
  const b64 = (bytes) => Buffer.from(bytes).toString('base64');
  const svg = (inside) => ascii(`<?xml version="1.0"?>\n<!-- a logo --><svg xmlns="http://www.w3.org/2000/svg" width="90000" height="90000">${inside}</svg>`);
  const hugePng = b64(png(20000, 20000));
  const hugeGif = require('../support/media-fixtures').wideFrameGif(1, 1, 20000, 20000).toString('base64');
  const icon = [0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 22, 0, 0, 0];
  const woff2 = b64(ascii('wOF2\0\x01\0\0' + '\0'.repeat(40)));
  const fontFace = (type) => `<style>@font-face{font-family:Brand;src:url(data:${type};base64,${woff2}) format("woff2")}</style><text font-family="Brand">Orvane</text>`;
  const cases = [
    ['a phone photo', flatJpeg(4032, 3024), { ok: true, w: 4032, h: 3024 }],
    ['exactly 100 megapixels', png(10000, 10000), { ok: true, w: 10000, h: 10000 }],
    ['one row more', png(10000, 10001), { ok: false, why: 'large', w: 10000, h: 10001 }],
    ['a picture of no pixels', png(0, 5000), { ok: false, why: 'unreadable' }],
    ['a JPEG whose scan comes before its frame header', [0xff, 0xd8, ...jpegSegment(0xda, new Array(12).fill(1)), ...sof(0xc0, 20000, 20000)], { ok: false, why: 'unreadable' }],
    ['a HEIC without a size', [...box('ftyp', ascii('heic')), ...box('mdat', new Array(16).fill(0))], { ok: false, why: 'unreadable' }],
    ['text', ascii('not a picture at all'), { ok: false, why: 'unknown' }],
    ['an icon', icon, { ok: false, why: 'unknown' }],
    // An SVG is drawn at the size it is drawn to; what it embeds is decoded at its own.
    ['an SVG of any declared size', svg('<rect width="10" height="10"/>'), { ok: true, w: 0, h: 0, vector: true }],
    ['an SVG with a small embedded PNG', svg(`<image href="data:image/png;base64,${b64(png(640, 480))}"/>`), { ok: true, w: 0, h: 0, vector: true }],
    ['an SVG embedding a huge PNG', svg(`<image href="data:image/png;base64,${hugePng}"/>`), { ok: false, why: 'large', w: 20000, h: 20000 }],
    ['… hidden behind character references and line breaks', svg(`<image href="&#100;a&#x74;a:ima\nge/png;base64,${hugePng}"/>`), { ok: false, why: 'large', w: 20000, h: 20000 }],
    ['… in a style, behind CSS escapes', svg(`<style>rect{fill:url("\\64 ata:image/png;base64,${hugePng}")}</style>`), { ok: false, why: 'large', w: 20000, h: 20000 }],
    ['… inside an embedded SVG', svg(`<image href="data:image/svg+xml;base64,${b64(svg(`<image href="data:image/png;base64,${hugePng}"/>`))}"/>`), { ok: false, why: 'large', w: 20000, h: 20000 }],
    ['an SVG embedding something not readable as a picture', svg('<image href="data:image/png,%89PNG"/>'), { ok: false, why: 'unreadable' }],
    ['an SVG declaring entities', ascii('<!DOCTYPE svg [<!ENTITY d "data">]><svg xmlns="http://www.w3.org/2000/svg"/>'), { ok: false, why: 'unreadable' }],
    // What the XML parser makes of the text, not the text: a comment or a
    // CDATA section inside a style's address is no part of it, a reference
    // is its character, and percent escapes are resolved before base64.
    ['… in a style, split by a comment', svg(`<style>rect{fill:url(da<!-- x -->ta:image/png;base64,${hugePng})}</style>`), { ok: false, why: 'large', w: 20000, h: 20000 }],
    ['… in a style, split by a CDATA section', svg(`<style><![CDATA[rect{fill:url(da]]>ta:image/png;base64,${hugePng})}</style>`), { ok: false, why: 'large', w: 20000, h: 20000 }],
    ['… in a style attribute, behind a reference', svg(`<rect style="fill:url(&#x64;ata:image/png;base64,${hugePng})"/>`), { ok: false, why: 'large', w: 20000, h: 20000 }],
    ['… a GIF whose frame lies past a percent escape', svg(`<image href="data:image/gif;base64,${hugeGif.slice(0, 24)}%${hugeGif.charCodeAt(24).toString(16)}${hugeGif.slice(25)}"/>`), { ok: false, why: 'large', w: 20000, h: 20000 }],
    ['… with no type before ;base64', svg(`<image href="data:;base64,${hugePng}"/>`), { ok: false, why: 'large', w: 20000, h: 20000 }],
    ['… in a style sheet named by a processing instruction', ascii(`<?xml-stylesheet href="data:text/css;base64,${b64(ascii('x'))}"?><svg xmlns="http://www.w3.org/2000/svg"/>`), { ok: false, why: 'embeds' }],
    ['an address only a comment mentions', svg(`<!-- <image href="data:image/png;base64,${hugePng}"/> -->`), { ok: true, w: 0, h: 0, vector: true }],
    ['a small picture behind escapes and a comment', svg(`<style>g{fill:url(d<!-- -->ata:image/png;base64,${b64(png(64, 64)).replace('i', '%69')})}</style>`), { ok: true, w: 0, h: 0, vector: true }],
    ['an SVG the parser refuses', ascii(`<svg xmlns="http://www.w3.org/2000/svg"><g><image href="data:image/png;base64,${b64(png(64, 64))}"/></svg>`), { ok: false, why: 'unreadable' }],
    ['an SVG in an encoding the browser does not know', ascii('<?xml version="1.0" encoding="x-nonsense"?><svg xmlns="http://www.w3.org/2000/svg"/>'), { ok: false, why: 'unreadable' }],
    ['an SVG in Shift_JIS', [...ascii('<?xml version="1.0" encoding="Shift_JIS"?><svg xmlns="http://www.w3.org/2000/svg"><title>'), 0x89, 0xb9, ...ascii('</title></svg>')], { ok: true, w: 0, h: 0, vector: true }],
    // A logo as design tools export it, its font inside: data that is no
    // picture, whatever way it is written. A picture is still measured
    // whatever its address's type says.
    ['an SVG logo whose style sheet embeds its font', svg(fontFace('font/woff2')), { ok: false, why: 'embeds' }],
    ['… typed as older tools write it, quoted, with a charset', svg(`<style>@font-face{font-family:"Brand";src:url("data:application/font-woff;charset=utf-8;base64,${woff2}")}</style>`), { ok: false, why: 'embeds' }],
    ['… inside an embedded SVG', svg(`<image href="data:image/svg+xml;base64,${b64(svg(fontFace('font/woff2')))}"/>`), { ok: false, why: 'embeds' }],
    ['… behind a CSS escape in its type', svg(fontFace('\\66 ont/woff2')), { ok: false, why: 'embeds' }],
    ['… with no type', svg(fontFace('')), { ok: false, why: 'embeds' }],
    ['a style sheet written out, not in base64', svg('<style>@import url("data:text/css,rect%7Bfill:red%7D");</style>'), { ok: false, why: 'embeds' }],
    ['a font type over a huge PNG', svg(`<style>@font-face{src:url(data:font/woff2;base64,${hugePng})}</style>`), { ok: false, why: 'large', w: 20000, h: 20000 }],
    ['a picture type over bytes whose size cannot be read (an icon)', svg(`<image href="data:image/x-icon;base64,${b64(icon)}"/>`), { ok: false, why: 'unreadable' }],
  ];
  for (const [what, bytes, want] of cases) {
    assert.deepStrictEqual(plainJson(page()._imageSizeCheck(new Uint8Array(bytes))), want, what);
  }
});

test('an SVG nested in SVGs is parsed once a level, however its texts are written', (t) => {
  const b64 = (text) => Buffer.from(ascii(text)).toString('base64');
  const NS = 'xmlns="http://www.w3.org/2000/svg"';
  const woff2 = b64('wOF2\0\x01\0\0' + '\0'.repeat(40));
  // Each level draws the one inside it; `levels` SVGs wrap the innermost.
  const nested = (innermost, wrap, levels) => {
    let text = `<svg ${NS}>${innermost}</svg>`;
    for (let i = 0; i < levels; i++) text = `<svg ${NS}>${wrap(b64(text))}</svg>`;
    return text;
  };
  const asImage = (inner) => `<image href="data:image/svg+xml;base64,${inner}"/>`;
  // The same address in a style with a CSS escape beside it: the text reads
  // differently with the escape resolved, the address does not.
  const inStyle = (inner) => `<rect style="mask-image:url(data:image/svg+xml;base64,${inner});font-family:\\62 rand"/>`;
  const cases = [
    ['as images, as deep as pictures are read', nested('<rect width="4" height="4"/>', asImage, 4), 5, { ok: true, w: 0, h: 0, vector: true }],
    ['in styles beside a CSS escape', nested('<rect width="4" height="4"/>', inStyle, 4), 5, { ok: true, w: 0, h: 0, vector: true }],
    ['with a font at the bottom', nested(`<style>@font-face{src:url(data:font/woff2;base64,${woff2})}</style>`, asImage, 3), 4, { ok: false, why: 'embeds' }],
  ];
  const parser = page().DOMParser.prototype;
  const parse = parser.parseFromString;
  t.after(() => { parser.parseFromString = parse; });
  let parses = 0;
  parser.parseFromString = function countedParse(...args) {
    parses += 1;
    return parse.apply(this, args);
  };
  for (const [what, text, wantParses, want] of cases) {
    parses = 0;
    assert.deepStrictEqual(plainJson(page()._imageSizeCheck(new Uint8Array(ascii(text)))), want, what);
    assert.strictEqual(parses, wantParses, `${what}: parses`);
  }
});

// Library items as the library holds them; frames are labelled by source.
function itemsWith(counts) {
  return counts.map(([name, n], i) => ({
    id: i + 1, name, type: n === 1 ? 'image' : 'video',
    frames: Array.from({ length: n }, (_, k) => ({ base64: '', mimeType: 'image/jpeg', thumb: '', label: name + '#' + (k + 1) })),
  }));
}

test('sampleFrames takes frames round-robin across sources, with their source names', (t) => {
  t.after(() => doc.run('mediaItems = []'));
  const sample = (counts, n) => {
    page().mediaItems = itemsWith(counts);
    doc.run('mediaItems = window.mediaItems');
    return page().sampleFrames(n);
  };
  const labels = (frames) => plainJson(frames.map((f) => f.label));
  assert.deepStrictEqual(labels(sample([['v.mp4', 5], ['a.jpg', 1], ['b.jpg', 1]], 24)),
    ['v.mp4#1', 'a.jpg#1', 'b.jpg#1', 'v.mp4#2', 'v.mp4#3', 'v.mp4#4', 'v.mp4#5']);
  const three = sample([['x.mp4', 5], ['y.mp4', 5], ['z.mp4', 5]], 24);
  assert.strictEqual(three.length, 15);
  assert.deepStrictEqual(labels(three.slice(0, 4)), ['x.mp4#1', 'y.mp4#1', 'z.mp4#1', 'x.mp4#2']);
  const photos = sample(Array.from({ length: 30 }, (_, i) => ['p' + i + '.jpg', 1]), 24);
  assert.deepStrictEqual(labels(photos), Array.from({ length: 24 }, (_, i) => 'p' + i + '.jpg#1'));
  assert.deepStrictEqual(labels(sample([['v.mp4', 0], ['a.jpg', 1]], 24)), ['a.jpg#1']);
  assert.deepStrictEqual(plainJson(sample([], 24)), []);
  assert.deepStrictEqual(labels(sample([['v.mp4', 5], ['w.mp4', 5]], 3)), ['v.mp4#1', 'w.mp4#1', 'v.mp4#2']);
  const first = sample([['v.mp4', 2]], 24)[0];
  assert.strictEqual(first.sourceName, 'v.mp4');
  assert.ok(!('sourceName' in doc.run('mediaItems[0].frames[0]')), 'the sample is a copy');
});

test('frames go in batches of three; the seating pass sees five frames spread over the sample', () => {
  const sizes = (n) => plainJson(page()._frameBatches(Array.from({ length: n }, (_, i) => i)).map((b) => b.length));
  assert.deepStrictEqual(sizes(2), [2]);
  assert.deepStrictEqual(sizes(4), [3, 1]);
  assert.deepStrictEqual(sizes(24), [3, 3, 3, 3, 3, 3, 3, 3]);
  assert.deepStrictEqual(sizes(0), []);
  const picks = [[3, [0, 1, 2]], [5, [0, 1, 2, 3, 4]], [6, [0, 1, 3, 4, 5]], [24, [0, 6, 12, 17, 23]], [1, [0]], [0, []]];
  for (const [n, want] of picks) assert.deepStrictEqual(plainJson(page()._layoutFramePick(n)), want, String(n));
});

test('detected mics: leading numbers read, defaults, stage limits, own fields only', () => {
  const [W, D] = [66, 46];
  const clamp = (c) => plainJson(page()._clampDetectedMics([c], W, D, 1000)[0]);
  const cases = [
    [{ z: 0 }, { z: 0, x: 0, height: 8 }],
    [{ z: 'n/a' }, { z: 23 }],
    [{ z: -60 }, { z: -40 }],
    [{ height: 45 }, { height: 30 }],
    [{ height: 0 }, { height: 0.5 }],
    [{ x: 50 }, { x: 33 }],
    [{ x: -50 }, { x: -33 }],
    [{ height: '12ft', x: ' -4.5 ft', z: '+7' }, { height: 12, x: -4.5, z: 7 }],
    [{ x: null, z: true, height: {} }, { x: 0, z: 23, height: 8 }],
    [{ ch: 5 }, { ch: 5 }],
    [{ ch: 0 }, { ch: 1 }],
    [{ ch: 'x' }, { ch: 1 }],
  ];
  for (const [cand, want] of cases) {
    const got = clamp(cand);
    for (const [k, v] of Object.entries(want)) assert.strictEqual(got[k], v, `${JSON.stringify(cand)} ${k}`);
  }
  const hostile = clamp({
    name: 'N'.repeat(500), stand: { toString() { return 'x'; } }, notes: 'n'.repeat(3000), reasoning: 'why',
    onclick: 'alert(1)', color: 'red;background:url(x)', id: '"><img>', __proto__: { polluted: 1 },
  });
  assert.deepStrictEqual(Object.keys(hostile).sort(), ['ch', 'color', 'height', 'id', 'name', 'notes', 'reasoning', 'stand', 'x', 'z']);
  assert.strictEqual(hostile.name.length, 120);
  assert.strictEqual(hostile.notes.length, 2000);
  assert.strictEqual(hostile.stand, '');
  assert.strictEqual(hostile.id, 'photo_1000_0');
  assert.match(hostile.color, /^#[0-9a-f]{6}$/);
  const many = page()._clampDetectedMics(Array.from({ length: 500 }, () => ({})), W, D, 1);
  assert.strictEqual(many.length, 128);
  assert.notStrictEqual(many[0].color, many[1].color, 'colours cycle through the palette');
  assert.strictEqual(many[8].color, many[0].color);
  const narrow = plainJson(page()._clampDetectedMics([{ x: 40, z: 99 }], 40, 30, 1)[0]);
  assert.deepStrictEqual([narrow.x, narrow.z], [20, 30]);
});

test('one batch without a reference converts directly: names, stands, defaults, notes', () => {
  const out = plainJson(page()._directMics([
    { name: 'Decca L', type: 'FLOWN', section: 'main_array', x_estimate_ft: -5, z_estimate_ft: 6, height_ft: 15, visual_notes: 'tree' },
    { type: 'spot', section: 'violin_II', x: 3, z: 9, height: 4 },
    { name: '', type: 'hanging', section: 'custom_rig_key', visual_notes: '' },
    { type: 'medium_boom', section: 'constructor' },
    { type: 'mystery', x_estimate_ft: 0, z_estimate_ft: 0, height_ft: 0 },
    'not a record',
  ], 46));
  assert.deepStrictEqual(out.map((m) => m.ch), [1, 2, 3, 4, 5, 6]);
  assert.deepStrictEqual(out.map((m) => m.name), ['Decca L', 'Mic 2', 'Mic 3', 'Mic 4', 'Mic 5', 'Mic 6']);
  assert.deepStrictEqual(out.map((m) => m.stand), ['Suspended / Flown', 'Short Boom', 'Suspended / Flown', 'Medium Boom', 'Regular Boom', 'Regular Boom']);
  assert.deepStrictEqual(out.map((m) => [m.x, m.z, m.height]), [[-5, 6, 15], [3, 9, 4], [0, 23, 8], [0, 23, 8], [0, 0, 0], [0, 23, 8]]);
  assert.deepStrictEqual(out.map((m) => m.notes), ['Main array \u2014 tree', 'Violins II', 'custom rig key', 'constructor', '', '']);
});

test('the seating merge keeps one entry per instrument and the widest calibration', () => {
  const merged = plainJson(page()._mergeObservations([{
    stage_calibration: { visible_fraction: 0.6, camera_offset: 'left' },
    sections: [
      { instrument: 'Vln I', section: 'strings', side: 'left', rows: 1, players_per_row: [4], rows_from_conductor: 1 },
      { instrument: 'Cello', section: 'strings', side: 'right', rows: 2, players_per_row: [3, 3], rows_from_conductor: 2 },
      { instrument: 'Vln I', section: 'strings', side: 'right', rows: 2, players_per_row: [3, 3], rows_from_conductor: 0 },
      { instrument: 'Cello', side: 'left', rows: 1, players_per_row: [2] },
      { instrument: 'vln i', side: 'left', rows: 1, players_per_row: [1] },
    ],
  }, { stage_calibration: { visible_fraction: 0.9, notes: 'wide' }, sections: 'not a list' }]));
  assert.deepStrictEqual(merged.sections.map((s) => s.instrument), ['Vln I', 'Cello', 'vln i']);
  assert.deepStrictEqual(merged.sections[0], { instrument: 'Vln I', section: 'strings', side: 'left', rows: 2, players_per_row: [3, 3], rows_from_conductor: 0 });
  assert.deepStrictEqual(merged.sections[1].players_per_row, [3, 3]);
  assert.deepStrictEqual(merged.stage_calibration, { visible_fraction: 0.9, notes: 'wide' });
  assert.deepStrictEqual(plainJson(page()._mergeObservations([{ stage_calibration: { visible_fraction: 0 }, sections: [] }])),
    { stage_calibration: {}, sections: [] });
  assert.deepStrictEqual(plainJson(page()._mergeObservations([{}])), { stage_calibration: {}, sections: [] });
});

test('detected chairs: defaults, stage limits, labels and sections', () => {
  const clamp = (p, W = 66, D = 46) => plainJson(page()._clampLayout([p], W, D, 7)[0]);
  const cases = [
    [{ x: 1, z: 0 }, { z: 0, x: 1 }],
    [{ x: 1 }, { z: 46 / 3 }],
    [{ x: 40, z: 3 }, { x: 33 }],
    [{ x: 'far', z: -3 }, { x: 0, z: 0 }],
    [{ z: 99 }, { z: 46 }],
    [{ label: 'Vln I', section: 'strings' }, { label: 'Vln I', section: 'strings' }],
    [{}, { label: 'Player', section: 'strings', ww: 2.2, wd: 2.2, id: 'vis_7_0' }],
    [{ label: 'L'.repeat(99), section: 'choir' }, { label: 'L'.repeat(60), section: 'choir' }],
  ];
  for (const [pos, want] of cases) {
    const got = clamp(pos);
    for (const [k, v] of Object.entries(want)) assert.strictEqual(got[k], v, `${JSON.stringify(pos)} ${k}`);
  }
  assert.strictEqual(page()._clampLayout(Array.from({ length: 300 }, () => ({})), 66, 46, 1).length, 200);
  assert.strictEqual(page()._layoutSectionInfo('choir').color, page()._layoutSectionInfo('strings').color);
  assert.strictEqual(page()._layoutSectionInfo('__proto__').color, page()._layoutSectionInfo('strings').color);
  assert.notStrictEqual(page()._layoutSectionInfo('brass').color, page()._layoutSectionInfo('strings').color);
});

test('the stage frame of the seating prompts rounds half widths away from zero', () => {
  const text = page()._coordinatePrompt(65, 40, { stage_calibration: {}, sections: [] });
  assert.ok(text.startsWith('Stage 65ft wide × 40ft deep. X=0 conductor podium centre, X=-33ft=stage-left wall, X=+33ft=stage-right wall. Z=0 downstage edge, Z=40ft back wall. Conductor at X=0, Z≈5.'), text.slice(0, 200));
  assert.ok(text.endsWith('Rules: x∈[-33,33], z∈[0,40], label must be specific instrument name not section name'));
  const mic = page()._batchPrompt(65, 46, 2, 3, [{ sourceName: 'a.jpg' }, { sourceName: 'clip.mp4' }], null, false);
  assert.ok(mic.startsWith('Stage 65ft wide × 46ft deep. X=0 centre, X=-32.5 stage-left wall, X=+32.5 stage-right wall.'));
  assert.ok(mic.includes('Batch 2 of 3. Images: Image 1: "a.jpg", Image 2: "clip.mp4".'));
});

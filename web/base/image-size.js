// The pixel size of a picture, read from its bytes the way the decoders read
// it and before anything decodes it. Every picture the page decodes from a
// file (photos, documents and sketches sent as pictures, the reference plot,
// converted HEIC photos, the printout logo) passes `_imageSizeCheck` first:
// a picture over the cap, or one whose size cannot be read, is never decoded.

// The largest picture the page decodes: twice a 48 MP phone photo, 400 MB as
// RGBA pixels, so a few hundred bytes that claim 23000 × 23000 cannot take
// gigabytes.
const IMAGE_MAX_PIXELS = 100 * 1000 * 1000;
// Pictures inside pictures (an SVG that embeds a PNG) are read this deep.
const _IMAGE_NESTING_MAX = 4;

const _u16be = (b, i) => (b[i] << 8) | b[i + 1];
const _u16le = (b, i) => b[i] | (b[i + 1] << 8);
const _u24le = (b, i) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16);
const _u32be = (b, i) => ((b[i] << 24) >>> 0) + ((b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]);
const _u32le = (b, i) => ((b[i + 3] << 24) >>> 0) + ((b[i + 2] << 16) | (b[i + 1] << 8) | b[i]);
const _fourcc = (b, i) => String.fromCharCode(b[i], b[i + 1], b[i + 2], b[i + 3]);

// The boxes of an ISO media file between start and end: [type, body start,
// box end]. A box that runs past the end ends the walk.
function _isoBoxes(b, start, end) {
  const out = [];
  let i = start;
  while (i + 8 <= end) {
    let size = _u32be(b, i);
    let body = i + 8;
    if (size === 1) {
      if (i + 16 > end) break;
      size = _u32be(b, i + 8) * 0x100000000 + _u32be(b, i + 12);
      body = i + 16;
    } else if (size === 0) {
      size = end - i;
    }
    if (size < body - i || i + size > end) break;
    out.push([_fourcc(b, i + 4), body, i + size]);
    i += size;
  }
  return out;
}

// The largest picture a HEIF/HEIC/AVIF file declares: the "ispe" sizes among
// the item properties (meta → iprp → ipco).
function _heifDeclaredSize(b) {
  let best = null;
  for (const [type, body, end] of _isoBoxes(b, 0, b.length)) {
    if (type !== 'meta') continue;
    for (const [t1, b1, e1] of _isoBoxes(b, body + 4, end)) {
      if (t1 !== 'iprp') continue;
      for (const [t2, b2, e2] of _isoBoxes(b, b1, e1)) {
        if (t2 !== 'ipco') continue;
        for (const [t3, b3, e3] of _isoBoxes(b, b2, e2)) {
          if (t3 !== 'ispe' || b3 + 12 > e3) continue;
          const size = { w: _u32be(b, b3 + 4), h: _u32be(b, b3 + 8) };
          if (!best || size.w * size.h > best.w * best.h) best = size;
        }
      }
    }
  }
  return best;
}

// The frame header of a JPEG, found as libjpeg finds it: segments are
// skipped by their lengths (so a thumbnail inside the Exif data is never
// taken for the picture), bytes other than 0xFF between segments are passed
// over, fill bytes 0xFF are swallowed and a stuffed 0xFF 0x00 is no marker.
// Null where the decoder would stop without a picture: a scan, the end of
// the image or a second start before any frame header, a marker it does not
// know, or a header cut short.
function _jpegDeclaredSize(b) {
  let i = 2;
  for (;;) {
    while (i < b.length && b[i] !== 0xff) i += 1;
    while (i < b.length && b[i] === 0xff) i += 1;
    if (i >= b.length) return null;
    const m = b[i];
    i += 1;
    if (m === 0x00) continue;
    if (m === 0x01 || (m >= 0xd0 && m <= 0xd7)) continue;
    if (m === 0xd8 || m === 0xd9 || m === 0xda) return null;
    if (i + 2 > b.length) return null;
    const length = _u16be(b, i);
    if (m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xcc) {
      if (length < 8 || i + 7 > b.length) return null;
      return { w: _u16be(b, i + 5), h: _u16be(b, i + 3) };
    }
    const known = m === 0xc4 || m === 0xcc || m === 0xdb || m === 0xdc || m === 0xdd || m === 0xfe || (m >= 0xe0 && m <= 0xef);
    if (!known || length < 2) return null;
    i += length;
  }
}

// A GIF is as large as its logical screen and every frame placed on it: a
// decoder widens a small screen to the frames it holds.
function _gifDeclaredSize(b) {
  let w = _u16le(b, 6);
  let h = _u16le(b, 8);
  let i = 13;
  if (b[10] & 0x80) i += 3 << ((b[10] & 7) + 1);
  const skipBlocks = () => {
    while (i < b.length && b[i] !== 0) i += b[i] + 1;
    i += 1;
  };
  while (i < b.length) {
    const kind = b[i];
    if (kind === 0x21) {
      i += 2;
      skipBlocks();
    } else if (kind === 0x2c) {
      if (i + 10 > b.length) break;
      w = Math.max(w, _u16le(b, i + 1) + _u16le(b, i + 5));
      h = Math.max(h, _u16le(b, i + 3) + _u16le(b, i + 7));
      const flags = b[i + 9];
      i += 10;
      if (flags & 0x80) i += 3 << ((flags & 7) + 1);
      i += 1;
      skipBlocks();
    } else {
      break;
    }
  }
  return { w, h };
}

// The pixel size an image file declares in its header, read without
// decoding it: { w, h }, or null for a format or header it does not know.
function _imageDeclaredSize(bytes) {
  const b = bytes || new Uint8Array(0);
  if (b.length < 16) return null;
  const head = _fourcc(b, 0);
  if (head === '\x89PNG' && _fourcc(b, 12) === 'IHDR' && b.length >= 24) return { w: _u32be(b, 16), h: _u32be(b, 20) };
  if (b[0] === 0xff && b[1] === 0xd8) return _jpegDeclaredSize(b);
  if (head === 'GIF8') return _gifDeclaredSize(b);
  if (head === 'RIFF' && _fourcc(b, 8) === 'WEBP' && b.length >= 30) {
    const chunk = _fourcc(b, 12);
    if (chunk === 'VP8X') return { w: _u24le(b, 24) + 1, h: _u24le(b, 27) + 1 };
    if (chunk === 'VP8L') {
      const bits = _u32le(b, 21);
      return { w: (bits & 0x3fff) + 1, h: ((bits >>> 14) & 0x3fff) + 1 };
    }
    if (chunk === 'VP8 ') return { w: _u16le(b, 26) & 0x3fff, h: _u16le(b, 28) & 0x3fff };
    return null;
  }
  if (b[0] === 0x42 && b[1] === 0x4d && b.length >= 26) {
    if (_u32le(b, 14) === 12) return { w: _u16le(b, 18), h: _u16le(b, 20) };
    return { w: Math.abs(_u32le(b, 18) | 0), h: Math.abs(_u32le(b, 22) | 0) };
  }
  if (_fourcc(b, 4) === 'ftyp') return _heifDeclaredSize(b);
  return null;
}

// A format whose pictures the page knows how to size, by its first bytes.
function _imageFormatKnown(b) {
  if (!b || b.length < 4) return false;
  const head = _fourcc(b, 0);
  return head === '\x89PNG' || (b[0] === 0xff && b[1] === 0xd8) || head === 'GIF8' || head === 'RIFF'
    || (b[0] === 0x42 && b[1] === 0x4d) || (b.length >= 8 && _fourcc(b, 4) === 'ftyp');
}

// Bytes as text, one character for each byte: what the SVG reading needs
// (the markup and the addresses are ASCII) whatever the file's encoding.
function _bytesLatin1(b) {
  const parts = [];
  for (let i = 0; i < b.length; i += 8192) parts.push(String.fromCharCode.apply(null, b.subarray(i, i + 8192)));
  return parts.join('');
}

// An SVG's text, by its first characters: markup whose first element is
// <svg>. Null for anything else.
function _svgSourceText(bytes) {
  const b = bytes || new Uint8Array(0);
  const head = _bytesLatin1(b.subarray(0, 4096)).replace(/^\xef\xbb\xbf/, '');
  if (!/^\s*</.test(head)) return null;
  const first = /<(?![?!])([A-Za-z_][\w.:-]*)/.exec(head);
  if (!first || !/^(?:[\w.-]+:)?svg$/i.test(first[1])) return null;
  return _bytesLatin1(b);
}

function _base64Bytes(text) {
  const clean = text.replace(/\s+/g, '');
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(clean)) return null;
  try {
    const raw = atob(clean);
    const out = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
    return out;
  } catch (e) {
    return null;
  }
}

// An SVG is drawn at the size it is drawn to, so its own size costs nothing;
// the pictures it embeds (data addresses: a picture shown as an image loads
// nothing else) are decoded at theirs, and each is checked like a file.
// Text that hides an address from this reading (character references,
// escapes, entity declarations) is not read at all.
function _svgEmbedsCheck(text, depth) {
  if (/<!ENTITY/i.test(text)) return { ok: false, why: 'unreadable' };
  // As the browser reads it: character references and CSS escapes become
  // their characters, and an address loses its tabs and line breaks.
  const plain = text
    .replace(/&#(x[0-9a-f]+|\d+);?/gi, (all, code) => _svgChar(code[0] === 'x' || code[0] === 'X' ? parseInt(code.slice(1), 16) : parseInt(code, 10)))
    .replace(/\\([0-9a-f]{1,6})[ \t\n\r\f]?/gi, (all, hex) => _svgChar(parseInt(hex, 16)))
    .replace(/\\(.)/g, '$1')
    .replace(/[\t\n\r]/g, '');
  const addresses = /data:/gi;
  const payload = /image\/[\w.+-]+;base64,([A-Za-z0-9+/= \f]*)/iy;
  let m;
  while ((m = addresses.exec(plain))) {
    payload.lastIndex = m.index + 5;
    const embedded = payload.exec(plain);
    if (!embedded) return { ok: false, why: 'unreadable' };
    const bytes = _base64Bytes(embedded[1]);
    if (!bytes) return { ok: false, why: 'unreadable' };
    const check = _imageSizeCheck(bytes, depth + 1);
    if (!check.ok) return check;
  }
  return { ok: true, w: 0, h: 0, vector: true };
}

function _svgChar(n) {
  return n > 0 && n < 0x110000 ? String.fromCodePoint(n) : ' ';
}

// Whether a picture may be decoded:
//   { ok: true, w, h } — its size is known and within the cap (an SVG:
//     { ok: true, vector: true }, its embedded pictures within the cap);
//   { ok: false, why: 'large', w, h } — over the cap;
//   { ok: false, why: 'unreadable' } — a picture format whose size cannot be
//     read (a damaged or deceptive header);
//   { ok: false, why: 'unknown' } — no picture format the page can size.
function _imageSizeCheck(bytes, depth = 0) {
  if (depth > _IMAGE_NESTING_MAX) return { ok: false, why: 'unreadable' };
  const size = _imageDeclaredSize(bytes);
  if (size) {
    if (!(size.w > 0 && size.h > 0)) return { ok: false, why: 'unreadable' };
    if (size.w * size.h > IMAGE_MAX_PIXELS) return { ok: false, why: 'large', w: size.w, h: size.h };
    return { ok: true, w: size.w, h: size.h };
  }
  const svg = _svgSourceText(bytes);
  if (svg !== null) return _svgEmbedsCheck(svg, depth);
  return { ok: false, why: _imageFormatKnown(bytes) ? 'unreadable' : 'unknown' };
}

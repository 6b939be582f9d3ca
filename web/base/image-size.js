// The pixel size of a picture, read from its bytes the way the decoders read
// it and before anything decodes it. Every picture the page decodes from a
// file (photos, documents and sketches sent as pictures, the reference plot,
// converted HEIC photos, the printout logo) passes `_imageSizeCheck` first:
// a picture over the cap, one whose size cannot be read, or an SVG that
// carries data other than pictures (a font, a style sheet) is never decoded.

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

// Bytes as text, one character for each byte: what the first look at a
// picture needs (its markup starts in ASCII) whatever the file's encoding.
function _bytesLatin1(b) {
  const parts = [];
  for (let i = 0; i < b.length; i += 8192) parts.push(String.fromCharCode.apply(null, b.subarray(i, i + 8192)));
  return parts.join('');
}

// Whether the bytes are an SVG, by their first characters: markup whose
// first element is <svg>.
function _isSvgSource(bytes) {
  const b = bytes || new Uint8Array(0);
  const head = _bytesLatin1(b.subarray(0, 4096)).replace(/^\xef\xbb\xbf/, '');
  if (!/^\s*</.test(head)) return false;
  const first = /<(?![?!])([A-Za-z_][\w.:-]*)/.exec(head);
  return !!first && /^(?:[\w.-]+:)?svg$/i.test(first[1]);
}

// The document an SVG's bytes make, as the browser's XML parser reads it:
// decoded as the browser decodes it (UTF-8, or the encoding its XML
// declaration names), parsed by the browser's own parser. Null when that
// parser would not read it, or the document takes content from declarations
// (entities, attribute defaults), or its encoding is none the browser knows.
function _svgDocument(bytes) {
  const head = _bytesLatin1(bytes.subarray(0, 1024));
  const decl = /^<\?xml\s[^>]*?\bencoding\s*=\s*(["'])([^"']*)\1/.exec(head);
  try {
    // A byte-order mark says UTF-8 whatever the declaration says.
    const text = new TextDecoder(decl ? decl[2].trim() : 'utf-8').decode(bytes);
    if (/<!(?:ENTITY|ATTLIST)/i.test(text)) return null;
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    if (!doc || !doc.documentElement || doc.getElementsByTagNameNS('*', 'parsererror').length) return null;
    return doc;
  } catch (e) {
    return null;
  }
}

// The texts of an SVG document that can hold an address the drawing loads:
// every attribute's value, the style sheets (the text of a style element's
// text and CDATA children, as the style engine joins them: a comment
// between them is no part of it) and processing instructions (a style sheet
// named by xml-stylesheet). Walked without recursion: an SVG may nest
// deeply.
function _svgAddressTexts(doc) {
  const out = [];
  let node = doc.firstChild;
  while (node) {
    if (node.nodeType === 1) {
      for (const attr of Array.from(node.attributes)) out.push(attr.value);
      if (String(node.localName).toLowerCase() === 'style') {
        let own = '';
        for (let c = node.firstChild; c; c = c.nextSibling) if (c.nodeType === 3 || c.nodeType === 4) own += c.data;
        out.push(own);
      }
    } else if (node.nodeType === 7) {
      out.push(node.data);
    }
    if (node.firstChild) {
      node = node.firstChild;
    } else {
      while (node && !node.nextSibling) node = node.parentNode;
      if (node) node = node.nextSibling;
    }
  }
  return out;
}

// CSS text with its escapes resolved, as the style parser reads it: a hex
// escape (up to six digits and one white space after them) is its
// character, an escaped line break is nothing, any other escaped character
// is itself.
function _cssUnescape(s) {
  if (!s.includes('\\')) return s;
  let out = '';
  for (let i = 0; i < s.length; i++) {
    if (s[i] !== '\\') { out += s[i]; continue; }
    const hex = /^[0-9a-fA-F]{1,6}/.exec(s.slice(i + 1, i + 7));
    if (hex) {
      const n = parseInt(hex[0], 16);
      out += n > 0 && n <= 0x10ffff && !(n >= 0xd800 && n <= 0xdfff) ? String.fromCodePoint(n) : '\ufffd';
      i += hex[0].length;
      if (s[i + 1] === '\r' && s[i + 2] === '\n') i += 2;
      else if (/^[ \t\n\r\f]$/.test(s[i + 1] || '')) i += 1;
    } else if (i + 1 < s.length) {
      if (!/^[\n\r\f]$/.test(s[i + 1])) out += s[i + 1];
      i += 1;
    }
  }
  return out;
}

function _base64Bytes(text) {
  const clean = text.replace(/[\t\n\f\r ]+/g, '');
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

const _UNREADABLE = Object.freeze({ ok: false, why: 'unreadable' });
const _EMBEDS_DATA = Object.freeze({ ok: false, why: 'embeds' });

// Every data address in one text, checked as a picture of its own; the
// first that fails answers. An address is "data:" where a scheme can start
// (the URL parser drops tabs and line breaks first); its picture is the
// base64 text after the comma, percent escapes resolved. An address of any
// other form (not base64, no comma) cannot be measured here and fails.
// Whatever its type says, a picture in it is measured. One that cannot be
// measured is taken for data other than pictures ('embeds') when its type
// names no picture (a font, a style sheet; no type at all is text), else
// for a picture whose size cannot be read. `measured` holds the address
// texts of this document found fine already: each is read once.
function _svgAddressesCheck(text, depth, measured) {
  const s = text.replace(/[\t\n\r]/g, '');
  const found = /data:/gi;
  const payload = /[A-Za-z0-9+/=%\f ]*/y;
  const blank = (c) => c === ' ' || c === '\f';
  while (found.exec(s)) {
    const start = found.lastIndex - 5;
    if (start > 0 && /[A-Za-z0-9+.-]/.test(s[start - 1])) continue;
    const comma = s.indexOf(',', found.lastIndex);
    if (comma < 0) return _UNREADABLE;
    const refused = /^ *image\//i.test(s.slice(found.lastIndex, comma)) ? _UNREADABLE : _EMBEDS_DATA;
    // The type ends in ";base64" (spaces allowed before "base64").
    let end = comma;
    while (end > found.lastIndex && blank(s[end - 1])) end--;
    if (end - found.lastIndex < 7 || s.slice(end - 6, end).toLowerCase() !== 'base64') return refused;
    end -= 6;
    while (end > found.lastIndex && s[end - 1] === ' ') end--;
    if (s[end - 1] !== ';') return refused;
    payload.lastIndex = comma + 1;
    const body = payload.exec(s)[0].replace(/%([0-9a-fA-F]{2})/g, (all, hex) => String.fromCharCode(parseInt(hex, 16)));
    // The address's own text is read: the next one starts after it.
    found.lastIndex = payload.lastIndex;
    if (measured.has(body)) continue;
    const bytes = _base64Bytes(body);
    if (!bytes) return refused;
    const check = _imageSizeCheck(bytes, depth + 1);
    if (!check.ok) {
      if (check.why === 'large' || check.why === 'embeds') return check;
      return check.why === 'unknown' ? refused : _UNREADABLE;
    }
    measured.add(body);
  }
  return null;
}

// An SVG is drawn at the size it is drawn to, so its own size costs nothing;
// the pictures it embeds (data addresses: a picture shown as an image loads
// nothing else) are decoded at theirs, and each is checked like a file. The
// check reads the document the XML parser makes, so comments, CDATA sections
// and references hide nothing, and reads each text as written and, when CSS
// escapes change it, with them resolved. An SVG whose embedded pictures
// cannot all be found and measured is refused, and so is one that embeds
// data other than pictures. An embedded picture is read once however often
// the document names it: SVGs nested in SVGs cost one parse each.
function _svgEmbedsCheck(bytes, depth) {
  const doc = _svgDocument(bytes);
  if (!doc) return _UNREADABLE;
  const measured = new Set();
  for (const text of _svgAddressTexts(doc)) {
    if (!/data/i.test(text) && !text.includes('\\')) continue;
    const unescaped = _cssUnescape(text);
    const failed = _svgAddressesCheck(text, depth, measured)
      || (unescaped !== text && _svgAddressesCheck(unescaped, depth, measured));
    if (failed) return failed;
  }
  return { ok: true, w: 0, h: 0, vector: true };
}

// Whether a picture may be decoded:
//   { ok: true, w, h } — its size is known and within the cap (an SVG:
//     { ok: true, vector: true }, its embedded pictures within the cap);
//   { ok: false, why: 'large', w, h } — over the cap;
//   { ok: false, why: 'unreadable' } — a picture format whose size cannot be
//     read (a damaged or deceptive header);
//   { ok: false, why: 'embeds' } — an SVG that embeds data other than
//     pictures (a font, as design tools export logos; a style sheet);
//   { ok: false, why: 'unknown' } — no picture format the page can size.
function _imageSizeCheck(bytes, depth = 0) {
  if (depth > _IMAGE_NESTING_MAX) return { ok: false, why: 'unreadable' };
  const size = _imageDeclaredSize(bytes);
  if (size) {
    if (!(size.w > 0 && size.h > 0)) return { ok: false, why: 'unreadable' };
    if (size.w * size.h > IMAGE_MAX_PIXELS) return { ok: false, why: 'large', w: size.w, h: size.h };
    return { ok: true, w: size.w, h: size.h };
  }
  if (_isSvgSource(bytes)) return _svgEmbedsCheck(bytes, depth);
  return { ok: false, why: _imageFormatKnown(bytes) ? 'unreadable' : 'unknown' };
}

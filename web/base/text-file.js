// Reading a chosen file's text. The desktop host reads the files it opens
// by the same rule (config/asset_path.cpp); both run the cases of
// tests/fixtures/text-decoding.json.
// - A UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian) means
//   UTF-16: a spreadsheet program's "Unicode text" is written so.
// - A UTF-8 byte-order mark means UTF-8.
// - Otherwise the bytes are UTF-8 when they are, and also when a few bytes
//   are not but the valid multi-byte sequences are at least as many as the
//   invalid ones (a stray byte, a last character cut off).
// - Bytes with no valid multi-byte sequence, or more invalid sequences than
//   valid multi-byte ones, come from a program that saves in the Windows code
//   page, as a common spreadsheet program's "CSV" does: Windows-1252.
// The mark is dropped. Whatever cannot be read (an invalid UTF-8 sequence, a
// lone surrogate or an odd last byte of UTF-16) becomes one U+FFFD, and the
// reading says so, so the user can be told.

// Windows-1252's characters for the bytes 0x80–0x9F; the five bytes it leaves
// undefined stand for the control character of the same number. Every other
// byte is the character of the same number.
const _CP1252_HIGH = [
  0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
  0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178,
];

function _decodeCp1252(bytes) {
  const parts = [];
  const step = 8192;
  for (let at = 0; at < bytes.length; at += step) {
    const piece = bytes.subarray(at, at + step);
    const codes = new Uint16Array(piece.length);
    for (let i = 0; i < piece.length; i++) {
      const b = piece[i];
      codes[i] = b >= 0x80 && b < 0xA0 ? _CP1252_HIGH[b - 0x80] : b;
    }
    parts.push(String.fromCharCode.apply(null, codes));
  }
  return parts.join('');
}

function _asBytes(data) {
  return ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : new Uint8Array(data);
}

// UTF-16 code units → text, a piece at a time (a call takes only so many
// arguments).
function _unitsText(units) {
  const parts = [];
  for (let at = 0; at < units.length; at += 8192) parts.push(String.fromCharCode.apply(null, units.subarray(at, at + 8192)));
  return parts.join('');
}

// UTF-16 after its mark. A lead surrogate without its trail, a trail without
// its lead, and an odd last byte (with a lead surrogate before it, the two
// together) each become one U+FFFD.
function _decodeUtf16(bytes, bigEndian) {
  const count = bytes.length >> 1;
  const units = new Uint16Array(count + (bytes.length % 2));
  for (let i = 0, b = 0; i < count; i++, b += 2) {
    units[i] = bigEndian ? (bytes[b] << 8) | bytes[b + 1] : (bytes[b + 1] << 8) | bytes[b];
  }
  let length = units.length;
  let unreadable = length > count;
  for (let i = 0; i < count; i++) {
    const u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) { i++; continue; }
      units[i] = 0xFFFD;
      unreadable = true;
      if (i + 1 === count) length = count;  // with the odd byte after it, one replacement for both
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      units[i] = 0xFFFD;
      unreadable = true;
    }
  }
  if (length > count) units[count] = 0xFFFD;
  return { text: _unitsText(units.subarray(0, length)), unreadable };
}

// Counts the valid multi-byte UTF-8 sequences and the invalid ones, each
// invalid one as far as a decoder replaces it by one U+FFFD.
function _utf8Tally(bytes) {
  let multibyte = 0;
  let invalid = 0;
  let at = 0;
  const n = bytes.length;
  while (at < n) {
    const lead = bytes[at];
    if (lead < 0x80) { at++; continue; }
    let length = 0;
    let low = 0x80;
    let high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead === 0xE0) low = 0xA0;
      if (lead === 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead === 0xF0) low = 0x90;
      if (lead === 0xF4) high = 0x8F;
    }
    let good = 1;
    if (length) {
      for (; good < length && at + good < n; good++) {
        const b = bytes[at + good];
        if (good === 1 ? b < low || b > high : (b & 0xC0) !== 0x80) break;
      }
    }
    if (length && good === length) multibyte++;
    else invalid++;
    at += good;
  }
  return { multibyte, invalid };
}

// Bytes (a Uint8Array or ArrayBuffer) → {text, encoding, unreadable}, by the
// rule above.
function _decodeText(data) {
  const bytes = _asBytes(data);
  if (bytes[0] === 0xFF && bytes[1] === 0xFE) return { encoding: 'utf-16le', ..._decodeUtf16(bytes.subarray(2), false) };
  if (bytes[0] === 0xFE && bytes[1] === 0xFF) return { encoding: 'utf-16be', ..._decodeUtf16(bytes.subarray(2), true) };
  const marked = bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF;
  const body = marked ? bytes.subarray(3) : bytes;
  try {
    return { text: new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(body), encoding: 'utf-8', unreadable: false };
  } catch (e) { /* not UTF-8 throughout: count how far it is */ }
  const { multibyte, invalid } = _utf8Tally(body);
  if (!marked && (!multibyte || invalid > multibyte)) return { text: _decodeCp1252(body), encoding: 'windows-1252', unreadable: false };
  return { text: new TextDecoder('utf-8', { ignoreBOM: true }).decode(body), encoding: 'utf-8', unreadable: true };
}

// Bytes → text, by the rule above.
function _decodeTextBytes(data) {
  return _decodeText(data).text;
}

// What the user is told about a file of which some characters could not be
// read.
function _unreadableCharsMessage(name) {
  return 'Some characters in ' + (name || 'that file') + ' could not be read and show as \uFFFD.';
}

function _readFileBytes(file) {
  if (typeof file.arrayBuffer === 'function') return file.arrayBuffer();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error || new Error('unreadable'));
    reader.readAsArrayBuffer(file);
  });
}

// A chosen file (File or Blob) → {text, encoding, unreadable}.
async function _readTextFile(file) {
  return _decodeText(await _readFileBytes(file));
}

// Why a chosen file could not be read, in plain words, decided by what went
// wrong: the host's refusal code, or the name of the browser's file error.
// '' when neither tells (the caller says it in general terms). A file over a
// size limit is each caller's own message.
function _fileReadReason(err) {
  const byCode = _hostCodeWords(_hostErrorCode(err), 'read');
  if (byCode) return byCode;
  switch (err && err.name) {
    case 'NotFoundError': return 'the file no longer exists';
    case 'NotReadableError': return 'it can no longer be read (it may have changed since you chose it); choose it again';
    case 'SecurityError': return 'you don\'t have permission to read it';
    default: return '';
  }
}

// "Couldn't read NAME: the reason" (with the system's words when no reason
// is known), followed by `after`.
function _fileReadFailedMessage(err, name, after) {
  const reason = _fileReadReason(err);
  const said = err && err.message ? String(err.message).slice(0, 120) : '';
  const why = reason ? ': ' + reason : said ? ' (' + said + ')' : '';
  return 'Couldn\'t read ' + (name || 'that file') + why + (after || '.');
}

// The length of a text in UTF-8 bytes, for the size limits of texts the host
// has already read.
function _utf8Size(text) {
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.length) { n += 4; i++; } else n += 3;
  }
  return n;
}

// Reading a chosen file's text. A file is UTF-8 when its bytes are valid
// UTF-8 (a leading byte-order mark is dropped); otherwise it was written by a
// program that saves in the Windows code page, as a common spreadsheet
// program's "CSV" does, and its bytes are read as Windows-1252. The desktop
// host decodes the files it reads by the same rule (config/asset_path.cpp).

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

// Bytes (a Uint8Array or ArrayBuffer) → text, by the rule above.
function _decodeTextBytes(data) {
  const bytes = ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : new Uint8Array(data);
  const utf8 = new TextDecoder('utf-8', { fatal: true });
  try {
    return utf8.decode(bytes);
  } catch (e) {
    return _decodeCp1252(bytes);
  }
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

// A chosen file (File or Blob) → its text.
async function _readTextFile(file) {
  return _decodeTextBytes(await _readFileBytes(file));
}

// Why a chosen file could not be read, in plain words, decided by what went
// wrong: the host's refusal code, or the name of the browser's file error.
// '' when neither tells (the caller says it in general terms). A file over a
// size limit is each caller's own message.
function _fileReadReason(err) {
  const code = err && typeof err.code === 'string' ? err.code : '';
  switch (code) {
    case 'not-found': return 'the file no longer exists';
    case 'no-permission': return 'you don\'t have permission to read it';
    case 'not-a-file': return 'it is a folder or a device, not a file';
    case 'refused': return 'Orvane may not open that file (it is in a hidden folder, or reached through a link)';
    default: break;
  }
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

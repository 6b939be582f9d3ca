// Link text: a kind letter and the base64url text of the record's JSON, raw
// DEFLATE compressed ("z") where the platform offers a compressor, else plain
// ("j"). Links come from anyone, so inflating is bounded: the output is counted
// as it arrives and the stream is abandoned past the cap.

const _LINK_MAX_BYTES = 4194304;
const _B64_CHUNK = 32768;
// Compressed input is fed to the inflater in slices this small so that one
// slice can never expand to more than about a megabyte (DEFLATE's ratio is
// bounded near 1032:1) before the count is checked again.
const _INFLATE_SLICE = 1024;
const _LINK_HASH_VIEW = /^#view=([jz][A-Za-z0-9_-]{8,})$/;

function _b64url(bytes) {
  let bin = '';
  for (let i = 0; i < bytes.length; i += _B64_CHUNK) {
    bin += String.fromCharCode.apply(null, bytes.subarray(i, i + _B64_CHUNK));
  }
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function _unb64url(text) {
  let s = String(text).replace(/-/g, '+').replace(/_/g, '/');
  s += '='.repeat((4 - (s.length % 4)) % 4);
  const bin = atob(s);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

function _joinBytes(pieces, total) {
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of pieces) { out.set(p, at); at += p.byteLength; }
  return out;
}

// Runs bytes through a transform stream, feeding small slices while reading
// concurrently, and stops as soon as the output passes `limit` bytes.
async function _pipeBytes(transform, bytes, limit, sliceSize) {
  const writer = transform.writable.getWriter();
  const reader = transform.readable.getReader();
  let stopped = false;
  const feeding = (async () => {
    for (let i = 0; i < bytes.length && !stopped; i += sliceSize) {
      await writer.ready;
      await writer.write(bytes.subarray(i, i + sliceSize));
    }
    if (!stopped) await writer.close();
  })();
  // A failure on the writing side also errors the readable side, which the
  // read loop reports; this only keeps the promise from going unhandled.
  feeding.catch(() => {});
  const pieces = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.byteLength;
      if (total > limit) {
        stopped = true;
        try { await reader.cancel(); } catch (e) { /* already closed */ }
        throw new Error('link too large');
      }
      pieces.push(value);
    }
  } catch (err) {
    stopped = true;
    throw err;
  }
  await feeding;
  return _joinBytes(pieces, total);
}

function _rawDeflateAvailable() {
  return typeof CompressionStream === 'function';
}

async function _packSession(record) {
  const json = JSON.stringify(record);
  if (typeof json !== 'string') throw new Error('record cannot be written as JSON');
  const bytes = new TextEncoder().encode(json);
  if (_rawDeflateAvailable()) {
    try {
      const z = await _pipeBytes(new CompressionStream('deflate-raw'), bytes, Infinity, 65536);
      return 'z' + _b64url(z);
    } catch (e) { /* fall back to the plain form */ }
  }
  return 'j' + _b64url(bytes);
}

function _unsupportedLinkError() {
  const err = new Error('unsupported');
  err.unsupported = true;
  return err;
}

async function _unpackSession(text) {
  const s = String(text == null ? '' : text);
  const kind = s.charAt(0);
  if (kind !== 'z' && kind !== 'j') throw new Error('unknown link format');
  const raw = _unb64url(s.slice(1));
  let bytes = raw;
  if (kind === 'z') {
    if (typeof DecompressionStream !== 'function') throw _unsupportedLinkError();
    let inflater;
    try { inflater = new DecompressionStream('deflate-raw'); } catch (e) { throw _unsupportedLinkError(); }
    bytes = await _pipeBytes(inflater, raw, _LINK_MAX_BYTES, _INFLATE_SLICE);
  }
  return JSON.parse(new TextDecoder().decode(bytes));
}

function _viewHashFrom(fragment) {
  const m = _LINK_HASH_VIEW.exec(String(fragment == null ? '' : fragment));
  return m ? m[1] : '';
}

'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const zlib = require('node:zlib');
const { loadWeb } = require('../support/load-web');
const { useWebStreams } = require('../support/browser-fakes');
const { plain } = require('../support/records');

const b64url = (buf) => Buffer.from(buf).toString('base64url');

// The sessions' scripts with the stream APIs given (a current browser unless
// told).
function pageWith(streams = {}) {
  return loadWeb({ features: ['sessions'], before: (w) => useWebStreams(w, streams) });
}

let doc;
before(async () => { doc = await pageWith(); });
after(() => doc.close());
const page = (name) => doc.run(name);

test('base64url text round-trips bytes of every length, across chunk boundaries', () => {
  for (const n of [0, 1, 2, 3, 4, 255, 32767, 32768, 32769, 65537, 100003]) {
    const bytes = new Uint8Array(n);
    for (let i = 0; i < n; i++) bytes[i] = (i * 131 + 7) & 255;
    const text = page('_b64url')(bytes);
    assert.match(text, /^[A-Za-z0-9_-]*$/, `alphabet for ${n}`);
    assert.strictEqual(text, b64url(bytes), `same text as a reference encoder for ${n}`);
    assert.deepStrictEqual(Buffer.from(page('_unb64url')(text)), Buffer.from(bytes), `round trip for ${n}`);
  }
});

test('a packed record unpacks to the same record, compressed where possible', async () => {
  const record = { session: 'Brahms — "Ein deutsches" </script> $&', mics: [{ id: 'm1', x: -3.5, notes: '🎻' }], _v: 4 };
  const z = await page('_packSession')(record);
  assert.strictEqual(z.charAt(0), 'z');
  assert.deepStrictEqual(plain(await page('_unpackSession')(z)), record);
  // Raw DEFLATE: readable by a standard raw inflater.
  assert.deepStrictEqual(JSON.parse(zlib.inflateRawSync(Buffer.from(z.slice(1), 'base64url')).toString('utf8')), record);

  const old = await pageWith({ compression: false });
  try {
    const j = await old.run('_packSession')(record);
    assert.strictEqual(j.charAt(0), 'j');
    assert.deepStrictEqual(plain(await old.run('_unpackSession')(j)), record);
    await assert.rejects(old.run('_unpackSession')(z), (err) => err.unsupported === true && err.message === 'unsupported');
  } finally {
    old.close();
  }
  // A browser that can read links but not make compressed ones still links.
  const broken = await pageWith({ CompressionStream: class { constructor() { throw new TypeError('no'); } } });
  try {
    assert.strictEqual((await broken.run('_packSession')(record)).charAt(0), 'j');
  } finally {
    broken.close();
  }
});

test('a link that inflates past 4 MiB is refused while inflating', async () => {
  // 64 MiB of spaces: about 64 KB compressed.
  const bomb = zlib.deflateRawSync(Buffer.alloc(64 * 1024 * 1024, 0x20), { level: 9 });
  let fed = 0;
  // Counts the compressed bytes the inflater was given before it stopped.
  class CountingDecompressionStream {
    constructor(format) {
      const inner = new DecompressionStream(format);
      const writer = inner.writable.getWriter();
      this.writable = new WritableStream({
        async write(chunk) { fed += chunk.byteLength; await writer.ready; await writer.write(chunk); },
        close() { return writer.close(); },
        abort(reason) { return writer.abort(reason); },
      });
      this.readable = inner.readable;
    }
  }
  const counting = await pageWith({ DecompressionStream: CountingDecompressionStream });
  try {
    const unpack = counting.run('_unpackSession');
    await assert.rejects(unpack('z' + b64url(bomb)), /link too large/);
    assert.ok(fed > 0 && fed < bomb.length / 2, `stopped early: fed ${fed} of ${bomb.length} compressed bytes`);

    // Just under the cap is fine; just over is not.
    const limit = counting.run('_LINK_MAX_BYTES');
    assert.strictEqual(limit, 4194304);
    const json = (n) => Buffer.from('"' + 'a'.repeat(n - 2) + '"');
    assert.strictEqual((await unpack('z' + b64url(zlib.deflateRawSync(json(limit))))).length, limit - 2);
    await assert.rejects(unpack('z' + b64url(zlib.deflateRawSync(json(limit + 1)))), /link too large/);
  } finally {
    counting.close();
  }
});

test('damaged and unknown links fail with an error, never a record', async () => {
  const good = await page('_packSession')({ mics: [{ id: 'a'.repeat(200) }] });
  const cases = [
    ['x' + good.slice(1), /unknown link format/],
    ['', /unknown link format/],
    [good.slice(0, Math.floor(good.length / 2)), /./],
    ['z' + b64url(Buffer.from('not deflate at all')), /./],
    ['j' + b64url(Buffer.from('{"mics":[')), (err) => err.name === 'SyntaxError'],
    ['j!!!!', /./],
  ];
  for (const [text, expected] of cases) {
    await assert.rejects(page('_unpackSession')(text), expected, JSON.stringify(text.slice(0, 20)));
  }
});

test('only a well-formed #view= fragment is a view link', () => {
  const cases = [
    ['#view=jABCDEFGH', 'jABCDEFGH'],
    ['#view=zA-_b9xyZ0', 'zA-_b9xyZ0'],
    ['#view=jABCDEFG', ''],
    ['#view=xABCDEFGH', ''],
    ['#view=jABCDEFGH&x=1', ''],
    ['#view=jABCDEFGH?q', ''],
    ['#VIEW=jABCDEFGH', ''],
    ['view=jABCDEFGH', ''],
    ['', ''],
    [undefined, ''],
  ];
  for (const [fragment, expected] of cases) assert.strictEqual(page('_viewHashFrom')(fragment), expected, String(fragment));
});

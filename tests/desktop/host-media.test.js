'use strict';
// Photos and video inside the real host: WebKitGTK cannot decode HEIC, so the
// page converts it with the decoder the asset table serves (WebAssembly under
// the host's policy); a video decodes through GStreamer and gives frames.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { heicPhoto, videoClip, READ_BACK } = require('../support/media-fixtures');

const HEIC = heicPhoto();
const MP4 = videoClip(10, { codec: 'h264', name: 'rehearsal.mp4' });
const skip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`) ||
  skipUnless(HEIC && MP4, 'heif-enc and ffmpeg make the fixtures');

let session;
h.sharedDesktop(test, (desktop) => ({ session } = desktop), { skip });

// A page script that makes a File from base64 (arguments: base64, name,
// type) and runs `body`, an async function of the file whose value is
// returned. The page's policy allows no eval, so the body is part of the
// script text.
const withFile = (body) => `const [b64, name, type, done] = arguments;
  const bin = atob(b64);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  const file = new File([bytes], name, { type });
  (${body})(file).then((v) => done({ value: v }), (e) => done({ error: String(e && e.message || e) }));`;

test('a HEIC photo becomes a frame through the decoder of the asset table', { skip }, async () => {
  const types = await session.runAsync(`const done = arguments[0];
    Promise.all(['/libheif.js', '/libheif.wasm'].map((p) => fetch(p).then((r) => r.headers.get('content-type'))))
      .then(done, (e) => done(String(e)));`);
  assert.deepStrictEqual(types, ['text/javascript', 'application/wasm']);
  const out = await session.runAsync(withFile(`async (file) => {
      const t0 = performance.now();
      const ok = await addImageItem(file);
      const ms = Math.round(performance.now() - t0);
      const frame = mediaItems.length ? mediaItems[0].frames[0] : null;
      if (!frame) return { ok, toasts: [...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent) };
      const { w, h, px: [left, right] } = await (${READ_BACK})(frame.thumb, [[0.25, 0.5], [0.75, 0.5]]);
      return { ok, ms, label: frame.label, w, h, left, right };
    }`), fs.readFileSync(HEIC).toString('base64'), 'IMG_0001.HEIC', '');
  assert.ok(!out.error, out.error);
  const v = out.value;
  assert.strictEqual(v.ok, true, JSON.stringify(v));
  assert.deepStrictEqual([v.label, v.w, v.h], ['IMG_0001.HEIC', 640, 480]);
  assert.ok(v.left[0] > 200 && v.left[2] < 60, `left half red: ${v.left}`);
  assert.ok(v.right[2] > 200 && v.right[0] < 60, `right half blue: ${v.right}`);
  console.log(`# HEIC 640×480 in the host, first conversion with decoder load: ${v.ms} ms`);
});

test('an MP4 clip gives five frames at 1, 3, 5, 7 and 9 s', { skip }, async () => {
  const added = await session.runAsync(withFile('async (file) => { window.__clip = addVideoItem(file); return true; }'),
    fs.readFileSync(MP4).toString('base64'), 'rehearsal.mp4', 'video/mp4');
  assert.ok(!added.error, added.error);
  const clip = () => session.run(`const item = window.__clip;
    return { done: !item._extracting && item.frames.length === 5, error: !!item._loadError, labels: item.frames.map((f) => f.label),
      sizes: item.frames.map((f) => f.base64.length > 1000) };`);
  const v = await h.waitFor(async () => `the clip's five frames (now ${JSON.stringify(await clip())})`,
    async () => { const c = await clip(); return c.done || c.error ? c : null; }, 30000);
  assert.strictEqual(v.error, false, 'the clip loads (GStreamer plugins installed)');
  assert.deepStrictEqual(v.labels, ['rehearsal.mp4 @0:01', 'rehearsal.mp4 @0:03', 'rehearsal.mp4 @0:05', 'rehearsal.mp4 @0:07', 'rehearsal.mp4 @0:09']);
  assert.deepStrictEqual(v.sizes, [true, true, true, true, true]);
});

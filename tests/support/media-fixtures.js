// Media files made at test time with Debian's tools: HEIC photos (heif-enc),
// video clips (ffmpeg). Each returns a path in a fresh temporary folder, or
// null when the tool is missing. Pictures built byte by byte (JPEG, GIF),
// returned as Buffers. Also the page script that reads an image back.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-media-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));

function has(tool) {
  try {
    execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' });
    return true;
  } catch (err) {
    return false;
  }
}

// A 640 × 480 HEIC photo: the left half red, the right half blue.
function heicPhoto(name = 'IMG_0001.HEIC') {
  if (!has('heif-enc') || !has('ffmpeg')) return null;
  const png = path.join(dir, 'halves.png');
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=red:s=320x480',
    '-f', 'lavfi', '-i', 'color=c=blue:s=320x480', '-filter_complex', 'hstack', '-frames:v', '1', png]);
  const out = path.join(dir, name);
  execFileSync('heif-enc', ['-q', '90', '-o', out, png], { stdio: 'ignore' });
  return out;
}

// A real 64 × 64 HEIC photo (a few hundred bytes) whose image-size property
// claims width × height: what a hostile or broken file looks like to the
// page. Only the boxes before the media data are patched.
function heicClaiming(width, height, name = 'claims-huge.heic') {
  if (!has('heif-enc') || !has('ffmpeg')) return null;
  const png = path.join(dir, 'small.png');
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=red:s=64x64', '-frames:v', '1', png]);
  const heic = path.join(dir, 'small.heic');
  execFileSync('heif-enc', ['-q', '50', '-o', heic, png], { stdio: 'ignore' });
  const bytes = fs.readFileSync(heic);
  const headerEnd = bytes.indexOf('mdat');
  let patched = 0;
  for (let i = bytes.indexOf('ispe'); i >= 0 && i < headerEnd; i = bytes.indexOf('ispe', i + 4)) {
    bytes.writeUInt32BE(width, i + 8);
    bytes.writeUInt32BE(height, i + 12);
    patched++;
  }
  if (!patched) throw new Error('heif-enc wrote no image-size property');
  const out = path.join(dir, name);
  fs.writeFileSync(out, bytes);
  return out;
}

// A clip of `seconds` with a real duration in its header. codec: 'vp8'
// (WebM, which every browser plays) or 'h264' (MP4).
function videoClip(seconds, { codec = 'vp8', name } = {}) {
  if (!has('ffmpeg')) return null;
  const ext = codec === 'h264' ? 'mp4' : 'webm';
  const out = path.join(dir, name || `clip-${seconds}s.${ext}`);
  const enc = codec === 'h264' ? ['-c:v', 'libx264', '-pix_fmt', 'yuv420p'] : ['-c:v', 'libvpx', '-b:v', '400k'];
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `testsrc2=s=640x360:d=${seconds}:r=10`, ...enc, out]);
  return out;
}

// Size and some pixels (at fractions [fx, fy] of the width and height) of an
// image's data address, read back in the page. It runs in the page, so the
// tests pass its source text along.
const READ_BACK = async (dataUrl, points) => {
  const img = new Image();
  img.src = dataUrl;
  await img.decode();
  const c = document.createElement('canvas');
  c.width = img.naturalWidth;
  c.height = img.naturalHeight;
  const ctx = c.getContext('2d');
  ctx.drawImage(img, 0, 0);
  return {
    w: img.naturalWidth,
    h: img.naturalHeight,
    px: points.map(([fx, fy]) => Array.from(ctx.getImageData(Math.floor(fx * c.width), Math.floor(fy * c.height), 1, 1).data.slice(0, 3))),
  };
};

// A complete, decodable grey JPEG of width × height: one channel, every
// block flat. Its Huffman tables hold one 1-bit code each (DC difference 0,
// end of block), so every 8 × 8 block costs two zero bits and a 20000 × 20000
// picture fits in 1.5 MB. strayByte puts one byte that belongs to no segment
// just before the frame header, which decoders pass over.
function flatJpeg(width, height, { strayByte = false } = {}) {
  const segment = (marker, body) => {
    const out = Buffer.alloc(4 + body.length);
    out[0] = 0xff;
    out[1] = marker;
    out.writeUInt16BE(body.length + 2, 2);
    Buffer.from(body).copy(out, 4);
    return out;
  };
  const oneCodeTable = (tableClass) => [tableClass << 4, 1, ...new Array(15).fill(0), 0];
  const blocks = Math.ceil(width / 8) * Math.ceil(height / 8);
  return Buffer.concat([
    Buffer.from([0xff, 0xd8]),
    segment(0xe0, [...Buffer.from('JFIF\0'), 1, 1, 0, 0, 1, 0, 1, 0, 0]),
    segment(0xdb, [0, ...new Array(64).fill(1)]),
    Buffer.from(strayByte ? [0x2a] : []),
    segment(0xc0, [8, height >> 8, height & 255, width >> 8, width & 255, 1, 1, 0x11, 0]),
    segment(0xc4, oneCodeTable(0)),
    segment(0xc4, oneCodeTable(1)),
    segment(0xda, [1, 1, 0x00, 0, 63, 0]),
    Buffer.alloc(Math.ceil(blocks * 2 / 8)),
    Buffer.from([0xff, 0xd9]),
  ]);
}

// A GIF whose logical screen is screenW × screenH and whose one frame is
// frameW × frameH, all of it the first of two colours. Decoders widen the
// screen to the frame.
function wideFrameGif(screenW, screenH, frameW, frameH) {
  const le16 = (n) => [n & 255, n >> 8];
  // LZW with 2-bit codes: clear (4), colour 0, end (5), packed at 3 bits.
  const data = [0x44, 0x01];
  return Buffer.from([
    ...Buffer.from('GIF89a'), ...le16(screenW), ...le16(screenH), 0x80, 0, 0,
    0, 0, 0, 255, 255, 255,
    0x2c, ...le16(0), ...le16(0), ...le16(frameW), ...le16(frameH), 0,
    2, data.length, ...data, 0,
    0x3b,
  ]);
}

module.exports = { heicPhoto, heicClaiming, videoClip, flatJpeg, wideFrameGif, READ_BACK, mediaDir: dir };

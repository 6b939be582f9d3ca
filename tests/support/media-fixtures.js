// Media files made at test time with Debian's tools: HEIC photos (heif-enc),
// video clips (ffmpeg). Each returns a path in a fresh temporary folder, or
// null when the tool is missing. Also the page script that reads an image
// back.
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

module.exports = { heicPhoto, heicClaiming, videoClip, READ_BACK, mediaDir: dir };

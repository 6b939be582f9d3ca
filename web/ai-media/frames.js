// Frame preparation: every photo, video frame and reference plot reaches the
// AI service as one JPEG on white, its longer side capped. iPhone HEIC photos
// that the web view cannot decode are converted with libheif, which ships as
// two files beside the page and is loaded on first use.

const MEDIA_MAX_SIDE = 1568;
const DOC_MAX_SIDE = 2000;
const PHOTO_JPEG_QUALITY = 0.9;
const HEIC_JPEG_QUALITY = 0.92;
const HEIC_DECODER_SCRIPT = 'libheif.js';
const HEIC_DECODER_WASM = 'libheif.wasm';
const _PHOTO_EXT = /\.(jpe?g|png|gif|webp|heic|heif|bmp|tiff?|avif|svg)$/i;
const _VIDEO_EXT = /\.(mp4|mov|m4v|webm|mkv|avi|3gp|hevc)$/i;
const _HEIC_BRANDS = ['heic', 'heix', 'hevc', 'hevx', 'heim', 'heis', 'mif1', 'msf1'];

// Target size of an image whose longer side may be at most `max` pixels.
function _fitDims(width, height, max = MEDIA_MAX_SIDE) {
  const w = Math.max(1, Math.round(num(width, 1)));
  const h = Math.max(1, Math.round(num(height, 1)));
  if (w <= max && h <= max) return { w, h };
  if (w >= h) return { w: max, h: Math.max(1, Math.round(h * max / w)) };
  return { w: Math.max(1, Math.round(w * max / h)), h: max };
}

// "image", "video" or null for a file the library does not take.
function _mediaKind(file) {
  const type = String((file && file.type) || '').toLowerCase();
  const name = String((file && file.name) || '');
  if (type.startsWith('image/')) return 'image';
  if (type.startsWith('video/')) return 'video';
  if ((type === '' || type === 'application/octet-stream') && _PHOTO_EXT.test(name)) return 'image';
  if (type === '' && _VIDEO_EXT.test(name)) return 'video';
  return null;
}

// Whole minutes and two-digit seconds: 75.9 s is 1:15.
function fmtTime(seconds) {
  const s = Math.max(0, Math.floor(num(seconds, 0)));
  return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}

// A HEIC/HEIF photo by its first bytes (an ftyp box of a HEIF brand) or,
// failing that, by its name.
function _isHeic(bytes, name) {
  const head = bytes ? Array.from(bytes.subarray(0, 24), (b) => String.fromCharCode(b)).join('') : '';
  for (const brand of _HEIC_BRANDS) {
    if (head.includes('ftyp' + brand)) return true;
  }
  return /\.(heic|heif)$/i.test(String(name || ''));
}

// The name a converted HEIC photo goes by: IMG_0001.HEIC becomes IMG_0001.jpg.
function _heicJpegName(name) {
  const stem = String(name || '').replace(/\.(heic|heif|jpe?g)$/i, '');
  return (stem || 'photo') + '.jpg';
}

function _bytesToBase64(bytes) {
  let text = '';
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) text += String.fromCharCode.apply(null, bytes.subarray(i, i + step));
  return btoa(text);
}

// Decodes image bytes with the browser's own decoder: an ImageBitmap where
// the browser makes one, else a loaded <img>. Resolves to null when neither
// can read the bytes.
async function _decodeImage(blob) {
  if (typeof createImageBitmap === 'function') {
    try {
      return await createImageBitmap(blob);
    } catch (err) {
      // Some formats (SVG among them) decode only through an <img>.
    }
  }
  const url = URL.createObjectURL(blob);
  try {
    const img = new Image();
    img.decoding = 'async';
    await new Promise((resolve, reject) => {
      img.onload = resolve;
      img.onerror = reject;
      img.src = url;
    });
    if (!img.naturalWidth || !img.naturalHeight) return null;
    return img;
  } catch (err) {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}

function _sourceSize(source) {
  return {
    w: source.naturalWidth || source.videoWidth || source.width || 0,
    h: source.naturalHeight || source.videoHeight || source.height || 0,
  };
}

// Draws a decoded image or a video's current picture on white at the fitted
// size and encodes it as JPEG: { base64, mimeType, dataUrl, width, height }.
function _jpegFrom(source, max, quality) {
  const size = _sourceSize(source);
  const dims = _fitDims(size.w, size.h, max);
  const canvas = document.createElement('canvas');
  canvas.width = dims.w;
  canvas.height = dims.h;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('This browser cannot draw images.');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, dims.w, dims.h);
  ctx.drawImage(source, 0, 0, dims.w, dims.h);
  const dataUrl = canvas.toDataURL('image/jpeg', quality);
  // Let go of the pixels at once: 24 large photos would otherwise hold
  // their canvases until the collector runs.
  canvas.width = 0;
  canvas.height = 0;
  const comma = dataUrl.indexOf(',');
  return { base64: dataUrl.slice(comma + 1), mimeType: 'image/jpeg', dataUrl, width: dims.w, height: dims.h };
}

async function _readBytes(file) {
  try {
    return new Uint8Array(await file.arrayBuffer());
  } catch (err) {
    throw new Error('Couldn\'t read "' + ((file && file.name) || 'photo') + '".');
  }
}

// Why a picture is not decoded, or '' when it may be. A picture over the
// limit says its size, whatever its format; an SVG that carries a font says so.
function _imageSizeProblem(check, bytes, name) {
  if (check.ok) return '';
  if (check.why === 'large') return _imageTooLargeText(name, check.w, check.h);
  if (check.why === 'embeds') {
    return 'Couldn\'t read "' + name + '" as an image \u2014 it embeds a font or other data, not only pictures, so it was not opened. '
      + 'Save it again as a JPG or PNG, or as an SVG with its text as outlines, and try again.';
  }
  if (_isHeic(bytes, name)) return _heicFailedText(name);
  if (check.why === 'unreadable') {
    return 'Couldn\'t read "' + name + '" as an image \u2014 its size can\'t be read, so it was not opened. Save it again as a JPG or PNG and try again.';
  }
  return 'Couldn\'t read "' + name + '" as an image \u2014 use a JPG, PNG or PDF.';
}

function _imageTooLargeText(name, w, h) {
  return 'Couldn\'t read "' + name + '" as an image \u2014 at ' + w + ' \u00d7 ' + h
    + ' pixels it is over the ' + IMAGE_MAX_PIXELS / 1e6 + '-megapixel limit. Save a smaller copy and try again.';
}

function _heicFailedText(name) {
  return 'Couldn\'t convert "' + name + '" (an iPhone HEIC photo) in this browser. Open Orvane in Safari, or export it as JPEG (iPhone: Settings \u2192 Camera \u2192 Formats \u2192 Most Compatible).';
}

// One photo as the AI service takes it: a JPEG on white, longer side at most
// `max`. A HEIC photo the browser cannot decode is converted and read once more.
async function _imageFileForApi(file, max = MEDIA_MAX_SIDE, noRetry = false) {
  const name = (file && file.name) || 'photo';
  const bytes = await _readBytes(file);
  const problem = _imageSizeProblem(_imageSizeCheck(bytes), bytes, name);
  if (problem) throw new Error(problem);
  const image = await _decodeImage(new Blob([bytes], { type: file.type || '' }));
  if (image) {
    try {
      const out = _jpegFrom(image, max, PHOTO_JPEG_QUALITY);
      return { base64: out.base64, mimeType: out.mimeType, dataUrl: out.dataUrl };
    } finally {
      if (typeof image.close === 'function') image.close();
    }
  }
  if (noRetry || !_isHeic(bytes, name)) {
    throw new Error('Couldn\'t read "' + name + '" as an image \u2014 use a JPG, PNG or PDF.');
  }
  toast('Converting iPhone photo "' + name + '"\u2026', 'info', 2500);
  try {
    const jpeg = await _heicToJpeg(file, bytes);
    return await _imageFileForApi(jpeg, max, true);
  } catch (err) {
    if (err && err.pixels) throw new Error(_imageTooLargeText(name, err.pixels.w, err.pixels.h));
    throw new Error(_heicFailedText(name));
  }
}

// The decoder module, kept for the page's life once loaded. A failed load is
// forgotten so the next photo tries again.
let _heicDecoderPromise = null;

// The decoder files sit beside the page: on the web server of the hosted app
// and in the desktop host's asset table. A page opened from a file (an app
// file) has neither.
function _heicDecoderReachable() {
  return /^(https?|orvane):$/.test(location.protocol);
}

function _loadScriptOnce(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.async = true;
    script.onload = () => resolve(script);
    script.onerror = () => {
      script.remove();
      reject(new Error('The HEIC decoder could not be loaded.'));
    };
    document.head.appendChild(script);
  });
}

async function _loadHeicDecoderNow() {
  const base = new URL('.', location.href);
  if (!window.libheif) await _loadScriptOnce(new URL(HEIC_DECODER_SCRIPT, base).href);
  const factory = window.libheif;
  if (typeof factory !== 'function') throw new Error('The HEIC decoder could not be loaded.');
  const response = await fetch(new URL(HEIC_DECODER_WASM, base).href);
  if (!response.ok) throw new Error('The HEIC decoder could not be loaded (HTTP ' + response.status + ').');
  const wasmBinary = await response.arrayBuffer();
  return new Promise((resolve, reject) => {
    // With the bytes at hand the module may start before the factory returns.
    let module = null;
    let started = false;
    try {
      module = factory({
        wasmBinary,
        onRuntimeInitialized: () => {
          started = true;
          if (module) resolve(module);
        },
        onAbort: (why) => reject(new Error('The HEIC decoder stopped: ' + why)),
      });
      if (started) resolve(module);
    } catch (err) {
      reject(err);
    }
  });
}

function _loadHeicDecoder() {
  if (!_heicDecoderPromise) {
    _heicDecoderPromise = _loadHeicDecoderNow().catch((err) => {
      _heicDecoderPromise = null;
      throw err;
    });
  }
  return _heicDecoderPromise;
}

// Converts a HEIC photo to a JPEG file named after it.
async function _heicToJpeg(file, bytes) {
  if (!_heicDecoderReachable()) throw new Error('HEIC decoder needs the hosted app');
  const lib = await _loadHeicDecoder();
  const data = bytes || await _readBytes(file);
  const decoder = new lib.HeifDecoder();
  let images = [];
  try {
    images = decoder.decode(data);
    if (!images || !images.length) throw new Error('No image in the HEIC file.');
    const image = images.find((img) => img.is_primary()) || images[0];
    // The size the file declares, known before any pixel is decoded.
    const w = image.get_width();
    const h = image.get_height();
    if (!(w > 0 && h > 0) || w * h > IMAGE_MAX_PIXELS) {
      const err = new Error('The HEIC image is too large: ' + w + ' \u00d7 ' + h + ' pixels.');
      if (w > 0 && h > 0) err.pixels = { w, h };
      throw err;
    }
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    const pixels = ctx.createImageData(w, h);
    await new Promise((resolve, reject) => {
      image.display(pixels, (out) => (out ? resolve() : reject(new Error('The HEIC image could not be decoded.'))));
    });
    ctx.putImageData(pixels, 0, 0);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', HEIC_JPEG_QUALITY));
    canvas.width = 0;
    canvas.height = 0;
    if (!blob) throw new Error('The converted photo could not be encoded.');
    return new File([blob], _heicJpegName(file && file.name), { type: 'image/jpeg' });
  } finally {
    for (const image of images) {
      try { image.free(); } catch (err) { /* already released */ }
    }
    if (decoder.decoder) {
      lib.heif_context_free(decoder.decoder);
      decoder.decoder = null;
    }
  }
}

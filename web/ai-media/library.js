// The media library of the AI import dialog: the photos and videos the user
// dropped or chose, each turned into frames for the photo analyses.

const VIDEO_AUTO_FRAMES = 5;
const VIDEO_FRAME_QUALITY = 0.82;
const CAPTURE_FRAME_QUALITY = 0.85;
const VIDEO_MIN_SECONDS = 0.5;
// A seek that has not finished by then is given up (a damaged file, a codec
// that stalls); the frame is skipped rather than waited for forever.
const VIDEO_SEEK_TIMEOUT_MS = 8000;

let mediaItems = [];
let _itemIdCounter = 0;
const _mediaClearedListeners = [];

// Pending results of other analyses that depend on the library register
// here to be dropped when the library is cleared.
function onMediaCleared(listener) {
  _mediaClearedListeners.push(listener);
}

function _mediaEl(id) {
  return document.getElementById(id);
}

function _countText(n, word, suffix = 's') {
  return n + ' ' + word + (n === 1 ? '' : suffix);
}

function handleMediaFiles(event) {
  const input = event && event.target;
  if (!input || !input.files) return;
  const files = Array.from(input.files);
  input.value = '';
  handleFileList(files);
}

function _mediaDragOver(event) {
  event.preventDefault();
  event.currentTarget.classList.add('dragover');
}

function _mediaDragLeave(event) {
  event.currentTarget.classList.remove('dragover');
}

function _mediaDrop(event) {
  event.preventDefault();
  event.currentTarget.classList.remove('dragover');
  const files = event.dataTransfer ? Array.from(event.dataTransfer.files || []) : [];
  if (files.length) handleFileList(files);
}

// Photos are prepared a few at a time (the browser decodes them on other
// threads) and join the library in the order chosen, so the library, and the
// order the service sees them in, follow the choice; a dozen 12 MP photos
// decoded all at once would hold hundreds of megabytes.
const PHOTO_PREP_PARALLEL = 4;
let _prepRunning = 0;
const _prepWaiting = [];
let _mediaQueue = Promise.resolve();
// Raised by clearMedia: a photo still being prepared then is not added.
let _mediaGeneration = 0;

function _prepSlot() {
  if (_prepRunning < PHOTO_PREP_PARALLEL) {
    _prepRunning++;
    return Promise.resolve();
  }
  return new Promise((resolve) => _prepWaiting.push(resolve));
}

function _prepSlotDone() {
  const next = _prepWaiting.shift();
  if (next) next();
  else _prepRunning--;
}

function handleFileList(files) {
  const skipped = [];
  const pending = [];
  let previous = _mediaQueue;
  for (const file of Array.from(files || [])) {
    const kind = _mediaKind(file);
    if (kind === 'image') {
      const added = addImageItem(file, previous);
      pending.push(added);
      previous = added;
    } else if (kind === 'video') {
      const after = previous;
      previous = after.then(() => { addVideoItem(file); });
    } else {
      skipped.push((file && file.name) || 'file');
    }
  }
  _mediaQueue = previous.catch(() => {});
  if (skipped.length) {
    toast('Skipped ' + skipped.length + ' unsupported file' + (skipped.length > 1 ? 's' : '') + ': ' +
      skipped.slice(0, 3).join(', ') + ' \u2014 use photos (JPG/PNG/HEIC) or video (MP4/MOV)', 'err', 5000);
  }
  return previous.then(() => Promise.all(pending));
}

// Prepares a photo and adds it once `after` (the files chosen before it)
// has settled. Resolves to true, or false when the photo could not be used.
async function addImageItem(file, after = null) {
  const id = ++_itemIdCounter;
  const generation = _mediaGeneration;
  let prepared = null;
  let failure = null;
  await _prepSlot();
  try {
    prepared = await _imageFileForApi(file);
  } catch (err) {
    failure = err;
  } finally {
    _prepSlotDone();
  }
  if (after) await after.catch(() => {});
  if (generation !== _mediaGeneration) return false;
  if (failure) {
    toast((failure && failure.message) || String(failure), 'err', 8000);
    return false;
  }
  const name = String(file.name || 'photo');
  mediaItems.push({
    id, name, type: 'image', videoURL: null, videoEl: null, duration: 0,
    frames: [{ base64: prepared.base64, mimeType: prepared.mimeType, thumb: prepared.dataUrl, label: name }],
  });
  renderMediaLibrary();
  return true;
}

function addVideoItem(file) {
  const id = ++_itemIdCounter;
  const name = String(file.name || 'video');
  const videoURL = URL.createObjectURL(file);
  const videoEl = document.createElement('video');
  videoEl.muted = true;
  videoEl.playsInline = true;
  videoEl.setAttribute('playsinline', '');
  videoEl.preload = 'metadata';
  const item = {
    id, name, type: 'video', frames: [], videoURL, videoEl, duration: 0,
    _extractRun: 0, _loadError: false, _extracting: false, _metaPending: true,
  };
  mediaItems.push(item);
  videoEl.addEventListener('loadedmetadata', () => {
    if (!mediaItems.includes(item)) return;
    item._metaPending = false;
    item.duration = videoEl.duration;
    autoExtractFrames(item, VIDEO_AUTO_FRAMES, () => renderMediaLibrary());
    renderMediaLibrary();
  }, { once: true });
  videoEl.addEventListener('error', () => {
    if (!mediaItems.includes(item)) return;
    console.warn('Video failed to load:', name);
    item._metaPending = false;
    item._extracting = false;
    item.frames = [];
    item._loadError = true;
    renderMediaLibrary();
  }, { once: true });
  videoEl.src = videoURL;
  renderMediaLibrary();
  return item;
}

// Seeks and waits until the picture at that time can be drawn.
function _seekVideo(video, time, timeoutMs = VIDEO_SEEK_TIMEOUT_MS) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      video.removeEventListener('seeked', onSeeked);
      reject(new Error('seek timed out'));
    }, timeoutMs);
    function onSeeked() {
      clearTimeout(timer);
      resolve();
    }
    video.addEventListener('seeked', onSeeked, { once: true });
    video.currentTime = time;
  });
}

function _videoFrame(item, time, quality) {
  const out = _jpegFrom(item.videoEl, MEDIA_MAX_SIDE, quality);
  return { base64: out.base64, mimeType: out.mimeType, thumb: out.dataUrl, label: item.name + ' @' + fmtTime(time) };
}

// The times of `count` evenly spaced frames: the middle of each of `count`
// equal stretches of the video.
function _frameTimes(duration, count) {
  const times = [];
  for (let k = 0; k < count; k++) times.push(duration * (k + 0.5) / count);
  return times;
}

function autoExtractFrames(item, count, done) {
  const finish = () => { if (done) done(); };
  if (!item || !item.videoEl || !Number.isFinite(item.duration) || item.duration < VIDEO_MIN_SECONDS) {
    if (item) item._extracting = false;
    finish();
    return;
  }
  const run = (item._extractRun || 0) + 1;
  item._extractRun = run;
  item.frames = [];
  item._extracting = true;
  (async () => {
    for (const time of _frameTimes(item.duration, count)) {
      if (item._extractRun !== run) return;
      try {
        await _seekVideo(item.videoEl, time);
      } catch (err) {
        continue;
      }
      if (item._extractRun !== run) return;
      try {
        item.frames.push(_videoFrame(item, time, VIDEO_FRAME_QUALITY));
      } catch (err) {
        // A picture that cannot be drawn is left out; the others still count.
      }
    }
    if (item._extractRun !== run) return;
    item._extracting = false;
    finish();
  })();
}

function _itemById(id) {
  return mediaItems.find((it) => it.id === Number(id)) || null;
}

function captureFrameFromItem(id) {
  const item = _itemById(id);
  if (!item || !item.videoEl) return;
  if (item.videoEl.readyState < 2 || !item.videoEl.videoWidth) {
    toast('The video is not ready yet \u2014 move the scrub bar first.', 'info', 3000);
    return;
  }
  try {
    item.frames.push(_videoFrame(item, item.videoEl.currentTime, CAPTURE_FRAME_QUALITY));
  } catch (err) {
    toast('Couldn\u2019t capture this frame.', 'err', 4000);
    return;
  }
  renderMediaLibrary();
}

function scrubItem(id, percent) {
  const item = _itemById(id);
  if (!item || !item.videoEl || !Number.isFinite(item.duration) || item.duration <= 0) return;
  item.videoEl.currentTime = _clamp(num(percent, 0), 0, 100) / 100 * item.duration;
  const label = _mediaEl('scrubTime_' + item.id);
  if (label) label.textContent = fmtTime(item.videoEl.currentTime) + ' / ' + fmtTime(item.duration);
}

function reExtractFrames(id) {
  const item = _itemById(id);
  if (!item || !item.videoEl) return;
  autoExtractFrames(item, VIDEO_AUTO_FRAMES, () => renderMediaLibrary());
  renderMediaLibrary();
}

// Stops any extraction of the item and lets go of its file.
function _releaseItem(item) {
  item._extractRun = (item._extractRun || 0) + 1;
  item._extracting = false;
  if (item.videoURL) URL.revokeObjectURL(item.videoURL);
  item.videoURL = null;
  if (item.videoEl) {
    item.videoEl.removeAttribute('src');
    try { item.videoEl.load(); } catch (err) { /* nothing loaded */ }
  }
}

function removeMediaItem(id) {
  const item = _itemById(id);
  if (!item) return;
  _releaseItem(item);
  mediaItems = mediaItems.filter((it) => it !== item);
  renderMediaLibrary();
}

function addMoreMedia() {
  const input = _mediaEl('addMoreInput');
  if (input) input.click();
}

function clearPhoto() {
  clearMedia();
}

function clearMedia() {
  for (const item of mediaItems) _releaseItem(item);
  mediaItems = [];
  _mediaGeneration++;
  detectedMics = [];
  detectedLayout = [];
  renderMediaLibrary();
  resetAiStatus();
  for (const listener of _mediaClearedListeners) listener();
}

function getAllFrames() {
  return mediaItems.flatMap((item) => item.frames);
}

// Up to n frames, round-robin across the items that have frames: every
// source's first frame, then every source's second, and so on.
function sampleFrames(n) {
  const sources = mediaItems.filter((item) => item.frames.length);
  const out = [];
  for (let k = 0; out.length < n; k++) {
    let took = false;
    for (const item of sources) {
      if (out.length >= n) break;
      if (k < item.frames.length) {
        out.push({ ...item.frames[k], sourceName: item.name });
        took = true;
      }
    }
    if (!took) break;
  }
  return out;
}

function _frameCount() {
  return mediaItems.reduce((sum, item) => sum + item.frames.length, 0);
}

function _mediaNode(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function _mediaButton(text, title, onClick, className = 'media-btn') {
  const btn = _mediaNode('button', className, text);
  btn.type = 'button';
  if (title) btn.title = title;
  btn.addEventListener('click', onClick);
  return btn;
}

// What a video row shows while it has no frames.
function _noFramesText(item) {
  if (item._loadError) return 'Video failed to load \u2014 this browser cannot play it; try MP4 or MOV.';
  if (item._metaPending || item._extracting) return 'Extracting frames\u2026';
  return 'No frames \u2014 use Capture';
}

function _mediaRow(item) {
  const row = _mediaNode('div', 'media-item');
  row.dataset.itemId = String(item.id);
  const head = _mediaNode('div', 'media-item-head');
  const title = _mediaNode('div', 'media-item-name', item.name);
  title.title = item.name;
  head.appendChild(title);
  head.appendChild(_mediaButton('\u2715', 'Remove', () => removeMediaItem(item.id), 'media-remove'));
  row.appendChild(head);
  row.appendChild(_mediaNode('div', 'media-item-meta',
    item.type === 'video' ? '\uD83C\uDFAC Video \u00B7 ' + item.frames.length + ' frames' : '\uD83D\uDDBC Image'));
  const strip = _mediaNode('div', 'media-thumbs');
  if (item.frames.length) {
    for (const frame of item.frames) {
      const img = _mediaNode('img', 'media-thumb');
      img.loading = 'lazy';
      img.alt = frame.label;
      img.title = frame.label;
      img.src = frame.thumb;
      strip.appendChild(img);
    }
  } else if (item.type === 'video') {
    strip.appendChild(_mediaNode('div', 'media-placeholder' + (item._loadError ? ' media-error' : ''), _noFramesText(item)));
  }
  row.appendChild(strip);
  if (item.type === 'video') {
    const controls = _mediaNode('div', 'media-controls');
    controls.appendChild(_mediaNode('span', 'media-scrub-label', 'Scrub:'));
    const range = document.createElement('input');
    range.type = 'range';
    range.min = '0';
    range.max = '100';
    range.value = '0';
    range.setAttribute('aria-label', 'Position in ' + item.name);
    range.addEventListener('input', () => scrubItem(item.id, range.value));
    controls.appendChild(range);
    const time = _mediaNode('span', 'media-scrub-time',
      '0:00 / ' + (Number.isFinite(item.duration) ? fmtTime(item.duration) : '?'));
    time.id = 'scrubTime_' + item.id;
    controls.appendChild(time);
    controls.appendChild(_mediaButton('\uD83D\uDCF7 Capture', 'Add the picture now shown as a frame', () => captureFrameFromItem(item.id)));
    controls.appendChild(_mediaButton('\u26A1 Re-extract', 'Replace the frames with five evenly spaced ones', () => reExtractFrames(item.id)));
    row.appendChild(controls);
  }
  return row;
}

// Tabs whose Analyse button follows the library (and is left alone while
// that tab analyses).
const _FRAME_TABS = ['mics', 'layout', 'sketch'];

function renderMediaLibrary() {
  const drop = _mediaEl('dropZone');
  const library = _mediaEl('mediaLibrary');
  const grid = _mediaEl('mediaGrid');
  const frames = _frameCount();
  const hasItems = mediaItems.length > 0;
  // The documents and brief tabs show neither (setVisionMode keeps that).
  const mediaTab = visionMode !== 'docs' && visionMode !== 'brief';
  if (drop) drop.hidden = hasItems || !mediaTab;
  if (library) {
    library.dataset.items = hasItems ? '1' : '0';
    library.hidden = !hasItems || !mediaTab;
  }
  const label = _mediaEl('mediaLibraryLabel');
  if (label) label.textContent = _countText(mediaItems.length, 'source') + ' \u00B7 ' + _countText(frames, 'frame');
  const badge = _mediaEl('totalFramesBadge');
  if (badge) badge.textContent = _countText(frames, 'frame') + ' ready';
  for (const tab of _FRAME_TABS) {
    const btn = _mediaEl('btnAnalyse-' + tab);
    const status = _mediaEl('aiStatus-' + tab);
    if (btn && !(status && status.classList.contains('thinking'))) btn.disabled = frames === 0;
  }
  if (!grid) return;
  grid.replaceChildren();
  if (!hasItems) {
    grid.appendChild(_mediaNode('div', 'media-empty', 'No media added yet'));
    return;
  }
  for (const item of mediaItems) grid.appendChild(_mediaRow(item));
}

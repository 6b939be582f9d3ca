// What the two photo analyses share: the stage frame they describe to the
// service, the scale cues, and reading numbers out of an answer.

// Reference sizes and perspective cues for judging distance in a photo.
const SCALE_CALIBRATION = [
  'SCALE CALIBRATION (reference sizes in feet):',
  '- Music stand 3.5–4 ft tall, desk about 1.6 ft wide.',
  '- Seated player head 4–4.5 ft; standing player 5.5–6 ft.',
  '- Chair seat about 1.5 ft, chair back about 3 ft.',
  '- Conductor podium 1–1.3 ft tall and about 3 ft square.',
  '- Riser step about 0.67 ft (8 in) tall and 2 ft deep — count riser steps for depth.',
  '- Timpani kettle about 2.5 ft across and 2.5–3 ft tall.',
  '- Standing double bass about 6 ft.',
  '- Tall boom stand 8–14 ft; short or spot stand 3–6 ft; flown mic 12–28 ft.',
  'PERSPECTIVE (single photo taken from the house):',
  '- Higher in the frame means further upstage, i.e. larger Z.',
  '- A stand at the back looks about half as tall as one at the front.',
  '- Converging stage-edge, riser and floor lines give the depth axis; each row\u2019s Z follows its riser step.',
  '- X follows the horizontal position; correct it when the podium is off-centre.',
  '- A mic hanging on a thin cable with no stand base is flown: 12–28 ft high wherever its capsule appears.',
].join('\n');

// Most items an answer may add to the session at once.
const DETECTED_MICS_MAX = 128;
const DETECTED_CHAIRS_MAX = 200;

// The number at the start of a value: 12 for 12, "12" or "12ft"; NaN when
// there is none. 0 is a number like any other.
function _leadNumber(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : NaN;
  if (typeof value !== 'string') return NaN;
  const m = /^\s*([+-]?(?:\d+(?:\.\d*)?|\.\d+))/.exec(value);
  return m ? parseFloat(m[1]) : NaN;
}

function _limitedNumber(value, fallback, lo, hi) {
  const n = _leadNumber(value);
  return _clamp(Number.isFinite(n) ? n : fallback, lo, hi);
}

// Half a stage width written as a whole number, halves away from zero.
function _roundAway(v) {
  return Math.sign(v) * Math.round(Math.abs(v));
}

// Image blocks of the request client for a list of frames.
function _frameBlocks(frames) {
  return frames.map((f) => ({ type: 'image', source: { type: 'base64', media_type: f.mimeType, data: f.base64 } }));
}

// "Image 1: \"a.jpg\", Image 2: \"clip.mp4\""
function _imageList(frames) {
  return frames.map((f, i) => 'Image ' + (i + 1) + ': "' + (f.sourceName || f.label || '') + '"').join(', ');
}

// An answer's list under `key`, or an empty list when it has none.
function _answerList(answer, key) {
  if (!_isRecordLike(answer) || !_has(answer, key)) return [];
  const list = answer[key];
  return Array.isArray(list) ? list : [];
}

// The ids of a set of progress dots: index -> element id.
function _progressDots(tab, dots) {
  const indicator = document.getElementById('passIndicator-' + tab);
  if (!indicator) return null;
  let box = document.getElementById('batchDotsContainer-' + tab);
  if (!box) {
    box = document.createElement('div');
    box.id = 'batchDotsContainer-' + tab;
    box.className = 'batch-dots';
    indicator.replaceChildren(box);
  }
  box.style.display = 'flex';
  box.replaceChildren();
  for (const dot of dots) {
    const el = document.createElement('span');
    el.className = 'batch-dot' + (dot.apart ? ' batch-dot-apart' : '');
    el.id = dot.id;
    el.title = dot.label;
    const label = document.createElement('span');
    label.className = 'batch-dot-label';
    label.textContent = dot.label;
    el.appendChild(label);
    box.appendChild(el);
  }
  return box;
}

function _setDot(id, state) {
  const el = document.getElementById(id);
  if (!el) return;
  el.classList.remove('active', 'done', 'failed');
  if (state) el.classList.add(state);
}

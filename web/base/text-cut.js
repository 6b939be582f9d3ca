// Cutting a text to a length limit. Limits count UTF-16 code units, as the
// page's text fields and stored texts always have, but a cut never falls
// inside a character: not between the halves of a surrogate pair (an emoji
// would become "�"), and not inside a cluster the reader sees as one
// character (a flag, an accented letter made of two code points, an emoji
// with a skin tone or joined by zero-width joiners). The text is cut before
// that character instead, so it may come out a little shorter than the limit.

// How far back from the limit the clusters are looked for: the longest
// cluster a text may lose whole at a cut.
const _TEXT_CUT_LOOKBACK = 64;

let _graphemeSegmenter;
function _graphemes() {
  if (_graphemeSegmenter === undefined) {
    try {
      _graphemeSegmenter = typeof Intl === 'object' && typeof Intl.Segmenter === 'function'
        ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;
    } catch (e) {
      _graphemeSegmenter = null;
    }
  }
  return _graphemeSegmenter;
}

// Code points that continue the character before them, for engines without
// grapheme segmentation: combining marks, joiners, variation selectors, skin
// tones and emoji tag characters.
const _TEXT_CUT_EXTEND = /^(?:\p{M}|\u200c|\u200d|[\ufe00-\ufe0f]|[\u{1f3fb}-\u{1f3ff}]|[\u{e0020}-\u{e007f}])/u;

const _isLowSurrogate = (c) => c >= 0xdc00 && c <= 0xdfff;
const _isRegionalIndicator = (s, i) => s.charCodeAt(i) === 0xd83c && s.charCodeAt(i + 1) >= 0xdde6 && s.charCodeAt(i + 1) <= 0xddff;

// Where a text may be cut at or before `max` code units (0 < max < length).
function _textCutAt(s, max) {
  const seg = _graphemes();
  const from = Math.max(0, max - _TEXT_CUT_LOOKBACK);
  if (seg) {
    // Clusters are read from a window that starts on a whole code point and
    // before any run of flag letters, whose pairs count from the run's start.
    let start = from;
    if (start > 0 && _isLowSurrogate(s.charCodeAt(start))) start -= 1;
    while (start >= 2 && _isRegionalIndicator(s, start - 2)) start -= 2;
    let cut = start;
    for (const { index } of seg.segment(s.slice(start, Math.min(s.length, max + 2)))) {
      if (start + index > max) break;
      cut = start + index;
    }
    if (cut > start) return cut;
  } else {
    let cut = max;
    const continues = (i) => _isLowSurrogate(s.charCodeAt(i)) || s.charCodeAt(i - 1) === 0x200d || _TEXT_CUT_EXTEND.test(s.slice(i, i + 2));
    while (cut > from && continues(cut)) cut -= 1;
    if (cut > from || from === 0) return cut;
  }
  // One character longer than the lookback: cut between code points.
  return _isLowSurrogate(s.charCodeAt(max)) ? max - 1 : max;
}

// `text` (null and undefined read as empty) cut to at most `max` code units
// between whole characters.
function _cutText(text, max) {
  const s = text === null || text === undefined ? '' : String(text);
  if (s.length <= max) return s;
  if (!(max > 0)) return '';
  let cut = _textCutAt(s, max);
  // A text that is one long character keeps its whole code points.
  if (cut === 0) cut = _isLowSurrogate(s.charCodeAt(max)) ? max - 1 : max;
  return s.slice(0, cut);
}

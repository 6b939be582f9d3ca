// The coordinate read-out over the lower left corner of the stage, and how it
// keeps clear of the add-mic hint.
//
// Names and colours shown here come from sessions, halls and links, so the
// read-out is built from text parts (textContent) rather than markup; only
// the fixed idle text is markup.

let _coordLastKey = null;
let _coordLenBucket = -1;
let _coordHoldMinW = 0; // widest read-out during the current drag, px


function idleCoordHTML() {
  const w = getStageW();
  const d = getStageD();
  const size = useMetric
    ? (w * 0.3048).toFixed(1) + ' m × ' + (d * 0.3048).toFixed(1) + ' m'
    : Math.round(w) + '′ × ' + Math.round(d) + '′';
  return 'Stage <b>' + size + '</b>';
}

// Text parts for "name  position" read-outs of a dragged or nudged item: the
// name in the item's colour, then the position in bold.
function coordItemParts(name, color, position) {
  return [{ text: String(name == null ? '' : name), color }, { text: '\u00a0 ' }, { text: String(position), bold: true }];
}

function _coordDragging() {
  return (!!draggingMic) ||
    (!!draggingInst);
}

function _fillCoord(el, content) {
  if (typeof content === 'string') {
    // Fixed texts and numbers only (the idle text, position tags).
    el.innerHTML = content;
    return;
  }
  el.textContent = '';
  for (const part of content) {
    if (!part) continue;
    const node = part.bold ? document.createElement('b') : document.createElement('span');
    node.textContent = String(part.text == null ? '' : part.text);
    if (_isMicColor(part.color)) node.style.color = part.color;
    el.appendChild(node);
  }
}

// content: markup built from fixed texts, or a list of parts
// {text, color, bold} whose texts are shown as plain text.
function setCoordDisplay(content) {
  const key = typeof content === 'string' ? 's:' + content : 'p:' + JSON.stringify(content || []);
  if (key === _coordLastKey) return;
  _coordLastKey = key;
  const el = _stageEl('coordDisplay');
  if (!el) return;
  _fillCoord(el, typeof content === 'string' ? content : (content || []));
  if (_coordDragging()) {
    const w = el.offsetWidth || 0;
    if (w > _coordHoldMinW) {
      _coordHoldMinW = w;
      el.style.minWidth = w + 'px';
    }
  } else if (_coordHoldMinW) {
    _releaseCoordHold();
  }
  const bucket = Math.floor((key.length - 2) / 8);
  if (bucket !== _coordLenBucket) {
    _coordLenBucket = bucket;
    // While the page is still being parsed the stage is not sized yet, and
    // sizing it checks the overlap; measuring here would lay the whole page
    // out before its first frame, fonts still missing.
    if (document.readyState !== 'loading') _avoidHintOverlap();
  }
}

function _releaseCoordHold() {
  _coordHoldMinW = 0;
  const el = _stageEl('coordDisplay');
  if (el) el.style.removeProperty('min-width');
}

function _rectsNear(a, b) {
  const gapX = Math.max(a.left - b.right, b.left - a.right);
  const gapY = Math.max(a.top - b.bottom, b.top - a.bottom);
  return gapX < 10 && gapY < 4;
}

// Makes the add-mic hint compact, then raised, while it would touch the
// read-out. During a drag it only ever gets more out of the way.
function _avoidHintOverlap() {
  try {
    const hint = document.querySelector('.add-mic-hint');
    const cd = _stageEl('coordDisplay');
    if (!hint || !cd) return;
    const overlap = () => {
      const a = hint.getBoundingClientRect();
      const b = cd.getBoundingClientRect();
      if (!(a.width > 0) || !(b.width > 0)) return false;
      if (getComputedStyle(hint).display === 'none' || getComputedStyle(cd).display === 'none') return false;
      return _rectsNear(a, b);
    };
    const cls = hint.classList;
    if (_coordDragging() && (cls.contains('hint-compact') || cls.contains('hint-raised'))) {
      if (overlap()) { cls.add('hint-compact'); cls.add('hint-raised'); }
      return;
    }
    cls.remove('hint-compact', 'hint-raised');
    if (overlap()) {
      cls.add('hint-compact');
      if (overlap()) cls.add('hint-raised');
    }
  } catch (err) { /* layout queries can fail while the page tears down */ }
}

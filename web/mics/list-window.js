// The long lists of the side panel (the Mic List cards, the Input List rows)
// are built only where they can be seen. A list of up to LIST_WINDOW.whole
// items is built whole, in one go. A longer one holds the items in and near
// the visible part of the panel that scrolls it; the room of the others is
// kept above and below them (the list's "pads"), so that the scroll bar stands
// as it would with every item in place. Scrolling, resizing, showing the tab
// and moving the keyboard focus build the items that come into view and drop
// those far from it. Item heights are measured as items are built; an item
// not built yet counts as high as the average of those measured.

const LIST_WINDOW = Object.freeze({
  // Lists up to this length are built whole, as the markup of every item.
  whole: 200,
  // Items built while the list cannot be seen (its tab is hidden).
  hidden: 40,
  // Built beyond the visible part, above and below, in pixels.
  overscanMin: 600,
  overscanMax: 1200,
  // Items kept built on each side of the one holding the keyboard focus,
  // so that Tab and Shift+Tab always find the next one.
  focusMargin: 3,
  // A focused item farther than this from the visible part is let go.
  focusReach: 60,
});

const _listWindows = [];
let _listWindowFrame = 0;
let _listWindowEventsOn = false;
let _listSizeObserver = null;
let _listShowObserver = null;
// 'next' or 'back' while the browser moves the focus for a Tab key press.
let _listTabWay = null;
let _listTabTimer = null;

// def: id (the element holding the items), estimate (px, before anything is
// measured), setPads(box, before, after) and clearPads(box), focusable (the
// selector of what Tab stops at inside an item).
function _listWindow(def) {
  const w = {
    def, box: null, items: [], html: null, whole: true, from: 0, to: 0, before: 0, after: 0,
    sizes: new WeakMap(), sum: 0, count: 0, width: -1,
  };
  _listWindows.push(w);
  return w;
}

function _listWindowBox(w) {
  return document.getElementById(w.def.id);
}

function _listWindowEstimate(w) {
  return w.count ? w.sum / w.count : w.def.estimate;
}

function _listWindowSize(w, item) {
  const s = w.sizes.get(item);
  return s === undefined ? _listWindowEstimate(w) : s;
}

// Shows `items` (each as `html(item)`), keeping what the user looks at in
// place when the same items are shown again.
function _listWindowShow(w, items, html) {
  const box = _listWindowBox(w);
  if (!box) return;
  if (items.length <= LIST_WINDOW.whole) {
    _listWindowReset(w, box);
    w.items = items;
    w.html = html;
    w.to = items.length;
    box.innerHTML = items.map(html).join('');
    return;
  }
  let anchor = null;
  if (!w.whole && w.box === box) {
    const view = _listView(box);
    if (view) {
      _listWindowMeasure(w, box);
      anchor = _listWindowAnchor(w, box, view);
    }
  }
  _listWindowInstall(w, box);
  w.whole = false;
  w.items = items;
  w.html = html;
  box.classList.add('windowed');
  _listWindowFill(w, box, { rebuild: true, anchor });
}

// Back to a list built whole (or to a message in its place): no pads.
function _listWindowReset(w, box) {
  if (!w.whole) {
    w.whole = true;
    w.def.clearPads(box);
    box.classList.remove('windowed');
  }
  w.items = [];
  w.from = 0;
  w.to = 0;
  w.before = 0;
  w.after = 0;
}

// What the user can see of `box`, in viewport coordinates, and the element
// that scrolls it (null: the page itself); null while it cannot be seen.
function _listView(box) {
  if (!box.isConnected) return null;
  const rect = box.getBoundingClientRect();
  if (!rect.width && !rect.height) return null;
  let top = 0;
  let bottom = window.innerHeight || document.documentElement.clientHeight || 0;
  let scroller = null;
  for (let el = box.parentElement; el && el !== document.body && el !== document.documentElement; el = el.parentElement) {
    const overflow = getComputedStyle(el).overflowY;
    if (overflow === 'visible') continue;
    const r = el.getBoundingClientRect();
    top = Math.max(top, r.top + el.clientTop);
    bottom = Math.min(bottom, r.top + el.clientTop + el.clientHeight);
    if (!scroller && (overflow === 'auto' || overflow === 'scroll')) scroller = el;
  }
  if (bottom <= top) return null;
  return { top, bottom, scroller };
}

// Records the heights of the items built (from one item's top to the next).
function _listWindowMeasure(w, box) {
  const nodes = box.children;
  if (w.whole || !nodes.length) return;
  const width = box.clientWidth;
  if (width !== w.width) {
    w.sizes = new WeakMap();
    w.sum = 0;
    w.count = 0;
    w.width = width;
  }
  const rects = [];
  for (const node of nodes) rects.push(node.getBoundingClientRect());
  let gap = 0;
  if (rects.length > 1) gap = Math.max(0, rects[1].top - rects[0].bottom);
  for (let k = 0; k < rects.length; k++) {
    const item = w.items[w.from + k];
    if (item === undefined) break;
    const size = k + 1 < rects.length ? rects[k + 1].top - rects[k].top : rects[k].height + gap;
    if (!(size > 0)) continue;
    const old = w.sizes.get(item);
    if (old === undefined) {
      w.count++;
      w.sum += size;
    } else {
      w.sum += size - old;
    }
    w.sizes.set(item, size);
  }
}

// The first item in view and where it stands.
function _listWindowAnchor(w, box, view) {
  const nodes = box.children;
  for (let k = 0; k < nodes.length; k++) {
    const r = nodes[k].getBoundingClientRect();
    if (r.bottom > view.top) return w.items[w.from + k] === undefined ? null : { item: w.items[w.from + k], top: r.top };
  }
  return null;
}

// The item of the list that holds the keyboard focus, or -1.
function _listWindowFocusIndex(w, box) {
  let el = document.activeElement;
  if (!el || el === box || !box.contains(el)) return -1;
  while (el.parentElement && el.parentElement !== box) el = el.parentElement;
  const k = Array.prototype.indexOf.call(box.children, el);
  return k < 0 ? -1 : w.from + k;
}

// The items [from, to) that cover the list's pixels [a, b) (measured from
// the top of its first item), and the room of those before and after.
function _listWindowSpan(w, a, b) {
  const n = w.items.length;
  let y = 0;
  let from = -1;
  let to = n;
  for (let i = 0; i < n; i++) {
    const s = _listWindowSize(w, w.items[i]);
    if (from < 0 && y + s > a) from = i;
    if (y >= b) {
      to = i;
      break;
    }
    y += s;
  }
  if (from < 0) from = n;
  if (to <= from) {
    from = Math.max(0, Math.min(from, n - 1));
    to = Math.min(n, from + 1);
  }
  return { from, to };
}

function _listWindowPads(w, box) {
  let before = 0;
  let after = 0;
  for (let i = 0; i < w.from; i++) before += _listWindowSize(w, w.items[i]);
  for (let i = w.to; i < w.items.length; i++) after += _listWindowSize(w, w.items[i]);
  before = Math.round(before);
  after = Math.round(after);
  if (before !== w.before || after !== w.after) {
    w.before = before;
    w.after = after;
    w.def.setPads(box, before, after);
  }
}

function _listWindowHtml(w, a, b) {
  let html = '';
  for (let i = a; i < b; i++) html += w.html(w.items[i]);
  return html;
}

// Builds items [from, to): whole (`rebuild`, or when nothing built is kept),
// or by dropping and adding items at the two ends.
function _listWindowBuild(w, box, from, to, rebuild) {
  if (rebuild || to <= w.from || from >= w.to || !box.firstElementChild) {
    box.innerHTML = _listWindowHtml(w, from, to);
  } else {
    for (let i = w.from; i < from; i++) box.firstElementChild.remove();
    for (let i = to; i < w.to; i++) box.lastElementChild.remove();
    if (from < w.from) box.insertAdjacentHTML('afterbegin', _listWindowHtml(w, from, w.from));
    if (to > w.to) box.insertAdjacentHTML('beforeend', _listWindowHtml(w, w.to, to));
  }
  w.from = from;
  w.to = to;
}

function _scrollListBy(scroller, dy) {
  if (scroller) scroller.scrollTop += dy;
  else window.scrollBy(0, dy);
}

// Brings the built items in line with what can be seen. opts.rebuild: the
// items changed, build them all anew; opts.anchor: an item (and where it
// stood) to keep in place.
function _listWindowFill(w, box, opts = {}) {
  let rebuild = !!opts.rebuild;
  let anchor = opts.anchor || null;
  const n = w.items.length;
  for (let pass = 0; pass < 4; pass++) {
    const view = _listView(box);
    if (!view) {
      if (rebuild || !box.firstElementChild) _listWindowBuild(w, box, 0, Math.min(n, LIST_WINDOW.hidden), true);
      _listWindowPads(w, box);
      return;
    }
    if (!rebuild) {
      _listWindowMeasure(w, box);
      if (!anchor) anchor = _listWindowAnchor(w, box, view);
    }
    const first = box.firstElementChild;
    const origin = first ? first.getBoundingClientRect().top - w.before
      : box.getBoundingClientRect().top + (parseFloat(getComputedStyle(box).paddingTop) || 0) - w.before;
    const height = view.bottom - view.top;
    const over = Math.min(LIST_WINDOW.overscanMax, Math.max(LIST_WINDOW.overscanMin, height));
    let { from, to } = _listWindowSpan(w, view.top - origin - over, view.bottom - origin + over);
    const focus = rebuild ? -1 : _listWindowFocusIndex(w, box);
    if (focus >= 0 && focus >= from - LIST_WINDOW.focusReach && focus < to + LIST_WINDOW.focusReach) {
      from = Math.min(from, Math.max(0, focus - LIST_WINDOW.focusMargin));
      to = Math.max(to, Math.min(n, focus + LIST_WINDOW.focusMargin + 1));
    }
    if (!rebuild && from === w.from && to === w.to) {
      _listWindowPads(w, box);
      return;
    }
    _listWindowBuild(w, box, from, to, rebuild);
    rebuild = false;
    _listWindowMeasure(w, box);
    _listWindowPads(w, box);
    if (anchor) {
      const i = w.items.indexOf(anchor.item);
      if (i >= w.from && i < w.to) {
        const dy = box.children[i - w.from].getBoundingClientRect().top - anchor.top;
        if (Math.abs(dy) >= 0.5) _scrollListBy(view.scroller, dy);
      }
      anchor = null;
    }
    // Built far enough? (Items measured other than guessed move the rest.)
    const now = _listView(box);
    if (!now || !box.firstElementChild) return;
    const top = box.firstElementChild.getBoundingClientRect().top;
    const bottom = box.lastElementChild.getBoundingClientRect().bottom;
    if ((w.from === 0 || top <= now.top) && (w.to === n || bottom >= now.bottom)) return;
  }
}

// Builds the items around `index` whatever is in view (the focus is about to
// go there and the browser then scrolls to it).
function _listWindowAround(w, box, index) {
  const n = w.items.length;
  const half = Math.floor(LIST_WINDOW.hidden / 2);
  const from = Math.max(0, Math.min(index - half, n - LIST_WINDOW.hidden));
  _listWindowBuild(w, box, from, Math.min(n, from + LIST_WINDOW.hidden), true);
  _listWindowMeasure(w, box);
  _listWindowPads(w, box);
}

// Tab into a list from outside goes to its first item, Shift+Tab to its
// last, wherever the list is scrolled: as if every item were there. Inside
// the list, the items next to the focused one are always built.
function _listWindowFocus(w, box, e) {
  if (w.whole) return;
  const outside = !e.relatedTarget || !box.contains(e.relatedTarget);
  const n = w.items.length;
  if (outside && _listTabWay === 'next' && w.from > 0) {
    _listWindowAround(w, box, 0);
    const target = box.querySelector(w.def.focusable);
    if (target) target.focus();
    return;
  }
  if (outside && _listTabWay === 'back' && w.to < n) {
    _listWindowAround(w, box, n - 1);
    const all = box.querySelectorAll(w.def.focusable);
    if (all.length) all[all.length - 1].focus();
    return;
  }
  _listWindowFill(w, box);
}

function _listWindowTabKey(e) {
  if (e.key !== 'Tab' || e.ctrlKey || e.altKey || e.metaKey) return;
  _listTabWay = e.shiftKey ? 'back' : 'next';
  clearTimeout(_listTabTimer);
  // The focus moves in the same task as the key press.
  _listTabTimer = setTimeout(() => { _listTabWay = null; }, 0);
}

function _listWindowSoon() {
  if (_listWindowFrame) return;
  _listWindowFrame = requestAnimationFrame(() => {
    _listWindowFrame = 0;
    for (const w of _listWindows) {
      if (!w.whole && w.box && w.box.isConnected) _listWindowFill(w, w.box);
    }
  });
}

function _onListScroll(e) {
  const t = e.target;
  if (t === document || t === document.documentElement || t === document.body) {
    _listWindowSoon();
    return;
  }
  if (!t || typeof t.contains !== 'function') return;
  for (const w of _listWindows) {
    if (!w.whole && w.box && t.contains(w.box)) {
      _listWindowSoon();
      return;
    }
  }
}

// The listeners of a windowed list, added the first time a list is long.
function _listWindowInstall(w, box) {
  if (w.box === box) return;
  w.box = box;
  box.addEventListener('focusin', (e) => _listWindowFocus(w, box, e));
  if (!_listWindowEventsOn) {
    _listWindowEventsOn = true;
    document.addEventListener('scroll', _onListScroll, { capture: true, passive: true });
    document.addEventListener('keydown', _listWindowTabKey, true);
    window.addEventListener('resize', _listWindowSoon);
    if (typeof ResizeObserver === 'function') _listSizeObserver = new ResizeObserver(_listWindowSoon);
    if (typeof IntersectionObserver === 'function') _listShowObserver = new IntersectionObserver(_listWindowSoon);
  }
  // Shown (a tab switched to) or resized (the panel, the window): build
  // what has come into view.
  if (_listShowObserver) _listShowObserver.observe(box);
  if (_listSizeObserver) {
    for (let el = box.parentElement; el && el !== document.body; el = el.parentElement) {
      const overflow = getComputedStyle(el).overflowY;
      if (overflow === 'auto' || overflow === 'scroll') {
        _listSizeObserver.observe(el);
        break;
      }
    }
  }
}

// A saved copy of the page builds its lists again when it starts: a long
// list travels empty rather than as the part that happened to be in view.
function _listWindowsInCopy(root) {
  for (const w of _listWindows) {
    if (w.whole) continue;
    const box = root.querySelector('#' + w.def.id);
    if (!box) continue;
    box.textContent = '';
    box.classList.remove('windowed');
    w.def.clearPads(box);
  }
}

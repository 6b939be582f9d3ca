// Layout of a mic-plot plan: which microphones share a marker, which get which
// dimension lines, where those lines run, and where every label and dimension
// text goes so that they collide as little as possible. Pure geometry on page
// coordinates; the SVG is written from the result by plan-svg.js.

const PLAN_MARKER_R = 8;
const PLAN_INSET = { x0: 2, y0: 2, x1: 798, y1: 558 };
const PLAN_LABEL_CHAR_W = 7.8 * 0.56;
const PLAN_LABEL_LINE_H = 9.36;
const PLAN_PAIR_SIDE_WORDS = /\b(?:l|r|left|right|lt|rt)\b/g;

// Positive-area overlap; touching edges do not count.
function _planOverlap(a, b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

function _planGrow(b, g) {
  return { x0: b.x0 - g, y0: b.y0 - g, x1: b.x1 + g, y1: b.y1 + g };
}

function _planPairKey(g) {
  const name = String((g.ms[0] && g.ms[0].name) || '').toLowerCase();
  return name.replace(PLAN_PAIR_SIDE_WORDS, ' ').replace(/[^a-z0-9]+/g, ' ').trim();
}

// Microphones on one plan position (to 0.05 ft) share a marker.
function _planGroups(frame, sorted) {
  const byKey = new Map();
  const groups = [];
  for (const m of sorted) {
    const x = _planCoord(m.x); const z = _planCoord(m.z);
    const key = Math.round(20 * x) + ',' + Math.round(20 * z);
    let g = byKey.get(key);
    if (!g) {
      g = { ms: [], x, z, t: frame.px(x), n: frame.py(z) };
      byKey.set(key, g);
      groups.push(g);
    }
    g.ms.push(m);
  }
  const kept = frame.closeUp
    ? groups.filter((g) => g.t >= PLAN_AREA.x0 && g.t <= PLAN_AREA.x1 && g.n >= PLAN_AREA.y0 && g.n <= PLAN_AREA.y1)
    : groups;
  kept.forEach((g, i) => {
    g.idx = i;
    g.isSusp = g.ms.every((m) => isFlownStand(m.stand));
    g.col = fmtMic(g.ms[0], 'color', 'marker', frame.u);
    g.mainDims = _planIsMain(g.ms, g.x, g.z, frame.snap.chairs, frame.studio);
    g.partner = null;
    g.centreRow = -1;
    g.depth = false;
  });
  return kept;
}

// Whose dimensions page 1 carries. In the studio every group away from the
// players. In a hall the mains: flown groups and groups on main-array stands
// (a tree on tall stands hangs over the players just like a flown one); the
// spot page carries the stands at spot height.
const PLAN_MAIN_STAND_HEIGHT = 9;

function _planIsMain(ms, x, z, chairs, studio) {
  if (studio) return !_nearPlayer(x, z, chairs);
  return ms.every((m) => isFlownStand(m.stand)) || ms.every((m) => num(_lengthValue(m.height), 0) >= PLAN_MAIN_STAND_HEIGHT);
}

function _planPairs(groups) {
  const lefts = groups.filter((g) => g.x < -0.1).sort((a, b) => (a.x - b.x) || (a.idx - b.idx));
  for (const L of lefts) {
    const key = _planPairKey(L);
    let best = null;
    for (const R of groups) {
      if (!(R.x > 0.1) || R.partner) continue;
      if (R.mainDims !== L.mainDims || Math.abs(R.z - L.z) > 0.5) continue;
      const off = Math.abs(R.x + L.x);
      if (off > Math.max(0.5, 0.12 * Math.abs(L.x))) continue;
      if (_planPairKey(R) !== key) continue;
      if (!best || off < Math.abs(best.x + L.x)) best = R;
    }
    if (best) { L.partner = best; best.partner = L; }
  }
}

// Rows of groups at about the same page height decide who gets which dimension.
function _planChooseDims(groups) {
  const rows = new Map();
  for (const g of groups) {
    const r = Math.round(g.n / 4);
    if (!rows.has(r)) rows.set(r, []);
    rows.get(r).push(g);
  }
  for (const row of rows.values()) {
    row.sort((a, b) => (Math.abs(b.x) - Math.abs(a.x)) || (a.x - b.x));
    let idx = 0;
    for (const g of row) if (Math.abs(g.x) >= 0.1 && !g.partner) g.centreRow = idx++;
    if (Math.abs(row[0].z) >= 0.1) row[0].depth = true;
  }
}

function _planByAbsX(groups) {
  return groups.slice().sort((a, b) => (Math.abs(b.x) - Math.abs(a.x)) || (a.idx - b.idx));
}

// First pass: lay the dimension lines (their boxes become obstacles at once),
// drawing deferred until the labels are placed.
function _planLayDims(frame, groups, obstacles) {
  const { E, C } = frame;
  const dims = [];
  const centreLines = [];
  const handled = new Set();
  for (const g of groups) {
    const cls = g.mainDims ? 'flown-dim' : 'spot-dim';
    if (g.depth) {
      const d = g.z > 0 ? -1 : 1;
      const a = g.n + 9.5 * d;
      const box = _planGrow({ x0: g.t, y0: Math.min(a, E), x1: g.t, y1: Math.max(a, E) }, 1.5);
      obstacles.push(box);
      dims.push({ kind: 'depth', group: g, cls, a, box });
    }
    if (g.partner && !handled.has(g)) {
      handled.add(g); handled.add(g.partner);
      const [L, R] = g.x < g.partner.x ? [g, g.partner] : [g.partner, g];
      dims.push({ kind: 'pair', group: g, cls, L, R });
    }
    if (g.centreRow >= 0) {
      const i = g.t < C ? g.t + 9.5 : g.t - 9.5;
      const lo = Math.min(i, C); const hi = Math.max(i, C);
      let s = g.n + 12 * g.centreRow;
      for (const o of groups) {
        if (o === g) continue;
        if (o.t > lo + 2 && o.t < hi - 2 && Math.abs(o.n - s) < 12) s = o.n + 14;
      }
      for (let tries = 0; tries < 6; tries++) {
        const clash = centreLines.some((l) => l.lo < hi && lo < l.hi && Math.abs(l.s - s) < 11);
        if (!clash) break;
        s += 12;
      }
      const line = { lo, hi, s };
      centreLines.push(line);
      const box = _planGrow({ x0: lo, y0: s, x1: hi, y1: s }, 1.5);
      obstacles.push(box);
      dims.push({ kind: 'centre', group: g, cls, i, s, box });
    }
  }
  return dims;
}

// Label lines of a group: channel (0 counts) and name, and for a single
// microphone with a height, "↕" and the height.
function _planLabelLines(g, u) {
  const withHeight = g.ms.length === 1 && Number.isFinite(_lengthValue(g.ms[0].height));
  return g.ms.map((m) => {
    const ch = fmtMic(m, 'ch', 'label', u);
    const chPart = ch !== '' ? ch + ' ' : '';
    const name = fmtMic(m, 'name', 'label', u);
    const tail = withHeight ? '  ↕' + fmtMic(m, 'height', 'label', u) : '';
    return { chPart, rest: name + tail, text: chPart + name + tail };
  });
}

function _planLabelCandidates(g, w, hL) {
  const t = g.t; const n = g.n;
  const outerLeft = g.x < -0.05;
  const out = [];
  const add = (x, y, anchor) => out.push({ x, y, anchor });
  const right = () => { add(t + 11, n - hL / 2, 'start'); add(t + 10, n - 8 - hL, 'start'); add(t + 10, n + 8, 'start'); };
  const left = () => { add(t - 11, n - hL / 2, 'end'); add(t - 10, n - 8 - hL, 'end'); add(t - 10, n + 8, 'end'); };
  if (outerLeft) { left(); right(); } else { right(); left(); }
  const o = outerLeft ? -1 : 1;
  for (const off of [26, 44, 62]) {
    for (const step of [0, -1, 1, -2, 2]) {
      const y = n - hL / 2 + step * (hL + 4);
      for (const X of [t + o * (8 + off), t - o * (8 + off)]) add(X, y, X < t ? 'end' : 'start');
    }
  }
  for (const dist of [6, 16, 28]) {
    for (const [sx, sy] of [[1, -1], [1, 1], [-1, -1], [-1, 1]]) {
      const d = 8 + 0.7 * dist;
      const y = n + sy * d;
      add(t + sx * d, sy < 0 ? y - hL : y, sx > 0 ? 'start' : 'end');
    }
  }
  for (let k = 1; k <= 4; k++) {
    add(t - w / 2, n - 11 - k * (hL + 2), 'start');
    add(t - w / 2, n + 11 + (k - 1) * (hL + 2), 'start');
  }
  return out;
}

// Bounded: a fixed set of farther offsets and rows, tried only when every
// ordinary place is taken.
function _planLabelFarCandidates(g, w, hL) {
  const t = g.t; const n = g.n;
  const out = [];
  for (const off of [80, 100, 125, 150, 180, 220]) {
    for (const step of [0, -1, 1, -2, 2, -3, 3, -4, 4]) {
      const y = n - hL / 2 + step * (hL + 4);
      for (const X of [t + (8 + off), t - (8 + off)]) out.push({ x: X, y, anchor: X < t ? 'end' : 'start' });
    }
  }
  for (let k = 5; k <= 12; k++) {
    out.push({ x: t - w / 2, y: n - 11 - k * (hL + 2), anchor: 'start' });
    out.push({ x: t - w / 2, y: n + 11 + (k - 1) * (hL + 2), anchor: 'start' });
  }
  return out;
}

function _planCandBox(c, w, hL) {
  return c.anchor === 'start'
    ? { x0: c.x, y0: c.y, x1: c.x + w, y1: c.y + hL }
    : { x0: c.x - w, y0: c.y, x1: c.x, y1: c.y + hL };
}

function _planClamp(v, lo, hi) { return Math.max(lo, Math.min(hi, v)); }

function _planSegPointDist(x1, y1, x2, y2, px, py) {
  const dx = x2 - x1; const dy = y2 - y1;
  const len2 = dx * dx + dy * dy;
  const u = len2 ? _planClamp(((px - x1) * dx + (py - y1) * dy) / len2, 0, 1) : 0;
  return Math.hypot(x1 + u * dx - px, y1 + u * dy - py);
}

function _planLeaderEnd(g, box, anchor) {
  const ax = anchor === 'start' ? box.x0 : box.x1;
  return [ax, _planClamp(g.n, box.y0 + 2, box.y1 - 2)];
}

function _planLeaderBad(g, groups, placed, ownMarker, box, anchor) {
  const [ex, ey] = _planLeaderEnd(g, box, anchor);
  const len = Math.hypot(ex - g.t, ey - g.n);
  if (len < 22) return false;
  if (groups.some((o) => o !== g && _planSegPointDist(g.t, g.n, ex, ey, o.t, o.n) < 10)) return true;
  const steps = Math.min(Math.ceil(len / 3), 400);
  for (let j = 1; j < steps; j++) {
    const sx = g.t + (ex - g.t) * j / steps; const sy = g.n + (ey - g.n) * j / steps;
    if (placed.some((b) => b !== ownMarker && sx > b.x0 && sx < b.x1 && sy > b.y0 && sy < b.y1)) return true;
  }
  return false;
}

function _planPlaceLabels(groups, placed, obstacles, markerBoxes, u) {
  const labels = [];
  for (const g of _planByAbsX(groups)) {
    const lines = _planLabelLines(g, u);
    const longest = Math.max(...lines.map((l) => l.text.length));
    const w = PLAN_LABEL_CHAR_W * longest + 6;
    const hL = PLAN_LABEL_LINE_H * lines.length + 3;
    const pick = (cands) => {
      let best = null;
      for (const c of cands) {
        const box = _planCandBox(c, w, hL);
        if (box.x0 < PLAN_INSET.x0 || box.x1 > PLAN_INSET.x1 || box.y0 < PLAN_INSET.y0 || box.y1 > PLAN_INSET.y1) continue;
        if (placed.some((b) => _planOverlap(b, box))) continue;
        const ax = c.anchor === 'start' ? box.x0 : box.x1;
        let score = Math.hypot(ax - g.t, _planClamp(g.n, box.y0, box.y1) - g.n);
        score += 45 * obstacles.filter((o) => _planOverlap(o, box)).length;
        if (_planLeaderBad(g, groups, placed, markerBoxes.get(g), box, c.anchor)) score += 120;
        if (!best || score < best.score) best = { box, anchor: c.anchor, score };
      }
      return best;
    };
    // A crowded plan gets one more, wider ring of places before a label is
    // allowed to sit on top of something.
    let best = pick(_planLabelCandidates(g, w, hL)) || pick(_planLabelFarCandidates(g, w, hL));
    if (!best) best = { box: _planCandBox({ x: g.t + 11, y: g.n - hL / 2, anchor: 'start' }, w, hL), anchor: 'start' };
    placed.push(best.box);
    const ax = best.anchor === 'start' ? best.box.x0 : best.box.x1;
    const mid = (best.box.y0 + best.box.y1) / 2;
    const leader = Math.abs(ax - g.t) > 20 || Math.abs(mid - g.n) > hL
      ? [g.t, g.n, ..._planLeaderEnd(g, best.box, best.anchor)] : null;
    labels.push({ group: g, box: best.box, anchor: best.anchor, ax, lines, leader });
  }
  return labels;
}

// Dimension texts: first candidate that fits strictly (inside the plot, clear of
// placed boxes and of every obstacle but its own line), else loosely, else the first.
function _planTextWidth(text) { return 9 * text.length * 0.6 + 4; }

function _planChooseText(text, cands, placed, obstacles, ownBox) {
  const w = _planTextWidth(text);
  const boxOf = ([x, y]) => ({ x0: x - w / 2, y0: y - 7.65, x1: x + w / 2, y1: y + 2.25 });
  const inside = (b) => b.x0 >= PLAN_AREA.x0 && b.x1 <= PLAN_AREA.x1 && b.y0 >= PLAN_AREA.y0 && b.y1 <= PLAN_AREA.y1;
  let loose = null;
  let pick = null;
  for (const c of cands) {
    const b = boxOf(c);
    if (!inside(b) || placed.some((p) => _planOverlap(p, b))) continue;
    if (!obstacles.some((o) => o !== ownBox && _planOverlap(o, b))) { pick = c; break; }
    if (!loose) loose = c;
  }
  pick = pick || loose || cands[0];
  const box = boxOf(pick);
  placed.push(box);
  return { text, x: pick[0], y: pick[1], box };
}

function _planPairY(frame, dim, groups, placed, obstacles, markerSet, captionSet) {
  const { L, R } = dim;
  const eL = L.t; const eR = R.t;
  const lower = Math.max(L.n, R.n); const upper = Math.min(L.n, R.n);
  const d = (L.z + R.z) / 2 > 0 ? -1 : 1;
  const offsets = [];
  for (let j = 1; j <= 8; j++) offsets.push(d * (8 + 12 * j), -d * (8 + 12 * j));
  const spans = (b) => b.x0 < eR && eL < b.x1;
  // Strict: clear of every obstacle; then clear of every text; last clear of
  // the labels and the plan's own captions but not of section captions.
  for (const pass of ['strict', 'texts', 'labels']) {
    for (const off of offsets) {
      const y = (off > 0 ? lower : upper) + off;
      if (!(y > 34 && y < 530)) continue;
      if (groups.some((o) => o !== L && o !== R && o.t > eL - 8 && o.t < eR + 8 && Math.abs(o.n - y) < 11)) continue;
      if (placed.some((b) => !markerSet.has(b) && !(pass === 'labels' && captionSet.has(b)) && spans(b) && y > b.y0 - 2 && y < b.y1 + 2)) continue;
      if (pass === 'strict' && obstacles.some((b) => spans(b) && y > b.y0 && y < b.y1)) continue;
      return y;
    }
  }
  return lower + 20;
}

// Second pass, after the labels: dimension texts, and the pair lines' heights.
function _planFinishDims(frame, groups, dims, placed, obstacles, markerSet, captionSet) {
  const { E, C } = frame;
  for (const dim of dims) {
    const g = dim.group;
    if (dim.kind === 'depth') {
      const text = _plotLen(g.z, frame.u);
      const w = _planTextWidth(text);
      const m = (dim.a + E) / 2 + 3;
      const side = g.x < -0.05 ? -1 : 1;
      const cands = [];
      if (Math.abs(E - dim.a) > 30) cands.push([g.t, m]);
      for (const off of [w / 2 + 4, w / 2 + 16]) {
        for (const step of [0, -11, 11, -22, 22]) cands.push([g.t + side * off, m + step], [g.t - side * off, m + step]);
      }
      cands.push([g.t, m]);
      dim.label = _planChooseText(text, cands, placed, obstacles, dim.box);
    } else if (dim.kind === 'pair') {
      dim.y = _planPairY(frame, dim, groups, placed, obstacles, markerSet, captionSet);
      const text = _plotLen(dim.R.x - dim.L.x, frame.u);
      const w = _planTextWidth(text);
      const mid = (dim.L.t + dim.R.t) / 2;
      const cands = [[mid, dim.y - 3], [mid, dim.y + 10], [mid - w, dim.y - 3], [mid + w, dim.y - 3]];
      // A long span has room further along for a text that is crowded out.
      for (let f = 1.5; f * w < (dim.R.t - dim.L.t) / 2 - w / 2; f += 1) {
        cands.push([mid - f * w, dim.y - 3], [mid + f * w, dim.y - 3], [mid - f * w, dim.y + 10], [mid + f * w, dim.y + 10]);
      }
      dim.label = _planChooseText(text, cands, placed, obstacles, null);
      dim.box = _planGrow({ x0: dim.L.t, y0: dim.y, x1: dim.R.t, y1: dim.y }, 1.5);
      obstacles.push(dim.box);
    } else {
      const text = _plotLen(g.x, frame.u);
      const w = _planTextWidth(text);
      const mid = (dim.i + C) / 2;
      const u = Math.abs(C - dim.i) / 2 - w / 2;
      const s = dim.s;
      const cands = [[mid, s - 3], [mid, s + 10]];
      if (u > 4) cands.push([mid - 0.8 * u, s - 3], [mid + 0.8 * u, s - 3], [mid - 0.8 * u, s + 10], [mid + 0.8 * u, s + 10]);
      dim.label = _planChooseText(text, cands, placed, obstacles, dim.box);
    }
  }
}

// Page box of a one-line text: baseline y, anchor "start", "middle" or "end";
// bold text and letter spacing widen it.
function _planTextBox(x, y, text, size, anchor, extra = 0) {
  const w = String(text).length * (size * 0.62 + extra) + 2;
  const x0 = anchor === 'start' ? x : anchor === 'end' ? x - w : x - w / 2;
  return { x0, y0: y - 0.8 * size, x1: x0 + w, y1: y + 0.25 * size };
}

// The plan's own fixed texts (zero-line caption, conductor, upstage, audience):
// labels and dimension texts keep clear of them.
function _planFixedBoxes(frame) {
  const { E, C, studio, xL, xR, px } = frame;
  const A = PLAN_AREA;
  const cxPlot = A.x0 + A.w / 2;
  const out = [_planTextBox(cxPlot, 41, studio ? 'TOWARD BACK WALL ↑' : 'UPSTAGE', 9, 'middle', 1.3)];
  if (studio) {
    out.push(_planTextBox(46, E - 4, 'FRONT LINE · 0′', 8, 'start'));
  } else {
    const sL = px(Math.max(xL, -frame.stageW / 2)); const sR = px(Math.min(xR, frame.stageW / 2));
    out.push(_planTextBox((sL + sR) / 2, E + 10, '▼  STAGE EDGE  ▼', 8, 'middle', 1.44));
    out.push({ x0: C - 13, y0: E - 16, x1: C + 13, y1: E - 4 });
    out.push(_planTextBox(C, E - 20, 'COND', 7, 'middle'));
    if (frame.zF < -6) out.push(_planTextBox(48, A.y1 - 8, 'HALL / AUDIENCE', 9, 'start', 1.3));
  }
  return out.filter((b) => b.y1 > A.y0 && b.y0 < A.y1);
}

// Section captions at the middle of their chairs, all in one size: the
// largest at which no two of them run into each other. Where even the smallest
// would, the later caption moves off its chairs' middle, so neighbouring
// captions never print over each other.
function _planCaptions(frame, fixed = []) {
  const byLabel = new Map();
  for (const c of frame.snap.chairs) {
    const label = c.label == null ? '' : String(c.label);
    if (!byLabel.has(label)) byLabel.set(label, { first: c, xs: [], ys: [] });
    const e = byLabel.get(label);
    e.xs.push(frame.px(num(c.x))); e.ys.push(frame.py(num(c.z)));
  }
  const mean = (a) => a.reduce((t, v) => t + v, 0) / a.length;
  const items = [];
  for (const [label, e] of byLabel) {
    if (!label.trim()) continue;
    const x = mean(e.xs); const y = mean(e.ys);
    if (x < PLAN_AREA.x0 || x > PLAN_AREA.x1 || y < PLAN_AREA.y0 || y > PLAN_AREA.y1) continue;
    items.push({ label, first: e.first, x, y });
  }
  const base = frame.studio ? 11 : 8;
  const sizes = [base, base * 0.85, base * 0.72, 6].filter((v, i, a) => v >= 6 && a.indexOf(v) === i);
  const boxAt = (it, size, dy = 0) => _planTextBox(it.x, it.y + dy + 0.35 * size, it.label, size, 'middle');
  const clear = (size) => {
    const boxes = items.map((it) => boxAt(it, size));
    return boxes.every((b, i) => !fixed.some((f) => _planOverlap(b, f)) && boxes.every((o, j) => j <= i || !_planOverlap(b, o)));
  };
  const size = sizes.find(clear) || sizes[sizes.length - 1];
  const out = [];
  for (const it of items) {
    let dy = 0;
    let box = boxAt(it, size);
    for (const d of [0, -0.9, 0.9, -1.8, 1.8]) {
      const b = boxAt(it, size, d * size);
      if (!out.some((o) => _planOverlap(o.box, b)) && !fixed.some((f) => _planOverlap(f, b))) { dy = d * size; box = b; break; }
    }
    out.push({ label: it.label, first: it.first, x: it.x, y: it.y + dy, size, box });
  }
  return out;
}

// The whole layout of one plan.
function _planLayout(frame, sorted) {
  const groups = _planGroups(frame, sorted);
  _planPairs(groups);
  _planChooseDims(groups);
  const placed = [];
  const markerBoxes = new Map();
  for (const g of groups) {
    const b = { x0: g.t - 10, y0: g.n - 10, x1: g.t + 10, y1: g.n + 10 };
    markerBoxes.set(g, b);
    placed.push(b);
  }
  // Fixed captions and section captions are text too: labels and dimension
  // texts never go over them, and the pair lines prefer to run clear of them.
  const fixed = _planFixedBoxes(frame);
  const captions = _planCaptions(frame, fixed);
  const textBoxes = [...fixed, ...captions.map((c) => c.box)];
  placed.push(...textBoxes);
  const markerSet = new Set(markerBoxes.values());
  const captionSet = new Set(captions.map((c) => c.box));
  const obstacles = [...textBoxes];
  for (const c of frame.snap.chairs) {
    const r = _chairRiser(c);
    const hw = Math.max(Math.abs(num(c.ww, 0) || 2.4) / 2, r ? r.w / 2 : 0) * frame.k;
    const hd = Math.max(Math.abs(num(c.wd, 0) || 2.4) / 2, r ? r.d / 2 : 0) * frame.k;
    const x = frame.px(num(c.x)); const y = frame.py(num(c.z));
    obstacles.push({ x0: x - hw, y0: y - hd, x1: x + hw, y1: y + hd });
  }
  for (const p of frame.snap.panels) {
    const cs = _panelCorners(p).map(([x, z]) => [frame.px(x), frame.py(z)]);
    obstacles.push({
      x0: Math.min(...cs.map((c) => c[0])), y0: Math.min(...cs.map((c) => c[1])),
      x1: Math.max(...cs.map((c) => c[0])), y1: Math.max(...cs.map((c) => c[1])),
    });
  }
  const dims = _planLayDims(frame, groups, obstacles);
  const labels = _planPlaceLabels(groups, placed, obstacles, markerBoxes, frame.u);
  _planFinishDims(frame, groups, dims, placed, obstacles, markerSet, captionSet);
  return { groups, dims, labels, placed, obstacles, markerBoxes, captions };
}

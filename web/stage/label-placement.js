// Where the stage's text labels go: section pills and microphone name tags
// try a few offsets, keep the place they had while it stays free, and fall
// back to the place of least overlap. Pure geometry over rectangles
// {x, y, w, h} in canvas CSS pixels; obstacles may carry a weight and an
// owner (the microphone whose head square it is).

const _SEC_OFFSETS = [0, -22, 22];
const _NAME_OFFSETS = [0, -17, 17, -34, 34, -51, 51];

// Shared interior area of two rectangles (touching edges share none).
function _overlapArea(a, b) {
  const w = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// Obstacles are a plain list, or a grid index of them (_labelGrid) so that a
// plot of a hundred microphones does not test every label against every
// other one.
const _LABEL_CELL = 64;
const _LABEL_MAX_CELLS = 256; // larger rectangles are checked against every query

// One counter for every grid: a rectangle can sit in two grids at once.
let _labelQueryStamp = 0;

function _labelGrid() {
  return { cells: new Map(), big: [], all: [] };
}

function _cellRange(r) {
  return [Math.floor(r.x / _LABEL_CELL), Math.floor((r.x + r.w) / _LABEL_CELL),
    Math.floor(r.y / _LABEL_CELL), Math.floor((r.y + r.h) / _LABEL_CELL)];
}

function _labelGridAdd(grid, r) {
  grid.all.push(r);
  const [x0, x1, y0, y1] = _cellRange(r);
  if (![x0, x1, y0, y1].every(Number.isFinite) || (x1 - x0 + 1) * (y1 - y0 + 1) > _LABEL_MAX_CELLS) {
    grid.big.push(r);
    return;
  }
  for (let cx = x0; cx <= x1; cx++) {
    for (let cy = y0; cy <= y1; cy++) {
      const key = cx * 100003 + cy;
      const list = grid.cells.get(key);
      if (list) list.push(r);
      else grid.cells.set(key, [r]);
    }
  }
}

// Calls fn for every obstacle that may overlap rect (each once); stops when
// fn returns true, and answers whether it did.
function _someNear(obstacles, rect, fn) {
  if (Array.isArray(obstacles)) {
    for (const o of obstacles) if (fn(o)) return true;
    return false;
  }
  const stamp = ++_labelQueryStamp;
  for (const o of obstacles.big) if (fn(o)) return true;
  const [x0, x1, y0, y1] = _cellRange(rect);
  if (![x0, x1, y0, y1].every(Number.isFinite) || (x1 - x0 + 1) * (y1 - y0 + 1) > _LABEL_MAX_CELLS) {
    for (const o of obstacles.all) if (fn(o)) return true;
    return false;
  }
  for (let cx = x0; cx <= x1; cx++) {
    for (let cy = y0; cy <= y1; cy++) {
      const list = obstacles.cells.get(cx * 100003 + cy);
      if (!list) continue;
      for (const o of list) {
        if (o._seen === stamp) continue;
        o._seen = stamp;
        if (fn(o)) return true;
      }
    }
  }
  return false;
}

function _hitsAny(rect, obstacles, skipOwner) {
  return _boxHitsAny(rect.x, rect.y, rect.w, rect.h, obstacles, skipOwner);
}

// Whether the box overlaps any obstacle (but those of skipOwner), the box
// given by its numbers: a label tries up to fourteen places, on plots of
// thousands, so this loop makes no objects and calls nothing per obstacle.
// An obstacle in two cells may be tested twice; the answer is the same.
function _boxHitsAny(x, y, w, h, obstacles, skipOwner) {
  const list = Array.isArray(obstacles) ? obstacles : obstacles.big;
  if (_listHitsBox(list, x, y, w, h, skipOwner)) return true;
  if (list === obstacles) return false;
  const x0 = Math.floor(x / _LABEL_CELL);
  const x1 = Math.floor((x + w) / _LABEL_CELL);
  const y0 = Math.floor(y / _LABEL_CELL);
  const y1 = Math.floor((y + h) / _LABEL_CELL);
  const cellCount = (x1 - x0 + 1) * (y1 - y0 + 1);
  if (!Number.isFinite(x0 + x1 + y0 + y1) || !(cellCount <= _LABEL_MAX_CELLS)) {
    return _listHitsBox(obstacles.all, x, y, w, h, skipOwner);
  }
  for (let cx = x0; cx <= x1; cx++) {
    for (let cy = y0; cy <= y1; cy++) {
      const cell = obstacles.cells.get(cx * 100003 + cy);
      if (cell && _listHitsBox(cell, x, y, w, h, skipOwner)) return true;
    }
  }
  return false;
}

// The test of _overlapArea(box, o) > 0, operation for operation. Newest
// obstacles first: a cell lists every head before the labels placed so far,
// and on a crowded plot the labels just placed beside this one are the
// likeliest to be in its way, so a taken place is found after a few tests
// rather than after most of the cell's heads. The answer does not depend on
// the order.
function _listHitsBox(list, x, y, w, h, skipOwner) {
  const right = x + w;
  const bottom = y + h;
  for (let i = list.length - 1; i >= 0; i--) {
    const o = list[i];
    if (skipOwner !== undefined && o.owner === skipOwner) continue;
    const ow = Math.min(right, o.x + o.w) - Math.max(x, o.x);
    if (!(ow > 0)) continue;
    const oh = Math.min(bottom, o.y + o.h) - Math.max(y, o.y);
    if (oh > 0 && ow * oh > 0) return true;
  }
  return false;
}

function _weightedOverlap(rect, obstacles, skipOwner, flat) {
  let total = 0;
  _someNear(obstacles, rect, (o) => {
    if (skipOwner !== undefined && o.owner === skipOwner) return false;
    const a = _overlapArea(rect, o);
    if (a > 0) total += a * (flat ? 1 : (o.weight || 1));
    return false;
  });
  return total;
}

function _sectionPill(anchor, textW, dy) {
  const w = textW + 14;
  return { x: anchor.sx - w / 2, y: anchor.sy + dy - 10, w, h: 20 };
}

// → {dy, rect} for one section label; `remembered` is its last offset.
function _placeSectionLabel(anchor, textW, remembered, obstacles) {
  const known = _SEC_OFFSETS.includes(remembered);
  const order = known ? [remembered, ..._SEC_OFFSETS.filter((d) => d !== remembered)] : _SEC_OFFSETS;
  for (const dy of order) {
    const rect = _sectionPill(anchor, textW, dy);
    if (!_hitsAny(rect, obstacles)) return { dy, rect };
  }
  let best = null;
  for (const dy of _SEC_OFFSETS) {
    const rect = _sectionPill(anchor, textW, dy);
    const cost = _weightedOverlap(rect, obstacles, undefined, true) - (known && dy === remembered ? 1 : 0);
    if (!best || cost < best.cost) best = { dy, rect, cost };
  }
  return { dy: best.dy, rect: best.rect };
}

function _nameCandKey(side, off) {
  return side + off;
}

// The keys of every side and offset, made once.
const _NAME_KEYS = { R: _NAME_OFFSETS.map((off) => _nameCandKey('R', off)), L: _NAME_OFFSETS.map((off) => _nameCandKey('L', off)) };

// The candidates of one name label in trial order, before the memory.
function _nameCandidates(headX, r, textW, canvasW) {
  const xR = headX + r + 4;
  const xL = headX - r - 4 - textW - 5;
  const rightFits = xR - 3 + textW + 8 <= canvasW - 4;
  const leftFits = xL >= 2;
  let sides;
  if (!rightFits && leftFits) sides = ['L', 'R'];
  else if (leftFits) sides = ['R', 'L'];
  else sides = ['R'];
  const out = [];
  for (const side of sides) {
    const keys = _NAME_KEYS[side];
    for (let i = 0; i < _NAME_OFFSETS.length; i++) {
      out.push({ side, off: _NAME_OFFSETS[i], x: side === 'R' ? xR : xL, key: keys[i] });
    }
  }
  return out;
}

function _nameBox(cand, headY, textW) {
  return { x: cand.x - 3, y: headY - 8 + cand.off, w: textW + 8, h: 15 };
}

// Whether a candidate's box (_nameBox), grown by 2 px all round, is free.
function _nameCandFree(c, headY, textW, obstacles, owner) {
  const bx = c.x - 3;
  const by = headY - 8 + c.off;
  const bw = textW + 8;
  return !_boxHitsAny(bx - 2, by - 2, bw + 4, 15 + 4, obstacles, owner);
}

// → {cand, box} for one microphone's name label.
// opts: {headX, headY, r, textW, canvasW, remembered, obstacles, owner, many}
function _placeNameLabel(opts) {
  const { headX, headY, r, textW, canvasW, remembered, obstacles, owner, many } = opts;
  const cands = _nameCandidates(headX, r, textW, canvasW);
  let mem = null;
  for (const c of cands) {
    if (c.key === remembered) { mem = c; break; }
  }
  // The remembered place first, then the others in order.
  let chosen = mem && _nameCandFree(mem, headY, textW, obstacles, owner) ? mem : null;
  if (!chosen) {
    for (const c of cands) {
      if (c !== mem && _nameCandFree(c, headY, textW, obstacles, owner)) { chosen = c; break; }
    }
  }
  if (!chosen && many) chosen = cands[0];
  if (!chosen) {
    let bestCost = Infinity;
    for (const c of cands) {
      const cost = _weightedOverlap(_nameBox(c, headY, textW), obstacles, owner) - (c === mem ? 1 : 0);
      if (cost < bestCost) { bestCost = cost; chosen = c; }
    }
  }
  const box = _nameBox(chosen, headY, textW);
  box.y = Math.max(2, box.y);
  return { cand: chosen, box };
}

// Did the name labels move since the previous frame (count, or > 1 px)?
function _nameRectsDiffer(prev, next) {
  if (prev.length !== next.length) return true;
  for (let i = 0; i < next.length; i++) {
    if (Math.abs(prev[i].x - next[i].x) > 1 || Math.abs(prev[i].y - next[i].y) > 1) return true;
  }
  return false;
}

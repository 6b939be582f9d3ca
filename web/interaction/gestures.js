// Pure rules of the mouse gestures: stage limits and grids of each kind of
// item (STAGE_AREAS, from the field tables), and how far a group may move
// without any member leaving its area.

function _snap(v, grid) {
  return (Math.round(v / grid) * grid) || 0;
}

// Rounding to a grid of 0.1 or 0.25 leaves binary fractions like 1.2000000000000002;
// keep stored positions tidy.
function _tidy(v) {
  return (Math.round(v * 1000) / 1000) || 0;
}

function _placeIn(area, x, z) {
  return {
    x: _tidy(_snap(Math.min(area.xMax, Math.max(area.xMin, x)), area.grid)),
    z: _tidy(_snap(Math.min(area.zMax, Math.max(area.zMin, z)), area.grid)),
  };
}

// starts: [{kind: 'mic'|'inst', x, z}] taken when the gesture began. In a
// group a chair never goes in front of the line, even in a studio.
function _limitGroupOffset(dx, dz, starts) {
  for (const s of starts) {
    const area = s.kind === 'inst' ? STAGE_AREAS.inst : STAGE_AREAS.mic;
    if (dx < 0) dx = Math.max(dx, area.xMin - s.x);
    if (dx > 0) dx = Math.min(dx, area.xMax - s.x);
    if (dz < 0) dz = Math.max(dz, area.zMin - s.z);
    if (dz > 0) dz = Math.min(dz, area.zMax - s.z);
  }
  return { dx, dz };
}

function _groupMoveReadout(n, dx) {
  const off = (dx > 0 ? '+' : '') + dx.toFixed(1);
  return '<b>Moving ' + n + ' item' + (n > 1 ? 's' : '') + '</b> &nbsp; Δx <b>' + off + "'</b>";
}

function _marqueeRect(x0, y0, x1, y1) {
  return { left: Math.min(x0, x1), top: Math.min(y0, y1), right: Math.max(x0, x1), bottom: Math.max(y0, y1) };
}

function _inRect(r, p) {
  return Number.isFinite(p.sx) && Number.isFinite(p.sy) &&
    p.sx >= r.left && p.sx <= r.right && p.sy >= r.top && p.sy <= r.bottom;
}

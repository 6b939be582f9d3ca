// Which microphone, chair or panel lies under a canvas point (CSS pixels of
// the stage view). Microphones are tested before chairs by the callers.

function _screenDist(sx, sy, p) {
  return Number.isFinite(p.sx) && Number.isFinite(p.sy) ? Math.hypot(p.sx - sx, p.sy - sy) : Infinity;
}

// Nearest item within the radius; on equal distance the one nearer the
// audience (smaller z) wins.
function _nearestWithin(items, radius, distOf) {
  let best = null;
  let bestD = radius;
  for (const it of items) {
    const d = distOf(it);
    if (d < bestD || (best && d === bestD && num(it.z, 0) < num(best.z, 0))) {
      best = it;
      bestD = d;
    }
  }
  return best;
}

function hitTestMic(sx, sy, radius = 14) {
  return _nearestWithin(mics, radius, (m) => {
    const x = num(m.x, 0);
    const z = num(m.z, 0);
    const h = num(m.height, 0) || 8;
    return Math.min(_screenDist(sx, sy, project(x, h, z)), _screenDist(sx, sy, project(x, 0, z)));
  });
}

function hitTestInstrument(sx, sy, radius = 16) {
  return _nearestWithin(_chairList(), radius, (c) => {
    const x = num(c.x, 0);
    const z = num(c.z, 0);
    let d = _screenDist(sx, sy, project(x, 0, z));
    const rh = c.riser && typeof c.riser === 'object' ? num(c.riser.h, 0) : 0;
    if (rh > 0) d = Math.min(d, _screenDist(sx, sy, project(x, rh, z)));
    return d;
  });
}

// Even-odd rule over a polygon of {sx, sy} points.
function _pointInPoly(sx, sy, pts) {
  let inside = false;
  for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
    const a = pts[i];
    const b = pts[j];
    if ((a.sy > sy) !== (b.sy > sy)) {
      const dy = (b.sy - a.sy) || 1e-9;
      const xAt = a.sx + (sy - a.sy) * (b.sx - a.sx) / dy;
      if (sx < xAt) inside = !inside;
    }
  }
  return inside;
}

function hitTestPanel(sx, sy) {
  for (let i = PANELS.length - 1; i >= 0; i--) {
    const p = PANELS[i];
    const h = num(p.h, 0);
    const corners = _panelCorners(p);
    const floor = corners.map(([x, z]) => project(x, 0, z));
    if (_pointInPoly(sx, sy, floor)) return p;
    if (h > 0) {
      const top = corners.map(([x, z]) => project(x, h, z));
      for (let n = 0; n < 4; n++) {
        const m = (n + 1) % 4;
        if (_pointInPoly(sx, sy, [floor[n], floor[m], top[m], top[n]])) return p;
      }
    }
  }
  return null;
}

// The floor window of a mic-plot plan: what it spans, its scale in view-box
// units per foot, the grid step, and the floor→page mapping.

const PLAN_AREA = { x0: 40, y0: 30, w: 738, h: 504, x1: 778, y1: 534 };

// Farther than this from the centre a position is drawn at the limit: a record
// at 1e7 or 1e308 ft must not make the window, the grid or the scale endless.
const PLAN_COORD_LIMIT = 100000;
// At most about this many grid lines across the longer side of the window.
const PLAN_GRID_MAX_LINES = 60;

function _planCoord(v) {
  const n = num(v);
  return n < -PLAN_COORD_LIMIT ? -PLAN_COORD_LIMIT : n > PLAN_COORD_LIMIT ? PLAN_COORD_LIMIT : n;
}

// The grid step: 2, 5 or 10 ft for a stage-sized window; coarser steps of
// 1-2-5 beyond 600 ft so the line count stays bounded.
function _planGridStep(span) {
  let step = span > 40 ? 10 : span > 20 ? 5 : 2;
  const next = [2, 2.5, 2];
  for (let i = 0; span / step > PLAN_GRID_MAX_LINES; i++) step *= next[i % 3];
  return step;
}

// The extent of a set of [x, z] points; the centre point when there are none.
function _planExtent(pts) {
  const list = pts.length ? pts : [[0, 0]];
  const xs = list.map((p) => p[0]); const zs = list.map((p) => p[1]);
  return { xmin: Math.min(...xs), xmax: Math.max(...xs), zmin: Math.min(...zs), zmax: Math.max(...zs) };
}

// Half extent of a chair for framing: its riser (plus a margin) or its width.
function _planChairHalf(c) {
  const r = _chairRiser(c);
  return r ? Math.max(r.w, r.d) / 2 + 0.5 : Math.abs(num(c.ww, 0) || 2.4) / 2;
}

// mode "main" or "spots"; sorted: the printout's mic order; u: formatter options.
function _planFrame(snap, u, mode, sorted) {
  const studio = _printStudio(snap);
  const near = sorted.filter((m) => _nearPlayer(m.x, m.z, snap.chairs));
  const closeUp = mode === 'spots' && studio && near.length > 0;
  const scope = closeUp ? near : sorted;
  const pts = scope.map((m) => [_planCoord(m.x), _planCoord(m.z)]);
  for (const c of snap.chairs) {
    const cx = _planCoord(c.x); const cz = _planCoord(c.z);
    if (closeUp && !scope.some((m) => Math.hypot(num(m.x) - cx, num(m.z) - cz) <= 6)) continue;
    const h = _planChairHalf(c);
    pts.push([cx - h, cz - h], [cx + h, cz + h]);
  }
  if (!closeUp) for (const p of snap.panels) pts.push(..._panelCorners(p).map(([x, z]) => [_planCoord(x), _planCoord(z)]));
  const { xmin, xmax, zmin, zmax } = _planExtent(pts);
  const W = snap.stageW; const D = snap.stageD;
  let xL; let xR; let zF; let zB;
  if (closeUp) {
    xL = xmin - 2.5; xR = xmax + 2.5;
    zF = Math.min(zmin - 2.5, -1.5); zB = Math.max(zmax + 2.5, 1.5);
  } else if (studio) {
    xL = xmin - 4; xR = xmax + 4; zF = zmin - 4; zB = zmax + 4;
    if (xR - xL < 24) { const c = (xL + xR) / 2; xL = c - 12; xR = c + 12; }
    if (zB - zF < 16) { const c = (zF + zB) / 2; zF = c - 8; zB = c + 8; }
    if (zF > -2) zF = -2;
  } else {
    xL = -W / 2; xR = W / 2; zB = D; zF = Math.min(0, zmin - 4);
  }
  const k = Math.min(PLAN_AREA.w / (xR - xL), PLAN_AREA.h / (zB - zF));
  const cx = (xL + xR) / 2;
  xL = cx - PLAN_AREA.w / 2 / k; xR = cx + PLAN_AREA.w / 2 / k;
  if (studio) {
    const cz = (zF + zB) / 2;
    zF = cz - PLAN_AREA.h / 2 / k; zB = cz + PLAN_AREA.h / 2 / k;
  } else {
    zF = zB - PLAN_AREA.h / k;
  }
  const span = Math.max(xR - xL, zB - zF);
  const GRID = _planGridStep(span);
  const px = (x) => PLAN_AREA.x0 + (_planCoord(x) - xL) * k;
  const py = (z) => PLAN_AREA.y0 + (zB - _planCoord(z)) * k;
  return {
    snap, u, mode, studio, closeUp, scope, k, xL, xR, zF, zB, GRID, px, py,
    E: py(0), C: px(0), stageW: W, stageD: D,
  };
}

// Multiples of step from the first at or above lo up to hi.
function _planSteps(lo, hi, step) {
  const out = [];
  const first = Math.ceil(lo / step - 1e-9);
  for (let i = first; i * step <= hi + 0.000001 && i - first <= 4 * PLAN_GRID_MAX_LINES; i++) out.push(i * step);
  return out;
}

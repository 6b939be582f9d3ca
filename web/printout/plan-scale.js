// Paper scale of the printed plan. The plan is printed at a fixed physical size
// so that a ruler on paper reads real distances: the scale is the smallest
// standard one at which the whole drawing fits the space the page leaves for it.

// Largest drawing (the whole 800 × 560 view box) that fits under the page-1
// header on A4 and US Letter landscape alike, in millimetres.
const PLAN_PAPER_MAX_MM = { w: 255, h: 145 };
const PLAN_VIEW_W = 800;
const PLAN_VIEW_H = 560;

// Ratio 1:N and how a crew member reads it off a ruler.
const PLAN_SCALES_IMPERIAL = [
  [48, '1″ = 4′'], [60, '1″ = 5′'], [72, '1″ = 6′'], [96, '1″ = 8′'], [120, '1″ = 10′'],
  [144, '1″ = 12′'], [180, '1″ = 15′'], [240, '1″ = 20′'], [300, '1″ = 25′'], [360, '1″ = 30′'],
  [480, '1″ = 40′'], [600, '1″ = 50′'], [720, '1″ = 60′'], [960, '1″ = 80′'], [1200, '1″ = 100′'],
];
const PLAN_SCALES_METRIC = [
  [25, '1 cm = 0.25 m'], [50, '1 cm = 0.5 m'], [75, '1 cm = 0.75 m'], [100, '1 cm = 1 m'],
  [125, '1 cm = 1.25 m'], [150, '1 cm = 1.5 m'], [200, '1 cm = 2 m'], [250, '1 cm = 2.5 m'],
  [300, '1 cm = 3 m'], [400, '1 cm = 4 m'], [500, '1 cm = 5 m'], [750, '1 cm = 7.5 m'],
  [1000, '1 cm = 10 m'], [1500, '1 cm = 15 m'], [2000, '1 cm = 20 m'],
];

// k: view-box units per foot. Returns {ratio, text, widthMm, heightMm}: the
// view box printed at widthMm × heightMm puts one real foot at 304.8/ratio mm.
function _planPaperScale(k, metric, maxMm = PLAN_PAPER_MAX_MM) {
  const mmPerUnitMax = Math.min(maxMm.w / PLAN_VIEW_W, maxMm.h / PLAN_VIEW_H);
  const needed = 304.8 / (k * mmPerUnitMax);
  const table = metric ? PLAN_SCALES_METRIC : PLAN_SCALES_IMPERIAL;
  let pick = table.find(([n]) => n >= needed - 1e-9);
  if (!pick) {
    const n = Math.ceil(needed / 100) * 100;
    pick = [n, '1:' + n];
  }
  const mmPerUnit = 304.8 / (k * pick[0]);
  return {
    ratio: pick[0],
    text: pick[1],
    widthMm: PLAN_VIEW_W * mmPerUnit,
    heightMm: PLAN_VIEW_H * mmPerUnit,
  };
}

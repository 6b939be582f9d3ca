// Lengths as the mic plot prints them, and the "is this mic among the players"
// test that decides spot microphones.

// Unsigned length: 6'  6"  6'6"  (straight marks) or metres in metric.
function _plotLen(ft) {
  const a = Math.abs(_prNum(ft, 0));
  if (_prMetric()) return _prFtIn(a);
  let feet = Math.floor(a);
  let inches = Math.round((a - feet) * 12);
  if (inches === 12) { feet += 1; inches = 0; }
  if (inches === 0) return feet + "'";
  if (feet === 0) return inches + '"';
  return feet + "'" + inches + '"';
}

// True when a chair is within reach of the floor point: 1.5 ft of a riser's
// footprint, 2.3 ft of a chair's own footprint (turns ignored).
function _nearPlayer(x, z) {
  const px = _prNum(x, 0); const pz = _prNum(z, 0);
  return _prChairs().some((c) => {
    const r = _prRiser(c);
    const hw = r ? r.w / 2 : (_prNum(c.ww, 0) || 2.4) / 2;
    const hd = r ? r.d / 2 : (_prNum(c.wd, 0) || 2.4) / 2;
    const reach = r ? 1.5 : 2.3;
    const dx = Math.max(Math.abs(px - _prNum(c.x)) - Math.abs(hw), 0);
    const dz = Math.max(Math.abs(pz - _prNum(c.z)) - Math.abs(hd), 0);
    return Math.hypot(dx, dz) <= reach;
  });
}

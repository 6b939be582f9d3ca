// Lengths as the mic plot prints them, and the "is this mic among the players"
// test that decides spot microphones. The printouts pass their snapshot's
// units and chairs; called without them (from outside scripts), both work on
// the live session: the page's units and its seating.

// Unsigned length: 6'  6"  6'6" (straight marks) or metres in metric: the
// formatter's plot form.
function _plotLen(ft, u = _unitsNow()) {
  return fmtLength(ft, { style: 'plot', metric: !!(u && u.metric) });
}

// True when a chair of `chairs` is within reach of the floor point: 1.5 ft of
// a riser's footprint, 2.3 ft of a chair's own footprint (turns ignored).
function _nearPlayer(x, z, chairs = _chairList()) {
  const px = num(x, 0); const pz = num(z, 0);
  return chairs.some((c) => {
    const r = _chairRiser(c);
    const hw = r ? r.w / 2 : (num(c.ww, 0) || 2.4) / 2;
    const hd = r ? r.d / 2 : (num(c.wd, 0) || 2.4) / 2;
    const reach = r ? 1.5 : 2.3;
    const dx = Math.max(Math.abs(px - num(c.x)) - Math.abs(hw), 0);
    const dz = Math.max(Math.abs(pz - num(c.z)) - Math.abs(hd), 0);
    return Math.hypot(dx, dz) <= reach;
  });
}

// Seating generators: string arcs around the podium, straight rows, and the
// antiphonal, chamber and string-orchestra seatings built from them.

// Rounds to 2 decimals with halves away from zero. Math.round alone rounds
// -0.125 to -0.12, which would make the left side of a seating differ from
// its mirror image on the right.
function _seatRound2(v) {
  const r = Math.sign(v) * Math.round(Math.abs(v) * 100) / 100;
  return r === 0 ? 0 : r;
}

// Seat positions for a seating configuration, as a map from part key to the
// list of {x, z} of that part: rows inner first, left side before right,
// runs in order, seats walking from the side point toward the centre line.
function _arcLayout(cfg) {
  const out = {};
  const rows = Array.isArray(cfg.rows) ? cfg.rows : [];
  for (let i = 0; i < rows.length; i++) {
    const r = rows[i];
    for (const [sign, sides] of [[-1, cfg.left], [1, cfg.right]]) {
      const runs = (sides && sides[i]) || [];
      let s = cfg.inset;
      let prev = null;
      for (const run of runs) {
        if (!run || !run.n) continue;
        if (prev) s += prev.sp + cfg.gap;
        s += run.off || 0;
        if (!Object.prototype.hasOwnProperty.call(out, run.sec)) out[run.sec] = [];
        for (let k = 0; k < run.n; k++) {
          const phi = s / r;
          out[run.sec].push({ x: _seatRound2(sign * r * Math.cos(phi)), z: _seatRound2(cfg.cz + r * Math.sin(phi)) });
          if (k < run.n - 1) s += run.sp;
        }
        prev = run;
      }
    }
  }
  return out;
}

// `count` positions in a straight row at depth z.
function _line(z, firstX, count, step) {
  const out = [];
  for (let k = 0; k < count; k++) out.push({ x: _seatRound2(firstX + k * step), z });
  return out;
}

function _chairs(prefix, label, section, positions, width = 2, depth = 2) {
  return positions.map((p, i) => ({ id: prefix + i, label, section, x: p.x, z: p.z, ww: width, wd: depth }));
}

// The arc strings of a configuration as chairs: parts = [[key, prefix, ww, wd]].
function _arcChairs(cfg, parts) {
  const seats = _arcLayout(cfg);
  const out = [];
  for (const [key, prefix, ww, wd] of parts) {
    out.push(..._chairs(prefix, _SEAT_LABELS[key], 'strings', seats[key] || [], ww, wd));
  }
  return out;
}

// Antiphonal symphony: the default seating with its string chairs moved, the
// n-th chair of each string label to the n-th antiphonal seat of that label.
function _genPhillyStrings() {
  const byLabel = {};
  const seats = _arcLayout(_SEAT_ANTIPHONAL);
  for (const key of Object.keys(seats)) byLabel[_SEAT_LABELS[key]] = seats[key];
  const taken = {};
  return _instrumentsOriginal.map((chair) => {
    const copy = { ...chair };
    if (Object.prototype.hasOwnProperty.call(byLabel, chair.label)) {
      const n = taken[chair.label] || 0;
      const seat = byLabel[chair.label][n];
      if (seat) {
        taken[chair.label] = n + 1;
        copy.x = seat.x;
        copy.z = seat.z;
      }
    }
    return copy;
  });
}

function _genChamber() {
  const out = _arcChairs(_SEAT_CHAMBER, [
    ['v1', 'ch_v1', 2, 2], ['v2', 'ch_v2', 2, 2], ['vla', 'ch_va', 2, 2],
    ['vc', 'ch_vc', 2, 2], ['db', 'ch_db', 2.2, 2.2],
  ]);
  out.push(
    ..._chairs('ch_fl', 'Fl', 'woodwind', _line(20, -4.5, 2, 3), 2.2, 2.2),
    ..._chairs('ch_ob', 'Ob', 'woodwind', _line(20, 1.5, 2, 3), 2.2, 2.2),
    ..._chairs('ch_cl', 'Cl', 'woodwind', _line(23.5, -4.5, 2, 3), 2.2, 2.2),
    ..._chairs('ch_bn', 'Bn', 'woodwind', _line(23.5, 1.5, 2, 3), 2.2, 2.2),
    ..._chairs('ch_hn', 'Hn', 'brass', _line(26.5, -11, 2, 3), 2.2, 2.2),
    ..._chairs('ch_tp', 'Tp', 'brass', _line(26.5, 8, 2, 3), 2.2, 2.2),
  );
  out.push({ id: 'ch_tmp', label: 'Timp', section: 'percussion', x: 0, z: 30, ww: 4, wd: 4 });
  return out;
}

function _genStringOrch() {
  return _arcChairs(_SEAT_STRING_ORCH, [
    ['v1', 'so_v1', 2, 2], ['v2', 'so_v2', 2, 2], ['vla', 'so_va', 2, 2],
    ['vc', 'so_vc', 2, 2], ['db', 'so_db', 2.2, 2.2],
  ]);
}

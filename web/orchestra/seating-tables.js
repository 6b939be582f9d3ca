// Fixed tables of the seating model: arc spacings, part labels, the four
// shipped arc configurations and the fixed part of the symphony seating.
// Runs are listed from the side point of a row toward the centre line.

// Arc distance between neighbouring players of one part, in feet.
const _SP = { v1: 3, v2: 3, vla: 3, vc: 3.5, db: 4.25 };

const _SEAT_LABELS = { v1: 'Vln I', v2: 'Vln II', vla: 'Vla', vc: 'Vc', db: 'Db' };

function _seatRun(sec, n) {
  return { sec, n, sp: _SP[sec] };
}

// American seating: first and second violins on the left, cellos, basses and
// violas on the right.
const _SEAT_AMERICAN = {
  cz: 4,
  rows: [9, 13.25, 17.5, 21.75, 26],
  inset: 1.2,
  gap: 1.2,
  left: [
    [_seatRun('v1', 2), _seatRun('v2', 2)],
    [_seatRun('v1', 3), _seatRun('v2', 3)],
    [_seatRun('v1', 3), _seatRun('v2', 3)],
    [_seatRun('v1', 3), _seatRun('v2', 3)],
    [_seatRun('v1', 4), _seatRun('v2', 2)],
  ],
  right: [
    [_seatRun('vc', 2), _seatRun('vla', 2)],
    [_seatRun('vc', 3), _seatRun('vla', 2)],
    [_seatRun('vc', 4), _seatRun('vla', 2)],
    [_seatRun('db', 4), _seatRun('vla', 2)],
    [_seatRun('db', 3), _seatRun('vla', 2)],
  ],
};

// Antiphonal seating: the violins face each other across the podium.
const _SEAT_ANTIPHONAL = {
  cz: 4,
  rows: [9, 13.25, 17.5, 21.75, 26],
  inset: 1.2,
  gap: 1.2,
  left: [
    [_seatRun('v1', 2), _seatRun('vc', 2)],
    [_seatRun('v1', 3), _seatRun('vc', 3)],
    [_seatRun('v1', 3), _seatRun('vc', 4)],
    [_seatRun('db', 3), _seatRun('v1', 3)],
    [_seatRun('db', 4), _seatRun('v1', 4)],
  ],
  right: [
    [_seatRun('v2', 2), _seatRun('vla', 2)],
    [_seatRun('v2', 3), _seatRun('vla', 2)],
    [_seatRun('v2', 3), _seatRun('vla', 2)],
    [_seatRun('v2', 3), _seatRun('vla', 2)],
    [_seatRun('v2', 2), _seatRun('vla', 2)],
  ],
};

const _SEAT_CHAMBER = {
  cz: 4,
  rows: [9, 13.25, 17.5],
  inset: 1.2,
  gap: 1.2,
  left: [
    [_seatRun('v1', 2), _seatRun('v2', 1)],
    [_seatRun('v1', 2), _seatRun('v2', 2)],
    [_seatRun('v1', 2), _seatRun('v2', 2)],
  ],
  right: [
    [_seatRun('vc', 2), _seatRun('vla', 1)],
    [_seatRun('vc', 2), _seatRun('vla', 2)],
    [_seatRun('db', 2), _seatRun('vla', 1)],
  ],
};

const _SEAT_STRING_ORCH = {
  cz: 4,
  rows: [9, 13.25, 17.5, 21.75],
  inset: 1.2,
  gap: 1.2,
  left: [
    [_seatRun('v1', 2), _seatRun('vla', 2)],
    [_seatRun('v1', 3), _seatRun('vla', 2)],
    [_seatRun('v1', 3), _seatRun('vla', 2)],
    [_seatRun('db', 3)],
  ],
  right: [
    [_seatRun('v2', 2), _seatRun('vc', 1)],
    [_seatRun('v2', 2), _seatRun('vc', 2)],
    [_seatRun('v2', 3), _seatRun('vc', 2)],
    [],
  ],
};

// Winds, brass, percussion, harps and keyboards of the symphony seating, in
// the order the seating lists them: [id, label, section, x, z, ww, wd].
const _SEAT_SYMPHONY_FIXED = [
  ['pic', 'Picc', 'woodwind', -7.5, 23.5, 1.8, 1.8],
  ['fl1', 'Fl 1', 'woodwind', -4.5, 23.5, 1.8, 1.8],
  ['fl2', 'Fl 2', 'woodwind', -1.5, 23.5, 1.8, 1.8],
  ['ob1', 'Ob 1', 'woodwind', 1.5, 23.5, 1.8, 1.8],
  ['ob2', 'Ob 2', 'woodwind', 4.5, 23.5, 1.8, 1.8],
  ['ehn', 'EH', 'woodwind', 7.5, 23.5, 1.8, 1.8],
  ['cl1', 'Cl 1', 'woodwind', -7.5, 27, 1.8, 1.8],
  ['cl2', 'Cl 2', 'woodwind', -4.5, 27, 1.8, 1.8],
  ['bcl', 'BCl', 'woodwind', -1.5, 27, 1.8, 1.8],
  ['bn1', 'Bn 1', 'woodwind', 1.5, 27, 1.8, 1.8],
  ['bn2', 'Bn 2', 'woodwind', 4.5, 27, 1.8, 1.8],
  ['cbn', 'CBn', 'woodwind', 7.5, 27, 1.8, 1.8],
  ['hn1', 'Hn 1', 'brass', -2.5, 31, 2, 2],
  ['hn2', 'Hn 2', 'brass', -5.5, 31, 2, 2],
  ['hn3', 'Hn 3', 'brass', -8.5, 31, 2, 2],
  ['hn4', 'Hn 4', 'brass', -11.5, 31, 2, 2],
  ['hn5', 'Hn 5', 'brass', -14.5, 31, 2, 2],
  ['tp1', 'Tp 1', 'brass', 3.5, 31, 2, 2],
  ['tp2', 'Tp 2', 'brass', 6.5, 31, 2, 2],
  ['tp3', 'Tp 3', 'brass', 9.5, 31, 2, 2],
  ['tp4', 'Tp 4', 'brass', 12.5, 31, 2, 2],
  ['tb1', 'Tb 1', 'brass', 5, 34.5, 2, 2],
  ['tb2', 'Tb 2', 'brass', 8.5, 34.5, 2, 2],
  ['tb3', 'Tb 3', 'brass', 12, 34.5, 2, 2],
  ['tba', 'Tuba', 'brass', 15.5, 34.5, 2.6, 2.6],
  ['tmp', 'Timp', 'percussion', -6.5, 35, 4, 4],
  ['pc1', 'Perc', 'percussion', -15, 39, 1.8, 1.8],
  ['pc2', 'Perc', 'percussion', -11.5, 39, 1.8, 1.8],
  ['pc3', 'Perc', 'percussion', -8, 39, 1.8, 1.8],
  ['pc4', 'Perc', 'percussion', -4.5, 39, 1.8, 1.8],
  ['pc5', 'Perc', 'percussion', -1, 39, 1.8, 1.8],
  ['hp1', 'Harp 1', 'harp', -27, 20, 3, 3],
  ['hp2', 'Harp 2', 'harp', -23, 23.5, 3, 3],
  ['pno', 'Piano', 'keyboard', -25, 28, 3.8, 2.6],
  ['cel', 'Cel', 'keyboard', -21, 30.5, 2.4, 2],
];

// Default string parts in seating order: arc part key, id prefix, footprint.
const _SEAT_DEFAULT_STRING_PARTS = [
  { sec: 'v1', prefix: 'v1', ww: 2, wd: 2 },
  { sec: 'v2', prefix: 'v2', ww: 2, wd: 2 },
  { sec: 'vla', prefix: 'vl', ww: 2, wd: 2 },
  { sec: 'vc', prefix: 'vc', ww: 2.2, wd: 2.2 },
  { sec: 'db', prefix: 'db', ww: 2.4, wd: 2.6 },
];

// The seating on stage: one list of chairs for the life of the page, the
// untouched built-in seating and the snapshot that the view reset returns to.

// The built-in 89-chair symphony seating: American string arcs, then the
// fixed winds, brass, percussion, harps and keyboards.
function _buildDefaultSeating() {
  const seats = _arcLayout(_SEAT_AMERICAN);
  const out = [];
  for (const part of _SEAT_DEFAULT_STRING_PARTS) {
    (seats[part.sec] || []).forEach((p, i) => {
      out.push({
        id: part.prefix + String.fromCharCode(97 + i), label: _SEAT_LABELS[part.sec], section: 'strings',
        x: p.x, z: p.z, ww: part.ww, wd: part.wd,
      });
    });
  }
  for (const [id, label, section, x, z, ww, wd] of _SEAT_SYMPHONY_FIXED) {
    out.push({ id, label, section, x, z, ww, wd });
  }
  return out;
}

function _copyInstruments(list) {
  return list.map((c) => {
    const copy = { ...c };
    if (c.riser && typeof c.riser === 'object') copy.riser = { ...c.riser };
    return copy;
  });
}

// The default seating, kept for the view reset; the live seating starts as a copy.
const _instrumentsOriginal = Object.freeze(_buildDefaultSeating().map((c) => Object.freeze(c)));
_refillInstruments(_instrumentsOriginal);
let _instrumentsSnapshot = _copyInstruments(INSTRUMENTS);

function _refillInstruments(list) {
  INSTRUMENTS.length = 0;
  for (const c of _copyInstruments(list)) INSTRUMENTS.push(c);
}

function saveResetSnapshot() {
  _instrumentsSnapshot = _copyInstruments(INSTRUMENTS);
}

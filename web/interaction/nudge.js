// Moving the selection with the arrow keys. A run of presses on the same
// target, each within a second of the previous one, records one undo step that
// holds the position from before the run, so holding an arrow key down (the
// key repeats) is undone in one go.

// Target and time of the last nudge, for merging a run into one undo step.
let _nudgeKey = null;
let _nudgeAt = 0;
// The list refresh is the slow part of a nudge; it runs once a run pauses.
let _nudgeRerenderTimer = null;

const NUDGE_MERGE_MS = 1000;
const NUDGE_RERENDER_MS = 300;
const NUDGE_STEP_FT = 0.5;
const NUDGE_FINE_STEP_FT = 0.1;

// Arrow key → direction on the floor. Up moves upstage (away from the audience).
const NUDGE_DIRECTIONS = Object.freeze({
  ArrowLeft: Object.freeze({ x: -1, z: 0 }),
  ArrowRight: Object.freeze({ x: 1, z: 0 }),
  ArrowUp: Object.freeze({ x: 0, z: 1 }),
  ArrowDown: Object.freeze({ x: 0, z: -1 }),
});

// Areas of a single nudged item. A nudged chair never goes in front of the
// stage line, in a studio too: the keys move chairs about the stage, not into
// the room.
const NUDGE_AREAS = Object.freeze({ mic: STAGE_AREAS.mic, inst: STAGE_AREAS.inst });

// {dx, dz} in feet for an arrow key, or null for any other key.
function _nudgeOffset(key, fine) {
  if (!Object.prototype.hasOwnProperty.call(NUDGE_DIRECTIONS, key)) return null;
  const dir = NUDGE_DIRECTIONS[key];
  const step = fine ? NUDGE_FINE_STEP_FT : NUDGE_STEP_FT;
  return { dx: dir.x * step || 0, dz: dir.z * step || 0 };
}

function _round01(v) {
  return (Math.round(v * 10) / 10) || 0;
}

function _clampTo(v, lo, hi) {
  return Math.min(hi, Math.max(lo, v));
}

// Where a single item of this kind lands after the step: inside its area, on
// the 0.1 ft grid.
function _nudgedPosition(kind, x, z, dx, dz) {
  const a = kind === 'inst' ? NUDGE_AREAS.inst : NUDGE_AREAS.mic;
  return { x: _round01(_clampTo(x + dx, a.xMin, a.xMax)), z: _round01(_clampTo(z + dz, a.zMin, a.zMax)) };
}

function _groupNudgeTarget(micIds, chairIds) {
  return 'multi:' + micIds.join(',') + '|' + chairIds.join(',');
}

// Whether this press starts a new undo step: another target, or a pause of
// more than a second since the previous press.
function _nudgeStartsStep(target, now) {
  return target !== _nudgeKey || now - _nudgeAt > NUDGE_MERGE_MS;
}

function _noteNudge(target, now) {
  _nudgeKey = target;
  _nudgeAt = now;
}

function _nudgeRerender() {
  if (_nudgeRerenderTimer) clearTimeout(_nudgeRerenderTimer);
  _nudgeRerenderTimer = setTimeout(() => {
    _nudgeRerenderTimer = null;
    // A run of presses is one step: its entry went in with the first press,
    // the session changes once when the run ends.
    sessionChanged({ mics: true, seating: multiInstIds.size > 0 || (multiCount() === 0 && selectedInstId != null) });
  }, NUDGE_RERENDER_MS);
}

function _nudgeReadout(content) {
  setCoordDisplay(content);
}

// Group members that still exist, in selection order: microphones, then chairs.
function _nudgeGroupMembers() {
  const out = [];
  for (const id of multiMicIds) {
    const item = _micById(id);
    if (item) out.push({ kind: 'mic', id, item });
  }
  for (const id of multiInstIds) {
    const item = _chairById(id);
    if (item) out.push({ kind: 'inst', id, item });
  }
  return out;
}

function _nudgeGroup(off, now) {
  const members = _nudgeGroupMembers();
  // The group drag's rule: limit the step so that no member leaves its area.
  const { dx, dz } = _limitGroupOffset(off.dx, off.dz,
    members.map((m) => ({ kind: m.kind, x: num(m.item.x, 0), z: num(m.item.z, 0) })));
  if (dx === 0 && dz === 0) return true;
  const target = _groupNudgeTarget([...multiMicIds], [...multiInstIds]);
  if (_nudgeStartsStep(target, now) && members.length) {
    pushUndo({ type: 'move-group', moves: members.map((m) => ({ kind: m.kind, id: m.id, x: m.item.x, z: m.item.z })) });
  }
  _noteNudge(target, now);
  // Chairs move on the same 0.1 ft grid as microphones, so a fine step moves
  // the whole group together instead of leaving chairs behind.
  for (const m of members) {
    m.item.x = _round01(num(m.item.x, 0) + dx);
    m.item.z = _round01(num(m.item.z, 0) + dz);
  }
  draw();
  _nudgeRerender();
  _nudgeReadout('<b>Nudged ' + members.length + ' items</b>');
  return true;
}

function _nudgeSingle(kind, item, off, now) {
  const target = (kind === 'inst' ? 'inst_' : 'mic_') + item.id;
  if (_nudgeStartsStep(target, now)) pushUndo(item.id, item.x, item.z, kind);
  _noteNudge(target, now);
  const at = _nudgedPosition(kind, num(item.x, 0), num(item.z, 0), off.dx, off.dz);
  item.x = at.x;
  item.z = at.z;
  draw();
  _nudgeRerender();
  if (kind === 'inst') {
    const color = instColor(item);
    _nudgeReadout(_posReadout(item.label == null ? '' : item.label, color, at.x, at.z));
  } else {
    _nudgeReadout(_posReadout(item.name || '', item.color, at.x, at.z));
    if (editingId === item.id) _syncEditPosFields(item);
  }
  return true;
}

// Moves the selection for an arrow key; answers whether the key was used.
// A selection that no longer exists, a panel or nothing at all leaves the key
// to the browser.
function nudgeSelection(e) {
  const off = _nudgeOffset(e && e.key, !!(e && e.shiftKey));
  if (!off) return false;
  const now = Date.now();
  if (multiCount() > 0) return _nudgeGroup(off, now);
  if (selectedInstId != null) {
    const chair = _chairById(selectedInstId);
    return chair ? _nudgeSingle('inst', chair, off, now) : false;
  }
  if (selectedId != null) {
    const m = _micById(selectedId);
    return m ? _nudgeSingle('mic', m, off, now) : false;
  }
  return false;
}

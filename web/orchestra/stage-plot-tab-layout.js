// Pure rules of the Stage Plot tab: where new chairs go, how the list groups
// chairs and how it words their positions. No DOM here, so node tests reach it.

function _spOwn(obj, key) {
  return obj != null && Object.prototype.hasOwnProperty.call(obj, key);
}

// Nearest half foot; halves go up.
function _spHalfFoot(v) {
  return Math.round(v * 2) / 2;
}

function _spTenth(v) {
  return (Math.round(v * 10) / 10) || 0;
}

// One decimal with a trailing ".0" dropped: 7.03 → "7", 24.96 → "25".
function _spShort(v) {
  const s = (Math.round(v * 10) / 10).toFixed(1).replace(/\.0$/, '');
  return s === '-0' ? '0' : s;
}

// Next quick-add chair: beside the last chair of the label, wrapping to a new
// row once the row strays too far across from the section's spot.
function _spQuickAddPosition(label, section, chairs) {
  const spot = _spOwn(SP_QUICK_ADD_SPOTS, section) ? SP_QUICK_ADD_SPOTS[section] : SP_QUICK_ADD_SPOTS.strings;
  let x = spot[0];
  let z = spot[1];
  let last = null;
  for (const c of chairs) if (c && c.label === label) last = c;
  if (last) {
    x = Number(last.x) + SP_QUICK_ADD_STEP;
    z = Number(last.z);
    if (Math.abs(x - spot[0]) > SP_QUICK_ADD_SPAN) {
      x = spot[0];
      z = Number(last.z) + SP_ROW_PITCH;
    }
  }
  return { x: _spHalfFoot(x), z: _spHalfFoot(z) };
}

// Across-stage offset of the k-th chair of a label in the add form. Later
// rows are full rows centred on the spot; the first row runs from the spot to
// the right at the same pitch, so its 2.2 ft chairs never overlap.
function _spFormOffset(k) {
  if (k < SP_FORM_ROW_CHAIRS) return k * SP_ROW_PITCH;
  return (k % SP_FORM_ROW_CHAIRS) * SP_ROW_PITCH - 1.25 * Math.min(SP_FORM_ROW_CHAIRS - 1, k);
}

function _spFormSpot(section) {
  return _spOwn(SP_FORM_SPOTS, section) ? SP_FORM_SPOTS[section] : SP_FORM_SPOT_CUSTOM;
}

// Positions of `count` new chairs after k0 existing ones of the same label.
function _spFormPositions(section, k0, count) {
  const spot = _spFormSpot(section);
  const out = [];
  for (let a = 0; a < count; a++) {
    const k = k0 + a;
    const row = Math.floor(k / SP_FORM_ROW_CHAIRS);
    out.push({ x: _spTenth(spot[0] + _spFormOffset(k)), z: spot[1] + SP_ROW_PITCH * row });
  }
  return out;
}

// Leading integer of the count field; nothing or 0 means 1; at most 32.
function _spParseCount(text) {
  const n = parseInt(String(text == null ? '' : text).trim(), 10);
  if (!Number.isFinite(n) || n === 0) return 1;
  return Math.min(SP_FORM_COUNT_MAX, Math.max(1, n));
}

function _spCustomSectionKey(name) {
  return String(name).toLowerCase().replace(/\s+/g, '_');
}

// Section keys in list order: the built-in six, then the rest of the table in
// insertion order.
function _spSectionOrder(sections) {
  const keys = SP_BUILTIN_SECTION_ORDER.filter((k) => _spOwn(sections, k));
  for (const k of Object.keys(sections)) if (!keys.includes(k)) keys.push(k);
  return keys;
}

// [{key, chairs, labels: [{label, chairs}]}] for the sections that have
// chairs; chairs of unknown sections are left out.
function _spGroupChairs(chairs, sections) {
  const bySection = new Map();
  for (const c of chairs) {
    if (!c || !_spOwn(sections, c.section)) continue;
    if (!bySection.has(c.section)) bySection.set(c.section, []);
    bySection.get(c.section).push(c);
  }
  const groups = [];
  for (const key of _spSectionOrder(sections)) {
    const list = bySection.get(key);
    if (!list) continue;
    const byLabel = new Map();
    for (const c of list) {
      if (!byLabel.has(c.label)) byLabel.set(c.label, []);
      byLabel.get(c.label).push(c);
    }
    groups.push({ key, chairs: list, labels: [...byLabel].map(([label, cs]) => ({ label, chairs: cs })) });
  }
  return groups;
}

function _spSide(x) {
  return x < 0 ? 'L' : 'R';
}

// Position of a label's chairs; always feet, whatever the unit setting.
function _spRangeText(chairs, studio, stageW) {
  const xs = chairs.map((c) => Number(c.x));
  const lo = Math.min(...xs);
  const hi = Math.max(...xs);
  if (studio) {
    return _spShort(Math.abs(lo)) + "' " + _spSide(lo) + ' – ' + _spShort(Math.abs(hi)) + "' " + _spSide(hi);
  }
  const h = stageW / 2;
  return _spShort(h + lo) + "'–" + _spShort(h + hi) + "' from L edge";
}

function _spSingleText(chair, studio, stageW) {
  const x = Number(chair.x);
  const z = Number(chair.z);
  let across;
  if (Math.abs(x) < 0.05) across = 'CL';
  else if (studio) across = Math.abs(x) + "' " + _spSide(x);
  else across = _spShort(stageW / 2 + x) + "' from L edge";
  let depth;
  if (studio) depth = z >= 0 ? z + "' BEHIND" : Math.abs(z) + "' FRONT";
  else depth = z >= 0 ? z + "' UPSTAGE" : Math.abs(z) + "' off";
  return across + ' · ' + depth;
}

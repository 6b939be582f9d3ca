// Instrument sections: colours and names, the heading rule that turns chairs
// toward the podium, and the switch that shows or hides the seating layer.

const _PODIUM_Z = 2.5;

let showInstruments = true;

function _layerShown() {
  return !!showInstruments;
}

function _orchOwn(obj, key) {
  return obj != null && Object.prototype.hasOwnProperty.call(obj, key);
}

// The section's info, or the strings' when the key is not in the table.
function _sectionInfo(key) {
  return _orchOwn(INST_SECTIONS, key) ? INST_SECTIONS[key] : INST_SECTIONS.strings;
}

function instColor(chair) {
  if (!chair) return INST_SECTIONS.strings.color;
  if (chair.section === 'strings' && _orchOwn(STRING_SHADES, chair.label)) return STRING_SHADES[chair.label];
  return _sectionInfo(chair.section).color;
}

const _PODIUM_FACING_SECTIONS = { strings: true, woodwind: true, brass: true };

// Heading of a chair in radians: its own facing, else straight at the
// audience in a studio, else strings, winds and brass turned to the podium.
function _chairFacing(chair) {
  if (Number.isFinite(chair.facing)) return chair.facing * Math.PI / 180;
  if (VENUE === 'studio') return 0;
  if (_orchOwn(_PODIUM_FACING_SECTIONS, chair.section)) return Math.atan2(chair.x, chair.z - _PODIUM_Z);
  return 0;
}

// The four floor corners [x, z] of a chair's footprint turned by its heading,
// for half width w and half depth d.
function _chairCorners(chair, w, d) {
  const t = _chairFacing(chair);
  const c = Math.cos(t);
  const s = Math.sin(t);
  return [[-w, d], [w, d], [w, -d], [-w, -d]].map(([u, v]) => [chair.x + u * c + v * s, chair.z - u * s + v * c]);
}

const _LAYER_ON_STYLE = 'border-color:#c8844c;color:#c8844c;background:rgba(200,132,76,0.12)';
const _LAYER_OFF_STYLE = 'border-color:var(--border);color:var(--muted);background:none';

function toggleInstrumentLayer() {
  showInstruments = !showInstruments;
  if (typeof document !== 'undefined') {
    for (const id of ['btnInstLayer', 'spToggleBtn']) {
      const b = document.getElementById(id);
      if (!b) continue;
      b.style.cssText = showInstruments ? _LAYER_ON_STYLE : _LAYER_OFF_STYLE;
      b.setAttribute('aria-pressed', showInstruments ? 'true' : 'false');
    }
  }
  draw();
}

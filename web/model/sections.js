// Instrument sections: the colour and name of each, and the shades that tell
// the string desks apart.

// Section key → {color, label}, in legend order. The map has no prototype and
// is read only through own keys, so a section typed as "constructor" or
// "__proto__" is an ordinary unknown (or custom) name.
const INST_SECTIONS = Object.assign(Object.create(null), {
  strings: { color: '#d4894a', label: 'Strings' },
  woodwind: { color: '#5aaad4', label: 'Woodwinds' },
  brass: { color: '#d4b030', label: 'Brass' },
  percussion: { color: '#9a9888', label: 'Percussion' },
  harp: { color: '#b090d8', label: 'Harp' },
  keyboard: { color: '#a8c8b8', label: 'Keyboard' },
});

const STRING_SHADES = Object.assign(Object.create(null), {
  'Vln I': '#e8a45a',
  'Vln II': '#9ecf6e',
  Vla: '#d8dde6',
  Vc: '#c964b4',
  Db: '#3fae52',
});

// The conductor's podium, on the centre line.

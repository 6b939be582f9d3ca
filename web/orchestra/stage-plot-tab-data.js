// Fixed tables of the Stage Plot tab: where new chairs start, and their size.
// The quick-add list and the add form use different starting spots on purpose.

// Where the quick-add list puts the first chair of a label, feet [x, z].
const SP_QUICK_ADD_SPOTS = Object.freeze({
  strings: [-8, 14],
  woodwind: [0, 27],
  brass: [0, 34],
  percussion: [4, 40],
  harp: [-22, 22],
  keyboard: [20, 22],
});

// Where the add form starts a label's rows, feet [x, z]; custom sections
// use the fallback.
const SP_FORM_SPOTS = Object.freeze({
  strings: [0, 15],
  woodwind: [0, 27],
  brass: [0, 31],
  percussion: [5, 37],
  harp: [-24, 22],
  keyboard: [-26, 32],
});
const SP_FORM_SPOT_CUSTOM = Object.freeze([0, 20]);

const SP_NEW_CHAIR_SIZE = 2.2;
const SP_FORM_ROW_CHAIRS = 8;
const SP_ROW_PITCH = 2.5;
const SP_FORM_COUNT_MAX = 32;
const SP_QUICK_ADD_STEP = 2.5;
const SP_QUICK_ADD_SPAN = 14;
const SP_CLEAR_ARM_MS = 3000;
const SP_CUSTOM_SECTION_VALUE = '__custom__';
const SP_BUILTIN_SECTION_ORDER = Object.freeze(['strings', 'woodwind', 'brass', 'percussion', 'harp', 'keyboard']);
const SP_GOBO_HEADER_COLOR = '#c9a27a';
const SP_GOBO_COLOR = '#5a4636';

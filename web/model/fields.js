// The field tables of the three records: for every field of a
// microphone, a chair and a panel its name, kind, limits and default, how a
// stored or loaded value is cleaned (`clean`, used by the sanitisers), and for
// the fields a user types, how the typed text is read (`parse`). How a field is
// shown belongs to the formatter (web/format/formatter.js); `format` names the
// formatter's kind for the field.
//
// parse (text, ctx) → { value } to take, { note } to keep the old value and
// say why, { value, note } to take a limited value and say so, or {} to keep
// the old value silently. ctx: { old (the stored value), metric (the text is in
// metres), show (feet → the editor's length text, for notes) }.
//
// Positions on the stage: `area` is where placing, dragging, nudging and the
// editor put an item (limits in feet and the grid it snaps to); the mic area's
// width is the stage width.

// Cleaning results besides a value: leave the field as it is, or remove it.
const _FIELD_KEEP = Symbol('keep');
const _FIELD_DROP = Symbol('drop');

// Microphones reach this far in front of the stage edge or front line.
const AUDIENCE_DEPTH = 44;
// Chairs and panels of a studio may stand this far in front of the line.
const STUDIO_FRONT_DEPTH = 40;

const MIC_DEFAULT_COLOR = '#c8a96e';
const MIC_COLOR_RE = /^#[0-9a-fA-F]{3,8}$/;

function _isMicColor(value) {
  return typeof value === 'string' && MIC_COLOR_RE.test(value);
}

// A typed length in display units (metres when `metric`, feet otherwise), or
// NaN. A bare number is in the display units. A number with units is read
// in those units whatever the setting: feet and inches (5'3, 5' 3", 7ft 6in,
// 7 feet 6 inches, 63", 63in, -1'6 and the typographic marks) and metres
// (2.3m, 230cm, 2300mm). The decimal point is a dot or a comma ("3,4 m",
// "-2,5") and the minus may be a document's ("−2,5"); see _numberText.
// Anything else, such as 7ft 6x or 12abc, is not understood (NaN) rather
// than read as its leading number.
const _LEN_NUM = '(\\d+(?:\\.\\d*)?|\\.\\d+)';
const _LEN_FT = "(?:'|ft\\.?|foot|feet)";
// The inch in words. "in" names it only where no word follows: in "6 in
// audience" and in a heading "Depth, in audience negative" it is the word
// "in". Every reader of a length, a cell or a heading, takes it from here.
const _LEN_IN_WORD = '(?:inch(?:es)?(?![a-z])|in\\.|in(?![a-z]|\\s+[a-z]))';
const _LEN_IN = '(?:"|' + _LEN_IN_WORD + ')';
const _FT_IN_RE = new RegExp('^' + _LEN_NUM + '\\s*' + _LEN_FT + '(?:\\s*' + _LEN_NUM + '\\s*(?:' + _LEN_IN + ')?)?$', 'i');
const _INCHES_RE = new RegExp('^' + _LEN_NUM + '\\s*' + _LEN_IN + '$', 'i');
const _METRES_RE = new RegExp('^' + _LEN_NUM + '\\s*(m|metres?|meters?|cm|mm)$', 'i');
const _PLAIN_RE = new RegExp('^' + _LEN_NUM + '$');
const _METRE_UNITS = { m: 1, cm: 0.01, mm: 0.001 };

// The length in feet of a typed length with units and the unit it was
// written in ({ feet, unit }: 'ft' for feet and inches together, 'in', 'm',
// 'cm' or 'mm'), or NaN feet; plain numbers answer { plain }.
function _lengthParts(rest) {
  let m = _PLAIN_RE.exec(rest);
  if (m) return { plain: parseFloat(m[1]) };
  m = _FT_IN_RE.exec(rest);
  if (m) return { feet: parseFloat(m[1]) + (m[2] === undefined ? 0 : parseFloat(m[2]) / 12), unit: 'ft' };
  m = _INCHES_RE.exec(rest);
  if (m) return { feet: parseFloat(m[1]) / 12, unit: 'in' };
  m = _METRES_RE.exec(rest);
  if (m) {
    const word = m[2].toLowerCase();
    const unit = word === 'cm' || word === 'mm' ? word : 'm';
    return { feet: parseFloat(m[1]) * _METRE_UNITS[unit] / FT_TO_M, unit };
  }
  return { feet: NaN };
}

// A number written with a decimal comma, as much of Europe writes it and as
// a phone's decimal keypad may offer it ("3,4 m", "-2,5"): in a text with
// one comma, standing between two digits, and no dot, that comma is the
// decimal point. Any other text is returned as it is ("1,5,7", "1.000,5",
// "Vc, desk 2"), so a thousands separator is never taken for one.
function _decimalPoint(text) {
  const s = _toText(text);
  if (s.includes('.') || s.indexOf(',') !== s.lastIndexOf(',')) return s;
  return s.replace(/(\d),(\d)/, '$1.$2');
}

// A number's text as the number readers take it: a minus as documents write
// it at the start (the minus sign U+2212, or an en dash standing for one, as
// "−2,5" copied from a document) is the minus, and a decimal comma is the
// decimal point (_decimalPoint). For reading numbers only: a text shown or
// kept as text keeps its own characters.
function _numberText(text) {
  return _decimalPoint(_toText(text).replace(/^(\s*)[\u2212\u2013]/, '$1-'));
}

// A length's text as the length readers take it: _numberText, trimmed, with
// the typographic foot and inch marks, and the quotes that typing or a
// document's autocorrection puts in their place, as ' and ".
function _lengthText(text) {
  return _numberText(text === null || text === undefined ? '' : String(text)).trim()
    .replace(/[\u2032\u2018\u2019\u00B4`]/g, "'")
    .replace(/[\u2033\u201C\u201D]/g, '"');
}

function _parseLength(text, metric) {
  const s = _lengthText(text);
  if (!s) return NaN;
  const negative = s.startsWith('-');
  const rest = (negative ? s.slice(1) : s).trim();
  const sign = negative ? -1 : 1;
  const parts = _lengthParts(rest);
  const v = parts.plain !== undefined ? parts.plain : (metric ? parts.feet * FT_TO_M : parts.feet);
  return Number.isFinite(v) ? sign * v : NaN;
}

// A typed length in feet, whatever the display units.
function _parseFeet(text, metric) {
  const v = _parseLength(text, metric);
  return metric && Number.isFinite(v) ? v / FT_TO_M : v;
}

// Text rule of microphone fields: absent and null stay; numbers and booleans
// become their text; any other non-text becomes empty; text is cut.
function _micText(value, max) {
  if (value === null || value === undefined) return value;
  let text;
  if (typeof value === 'string') text = value;
  else if (typeof value === 'number' || typeof value === 'boolean') text = String(value);
  else text = '';
  return _cutText(text, max);
}

// Channel and gain: absent, null and empty text stay; anything else becomes a
// finite number or the empty text.
function _micNumberOrBlank(value) {
  if (value === null || value === undefined || value === '') return value;
  const n = _toNumber(value);
  return Number.isFinite(n) ? n : '';
}

// A stored value that holds nothing to show: absent, null or blank text.
function _isBlankValue(value) {
  return value === null || value === undefined || _toText(value).trim() === '';
}

function _micTextField(name, max, extra = {}) {
  return {
    name, kind: 'text', max, when: 'own', format: 'text',
    clean: (v) => _micText(v, max),
    parse: (text) => ({ value: _cutText(text, max) }),
    ...extra,
  };
}

// A position limited to its area ({ min, max } in feet): { value, moved },
// moved when the limit changed it by more than 0.01 ft. The editor and every
// import bound positions with it.
function _limitToArea(v, area) {
  const value = _clamp(v, area.min, area.max);
  return { value, moved: Math.abs(value - v) > 0.01 };
}

// A position across or into the stage: the editor limits it to its area and
// says so when the limit moved it.
function _coordField(name, area, fallback, words) {
  return {
    name, kind: 'coord', default: fallback, area, when: 'always', format: 'coord',
    clean: (v) => num(v, fallback),
    parse(text, ctx) {
      const v = _parseFeet(text, ctx.metric);
      if (!Number.isFinite(v)) {
        return String(text == null ? '' : text).trim() !== '' ? { note: words.unread + ' "' + text + '" not understood' } : {};
      }
      const kept = _limitToArea(v, area);
      return kept.moved ? { value: kept.value, note: words.limited(kept.value, ctx) } : { value: kept.value };
    },
  };
}

function _fieldTable(list) {
  const table = { list };
  for (const f of list) table[f.name] = f;
  return table;
}

const _MIC_X_AREA = Object.freeze({ min: -STAGE_W / 2, max: STAGE_W / 2, grid: 0.1 });
const _MIC_Z_AREA = Object.freeze({ min: -AUDIENCE_DEPTH, max: STAGE_D, grid: 0.1 });

// MicRecord, in the order the sanitiser works (and adds missing keys).
const MIC_FIELDS = _fieldTable([
  {
    name: 'id', kind: 'id', max: 80, when: 'always',
    clean: (v) => ((typeof v === 'string' && _SAFE_ID.test(v)) ? v : 'mic_' + _randomSuffix(7)),
  },
  _coordField('x', _MIC_X_AREA, 0, { unread: 'position', limited: () => 'kept on the stage (left/right)' }),
  _coordField('z', _MIC_Z_AREA, 0, { unread: 'depth', limited: (z, ctx) => 'depth limited to ' + ctx.show(z) }),
  {
    name: 'height', kind: 'length', default: 6, when: 'always', format: 'length',
    clean: (v) => ((v === undefined || v === null || v === '') ? 6 : num(v, 6)),
    parse(text, ctx) {
      const t = String(text == null ? '' : text).trim();
      if (t === '') return { value: 6 };
      const h = _parseFeet(t, ctx.metric);
      if (Number.isFinite(h)) return { value: h };
      return { note: 'height "' + t + '" not understood — kept ' + ctx.show(ctx.old) };
    },
  },
  _micTextField('name', 120, {
    parse(text, ctx) {
      const t = String(text == null ? '' : text).trim();
      if (t) return { value: _cutText(t, 120) };
      return _isBlankValue(ctx.old) ? {} : { note: 'name kept as "' + ctx.old + '"' };
    },
  }),
  _micTextField('notes', 2000),
  _micTextField('preamp', 80),
  _micTextField('model', 120),
  _micTextField('pattern', 40),
  _micTextField('brand', 80),
  _micTextField('input', 80),
  {
    // The editor takes a whole number above 0 at the start of the text; the
    // spinner's bounds are only a hint (there is no upper limit).
    name: 'ch', kind: 'channel', min: 1, spin: { min: 1, max: 128 }, when: 'own', format: 'channel',
    clean: _micNumberOrBlank,
    parse(text, ctx) {
      const t = String(text == null ? '' : text).trim();
      // A mic without a channel keeps none, and no note prints a missing one.
      const none = _isBlankValue(ctx.old);
      if (t === '') return none ? {} : { note: 'channel kept as ' + ctx.old };
      const lead = /^\d+/.exec(t);
      if (lead && parseInt(lead[0], 10) > 0) return { value: parseInt(lead[0], 10) };
      return { note: '"' + t + '" isn’t a channel number — ' + (none ? 'still no channel' : 'kept ' + ctx.old) };
    },
  },
  {
    // A number, or empty for none, as a load stores it: a gain typed in the
    // editor is the same value in the file as the one loaded.
    name: 'gain', kind: 'gain', when: 'own', format: 'gain',
    clean: _micNumberOrBlank,
    parse(text, ctx) {
      const t = String(text == null ? '' : text).trim();
      if (t === '') return { value: '' };
      const n = _toNumber(_numberText(t));
      if (Number.isFinite(n)) return { value: n + 0 };
      return { note: 'gain "' + t + '" isn’t a number — ' + (_isBlankValue(ctx.old) ? 'still none' : 'kept ' + ctx.old) };
    },
  },
  {
    name: 'color', kind: 'color', default: MIC_DEFAULT_COLOR, when: 'always', format: 'color',
    clean: (v) => (_isMicColor(v) ? v : MIC_DEFAULT_COLOR),
    parse: (text) => (_isMicColor(String(text == null ? '' : text)) ? { value: String(text) } : {}),
  },
  {
    name: 'stand', kind: 'stand', max: 80, default: '', when: 'always', format: 'stand',
    clean(v) {
      const s = _micText(v, 80);
      return (s === undefined || s === null ? '' : s).replace('Suspended / flown', 'Suspended / Flown');
    },
    parse: (text) => ({ value: _cutText(text, 80) }),
  },
]);

// Text fields of a microphone and the length each is cut to.
const _MIC_STR_FIELDS = MIC_FIELDS.list.filter((f) => f.kind === 'text' || f.name === 'stand' || f.name === 'id').map((f) => f.name);
const _MIC_STR_MAX = Object.freeze(Object.fromEntries(_MIC_STR_FIELDS.map((n) => [n, MIC_FIELDS[n].max])));

// ---- chairs

const _RISER_FIELDS = _fieldTable([
  { name: 'h', kind: 'length', min: 0, max: 6, clean: (v) => Math.min(6, v) },
  { name: 'w', kind: 'length', default: 4, min: 1, max: 40, clean: (v) => _clamp(num(v, 4), 1, 40) },
  { name: 'd', kind: 'length', default: 4, min: 1, max: 40, clean: (v) => _clamp(num(v, 4), 1, 40) },
  { name: 'a', kind: 'angle', default: 0, min: -180, max: 180, clean: (v) => _clamp(num(v, 0), -180, 180) },
]);

function _cleanRiser(riser) {
  if (!_isRecordLike(riser)) return _FIELD_DROP;
  const h = num(riser.h, 0);
  if (!(h > 0)) return _FIELD_DROP;
  const out = {};
  for (const f of _RISER_FIELDS.list) out[f.name] = f.clean(f.name === 'h' ? h : riser[f.name]);
  return out;
}

// The riser a chair stands on when drawn: only with a positive height; sizes
// as stored (not clamped), with their defaults.
function _chairRiser(chair) {
  const r = chair && chair.riser;
  if (!r || typeof r !== 'object') return null;
  const h = num(r.h, 0);
  if (!(h > 0)) return null;
  return { h, w: num(r.w, 4), d: num(r.d, 4), a: num(r.a, 0) };
}

const _CHAIR_X_AREA = Object.freeze({ min: -STAGE_W / 2, max: STAGE_W / 2, grid: 0.5 });

// InstrumentRecord, in the order the sanitiser works.
const CHAIR_FIELDS = _fieldTable([
  { name: 'x', kind: 'coord', default: 0, area: _CHAIR_X_AREA, when: 'always', clean: (v) => num(v, 0) },
  {
    name: 'z', kind: 'coord', default: 10, when: 'always', clean: (v) => num(v, 10),
    area: Object.freeze({ min: 0, max: STAGE_D, grid: 0.5 }),
    studioArea: Object.freeze({ min: -STUDIO_FRONT_DEPTH, max: STAGE_D, grid: 0.5 }),
  },
  { name: 'ww', kind: 'length', default: 2, when: 'always', clean: (v) => num(v, 2) || 2 },
  { name: 'wd', kind: 'length', default: 2, when: 'always', clean: (v) => num(v, 2) || 2 },
  {
    name: 'id', kind: 'id', max: 80, when: 'always',
    clean: (v) => ((typeof v === 'string' && _SAFE_ID.test(v)) ? v : 'inst_' + _randomSuffix(6)),
  },
  {
    name: 'label', kind: 'text', max: 60, default: 'Inst', when: 'always',
    clean: (v) => _cutText((v === undefined || v === null) ? 'Inst' : _toText(v), 60),
  },
  { name: 'riser', kind: 'riser', fields: _RISER_FIELDS, when: 'own', clean: _cleanRiser },
  {
    name: 'facing', kind: 'angle', min: -180, max: 180, when: 'set',
    clean(v) {
      const facing = num(v, NaN);
      return Number.isFinite(facing) ? _clamp(facing, -180, 180) : _FIELD_DROP;
    },
  },
  {
    name: 'section', kind: 'section', default: 'strings', when: 'always',
    clean: (v) => (_sectionKnown(v) ? _FIELD_KEEP : 'strings'),
  },
]);

// ---- panels

// PanelRecord: exactly these fields, in this order; `required` ones reject
// the panel when they are not finite numbers.
const PANEL_FIELDS = _fieldTable([
  { name: 'x', kind: 'coord', required: true, min: -60, max: 60, clean: (v) => _clamp(v, -60, 60) },
  { name: 'z', kind: 'coord', required: true, min: -60, max: 60, clean: (v) => _clamp(v, -60, 60) },
  { name: 'w', kind: 'length', default: 4, min: 0.3, max: 30, clean: (v) => _clamp(num(v, 4), 0.3, 30) },
  { name: 'd', kind: 'length', default: 0.5, min: 0.1, max: 4, clean: (v) => _clamp(num(v, 0.5), 0.1, 4) },
  { name: 'a', kind: 'angle', default: 0, min: -180, max: 180, clean: (v) => _clamp(num(v, 0), -180, 180) },
  { name: 'h', kind: 'length', default: 6.5, min: 0, max: 20, clean: (v) => _clamp(num(v, 6.5), 0, 20) },
  {
    name: 'label', kind: 'text', max: 40, default: '',
    clean: (v) => _cutText((v === undefined || v === null) ? '' : _toText(v), 40),
  },
]);

// Where placing, dragging and nudging put each kind of item (feet), and the
// grid a drag snaps to. A chair never goes in front of the line, except when
// dragged alone in a studio.
const STAGE_AREAS = Object.freeze({
  mic: Object.freeze({ xMin: _MIC_X_AREA.min, xMax: _MIC_X_AREA.max, zMin: _MIC_Z_AREA.min, zMax: _MIC_Z_AREA.max, grid: 0.1 }),
  inst: Object.freeze({ xMin: _CHAIR_X_AREA.min, xMax: _CHAIR_X_AREA.max, zMin: CHAIR_FIELDS.z.area.min, zMax: CHAIR_FIELDS.z.area.max, grid: 0.5 }),
  studioInst: Object.freeze({ xMin: _CHAIR_X_AREA.min, xMax: _CHAIR_X_AREA.max, zMin: CHAIR_FIELDS.z.studioArea.min, zMax: STAGE_D, grid: 0.5 }),
  panel: Object.freeze({ xMin: -STAGE_W / 2, xMax: STAGE_W / 2, zMin: -STUDIO_FRONT_DEPTH, zMax: STAGE_D, grid: 0.25 }),
});

// Applies a table's `clean` to a record in place, in table order.
function _cleanFields(rec, table) {
  for (const f of table.list) {
    if (f.when === 'own' && !_has(rec, f.name)) continue;
    if (f.when === 'set' && (rec[f.name] === undefined || rec[f.name] === null)) continue;
    const v = f.clean(rec[f.name]);
    if (v === _FIELD_DROP) delete rec[f.name];
    else if (v !== _FIELD_KEEP) rec[f.name] = v;
  }
  return rec;
}

// ---- channel order

// Rank of a channel for sorting: its number; `missing` for a channel that is
// absent, empty, 0 or not a number.
function _channelRank(ch, missing) {
  const c = num(ch, 0);
  return c ? c : missing;
}

// Stable sort by channel, the one order of every view (lists, delays,
// preflight, printouts and exports). options:
//   missing  rank of a microphone without a channel: 999 (after all others,
//            the default) or 0 (the mic list: first)
//   key      reads the channel of an item (default item.ch)
//   plainFirst  among equal values, a channel written as a plain whole number
//            comes first (the preflight's repeated channels)
// Equal ranks keep the list's order.
function _sortByChannel(list, options = {}) {
  const o = typeof options === 'number' ? { missing: options } : options;
  const missing = o.missing === undefined ? 999 : o.missing;
  const key = o.key || ((m) => (m ? m.ch : undefined));
  const plain = (ch) => (o.plainFirst && /^\d+$/.test(String(ch)) ? 0 : 1);
  return list
    .map((item, i) => ({ item, i, rank: _channelRank(key(item), missing) }))
    .sort((a, b) => (a.rank - b.rank) || (plain(key(a.item)) - plain(key(b.item))) || (a.i - b.i))
    .map((e) => e.item);
}

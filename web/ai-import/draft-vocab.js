// The engineering vocabulary of transcribed input lists: ditto marks, spare
// rows, height notations, makers of microphone models, stand names and their
// default heights, section names of sources and player labels, and the
// expansion of a section of several players into chairs.

// A ditto at the start of a cell: two or more slashes, 〃, a double quote, two
// apostrophes, "ditto", "do." or "same"; the white space after it belongs to it.
const _DITTO_RE = /^\s*(\/{2,}|\u3003|"|''|ditto\b|do\.(?=\s|$)|same\b)\s*/i;
const _SPARE_RE = /^(spare)?$/i;
const _STUDIO_VENUE_RE = /studio|scoring|\bsound\b|recording|live room/i;
const _RISER_NOTE_RE = /riser\s*height\s*[=:]?\s*(\d+(?:\.\d+)?)\s*("|\u201d|''|inch|in\b)/i;
const _FLOWN_STAND_RE = /hang|flown|\bfly\b|suspend|winch|rigg|ceiling|cable|motor/i;
const _CANON_STANDS = ['Regular Boom', 'Short Boom', 'Medium Boom', "Manfrotto 12'", "Manfrotto 11'"];
const _FLOWN_STAND = 'Suspended / Flown';

const _MIC_BRANDS = ['Schoeps', 'DPA', 'Neumann', 'Sennheiser', 'AKG', 'Shure', 'Royer', 'Sanken', 'Beyerdynamic',
  'Josephson', 'Crown', 'AEA', 'Coles', 'Earthworks', 'Audio-Technica', 'Gefell', 'Microtech Gefell', 'Telefunken',
  'Soundfield', 'Rode', 'Bock', 'Coutant', 'Line Audio', 'Ehrlund', 'Brauner', 'Mojave', 'Wunder', 'Stam'];

// Model prefixes that tell the maker, in the order they are tried.
const _BRAND_PREFIX = [
  [/^mkh|^me ?\d|^md ?\d|^e ?\d{3}\b/i, 'Sennheiser'],
  [/^(km|tlm|kms|kmr|u ?\d{2}|m ?1[45]\d)/i, 'Neumann'],
  [/^(mk ?\d|cmc|ccm|blm|v4\b)/i, 'Schoeps'],
  [/^(4\d{3}|d:?(?:dicate|facto|vote|screet))/i, 'DPA'],
  [/^(sf-?\d|r-?1\d{2}\b)/i, 'Royer'],
  [/^(ksm|sm ?\d|beta ?\d)/i, 'Shure'],
  [/^(c ?414|414|c ?451|c ?12\b)/i, 'AKG'],
  [/^(cu-?\d|cos-?\d)/i, 'Sanken'],
  [/^(m ?160|m ?130|m ?88|m ?201)/i, 'Beyerdynamic'],
  [/^(r ?44|r ?84|r ?88|n ?22|ku ?4)/i, 'AEA'],
];

// Source names of the sections, tried in order on the lower-cased name; each
// gives the chair label of the default seating it means. The violins decide
// between the two parts by the words they were written with. The tuba comes
// before the trombones: "Tba" is short for the tuba.
const _VLN_SECOND_WORD_RE = /^(ii|2|2nd|second)$/;
const _VLN_FIRST_RE = /(vln?|violins?|vl)\s*(i|1st|1)\b/;
const _SECTION_ALIASES = [
  [/^(vln?|violins?|vl)\s*(i{1,2}|1st|2nd|[12])\b|^(first|second|1st|2nd)\s*(vln?|violins?)/, (m) => {
    const part = m[2] || m[3] || '';
    return _VLN_SECOND_WORD_RE.test(part) && !_VLN_FIRST_RE.test(m[0]) ? 'Vln II' : 'Vln I';
  }],
  [/^(vla|violas?)\b/, 'Vla'],
  [/^(vc|vcl|cell[io]|cellos)\b/, 'Vc'],
  [/^(cb|db|basses|bass(es)?|contrabass(es)?|double\s*bass)\b(?!\s*(cl|clar|drum|tbn?|trom))/, 'Db'],
  [/^(harp)/, 'Harp'],
  [/^(timp)/, 'Timp'],
  [/^(perc|glock|xylo|marimba|vib|cymb|snare|bd|bass\s*drum|tam)/, 'Perc'],
  [/^(picc)/, 'Picc'],
  [/^(fl|flute)/, 'Fl'],
  [/^(ob|oboe)/, 'Ob'],
  [/^(eh|e\.?\s*horn|english\s*horn|cor\s*anglais)/, 'EH'],
  [/^(bcl|bass\s*cl)/, 'BCl'],
  [/^(cl|clar)/, 'Cl'],
  [/^(cbn|cbsn|contra)/, 'CBn'],
  [/^(bn|bsn|bassoon|fag)/, 'Bn'],
  [/^(hn|horn|fr(ench)?\s*horn)/, 'Hn'],
  [/^(tpt?|trumpet|trp)/, 'Tp'],
  [/^(tuba|tba\b)/, 'Tuba'],
  [/^(tbn?|trombone|trb|bass\s*tr)/, 'Tb'],
  [/^(pno|piano|keys)/, 'Piano'],
  [/^(cel|celest)/, 'Cel'],
];

// Section keys of player labels, first hit wins. The woodwinds are tried
// before the brass and the strings, so a bassoon, an English horn or a
// contrabassoon is never read as a horn or a double bass.
const _SECTION_KEY_RULES = [
  [/harp|^hp\b/, 'harp'],
  [/pno|piano|celest|cel\b|keys|organ|kbd/, 'keyboard'],
  [/timp|perc|drum|cym|glock|xyl|marim|vib|bd\b|sd\b/, 'percussion'],
  [/fl(?!ug)|picc|\bob|oboe|\beh\b|engl|angl|cl\b|clar|\bbs?n(?![a-z])|bassoon|fag|bass ?cl|contra(?!bass(?!oon))|ww|wind|sax/, 'woodwind'],
  [/hn|horn|tpt|\btp\b|trump|tbn|\btb\b|\btba\b|tromb|tuba|brass|flug|cornet|euph/, 'brass'],
];

function _cellText(v) {
  return v === null || v === undefined ? '' : _toText(v).trim();
}

function _docNorm(text) {
  return _cellText(text).toLowerCase().replace(/[^a-z0-9]/g, '');
}

function _isSpareRow(row) {
  return _SPARE_RE.test(_cellText(row && row.source));
}

const _DITTO_FIELDS = ['mic', 'stand', 'preamp', 'fader', 'gain', 'height', 'comments'];

// Rows with their ditto marks filled in from the rows above; a ditto in the
// stand cell carries its rest ("on riser") over to the notes as `_extra`.
function _docResolveDitto(rows) {
  const memory = {};
  const out = [];
  for (const row of Array.isArray(rows) ? rows : []) {
    const copy = { ..._safeCopy(row), _extra: [] };
    for (const field of _DITTO_FIELDS) {
      const cell = _cellText(copy[field]);
      const m = _DITTO_RE.exec(cell);
      const isDitto = m && (m[1] !== '"' || cell.length <= 2);
      let value = cell;
      if (isDitto) {
        const rest = cell.slice(m[0].length).trim();
        const last = memory[field] || '';
        if (field === 'stand') {
          value = last;
          if (rest) copy._extra.push(rest);
        } else if (field === 'comments' && rest) {
          value = last ? last + '; ' + rest : rest;
        } else {
          value = rest ? (last ? last + ' ' + rest : rest) : last;
        }
      }
      copy[field] = value;
      if (value) memory[field] = value;
    }
    out.push(copy);
  }
  return out;
}

// Notations of heights on input lists beside the lengths the whole page
// reads (web/model/fields.js): a hyphen between feet and inches ("7-4"), and
// a foot mark inside other words ("on riser 9'6 behind").
const _HEIGHT_HYPHEN_RE = /^(\d+)\s*-\s*(\d{1,2})$/;
const _HEIGHT_LOOSE_RE = new RegExp("(\\d+)\\s*'\\s*" + _LEN_NUM + '?');
// A bare number above this is read as inches when nothing names a unit.
const _HEIGHT_BARE_FEET_MAX = 30;

// A height as input lists write it: { feet, unit, named } or null. A length
// with a unit of its own is read in that unit (feet and inches, metres,
// centimetres, millimetres; the spreadsheet reader writes a column's unit
// after its bare numbers); a bare number, which names no unit (`named`
// false), in feet up to 30 and in inches above.
function _listHeight(text) {
  const s = _lengthText(text).replace(/\s+/g, ' ');
  if (!s) return null;
  const parts = _lengthParts(s);
  if (parts.plain !== undefined) {
    return parts.plain <= _HEIGHT_BARE_FEET_MAX
      ? { feet: parts.plain, unit: 'ft', named: false }
      : { feet: parts.plain / 12, unit: 'in', named: false };
  }
  if (Number.isFinite(parts.feet)) return { feet: parts.feet, unit: parts.unit, named: true };
  let m = _HEIGHT_HYPHEN_RE.exec(s);
  if (m) return { feet: Number(m[1]) + Number(m[2]) / 12, unit: 'ft', named: true };
  m = _HEIGHT_LOOSE_RE.exec(s);
  if (m) return { feet: Number(m[1]) + (m[2] ? parseFloat(m[2]) / 12 : 0), unit: 'ft', named: true };
  return null;
}

// Feet from the ways heights are written on input lists, or null.
function _parseFtIn(text) {
  const h = _listHeight(text);
  return h ? h.feet : null;
}

function _collapse(text) {
  return _cellText(text).replace(/\s+/g, ' ');
}

// The maker the catalogue files a model under, or ''.
function _catalogueMaker(text) {
  let opt = null;
  try { opt = _findModelOption(text); } catch (e) { opt = null; }
  if (!opt || !opt.value) return '';
  const group = String(opt.value).split('|')[0];
  if (group === 'EXTINCT') return '';
  if (group === 'BEYER') return 'Beyerdynamic';
  return _brandCase(group);
}

// The model text with its maker in front where the maker can be told. Of the
// makers a text ends with, the longest wins ("… Microtech Gefell" is not a
// Gefell).
function _docCanonModel(text) {
  const s = _collapse(text);
  if (!s) return '';
  const lower = s.toLowerCase();
  for (const brand of _MIC_BRANDS) {
    const b = brand.toLowerCase();
    if (lower === b || lower.startsWith(b + ' ')) return s;
  }
  let trailing = '';
  for (const brand of _MIC_BRANDS) {
    if (lower.endsWith(' ' + brand.toLowerCase()) && brand.length > trailing.length) trailing = brand;
  }
  if (trailing) return trailing + ' ' + s.slice(0, s.length - trailing.length).trim();
  let maker = '';
  for (const [re, brand] of _BRAND_PREFIX) {
    if (re.test(s)) { maker = brand; break; }
  }
  if (!maker) maker = _catalogueMaker(s);
  return maker ? maker + ' ' + s : s;
}

// The stand name in the application's spelling; flown wording becomes the
// flown stand unless `keep` asks for the text as written.
function _docCanonStand(text, keep) {
  const s = _collapse(text);
  if (!s) return '';
  if (!keep && _FLOWN_STAND_RE.test(s)) return _FLOWN_STAND;
  const canon = _CANON_STANDS.find((c) => c.toLowerCase() === s.toLowerCase());
  if (canon) return canon;
  return s.replace(/(^|\s)([a-z])/g, (all, space, letter) => space + letter.toUpperCase());
}

function _docDefaultHeight(stand) {
  if (isFlownStand(stand)) return 12;
  const s = _cellText(stand).toLowerCase();
  if (s.includes('short')) return 5;
  if (/tall|manfrotto|tower/.test(s)) return 8;
  return 7;
}

// The default seating's chair label that a source name means, or ''.
function _sectionLabelOf(name) {
  const s = _cellText(name).toLowerCase();
  if (!s) return '';
  for (const [re, label] of _SECTION_ALIASES) {
    const m = re.exec(s);
    if (m) return typeof label === 'function' ? label(m) : label;
  }
  return '';
}

function _sketchSectionKey(label) {
  const s = _cellText(label).toLowerCase();
  for (const [re, key] of _SECTION_KEY_RULES) {
    if (re.test(s)) return key;
  }
  return 'strings';
}

function _roundTo(v, decimals) {
  const f = 10 ** decimals;
  return Math.round(v * f) / f;
}

// A section of several players as chairs on a 3 ft grid, row by row from the
// most downstage, centred on the section's centre.
function _sketchExpandSection(section, index) {
  const sec = _isRecordLike(section) ? section : {};
  const label = sec.label;
  const key = _sketchSectionKey(label);
  const n = Math.max(1, Math.round(num(sec.count, 1)));
  const spanW = num(sec.spanW, 0);
  const spanD = num(sec.spanD, 0);
  const ratio = spanW && spanD ? spanW / Math.max(1, spanD) : 1.4;
  const columns = Math.max(1, Math.ceil(Math.sqrt(n * ratio)));
  const rows = Math.ceil(n / columns);
  const cx = num(sec.x, 0);
  const cz = num(sec.z, 0);
  let size = 2;
  if (key === 'percussion' && n === 1) size = 4;
  else if (key === 'percussion' || key === 'keyboard') size = 2.4;
  const out = [];
  for (let r = 0, placed = 0; placed < n; r++) {
    const d = Math.min(columns, n - placed);
    for (let k = 0; k < d; k++, placed++) {
      const x = cx - 3 * (d - 1) / 2 + 3 * k;
      const z = cz - 3 * (rows - 1) / 2 + 3 * r;
      out.push({
        id: 'sk_s' + index + '_' + placed,
        x: _roundTo(_clamp(x, 1 - STAGE_W / 2, STAGE_W / 2 - 1), 1),
        z: _roundTo(_clamp(z, 1, STAGE_D - 1), 1),
        label,
        section: key,
        ww: size,
        wd: size,
      });
    }
  }
  return out;
}

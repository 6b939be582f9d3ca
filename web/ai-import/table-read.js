// Reading an input list from a spreadsheet: CSV, TSV or rows pasted from a
// spreadsheet program. The header row is found by its words, the columns by
// their roles; sheet positions (edge distances and depth) are kept.

const _TABLE_MAX_ROWS = 400;
const _TABLE_MAX_CELL = 2000;
const _TABLE_MAX_TEXT = 4 * 1024 * 1024;

// Column roles in the order they claim header cells.
const _TABLE_COLS = [
  ['fromLeft', /from left/i],
  ['fromRight', /from right/i],
  ['depth', /depth|on ?stage|upstage|\bz\b/i],
  ['preamp', /pre ?amp|^pre\b|mic ?pre|\bpre\b/i],
  ['ch', /^(ch|chan|channel|input|in|inp|#|no\.?|num|number|line)\b|^#$/i],
  ['height', /height|^ht\b|elev/i],
  ['gain', /gain|trim/i],
  ['stand', /stand|mount|rig/i],
  ['comments', /note|comment|remark/i],
  ['mic', /mic|microphone|model|capsule/i],
  ['source', /source|instrument|name|desc|label|position|player/i],
];

// A cell that a spreadsheet export guarded with a leading apostrophe.
const _TABLE_GUARD_RE = /^'(?=[=@+\-\t])/;

// The separator of a text: a tab when the first 20 rows hold one outside
// quoted cells; else ";" when they hold more semicolons than commas there;
// else ",". A quote opens a quoted cell only at the start of a cell, as the
// reader takes it, so a tab or semicolon inside a quoted cell of a comma CSV
// does not count. When a quote that never closes hides everything, every
// character of the first 20 lines counts instead.
function _tableDelimiter(s) {
  let tabs = 0;
  let semis = 0;
  let commas = 0;
  let rows = 0;
  let quoted = false;
  let cellStart = true;
  for (let i = 0; i < s.length && rows < 20; i++) {
    const ch = s[i];
    if (quoted) {
      if (ch === '"') {
        if (s[i + 1] === '"') i++; else quoted = false;
      }
      continue;
    }
    if (ch === '"' && cellStart) { quoted = true; cellStart = false; continue; }
    cellStart = ch === '\t' || ch === ';' || ch === ',' || ch === '\n';
    if (ch === '\t') tabs++;
    else if (ch === ';') semis++;
    else if (ch === ',') commas++;
    else if (ch === '\n') rows++;
  }
  if (quoted && !tabs && !semis && !commas) {
    const head = s.split('\n', 20).join('\n');
    tabs = head.includes('\t') ? 1 : 0;
    semis = (head.match(/;/g) || []).length;
    commas = (head.match(/,/g) || []).length;
  }
  if (tabs) return '\t';
  return semis > commas ? ';' : ',';
}

// White space a cell loses when it is trimmed, other than the separators.
const _TSV_BLANK_RE = /[^\S\t\n]/;
// What stands before a quote that ends a cell of its own in a list typed by
// hand: nothing (a ditto mark) or a length whose inch mark it is (12", 5'6").
const _TSV_OWN_MARK_RE = /^\s*(?:\d+(?:[.,]\d+)?\s*(?:'\s*\d+(?:[.,]\d+)?\s*)?)?$/;

// Where a quoted cell of tab-separated text ends: `open` is a quote at the
// start of a cell; the answer is the index of its closing quote, or -1 when
// the quote opens no cell and stands for itself. `before` is the number of
// cells of the row before this one, `width` the number of cells of the widest
// row so far (0 before the first row). Spreadsheets quote a cell only around
// its whole text and double every quote inside it, so a quoted cell closes at
// a quote followed by a tab, a line end or the end of the text, with nothing
// but doubled quotes before it. Lists typed by hand put quotes where no
// spreadsheet would, and those open no cell:
// - a quote with only spaces after it in its cell is a ditto mark;
// - a quote that stands in a cell of its own, alone (a ditto mark, spaces
//   around it allowed) or after a length (an inch mark), never closes a cell
//   opened before a tab that lies between them, so a ditto with a remark
//   (" on riser) or an unbalanced "Kick in does not run on over the next tab
//   to such a quote;
// - a quote inside the cell that is neither doubled nor closing (a
//   hand-typed "Tree" L) means there was no quoted cell.
// With only line ends between the opening quote and such a closing cell, the
// cell is a spreadsheet's cell of several lines whose last line is empty, a
// number or a length ("inside⏎", "height⏎2", "riser⏎5'6"). One shape typed
// by hand reads otherwise: a remark in a row's last column and a ditto first
// in the next row. So a closing quote alone in its cell is a ditto when
// reading one cell would make the row wider than every row before it, while
// the row with the remark in it is not: a row already wider than its header
// (a notes column with no heading) keeps its cell of several lines.
//
// The reader stays linear: a scan from an opening quote stops at the first
// odd run of quotes, and every quote that starts a cell before that run
// starts an even run, which is answered without a scan; the next scan can
// start only at or after that run. So no character is scanned twice, and the
// look along the closing quote's line is done once a line.
function _tsvQuoteEnd(s, open, before, width) {
  const n = s.length;
  const endsCell = (i) => i >= n || s[i] === '\t' || s[i] === '\n';
  let k = open;
  while (k < n && s[k] === '"') k++;
  const run = k - open;
  if (run === 1) {
    let e = k;
    while (e < n && _TSV_BLANK_RE.test(s[e])) e++;
    if (endsCell(e)) return -1;
  }
  // An even run is the opening quote, doubled quotes and the closing one.
  if (run % 2 === 0) return endsCell(k) ? k - 1 : -1;
  // The first run of an odd number of quotes from k: its last quote is the
  // only one that is not doubled. On the way: where the cell that holds it
  // starts, and whether a tab comes first.
  let j = k;
  let odd = -1;
  let oddEnd = n;
  let cellStart = k;
  let tab = false;
  while (j < n) {
    const c = s[j];
    if (c === '"') {
      let e = j;
      while (e < n && s[e] === '"') e++;
      if ((e - j) % 2) { odd = j; oddEnd = e; break; }
      j = e;
      continue;
    }
    if (c === '\t' || c === '\n') {
      cellStart = j + 1;
      if (c === '\t') tab = true;
    }
    j++;
  }
  if (odd < 0 || !endsCell(oddEnd)) return -1;
  const mark = s.slice(cellStart, odd);
  const ownMark = oddEnd - odd === 1 && cellStart > k && _TSV_OWN_MARK_RE.test(mark);
  if (ownMark) {
    if (tab) return -1;
    // A lone quote may be a ditto first in the next row: so only when the
    // row holds one more cell as a remark, and only as one cell is it wider.
    if (width > 0 && before + 1 <= width && /^\s*$/.test(mark)) {
      let cells = before + 1;
      for (let e = oddEnd; e < n && s[e] !== '\n'; e++) if (s[e] === '\t') cells++;
      if (cells > width) return -1;
    }
  }
  return oddEnd - 1;
}

// Text → rows of trimmed cells. Quotes follow the CSV rules whatever the
// separator, as spreadsheet programs write them in tab-separated text too: a
// cell that starts with a quote runs to its closing quote, two quotes inside
// it are one, and separators and line breaks inside it belong to the cell.
// A quote that never closes keeps the rest of the text as the last cell in
// comma- and semicolon-separated text. Tab-separated text is also typed by
// hand, with a lone quote as a ditto mark: there a quote opens a cell only
// as a spreadsheet writes one (see _tsvQuoteEnd) and otherwise stands for
// itself. Reading stops after the row limit, and a cell is cut to its limit,
// so a huge or hostile file costs no more than a normal one.
function _parseTable(text) {
  let s = _toText(text == null ? '' : text);
  if (s.length > _TABLE_MAX_TEXT) s = _cutText(s, _TABLE_MAX_TEXT);
  s = s.replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n');
  // A spreadsheet's own binary format, or any other binary file, is no table.
  if (/[\u0000-\u0008\u000e-\u001f]/.test(s.slice(0, 65536))) throw new Error('not a text table');
  const delim = _tableDelimiter(s);
  const tsv = delim === '\t';
  const rows = [];
  let width = 0;
  const keep = (cells) => {
    width = Math.max(width, cells.length);
    const clean = cells.map((c) => _cutText(c.trim(), _TABLE_MAX_CELL).replace(_TABLE_GUARD_RE, ''));
    if (clean.some((c) => c !== '')) rows.push(clean);
  };
  let cells = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < s.length; i++) {
    const ch = s[i];
    if (quoted) {
      if (ch === '"') {
        if (s[i + 1] === '"') { cell += '"'; i++; } else quoted = false;
      } else if (cell.length <= _TABLE_MAX_CELL) cell += ch;
    } else if (ch === '"' && cell === '' && tsv) {
      const close = _tsvQuoteEnd(s, i, cells.length, width);
      if (close < 0) {
        cell = ch;
      } else {
        cell = s.slice(i + 1, Math.min(close, i + 3 + 2 * _TABLE_MAX_CELL)).replace(/""/g, '"');
        i = close;
      }
    } else if (ch === '"' && cell === '') {
      quoted = true;
    } else if (ch === delim) {
      cells.push(cell); cell = '';
    } else if (ch === '\n') {
      cells.push(cell); cell = '';
      keep(cells); cells = [];
      if (rows.length >= _TABLE_MAX_ROWS) return rows;
    } else if (cell.length <= _TABLE_MAX_CELL) {
      cell += ch;
    }
  }
  cells.push(cell);
  keep(cells);
  return rows;
}

// Header row → {role: column index}.
function _tableColumns(header) {
  const map = {};
  (Array.isArray(header) ? header : []).forEach((cell, col) => {
    const text = _cellText(cell);
    if (!text) return;
    for (const [role, re] of _TABLE_COLS) {
      if (!(role in map) && re.test(text)) { map[role] = col; return; }
    }
  });
  return map;
}

const _BY_POSITION = ['source', 'mic', 'stand', 'preamp', 'gain', 'height', 'comments'];
const _DIGITS_RE = /^\d+$/;
const _NUMBER_CELL_RE = /^-?\d+(?:\.\d+)?$/;

// The inch named in a heading, as a length names it (web/model/fields.js).
const _HEADER_INCH_RE = new RegExp('(?:^|[^a-z])' + _LEN_IN_WORD, 'i');

// The unit a length column's header names ("Height (ft)", "From left (m)",
// "Depth, cm"), so a bare number in it is read in that unit; '' when it
// names none.
function _headerUnit(headerCell) {
  const t = _cellText(headerCell).toLowerCase();
  if (/\b(ft|feet|foot)\b/.test(t)) return 'ft';
  if (/\b(m|metres?|meters?)\b/.test(t)) return 'm';
  if (/\b(cm|centimet(?:re|er)s?)\b/.test(t)) return 'cm';
  if (/\b(mm|millimet(?:re|er)s?)\b/.test(t)) return 'mm';
  if (_HEADER_INCH_RE.test(t)) return 'in';
  return '';
}

// A height cell with its column's unit written after a bare number, so the
// draft builder reads it in that unit. A negative number, which no height
// is, stays as written, for the note on heights not understood.
function _withUnit(cell, unit) {
  if (!unit || !_NUMBER_CELL_RE.test(_decimalPoint(cell)) || cell.startsWith('-')) return cell;
  return cell + ' ' + unit;
}

// What the review calls each unit.
const _UNIT_WORDS = { ft: 'feet', in: 'inches', m: 'metres', cm: 'centimetres', mm: 'millimetres' };
// The length a position cell starts with, in the words of a typed length
// (web/model/fields.js): a sign, a number and a unit of its own when it has
// one ("8,55 m", "28 ft", "8' 6\"", "-2", "6 (audience)", and "6 in
// audience", whose "in" is no unit); m[2] is that unit.
const _POS_LEAD_RE = new RegExp('^-?\\s*' + _LEN_NUM + '(?:\\s*(' + _LEN_FT + '(?:\\s*' + _LEN_NUM + '\\s*' + _LEN_IN + '?)?'
  + '|' + _LEN_IN + '|m|metres?|meters?|cm|mm)(?![a-z]))?', 'i');

// A position cell's length in feet ({feet, unit, named}: the unit it was
// read in, and whether the cell or the heading named it), or none: a number
// with a unit of its own is read in that unit, a bare number in the column's
// unit `unit`, and in feet when neither names one (unit ''). Decimal commas
// and a minus as documents write it are read; what follows the length
// ("(audience)") is left to the caller.
function _tablePosition(cell, unit) {
  const t = _lengthText(cell);
  const m = _POS_LEAD_RE.exec(t);
  if (!m) return null;
  const negative = t.startsWith('-');
  const length = m[0].slice(negative ? 1 : 0).trim();
  const parts = _lengthParts(m[2] ? length : length + ' ' + (unit || 'ft'));
  if (!Number.isFinite(parts.feet)) return null;
  return { feet: negative ? -parts.feet : parts.feet, unit: parts.unit, named: !!(m[2] || unit) };
}

function _headerIndex(table) {
  for (let i = 0; i < Math.min(8, table.length); i++) {
    const map = _tableColumns(table[i]);
    if (Object.keys(map).length >= 2 && ('source' in map || 'mic' in map)) return { index: i, map };
  }
  return null;
}

// What the review calls the roles of columns read by their order.
const _ROLE_WORDS = {
  ch: 'channel', source: 'source', mic: 'mic', stand: 'stand', preamp: 'preamp', gain: 'gain', height: 'height', comments: 'notes',
};
const _HEADINGS_HINT = 'Name them Ch, Source, Mic, Stand, Preamp, Gain, Height and Notes (From left, From right and Depth for positions) to have them read by name.';

// The review's note on columns read by their order: with `header` (the first
// row, skipped as headings that were not understood) each column by its
// heading, else by its number; columns beyond the roles are not read.
function _byOrderNote(roles, header, width) {
  const parts = [];
  for (let i = 0; i < width; i++) {
    const name = header ? _cellText(header[i]) || 'column ' + (i + 1) : 'column ' + (i + 1);
    parts.push(name + ' → ' + (i < roles.length ? _ROLE_WORDS[roles[i]] : 'not read'));
  }
  const how = header
    ? 'The headings of the first row were not understood, so the columns were read by their order: '
    : 'No heading row was understood, so every row was read as a channel and the columns by their order: ';
  return how + parts.join(', ') + '. ' + _HEADINGS_HINT;
}

// Table → {list: input-list reading, positions: position record or null per
// channel row, notes: what the review says about how the table was read}.
function _tableToList(table) {
  const rowsIn = (Array.isArray(table) ? table : []).slice(0, _TABLE_MAX_ROWS);
  const list = { header: { title: '', date: '', venue: '', people: '', format: 'spreadsheet' }, channels: [], extras: '' };
  const positions = [];
  const notes = [];
  let map;
  let data;
  let heightUnit = '';
  const units = {};
  const found = _headerIndex(rowsIn);
  if (found) {
    map = found.map;
    data = rowsIn.slice(found.index + 1);
    if ('height' in map) heightUnit = _headerUnit(rowsIn[found.index][map.height]);
    for (const role of ['fromLeft', 'fromRight', 'depth']) if (role in map) units[role] = _headerUnit(rowsIn[found.index][map[role]]);
  } else {
    if (!rowsIn.length || (rowsIn.length === 1 && rowsIn[0].filter((c) => c !== '').length < 2)) return { list, positions, notes };
    const numbered = rowsIn.filter((r) => _DIGITS_RE.test(r[0] || '')).length * 2 >= rowsIn.length;
    const roles = numbered ? ['ch', ..._BY_POSITION] : _BY_POSITION;
    map = Object.fromEntries(roles.map((r, i) => [r, i]));
    data = rowsIn;
    const first = rowsIn[0];
    const words = !first.some((c) => _NUMBER_CELL_RE.test(_decimalPoint(c)));
    if (numbered && rowsIn.length > 1 && !_DIGITS_RE.test(first[0] || '') && words) data = rowsIn.slice(1);
    const width = Math.max(...rowsIn.map((r) => r.length));
    notes.push(_byOrderNote(roles, data === rowsIn ? null : first, width));
  }
  const cellOf = (row, role) => (role in map ? _cellText(row[map[role]]) : '');
  for (const row of data) {
    const source = cellOf(row, 'source');
    const mic = cellOf(row, 'mic');
    if (!source && !mic) continue;
    const chText = cellOf(row, 'ch').replace(/^(ch|in)\s*/i, '');
    list.channels.push({
      ch: /^\d+(?:\.\d+)?$/.test(chText) ? Number(chText) : null,
      source: source || mic,
      mic,
      stand: cellOf(row, 'stand'),
      preamp: cellOf(row, 'preamp'),
      fader: '',
      gain: cellOf(row, 'gain'),
      height: _withUnit(cellOf(row, 'height'), heightUnit),
      comments: cellOf(row, 'comments'),
    });
    const left = _tablePosition(cellOf(row, 'fromLeft'), units.fromLeft || '');
    const right = _tablePosition(cellOf(row, 'fromRight'), units.fromRight || '');
    const depthCell = cellOf(row, 'depth');
    const depth = _tablePosition(depthCell, units.depth || '');
    if (depth && (left || right)) {
      const audience = /audience/i.test(depthCell) || depthCell.startsWith('-');
      const edge = left || right;
      positions.push({
        fromLeft: left ? left.feet : null,
        fromRight: right ? right.feet : null,
        z: audience ? -Math.abs(depth.feet) : depth.feet,
        // The units the two lengths were read in.
        units: [{ unit: edge.unit, named: edge.named }, { unit: depth.unit, named: depth.named }],
      });
    } else {
      positions.push(null);
    }
  }
  return { list, positions, notes };
}

function _isTableFile(file) {
  if (!file) return false;
  const name = _cellText(file.name).toLowerCase();
  const type = _cellText(file.type).toLowerCase();
  return /\.(csv|tsv|tab)$/.test(name) || type.includes('text/csv') || type.includes('text/tab-separated-values');
}

// How the review says which units lengths were read in: "read in metres",
// "read in metres and feet", or "read in feet (no unit named)" when no
// heading and no cell named one. `units`: {unit, named} in order of first use.
function _tableUnitsRead(units) {
  const words = [];
  for (const u of units) {
    const word = _UNIT_WORDS[u.unit];
    if (!words.includes(word)) words.push(word);
  }
  return 'read in ' + words.join(' and ') + (units.every((u) => !u.named) ? ' (no unit named)' : '');
}

// Adds a length's unit to `units` unless one of its kind is there.
function _addUnit(units, u) {
  if (!units.some((v) => v.unit === u.unit && v.named === u.named)) units.push(u);
}

// A draft from a table's text, or a reason why there is none:
// {draft, placedFromSheet} or {error}. `sourceName` is the file's name, or
// none for pasted rows.
function _tableDraft(text, sourceName) {
  let read;
  try {
    read = _tableToList(_parseTable(text));
  } catch (err) {
    read = null;
  }
  if (!read || !read.list.channels.length) {
    return {
      error: sourceName
        ? 'No channel rows found in ' + sourceName + '. Export the sheet as CSV with a header row (Ch, Source, Mic…) and load it again.'
        : 'No channel rows found. Copy the rows including the header (Ch, Source, Mic…) and paste again.',
    };
  }
  const { list, positions } = read;
  const draft = _docBuildSession(list, null, { keepStand: true });
  if (!draft.mics.length) return { error: 'No channel rows found in that table.' };
  // Draft mic i comes from the i-th counted row, so each mic takes the
  // position of its own row, whatever other rows share its name.
  const counted = _docCountedRows(_docResolveDitto(list.channels));
  const half = getStageW() / 2;
  let placed = 0;
  const units = [];
  const heightUnits = [];
  let heights = 0;
  const moved = [];
  draft.mics.forEach((m, i) => {
    const row = counted[i];
    const height = row ? _listHeight(row.row.height) : null;
    if (height && height.feet > 0) {
      heights++;
      _addUnit(heightUnits, height);
    }
    const pos = row ? positions[row.index] : null;
    if (!pos) return;
    const x = pos.fromLeft !== null ? pos.fromLeft - half : half - pos.fromRight;
    if (!Number.isFinite(x) || !Number.isFinite(pos.z)) return;
    // Bounded as the mic editor bounds a typed position.
    const bx = _limitToArea(x, MIC_FIELDS.x.area);
    const bz = _limitToArea(pos.z, MIC_FIELDS.z.area);
    if (bx.moved || bz.moved) moved.push(m.name);
    m.x = _roundTo(bx.value, 2);
    m.z = _roundTo(bz.value, 2);
    m._src = 'plot';
    placed++;
    for (const u of pos.units) _addUnit(units, u);
  });
  // The mics still without a place close up their row at the front.
  const left = draft.mics.filter((m) => m._src === 'unplaced');
  left.forEach((m, g) => { m.x = _roundTo(_clamp(3 * (g - (left.length - 1) / 2), -half, half), 1); });
  draft.unplaced = left.map((m) => m.name);
  const notes = [...read.notes];
  if (placed) notes.push(placed + (placed === 1 ? ' position' : ' positions') + " taken from the sheet's edge and depth columns, " + _tableUnitsRead(units) + '.');
  if (moved.length) {
    notes.push((moved.length === 1 ? '1 position lay beyond the stage and was moved to its edge: '
      : moved.length + ' positions lay beyond the stage and were moved to its edge: ') + moved.join(', '));
  }
  if (heights) notes.push(heights + (heights === 1 ? ' height ' : ' heights ') + _tableUnitsRead(heightUnits) + '.');
  notes.push(...draft.notes.filter((n) => !/ not on the plot — placed in a row at the front: /.test(n)));
  const p = draft.unplaced.length;
  if (p) notes.push(p + ' couldn’t be placed from their names — put in a row at the front to drag into place: ' + draft.unplaced.join(', '));
  draft.notes = notes;
  return { draft, placedFromSheet: placed };
}

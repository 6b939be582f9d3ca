// The session-draft builder: an input-list reading and/or a mic-plot reading
// become a pending session (mics with channel, model, stand, height and
// position, the plot's players as chairs, its panels, the room type and the
// title lines) without touching the session and without any AI.

const _ROOM_MIC_RE = /\b(hall|aud|audience|amb|ambien|room|surr|rear|balc)/;
const _MAINS_RE = /\b(main|mains|tree|decca)\b/;
const _OUTRIGGER_RE = /\b(out|outs|outrigger|outriggers|flank|wide)\b/;
const _PAIR_RE = /\b(ortf|xy|nos|blumlein|m\/?s|mid ?side|stereo pair|main pair|ab|a\/b|spaced pair)\b/;
const _SPACED_RE = /\b(ab|a\/b|spaced)\b/;
const _CHOIR_RE = /\b(choir|chorus|sopr|alto|tenor|bass(es)?\s*(choir|voice)|solo|vocal|singer)/;
const _GROUP_RE = /^(ww|woodwinds?|winds?|brass)\b/;
const _BRASS_LABELS = ['Hn', 'Tp', 'Tb', 'Tuba'];
const _WIND_LABELS = ['Picc', 'Fl', 'Ob', 'EH', 'Cl', 'BCl', 'Bn', 'CBn'];
const _DOC_MAX_PANELS = 60;

function _chairBaseLabel(label) {
  return _cellText(label).replace(/\s*\d+$/, '');
}

// Mean position of the chairs whose label (less its desk number) is one of
// `labels`, pulled `pull` ft downstage and shifted `shift` ft; null without any.
function _chairsCentre(labels, shift, pull) {
  const chairs = INSTRUMENTS.filter((c) => c && labels.includes(_chairBaseLabel(c.label)));
  if (!chairs.length) return null;
  const mx = chairs.reduce((s, c) => s + num(c.x, 0), 0) / chairs.length;
  const mz = chairs.reduce((s, c) => s + num(c.z, 0), 0) / chairs.length;
  return { x: _roundTo(mx + shift, 1), z: _roundTo(mz - pull, 1) };
}

function _endSide(s, step) {
  if (/\b(l|left)$/.test(s)) return -step;
  if (/\b(r|right)$/.test(s)) return step;
  return 0;
}

// Where a mic of this name would stand on the current seating, or null.
function _guessPosFromLayout(name) {
  const s = _cellText(name).toLowerCase();
  if (!s) return null;
  if (_ROOM_MIC_RE.test(s)) {
    const side = /\b(l|left|ls)\b|\bl$/.test(s) ? -1 : /\b(r|right|rs)\b|\br$/.test(s) ? 1 : 0;
    return { x: 20 * side, z: /rear|balc|far/.test(s) ? -34 : -20 };
  }
  const side = /\b(l|left)\b|\bl$/.test(s) ? -1 : /\b(r|right)\b|\br$/.test(s) ? 1 : 0;
  if (_MAINS_RE.test(s)) return { x: 3.5 * side, z: 9 };
  if (_OUTRIGGER_RE.test(s)) return { x: 22 * (side || 1), z: 9 };
  if (_PAIR_RE.test(s)) return { x: side * (_SPACED_RE.test(s) ? 4 : 0.5), z: 8 };
  if (_CHOIR_RE.test(s)) {
    const x = /\bl\b/.test(s) ? -8 : /\br\b/.test(s) ? 8 : 0;
    return { x, z: STAGE_D - 4 };
  }
  const group = _GROUP_RE.exec(s);
  if (group) {
    const labels = group[1] === 'brass' ? _BRASS_LABELS : _WIND_LABELS;
    const at = _chairsCentre(labels, _endSide(s, 4), 1.5);
    if (at) return at;
  }
  const label = _sectionLabelOf(s);
  if (!label) return null;
  return _chairsCentre([label], _endSide(s, 3), 1.5);
}

// The counted rows of a reading's channel list: every record that is not a
// spare row, with its channel (its own, else its place among the counted
// rows) and its index in the list.
function _docCountedRows(rows) {
  const out = [];
  rows.forEach((row, index) => {
    if (_isSpareRow(row)) return;
    const raw = row.ch;
    const own = raw === null || raw === undefined || _cellText(raw) === '' ? NaN : _toNumber(raw);
    out.push({ ch: Number.isFinite(own) ? own : out.length + 1, name: _cellText(row.source), row, index });
  });
  return out;
}

function _docListRows(list) {
  const channels = _isRecordLike(list) && Array.isArray(list.channels) ? list.channels : [];
  return _docResolveDitto(channels.filter(_isRecordLike));
}

// One row per channel of every placement, each keeping the placement it came
// from (placements without channels are numbered among themselves).
function _plotRows(placements) {
  const out = [];
  let running = 0;
  for (const p of placements) {
    const name = _cellText(p.label) || 'Mic';
    const chans = Array.isArray(p.channels) && p.channels.length ? p.channels : [null];
    for (const c of chans) {
      const n = typeof c === 'number' && Number.isFinite(c) ? c : (typeof c === 'string' && c.trim() !== '' && Number.isFinite(Number(c)) ? Number(c) : NaN);
      out.push({ ch: Number.isFinite(n) ? n : ++running, name, row: null, placement: p });
    }
  }
  return out;
}

// Dashes of every kind: the hyphen-minus, hyphens, figure, en and em dashes,
// the horizontal bar and minus signs.
const _GAIN_DASH_RE = /[-\u2010-\u2015\u2212\uFE58\uFE63\uFF0D]/;

// A gain cell's gain: its first number, signed as lengths are ("-6", "−6 dB"
// and "+42" are -6, -6 and 42), so a range or a pair gives its first number
// ("40–45 dB" and "2−3" are 40 and 2, "30 to 40" is 30, "+48 / +52" is 48).
// A number with a dash before it that is no minus as lengths read one
// ("—12") or with a dash after it that starts no second number ("2−") is no
// gain, rather than another number; so is a cell without a number.
function _docGain(cell) {
  const t = _numberText(_cellText(cell)).trim();
  const m = /\d+(?:\.\d*)?|\.\d+/.exec(t);
  if (!m) return '';
  const mark = t.slice(0, m.index).trimEnd().slice(-1);
  if (_GAIN_DASH_RE.test(mark) && mark !== '-') return '';
  const after = t.slice(m.index + m[0].length).trimStart();
  if (_GAIN_DASH_RE.test(after.charAt(0)) && !/^.\s*\d/.test(after)) return '';
  const n = Number(m[0]) * (mark === '-' ? -1 : 1);
  return Number.isFinite(n) ? n + 0 : '';
}

function _isNum(v) {
  return typeof v === 'number' && Number.isFinite(v);
}

function _docRoomType(list, plot, options) {
  const setting = _isRecordLike(plot) ? plot.setting : '';
  if (setting === 'studio') return 'studio';
  if (setting === 'concert_stage') return 'hall';
  const header = _isRecordLike(list) && _isRecordLike(list.header) ? list.header : {};
  if (_STUDIO_VENUE_RE.test(_cellText(header.venue))) return 'studio';
  if (options.venue === 'studio' || options.venue === 'hall') return options.venue;
  return 'hall';
}

function _docPerformers(plot) {
  const performers = _isRecordLike(plot) && Array.isArray(plot.performers) ? plot.performers : [];
  const noteRiser = _RISER_NOTE_RE.exec(_cellText(_isRecordLike(plot) ? plot.notes : ''));
  const chairs = [];
  performers.filter((p) => _isRecordLike(p) && _isNum(p.x) && _isNum(p.z)).forEach((p, j) => {
    const label = _cellText(p.instrument) || 'Player';
    const count = _clamp(Math.round(num(p.count, 0)) || 1, 1, 40);
    if (count > 1) {
      chairs.push(..._sketchExpandSection({ label, x: p.x, z: Math.max(1, p.z), count, spanW: null, spanD: null }, j));
      return;
    }
    const chair = {
      id: 'doc_p' + j,
      x: _roundTo(_clamp(p.x, 1 - STAGE_W / 2, STAGE_W / 2 - 1), 1),
      z: _roundTo(_clamp(p.z, -40, STAGE_D - 1), 1),
      label,
      section: _sketchSectionKey(label),
      ww: 2.4,
      wd: 2.4,
    };
    const riserIn = _isNum(p.riser_height_in) && p.riser_height_in > 0 ? p.riser_height_in
      : noteRiser ? Number(noteRiser[1]) : NaN;
    if (Number.isFinite(riserIn)) {
      chair.riser = {
        h: _roundTo(riserIn / 12, 3),
        w: num(p.riser_w_ft, 0) > 0 ? num(p.riser_w_ft, 0) : 4,
        d: num(p.riser_d_ft, 0) > 0 ? num(p.riser_d_ft, 0) : 4,
        a: _isNum(p.riser_angle_deg) ? _roundTo(_clamp(p.riser_angle_deg, -180, 180), 1) : 0,
      };
    }
    let facing = NaN;
    if (_isNum(p.facing_deg)) facing = p.facing_deg;
    else if (chair.riser && chair.riser.a) facing = chair.riser.a;
    if (Number.isFinite(facing)) chair.facing = Math.round(_clamp(facing, -180, 180));
    chairs.push(chair);
  });
  return chairs;
}

function _docPanels(plot) {
  const panels = _isRecordLike(plot) && Array.isArray(plot.panels) ? plot.panels : [];
  const out = [];
  for (const p of panels) {
    if (!_isRecordLike(p)) continue;
    const panel = _sanitizePanel({
      x: p.x, z: p.z,
      w: num(p.w_ft, 0) > 0 ? num(p.w_ft, 0) : 4,
      d: num(p.d_ft, 0) > 0 ? num(p.d_ft, 0) : 0.5,
      a: p.angle_deg === null || p.angle_deg === undefined ? 0 : p.angle_deg,
      label: _cellText(p.label) || 'gobo',
    });
    if (panel) out.push(panel);
    if (out.length >= _DOC_MAX_PANELS) break;
  }
  return out;
}

// The note on heights the builder could not read: which mics, what was
// written, and that the stand's default stands in.
function _docUnreadHeightsNote(unread) {
  const shown = (t) => {
    const chars = Array.from(t);
    return chars.length > 40 ? chars.slice(0, 39).join('') + '…' : t;
  };
  const list = unread.map((m) => m.name + ' "' + shown(m._heightText) + '"').join(', ');
  return unread.length === 1
    ? "1 height not understood — its stand's default is used: " + list
    : unread.length + " heights not understood — their stands' defaults are used: " + list;
}

function _plural2(n, one, many) {
  return n + ' ' + (n === 1 ? one : many);
}

// Readings → SessionDraft. Never fails on odd input; reads the current
// seating for the guesses and the clock for the ids.
function _docBuildSession(list, plot, options) {
  const opts = _isRecordLike(options) ? options : {};
  const listRows = _docListRows(list);
  let rows = _docCountedRows(listRows);
  const skipped = listRows.length - rows.length;
  const placements = _isRecordLike(plot) && Array.isArray(plot.placements) ? plot.placements.filter(_isRecordLike) : [];
  if (!rows.length && placements.length) rows = _plotRows(placements);

  const byChannel = new Map();
  const byLabel = new Map();
  for (const p of placements) {
    for (const c of Array.isArray(p.channels) ? p.channels : []) {
      const n = _toNumber(c);
      if (c !== null && c !== '' && Number.isFinite(n) && !byChannel.has(n)) byChannel.set(n, p);
    }
    const key = _docNorm(p.label);
    if (key && !byLabel.has(key)) byLabel.set(key, p);
  }

  const venue = _docRoomType(list, plot, opts);
  const stamp = Date.now().toString(36);
  const mics = [];
  const unplaced = [];
  rows.forEach((r, i) => {
    const row = r.row || {};
    const stand = _docCanonStand(row.stand, !!opts.keepStand);
    const placement = r.placement || byChannel.get(r.ch) || byLabel.get(_docNorm(r.name)) || null;
    let x = null;
    let z = null;
    let src = 'unplaced';
    if (placement && _isNum(placement.x) && _isNum(placement.z)) {
      x = placement.x; z = placement.z; src = 'plot';
    } else if (venue === 'hall') {
      const guess = _guessPosFromLayout(r.name);
      if (guess) { x = guess.x; z = guess.z; src = 'seating'; }
    }
    if (src === 'unplaced') unplaced.push(r.name);
    let height = _parseFtIn(row.height);
    if (height === null && placement && _isNum(placement.height)) height = placement.height;
    // A height written but not understood takes the stand's default, and the
    // draft says so for that mic.
    let heightText = '';
    if (!(height > 0)) {
      heightText = _cellText(row.height);
      height = _docDefaultHeight(stand);
    }
    height = _roundTo(_clamp(height, 0.5, 40), 2);
    const fader = _cellText(row.fader);
    const notes = [_cellText(row.comments), ...(Array.isArray(row._extra) ? row._extra : []).map(_cellText),
      /\d/.test(fader) ? 'Fader ' + fader : ''].filter(Boolean).join(' · ');
    mics.push({
      id: 'doc_' + stamp + '_' + i,
      ch: r.ch,
      name: r.name,
      model: _docCanonModel(row.mic),
      stand,
      preamp: _cellText(row.preamp),
      gain: _docGain(row.gain),
      notes,
      height,
      x, z,
      _src: src,
      color: MIC_COLORS[i % 8],
    });
    if (heightText) mics[mics.length - 1]._heightText = heightText;
  });
  const p = unplaced.length;
  let g = 0;
  for (const m of mics) {
    if (m._src === 'unplaced') {
      m.x = _roundTo(3 * (g - (p - 1) / 2), 1);
      m.z = -3;
      g++;
    }
    m.x = _roundTo(_limitToArea(m.x, MIC_FIELDS.x.area).value, 1);
    m.z = _roundTo(_limitToArea(m.z, MIC_FIELDS.z.area).value, 1);
  }

  const instruments = _docPerformers(plot);
  const header = _isRecordLike(list) && _isRecordLike(list.header) ? list.header : {};
  const notes = [];
  const risers = instruments.filter((c) => c.riser);
  if (risers.length) notes.push('Risers: ' + risers.map((c) => c.label + ' ' + Math.round(12 * c.riser.h) + '"').join(', '));
  if (skipped > 0) notes.push(_plural2(skipped, 'spare channel', 'spare channels') + ' skipped');
  const unread = mics.filter((m) => m._heightText);
  if (unread.length) notes.push(_docUnreadHeightsNote(unread));
  if (p > 0) notes.push(p + ' not on the plot — placed in a row at the front: ' + unplaced.join(', '));
  const plotNotes = _cellText(_isRecordLike(plot) ? plot.notes : '');
  if (plotNotes) notes.push(plotNotes);
  const extras = _cellText(_isRecordLike(list) ? list.extras : '');
  if (extras) notes.push(extras);

  let confidence = 'low';
  if (_isRecordLike(plot)) confidence = _cellText(plot.confidence) || 'medium';
  else if (_isRecordLike(list)) confidence = 'high';

  return {
    mics,
    instruments,
    panels: _docPanels(plot),
    venue,
    session: [header.title, header.venue].map(_cellText).filter(Boolean).join(' · '),
    date: _cellText(header.date),
    people: _cellText(header.people),
    format: _cellText(header.format),
    notes,
    unplaced,
    confidence,
    reference: _isRecordLike(plot) ? _cellText(plot.reference) : '',
  };
}

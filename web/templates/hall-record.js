// Saved halls: the HallRecord and its sanitiser, the stored list (newest
// first, at most 24), the hall link fragment, and the merge of a hall's house
// microphones into the plot.

const _HALLS_KEY = STORAGE_KEYS.halls;
const _HALLS_MAX = 24;
const _HALL_NAME_MAX = 80;
const _HALL_NOTES_MAX = 500;
const _HALL_MSG_FULL = 'You can keep 24 halls — delete one first.';
const _HALL_MSG_STORAGE_FULL = 'Couldn\'t save the hall — this device\'s storage is full.';

// A hall field read as an own property only: "__proto__" or "constructor"
// in a file or link is just an unknown field.
function _hallField(obj, key) {
  return _has(obj, key) ? obj[key] : undefined;
}

function _hallList(value, max) {
  return Array.isArray(value) ? value.slice(0, max).filter((e) => _isRecordLike(e) && !Array.isArray(e)) : [];
}

function _newHallId() {
  return 'h' + Date.now().toString(36) + _randomSuffix(4);
}

function _hallText(value) {
  return typeof value === 'string' || typeof value === 'number' ? String(value) : '';
}

// A HallRecord rebuilt from a stored or received object, or null (not an
// object, or no name left). `fallbackId` stands in for an unsafe id.
function _sanitizeHall(input, fallbackId) {
  if (!_isRecordLike(input) || Array.isArray(input)) return null;
  const get = (key) => _hallField(input, key);
  const name = _cutText(_hallText(get('name')).replace(/[\u0000-\u001f]/g, '').trim(), _HALL_NAME_MAX);
  if (!name) return null;
  const id = get('id');
  const saved = get('savedAt');
  const savedAt = saved === null || saved === '' ? 0 : num(saved, NaN);
  return {
    id: typeof id === 'string' && _SAFE_ID.test(id) ? id : (fallbackId || _newHallId()),
    name,
    savedAt: Number.isFinite(savedAt) ? savedAt : Date.now(),
    venue: get('venue') === 'studio' ? 'studio' : 'hall',
    stageW: _clamp(num(get('stageW'), getStageW()), 10, 200),
    stageD: _clamp(num(get('stageD'), getStageD()), 10, 200),
    notes: _cutText(_hallText(get('notes')), _HALL_NOTES_MAX),
    instruments: _hallList(get('instruments'), 2000).map(_sanitizeInst),
    panels: (Array.isArray(get('panels')) ? get('panels').slice(0, 60) : []).map(_sanitizePanel).filter(Boolean),
    mics: _hallList(get('mics'), 500).map(_sanitizeMic),
  };
}

// A stable stand-in id for a stored entry whose own id is unusable, so the
// card's buttons find the same hall on every read of the list.
function _storedHallId(entry, index) {
  let text;
  try { text = JSON.stringify(entry); } catch (e) { text = String(index); }
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return 'hs' + h.toString(36) + '_' + index;
}

function loadHalls() {
  let text = null;
  try { text = _store.get(_HALLS_KEY); } catch (e) { return []; }
  if (text === null || text === undefined) return [];
  let list;
  try { list = JSON.parse(text); } catch (e) { return []; }
  if (!Array.isArray(list)) return [];
  const out = [];
  for (let i = 0; i < list.length && out.length < _HALLS_MAX; i++) {
    const hall = _sanitizeHall(list[i], _storedHallId(list[i], i));
    if (hall) out.push(hall);
  }
  return out;
}

// Writes the list's first 24; false (and says so) when the storage refuses.
function _writeHalls(list) {
  try {
    _store.set(_HALLS_KEY, JSON.stringify(list.slice(0, _HALLS_MAX)));
    return true;
  } catch (e) {
    toast(_HALL_MSG_STORAGE_FULL, 'err', 5000);
    return false;
  }
}

function _sameHallName(a, b) {
  return String(a).toLowerCase() === String(b).toLowerCase();
}

// `name`, or when a hall of `halls` has it in any letter case, the first free
// "name (2)", "name (3)", … that fits the name's 80 characters.
function _freeHallName(name, halls) {
  const taken = (n) => halls.some((h) => _sameHallName(h.name, n));
  if (!taken(name)) return name;
  for (let n = 2; ; n++) {
    const suffix = ' (' + n + ')';
    const candidate = _cutText(name, _HALL_NAME_MAX - suffix.length).trimEnd() + suffix;
    if (!taken(candidate)) return candidate;
  }
}

// Whether a stored hall's name is `name` as a received hall may have been
// stored under it: the name itself or a "name (2)" that _freeHallName gave it
// (any letter case).
function _hallStoredAs(storedName, name) {
  if (_sameHallName(storedName, name)) return true;
  const m = / \((\d+)\)$/.exec(storedName);
  if (!m) return false;
  const candidate = _cutText(name, _HALL_NAME_MAX - m[0].length).trimEnd() + m[0];
  return _sameHallName(storedName, candidate);
}

// A stored hall that is the received one: the same room (every field but the
// id, the name and the date the same) under its name or the name it was
// stored under when that was taken. The same link opened again finds the
// copy stored as "Main Hall (2)".
function _sameStoredHall(stored, received) {
  const content = (h) => JSON.stringify([h.venue, h.stageW, h.stageD, h.notes, h.instruments, h.panels, h.mics]);
  return _hallStoredAs(stored.name, received.name) && content(stored) === content(received);
}

// The packed text of a "#hall=" fragment, or empty: exactly the prefix, a
// kind letter and at least 8 characters of base64url, nothing else.
function _hallHashFrom(fragment) {
  const m = /^#hall=([jz][A-Za-z0-9_-]{8,})$/.exec(String(fragment == null ? '' : fragment));
  return m ? m[1] : '';
}

function _hallMicName(m) {
  return m && m.name !== undefined && m.name !== null ? String(m.name) : '';
}

// The plot's microphones with a hall's house microphones merged in, and how
// many were added. A hall mic already on the plot (same name, within 0.05 ft
// in x and z) is skipped; a taken id becomes "hm…"; a missing or taken
// channel becomes the next channel that nobody uses.
function _mergeHallMics(current, hallMics, now = Date.now()) {
  const list = current.map((m) => ({ ...m }));
  const ids = new Set(list.map((m) => m.id));
  const channels = new Set(list.map((m) => num(m.ch, 0)));
  let counter = 0;
  for (const ch of channels) if (ch > counter) counter = ch;
  let added = 0;
  hallMics.forEach((hm, k) => {
    const name = _hallMicName(hm);
    const x = num(hm.x, 0);
    const z = num(hm.z, 0);
    const there = list.some((m) => _hallMicName(m) === name && Math.abs(num(m.x, 0) - x) < 0.05 && Math.abs(num(m.z, 0) - z) < 0.05);
    if (there) return;
    const m = { ...hm };
    if (ids.has(m.id)) {
      m.id = 'hm' + now.toString(36) + '_' + k;
      while (ids.has(m.id)) m.id += '_';
    }
    let ch = num(m.ch, 0);
    if (!ch || channels.has(ch)) {
      do { counter += 1; } while (channels.has(counter));
      ch = counter;
      m.ch = ch;
    }
    channels.add(ch);
    ids.add(m.id);
    list.push(_sanitizeMic(m));
    added += 1;
  });
  return { list, added };
}

// The current stage as a hall. options: seating, panels (false leaves them
// out), mics ("all", "none", else the flown ones), notes.
function _hallFromStage(name, options = {}) {
  const rule = options.mics;
  const micList = rule === 'all' ? mics : rule === 'none' ? [] : mics.filter((m) => isFlownStand(m.stand));
  const stage = _aiStageSize();
  return _sanitizeHall({
    name,
    venue: VENUE,
    stageW: stage.w,
    stageD: stage.d,
    notes: options.notes || '',
    instruments: options.seating === false ? [] : _copyInstruments(INSTRUMENTS),
    panels: options.panels === false ? [] : PANELS.map((p) => ({ ...p })),
    mics: micList.map((m) => ({ ...m })),
  });
}

// "1 panel", "2 panels".
function _hallCount(n, word) {
  return n + ' ' + word + (n === 1 ? '' : 's');
}

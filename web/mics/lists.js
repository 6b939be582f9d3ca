// The two views of the microphone list: the filterable cards of the Mic List
// tab (with the stage legend) and the Input List table. Both are rebuilt whole
// from `mics` after every change; rebuilding the cards also schedules the
// autosave that every microphone edit relies on.

let micFilter = '';

const _STAND_SHORT = [[/suspended \/ flown/i, 'Flown'], ['Regular Boom', 'Reg Boom'], ['Medium Boom', 'Med Boom'],
  ["Manfrotto 12'", "Manf 12'"], ["Manfrotto 11'", "Manf 11'"]];

function _micListColor(m) {
  if (isFlownStand(m.stand)) return MIC_FLOWN_COLOR;
  return /^#[0-9a-fA-F]{3,8}$/.test(String(m.color || '')) ? m.color : MIC_DEFAULT_COLOR;
}

function _gainSet(g) {
  return !(g === undefined || g === null || g === '' || g === 0);
}

function _inputStandShort(stand) {
  let s = String(stand || '');
  for (const [from, to] of _STAND_SHORT) s = s.replace(from, to);
  return s;
}

function _filterMics(list, filter) {
  if (!filter) return list;
  return list.filter((m) =>
    ['name', 'model', 'preamp', 'notes'].some((f) => String(m[f] == null ? '' : m[f]).toLowerCase().includes(filter)) ||
    String(m.ch == null ? '' : m.ch).includes(filter));
}

function _micCardHtml(m, showDelay, refPoint) {
  const id = _jsId(m.id);
  const details = [
    '<span>Preamp: ' + escHtml(m.preamp || '—') + '</span>',
    '<span>Gain: ' + (_gainSet(m.gain) ? escHtml(m.gain) + 'dB' : '—') + '</span>',
    '<span>Stand: ' + escHtml(m.stand || '—') + '</span>',
    '<span>Height: ' + escHtml(ftIn(m.height)) + '</span>',
  ];
  if (m.x !== undefined && m.x !== null) {
    let line = escHtml(posLabelShort(m.x, m.z));
    const d = showDelay ? micDelay(m, refPoint) : null;
    if (d) line += ' · <span class="mic-delay" title="delay to the main array">⏱ ' + escHtml(fmtDelay(d)) + '</span>';
    details.push('<span class="mic-full">' + line + '</span>');
  }
  if (m.notes) details.push('<span class="mic-full">Note: ' + escHtml(m.notes) + '</span>');
  return '<div class="mic-card' + (m.id === selectedId ? ' selected' : '') + '" data-mic-id="' + id +
    '" style="--mic-color:' + _micListColor(m) + '" onclick="selectMic(\'' + id + '\')">' +
    '<div class="mic-card-head"><span class="mic-ch">CH ' + escHtml(m.ch || '—') + '</span>' +
    '<span class="mic-name">' + escHtml(m.name || 'Unnamed') + '</span>' +
    (m.model ? '<span class="mic-model">' + escHtml(m.model) + '</span>' : '') +
    '<button class="mic-dup" type="button" title="Duplicate (Ctrl+D) — L/R names auto-mirror" aria-label="Duplicate mic" ' +
    'onclick="event.stopPropagation();duplicateMic(\'' + id + '\')">⧉</button></div>' +
    '<div class="mic-card-details">' + details.join('') + '</div></div>';
}

function _legendHtml(shown) {
  let html = '';
  for (const m of shown.slice(0, 8)) {
    const ch = m.ch ? 'CH' + m.ch + ' ' : '';
    html += '<div class="legend-item"><span class="legend-dot" style="background:' + _micListColor(m) + '"></span>' +
      escHtml(ch + (m.name || '')) + '</div>';
  }
  html += '<div class="legend-rule"></div>';
  const shades = typeof STRING_SHADES === 'object' && STRING_SHADES ? STRING_SHADES : {};
  for (const [label, color] of Object.entries(shades)) {
    html += '<div class="legend-item"><span class="legend-dot" style="background:' + escHtml(color) + '"></span>' +
      escHtml(label) + '</div>';
  }
  return html;
}

function _setTabBadge(n) {
  const tab = _elById('tab-btn-mics');
  if (tab) tab.innerHTML = 'Mic List' + (n ? ' <span class="tab-count">' + n + '</span>' : '');
}

function renderMicList() {
  const list = _elById('micList');
  const legend = _elById('legend');
  const count = _elById('micFilterCount');
  if (!mics.length) {
    if (list) {
      list.innerHTML = '<div class="mic-empty"><div class="mic-empty-icon">🎙</div><em>No microphones yet</em>' +
        '<div>Click <b>＋ Add Mic</b> to place on stage, or use <b>AI Import</b> to load from photos or documents.</div></div>';
    }
    if (count) count.textContent = '';
    _setTabBadge(0);
    if (legend) legend.innerHTML = '';
    return;
  }
  const shown = _filterMics(_sortByChannel(mics, 0), micFilter);
  if (count) count.textContent = micFilter ? shown.length + '/' + mics.length : '';
  if (micFilter && !shown.length) {
    if (list) list.innerHTML = '<div class="mic-empty">No mics match “' + escHtml(micFilter) + '”</div>';
    return;
  }
  const refPoint = _delayRefPoint();
  const showDelay = mics.length > 1;
  if (list) list.innerHTML = shown.map((m) => _micCardHtml(m, showDelay, refPoint)).join('');
  _setTabBadge(mics.length);
  if (legend) legend.innerHTML = _legendHtml(shown);
}

function _syncMicListSelection() {
  const list = _elById('micList');
  if (!list) return false;
  const cards = list.querySelectorAll('.mic-card');
  if (!cards.length && mics.length) return false;
  let matched = false;
  for (const c of cards) {
    const on = selectedId != null && c.getAttribute('data-mic-id') === String(selectedId);
    c.classList.toggle('selected', on);
    if (on) matched = true;
  }
  return selectedId == null || matched;
}

function setMicFilter(text) {
  micFilter = String(text == null ? '' : text).trim().toLowerCase();
  renderMicList();
}

function _delayCellHtml(m, refPoint) {
  if (!refPoint) return '<td class="delay-cell">—</td>';
  if (refPoint.ids.includes(m.id)) return '<td class="delay-cell"><span class="delay-ref" title="reference mic">ref</span></td>';
  const d = micDelay(m, refPoint);
  const title = _delayDistLabel(d) + ' from the reference · ' + d.samples + ' samples at ' + DELAY.rate / 1000 + ' kHz';
  return '<td class="delay-cell" title="' + escHtml(title) + '">' + escHtml(fmtDelay(d, true)) + '</td>';
}

function _inputRowHtml(m, refPoint) {
  const id = _jsId(m.id);
  const cell = (v) => '<td>' + escHtml(v) + '</td>';
  const color = /^#[0-9a-fA-F]{3,8}$/.test(String(m.color || '')) ? m.color : MIC_DEFAULT_COLOR;
  return '<tr data-mic-id="' + id + '" onclick="selectMic(\'' + id + '\')">' +
    '<td class="input-ch" style="color:' + color + ';font-weight:600">' + escHtml(m.ch || '—') + '</td>' +
    cell(m.name || '—') + cell(m.model || '—') + cell(m.stand ? _inputStandShort(m.stand) : '—') +
    cell(m.preamp || '—') + cell(_gainSet(m.gain) ? m.gain + 'dB' : '—') +
    cell(m.height && num(m.height, 0) !== 0 ? ftIn(m.height) : '—') + _delayCellHtml(m, refPoint) + '</tr>';
}

function renderInputTable() {
  const body = _elById('inputTableBody');
  const table = _elById('inputTable');
  const empty = _elById('inputEmpty');
  const row = _elById('delayRow');
  if (!mics.length) {
    if (body) body.innerHTML = '';
    if (table) table.style.display = 'none';
    if (empty) empty.style.display = '';
    if (row) row.style.display = 'none';
    return;
  }
  if (row) row.style.display = '';
  if (table) table.style.display = '';
  if (empty) empty.style.display = 'none';
  const refPoint = _delayRefPoint();
  if (body) body.innerHTML = _sortByChannel(mics, 999).map((m) => _inputRowHtml(m, refPoint)).join('');
  renderDelayControls();
}

onSessionChanged((changed) => {
  if (!changed.mics) return;
  renderMicList();
  renderInputTable();
});

// The two views of the microphone list: the filterable cards of the Mic List
// tab (with the stage legend) and the Input List table. Both are rebuilt from
// `mics` after every change; a long list builds only the cards or rows in and
// near view (list-window.js). A click on a card, its duplicate button or a row
// is answered by one listener on the list.

let micFilter = '';

const _micListWindow = _listWindow({
  id: 'micList',
  estimate: 70,
  focusable: '.mic-card, .mic-dup',
  setPads(box, before, after) {
    box.style.setProperty('--list-before', before + 'px');
    box.style.setProperty('--list-after', after + 'px');
  },
  clearPads(box) {
    box.style.removeProperty('--list-before');
    box.style.removeProperty('--list-after');
    if (!box.getAttribute('style')) box.removeAttribute('style');
  },
});

const _inputListWindow = _listWindow({
  id: 'inputTableBody',
  estimate: 22,
  focusable: 'tr[data-mic-id]',
  setPads(box, before, after) {
    _inputTablePad(box, 'before', before);
    _inputTablePad(box, 'after', after);
  },
  clearPads(box) {
    const table = box.parentElement;
    if (table) table.querySelectorAll('tbody.input-pad').forEach((el) => el.remove());
  },
});

// The room of the rows not built: an empty row group above or below the rows.
function _inputTablePad(box, where, px) {
  const table = box.parentElement;
  if (!table) return;
  let pad = table.querySelector('tbody.input-pad-' + where);
  if (!pad && px <= 0) return;
  if (!pad) {
    pad = document.createElement('tbody');
    pad.className = 'input-pad input-pad-' + where;
    pad.setAttribute('aria-hidden', 'true');
    pad.innerHTML = '<tr><td colspan="8"></td></tr>';
    table.insertBefore(pad, where === 'before' ? box : box.nextSibling);
  }
  pad.hidden = px <= 0;
  pad.firstElementChild.firstElementChild.style.height = px + 'px';
}

// Every field is shown through the formatter's card, legend and table forms
// (web/format/formatter.js).
function _micListColor(m) {
  return fmtMic(m, 'color', 'card');
}

function _filterMics(list, filter) {
  if (!filter) return list;
  return list.filter((m) =>
    ['name', 'model', 'preamp', 'notes'].some((f) => String(m[f] == null ? '' : m[f]).toLowerCase().includes(filter)) ||
    String(m.ch == null ? '' : m.ch).includes(filter));
}

function _micCardHtml(m, showDelay, refPoint, u) {
  const id = _jsId(m.id);
  const f = (field) => escHtml(fmtMic(m, field, 'card', u));
  const details = [
    '<span>Preamp: ' + f('preamp') + '</span>',
    '<span>Gain: ' + f('gain') + '</span>',
    '<span>Stand: ' + f('stand') + '</span>',
    '<span>Height: ' + f('height') + '</span>',
  ];
  if (m.x !== undefined && m.x !== null) {
    let line = escHtml(fmtPosition(m.x, m.z, u, { style: 'short' }));
    const d = showDelay ? micDelay(m, refPoint) : null;
    if (d) line += ' · <span class="mic-delay" title="delay to the main array">⏱ ' + escHtml(fmtDelay(d)) + '</span>';
    details.push('<span class="mic-full">' + line + '</span>');
  }
  const notes = fmtMic(m, 'notes', 'card', u);
  if (notes) details.push('<span class="mic-full">Note: ' + escHtml(notes) + '</span>');
  const model = fmtMic(m, 'model', 'card', u);
  return '<div class="mic-card' + (m.id === selectedId ? ' selected' : '') + '" data-mic-id="' + id +
    '" tabindex="0" role="group" aria-label="' + escHtml('CH ' + fmtMic(m, 'ch', 'card', u) + ' ' + fmtMic(m, 'name', 'card', u) + ' — open in the editor') +
    '" style="--mic-color:' + _micListColor(m) + '">' +
    '<div class="mic-card-head"><span class="mic-ch">CH ' + f('ch') + '</span>' +
    '<span class="mic-name">' + f('name') + '</span>' +
    (model ? '<span class="mic-model">' + escHtml(model) + '</span>' : '') +
    '<button class="mic-dup" type="button" title="Duplicate (Ctrl+D) — L/R names auto-mirror" aria-label="Duplicate mic">⧉</button></div>' +
    '<div class="mic-card-details">' + details.join('') + '</div></div>';
}

function _legendHtml(shown) {
  let html = '';
  for (const m of shown.slice(0, 8)) {
    const ch = fmtMic(m, 'ch', 'legend');
    html += '<div class="legend-item"><span class="legend-dot" style="background:' + fmtMic(m, 'color', 'legend') + '"></span>' +
      escHtml((ch ? 'CH' + ch + ' ' : '') + fmtMic(m, 'name', 'legend')) + '</div>';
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
  _listenToMicList(list);
  if (!mics.length) {
    if (list) {
      _listWindowReset(_micListWindow, list);
      list.innerHTML = '<div class="mic-empty"><div class="mic-empty-icon">🎙</div><em>No microphones yet</em>' +
        '<div>Click <b>＋ Add Mic</b> to place on stage, or use <b>AI Import</b> to load from photos or documents.</div></div>';
    }
    if (count) count.textContent = '';
    _setTabBadge(0);
    if (legend) legend.innerHTML = '';
    return;
  }
  const shown = _filterMics(_sortByChannel(mics, { missing: 0 }), micFilter);
  if (count) count.textContent = micFilter ? shown.length + '/' + mics.length : '';
  if (micFilter && !shown.length) {
    if (list) {
      _listWindowReset(_micListWindow, list);
      list.innerHTML = '<div class="mic-empty">No mics match “' + escHtml(micFilter) + '”</div>';
    }
    return;
  }
  const refPoint = _delayRefPoint();
  const showDelay = mics.length > 1;
  const u = _unitsNow();
  _listWindowShow(_micListWindow, shown, (m) => _micCardHtml(m, showDelay, refPoint, u));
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
  // A card not built yet is built with its highlight when it comes into view.
  if (!matched && selectedId != null && !_micListWindow.whole) {
    matched = _micListWindow.items.some((m) => m.id === selectedId);
  }
  return selectedId == null || matched;
}

function setMicFilter(text) {
  micFilter = String(text == null ? '' : text).trim().toLowerCase();
  renderMicList();
}

function _delayCellHtml(m, refPoint, u) {
  if (!refPoint) return '<td class="delay-cell">' + fmtDelayCell(null, false) + '</td>';
  if (_isDelayRef(refPoint, m.id)) return '<td class="delay-cell"><span class="delay-ref" title="reference mic">ref</span></td>';
  const d = micDelay(m, refPoint);
  const title = fmtDelayDistance(d, u) + ' from the reference · ' + fmtDelayCell(d, true, { part: 'samples' }) + ' samples at ' + DELAY.rate / 1000 + ' kHz';
  return '<td class="delay-cell" title="' + escHtml(title) + '">' + escHtml(fmtDelayCell(d, true)) + '</td>';
}

function _inputRowHtml(m, refPoint, u) {
  const id = _jsId(m.id);
  const cell = (field) => '<td>' + escHtml(fmtMic(m, field, 'table', u)) + '</td>';
  return '<tr data-mic-id="' + id + '" tabindex="0">' +
    '<td class="input-ch" style="color:' + fmtMic(m, 'color', 'table', u) + ';font-weight:600">' + escHtml(fmtMic(m, 'ch', 'table', u)) + '</td>' +
    cell('name') + cell('model') + cell('stand') + cell('preamp') + cell('gain') + cell('height') +
    _delayCellHtml(m, refPoint, u) + '</tr>';
}

function renderInputTable() {
  const body = _elById('inputTableBody');
  const table = _elById('inputTable');
  const empty = _elById('inputEmpty');
  const row = _elById('delayRow');
  _listenToInputTable(body);
  if (!mics.length) {
    if (body) {
      _listWindowReset(_inputListWindow, body);
      body.innerHTML = '';
    }
    if (table) table.style.display = 'none';
    if (empty) empty.style.display = '';
    if (row) row.style.display = 'none';
    return;
  }
  if (row) row.style.display = '';
  if (table) table.style.display = '';
  if (empty) empty.style.display = 'none';
  const refPoint = _delayRefPoint();
  const u = _unitsNow();
  _listWindowShow(_inputListWindow, _sortByChannel(mics), (m) => _inputRowHtml(m, refPoint, u));
  renderDelayControls();
}

// One listener per list: a card opens its microphone in the editor, its ⧉
// button duplicates it (and the click goes no further), a row of the input
// table opens its microphone too.
const _listsListenedTo = new WeakSet();

function _listenToMicList(list) {
  if (!list || _listsListenedTo.has(list)) return;
  _listsListenedTo.add(list);
  list.addEventListener('click', (e) => {
    const card = e.target.closest('.mic-card[data-mic-id]');
    if (!card || !list.contains(card)) return;
    if (e.target.closest('.mic-dup')) {
      e.stopPropagation();
      duplicateMic(card.dataset.micId);
      return;
    }
    selectMic(card.dataset.micId);
  });
}

function _listenToInputTable(body) {
  if (!body || _listsListenedTo.has(body)) return;
  _listsListenedTo.add(body);
  body.addEventListener('click', (e) => {
    const row = e.target.closest('tr[data-mic-id]');
    if (row && body.contains(row)) selectMic(row.dataset.micId);
  });
}

onSessionChanged((changed) => {
  if (!changed.mics) return;
  renderMicList();
  renderInputTable();
});

// The Templates dialog: the user's halls, ensemble seatings and microphone
// set-ups in one scrolling list. Applying a seating or a set-up is one undo
// step and closes the dialog.

let _templatesReturnFocus = null;

function _ownEntry(table, key) {
  return typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : null;
}

function openTemplatesModal() {
  const modal = _elById('templatesModal');
  if (!modal) return;
  try { renderHallCards(); } catch (e) { /* the seatings and set-ups still work */ }
  if (!modal.classList.contains('active')) {
    const active = document.activeElement;
    _templatesReturnFocus = active && active !== document.body ? active : null;
  }
  modal.classList.add('active');
  const close = modal.querySelector('.modal-close');
  if (close) close.focus();
}

function closeTemplatesModal() {
  const modal = _elById('templatesModal');
  if (!modal) return;
  const wasOpen = modal.classList.contains('active');
  modal.classList.remove('active');
  const back = _templatesReturnFocus;
  _templatesReturnFocus = null;
  if (wasOpen && back && back.isConnected && typeof back.focus === 'function') back.focus();
}

// One card: a title, a line of description and its buttons
// ([label, primary, onClick, extra attributes]).
function _templateCard(name, desc, buttons) {
  const card = document.createElement('div');
  card.className = 'tpl-card';
  const title = document.createElement('div');
  title.className = 'tpl-name';
  title.textContent = name;
  const text = document.createElement('p');
  text.className = 'tpl-desc';
  text.textContent = desc;
  const row = document.createElement('div');
  row.className = 'tpl-actions';
  for (const [label, primary, onClick, attrs] of buttons) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.className = primary ? 'btn primary' : 'btn';
    btn.textContent = label;
    for (const [k, v] of Object.entries(attrs || {})) btn.setAttribute(k, v);
    btn.addEventListener('click', onClick);
    row.appendChild(btn);
  }
  card.append(title, text, row);
  return card;
}

function renderTemplateCards() {
  const ensembles = _elById('tplEnsembleGrid');
  if (ensembles) {
    ensembles.replaceChildren(...Object.keys(ENSEMBLE_TEMPLATES).map((key) => {
      const t = ENSEMBLE_TEMPLATES[key];
      return _templateCard(t.name, t.desc, [['Apply seating', true, () => applyEnsembleTemplate(key)]]);
    }));
  }
  const setups = _elById('tplMicGrid');
  if (setups) {
    setups.replaceChildren(...MIC_TEMPLATE_CARD_ORDER.map((key) => {
      const t = MIC_TEMPLATES[key];
      const buttons = t.append
        ? [['Add to plot', true, () => applyMicTemplate(key, 'append')]]
        : [['Load fresh', true, () => applyMicTemplate(key, 'replace')], ['Add to existing', false, () => applyMicTemplate(key, 'append')]];
      return _templateCard(t.name, t.desc, buttons);
    }));
  }
}

function applyEnsembleTemplate(key) {
  const tpl = _ownEntry(ENSEMBLE_TEMPLATES, key);
  if (!tpl) return;
  const before = _copyInstruments(INSTRUMENTS);
  const chairs = tpl.gen();
  INSTRUMENTS.length = 0;
  for (const c of chairs) INSTRUMENTS.push(c);
  const panelsBefore = PANELS.map((p) => ({ ...p }));
  PANELS = [];
  const switched = VENUE === 'studio';
  if (switched) setVenue('hall', true);
  selectedInstId = null;
  clearMultiSelect();
  hideSelectionBar();
  commitChange({ type: 'layout-set', before, after: _copyInstruments(INSTRUMENTS), panelsBefore, panelsAfter: [] }, { seating: true });
  closeTemplatesModal();
  toast('Seating applied: ' + tpl.name + ' (' + chairs.length + ' positions)' + (switched ? ' · room set to Concert hall' : ''), 'ok', 3200);
}

// Ids of one application: the time in milliseconds, "_t" and the row index.
// Two applications within one millisecond would repeat ids, so the stamp
// moves on until none of the new ids is taken.
function _templateStamp(count, list) {
  const taken = new Set(list.map((m) => m && m.id));
  let stamp = Date.now();
  const clashes = () => {
    for (let i = 0; i < count; i++) if (taken.has(stamp + '_t' + i)) return true;
    return false;
  };
  while (clashes()) stamp++;
  return stamp;
}

// mode: "replace" or "append"; a set-up marked append always adds.
function applyMicTemplate(key, mode) {
  const tpl = _ownEntry(MIC_TEMPLATES, key);
  if (!tpl) return;
  const before = mics.map((m) => ({ ...m }));
  const adding = tpl.append === true || mode === 'append';
  const base = adding ? _highestChannel() : 0;
  const rows = tpl.mics;
  const stamp = _templateStamp(rows.length, adding ? mics : []);
  const built = rows.map((row, i) => {
    const m = { preamp: '', gain: '', notes: '', ...row };
    m.id = stamp + '_t' + i;
    const own = num(row.ch, 0);
    m.ch = base + (own ? own : i + 1);
    return m;
  });
  mics = adding ? mics.concat(built) : built;
  selectedId = null;
  editingId = null;
  _hideMicEditor();
  commitChange({ type: 'mics-set', before, after: mics.map((m) => ({ ...m })) }, { mics: true });
  closeTemplatesModal();
  toast((adding ? 'Added' : 'Loaded') + ': ' + tpl.name + ' — ' + built.length + ' mic' + (built.length > 1 ? 's' : ''), 'ok', 2600);
}

_ROUTE_DIALOGS.set('#templates', openTemplatesModal);

if (typeof document !== 'undefined') {
  try {
    renderTemplateCards();
  } catch (e) {
    document.addEventListener('DOMContentLoaded', () => { try { renderTemplateCards(); } catch (err) { /* no cards */ } });
  }
}

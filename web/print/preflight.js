// The channel preflight in front of the two printouts that list channels: when
// microphones share a channel number the user sees them before printing.

const PREFLIGHT_MAX_LINES = 6;

let _preflightAction = null;
let _preflightFirst = null;

// Numeric order of channel texts; text that is not a number counts as 0. A
// plain whole number comes before other spellings of the same value.
function _preflightChOrder(a, b) {
  const va = _prNum(a.ch, 0); const vb = _prNum(b.ch, 0);
  if (va !== vb) return va - vb;
  const pa = /^\d+$/.test(a.ch) ? 0 : 1; const pb = /^\d+$/.test(b.ch) ? 0 : 1;
  return (pa - pb) || (a.first - b.first);
}

function _preflightIssues(list = _prMics()) {
  const groups = new Map();
  let noCh = 0; let noName = 0;
  list.forEach((m, i) => {
    const ch = _prChText(m && m.ch);
    if (ch === '') noCh++;
    else {
      if (!groups.has(ch)) groups.set(ch, { ch, mics: [], first: i });
      groups.get(ch).mics.push(m);
    }
    if (!String((m && m.name) == null ? '' : m.name).trim()) noName++;
  });
  const dups = [...groups.values()].filter((g) => g.mics.length > 1).sort(_preflightChOrder)
    .map((g) => ({ ch: g.ch, mics: g.mics }));
  return { dups, noCh, noName };
}

// The dialog's list items as markup; channels and names escaped.
function _preflightListHtml(issues) {
  const items = [];
  for (const d of issues.dups.slice(0, PREFLIGHT_MAX_LINES)) {
    const names = d.mics.map((m) => (String(m.name == null ? '' : m.name).trim() ? String(m.name) : 'unnamed'));
    items.push(`<li>Channel <b>${_prEsc(d.ch)}</b> is on ${d.mics.length} mics: ${_prEsc(names.join(', '))}</li>`);
  }
  if (issues.dups.length > PREFLIGHT_MAX_LINES) items.push(`<li>…and ${issues.dups.length - PREFLIGHT_MAX_LINES} more repeated channels</li>`);
  if (issues.noCh > 0) items.push(`<li>${issues.noCh} mic${issues.noCh === 1 ? ' has' : 's have'} no channel number (listed last)</li>`);
  if (issues.noName > 0) items.push(`<li>${issues.noName} mic${issues.noName === 1 ? ' has' : 's have'} no name</li>`);
  return items.join('');
}

function printChecked(kind) {
  const action = kind === 'list' ? printInputList : printOrvane;
  const issues = _preflightIssues();
  if (!issues.dups.length) { action(); return; }
  const list = document.getElementById('preflightList');
  if (list) list.innerHTML = _preflightListHtml(issues);
  _preflightAction = action;
  const second = issues.dups[0].mics[1];
  _preflightFirst = second && second.id != null ? second.id : null;
  const modal = document.getElementById('preflightModal');
  if (!modal) {
    // Without the dialog there is nobody to ask: print as asked.
    _preflightAction = null;
    action();
    return;
  }
  modal.classList.add('active');
  setTimeout(() => {
    const fix = document.getElementById('preflightFix');
    if (fix) fix.focus();
  }, 0);
}

function closePreflight() {
  const modal = document.getElementById('preflightModal');
  if (modal) modal.classList.remove('active');
}

function preflightPrint() {
  closePreflight();
  const action = _preflightAction;
  _preflightAction = null;
  if (action) action();
}

function preflightShow() {
  closePreflight();
  _preflightAction = null;
  const id = _preflightFirst;
  if (id == null || !_prMics().some((m) => m && m.id === id)) return;
  selectMic(id);
  draw();
  setTimeout(() => {
    const f = document.getElementById('f_ch');
    if (f) { f.focus(); if (typeof f.select === 'function') f.select(); }
  }, 50);
}

// A click on the overlay itself (outside the box) closes the dialog.
function _preflightOverlayClick(ev) {
  if (ev && ev.target && ev.target.id === 'preflightModal') closePreflight();
}

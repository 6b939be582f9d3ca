// The channel preflight in front of the two printouts that list channels: when
// microphones share a channel number the user sees them before printing.

let _preflightAction = null;
let _preflightFirst = null;

// The snapshot the waiting printout prints ("Print anyway").
let _preflightSnapshot = null;

// The findings and the dialog's list are web/printout/preflight-list.js.
function printChecked(kind) {
  const action = kind === 'list' ? printInputList : printOrvane;
  const snap = _printSnapshot();
  const issues = _preflightIssues(snap.mics);
  if (!issues.dups.length) { action(snap); return; }
  const list = document.getElementById('preflightList');
  if (list) list.innerHTML = _preflightListHtml(issues);
  _preflightAction = action;
  _preflightSnapshot = snap;
  const second = issues.dups[0].mics[1];
  _preflightFirst = second && second.id != null ? second.id : null;
  const modal = document.getElementById('preflightModal');
  if (!modal) {
    // Without the dialog there is nobody to ask: print as asked.
    _preflightAction = null;
    _preflightSnapshot = null;
    action(snap);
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
  const snap = _preflightSnapshot;
  _preflightAction = null;
  _preflightSnapshot = null;
  if (action) action(snap || undefined);
}

function preflightShow() {
  closePreflight();
  _preflightAction = null;
  _preflightSnapshot = null;
  const id = _preflightFirst;
  if (id == null || !mics.some((m) => m && m.id === id)) return;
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

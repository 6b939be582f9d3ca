// The mic editor's one notice per save, which says what became of the edit:
// shown at once from the autosave status, then reworded in place when the
// answer to the write that carries the edit says otherwise, or brings news
// (a failure, autosave working again), so that no second notice contradicts it.

// A notice that says "saved" before the write that carries the edit has
// answered stays on screen its own time and until that answer (at most this
// long), so that a write the disk refuses rewords it: the answer can come
// after the notice's own time (a write starts 800 ms after the last change,
// and a disk may be slow).
const _EDIT_NOTICE_WAIT_MS = 15000;
// When the answer has not come by then, the notice says so instead of going
// in silence, and stays this long; an answer that comes later still settles it.
const _EDIT_NOTICE_OVERDUE_MS = 10000;

// Notices still waiting for their write's answer: { el, after, head, notes,
// kept, waits, ownTimeOver, confirmed, overdue }, `after` the number of the
// newest write when the edit was made, `waits` whether the notice stays until
// the answer, `overdue` whether it has said that the answer is late.
let _editNotices = [];

// head: "CH1 · Vln"; notes: what was typed but not used, as one text ('' for none).
function _editNoticeText(head, notes, kept, news) {
  const said = notes ? ' — ' + notes : '';
  if (kept) return head + ' saved' + said + (news ? '. ' + news.message : '');
  if (news) return head + ' changed' + said + '. ' + news.message;
  // While autosave is stopped an edit is only on screen: it does not read as saved.
  return head + ' changed — not autosaved' + said + '. Use ⬇ Save to keep it.';
}

// The write has not answered in time: the edit is on screen, and whether it
// is kept is not known.
function _editNoticeOverdueText(head, notes) {
  const said = notes ? ' — ' + notes : '';
  return head + ' changed' + said + ' — not confirmed as saved: the disk has not answered the autosave yet. Use ⬇ Save to be sure it is kept.';
}

// In a shared plot on view nothing is saved, as its banner says.
function _editNoticeViewOnlyText(head, notes) {
  const said = notes ? ' — ' + notes : '';
  return head + ' changed — not saved' + said + '. This is a shared plot: changes aren’t saved unless you choose Keep a copy.';
}

function _editNoticeLook(notes, kept, news) {
  if (!kept) return { kind: 'err', ms: Math.max(6000, news ? news.ms : 0) };
  const ms = notes ? 5000 : 2000;
  return { kind: notes ? 'info' : 'ok', ms: Math.max(ms, news ? news.ms : 0) };
}

function _tellMicSaved(head, notes) {
  if (_viewOnly) {
    _showToast(_editNoticeViewOnlyText(head, notes), 'info', 6000);
    return;
  }
  const kept = !_autosaveStoppedReason();
  const look = _editNoticeLook(notes, kept, null);
  const text = _editNoticeText(head, notes, kept, null);
  const el = _showToast(text, look.kind, look.ms);
  _editNotices = _editNotices.filter((n) => n.el.isConnected);
  if (!el) return;
  const waits = kept && _autosaveAwaited();
  const notice = { el, after: _autosaveWriteNumber(), head, notes, kept, waits, ownTimeOver: false, confirmed: false, overdue: false };
  _editNotices.push(notice);
  if (!waits) return;
  // Its own time, then as long as the answer takes: the answer, or the end of
  // the wait, sets when it goes.
  _rewordToast(el, text, look.kind, _EDIT_NOTICE_WAIT_MS + _EDIT_NOTICE_OVERDUE_MS);
  setTimeout(() => {
    notice.ownTimeOver = true;
    if (notice.confirmed) _rewordToast(el, text, look.kind, 0);
  }, look.ms);
  setTimeout(() => {
    if (!_editNotices.includes(notice)) return;
    notice.overdue = true;
    _rewordToast(el, _editNoticeOverdueText(head, notes), 'err', _EDIT_NOTICE_OVERDUE_MS);
  }, _EDIT_NOTICE_WAIT_MS);
}

// A notice that said its write had not answered hears the answer that
// keeps the edit after all: said in its place, or on its own once it has gone.
function _tellOverdueKept(n) {
  const look = _editNoticeLook(n.notes, true, null);
  const text = _editNoticeText(n.head, n.notes, true, null);
  if (!_rewordToast(n.el, text, look.kind, look.ms)) _showToast(text, look.kind, look.ms);
}

// The answer to a write that carries an edit settles its notice: reworded
// when it did not say so already, or when the autosave has news; a notice
// that waited for it goes once its own time is over. An answer to an older
// write leaves it alone. True when a notice told the news.
function _onAutosaveAnswer(change) {
  if (change.write === undefined) return false;
  let told = false;
  const waiting = [];
  for (const n of _editNotices) {
    if (change.write <= n.after) {
      waiting.push(n);
      continue;
    }
    if (!change.news && change.kept === n.kept) {
      n.confirmed = true;
      if (n.overdue) _tellOverdueKept(n);
      else if (n.waits && n.ownTimeOver) _rewordToast(n.el, _editNoticeText(n.head, n.notes, n.kept, null), _editNoticeLook(n.notes, n.kept, null).kind, 0);
      continue;
    }
    const look = _editNoticeLook(n.notes, change.kept, change.news);
    if (_rewordToast(n.el, _editNoticeText(n.head, n.notes, change.kept, change.news), look.kind, look.ms)) {
      if (change.news) told = true;
    } else if (n.kept && !change.kept && n.el.isConnected) {
      // Pushed out by newer notices and on its way: "saved" does not stand
      // beside the failure for the moment it has left.
      n.el.remove();
    }
  }
  _editNotices = waiting;
  return told;
}

onAutosaveStatus(_onAutosaveAnswer);

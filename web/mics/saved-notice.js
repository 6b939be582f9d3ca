// The mic editor's one notice per save, which says what became of the edit:
// shown at once from the autosave status, then reworded in place when the
// answer to the write that carries the edit says otherwise, or brings news
// (a failure, autosave working again), so that no second notice contradicts it.

// Notices still waiting for their write's answer: { el, after, head, notes },
// `after` the number of the newest write when the edit was made.
let _editNotices = [];

// head: "CH1 · Vln"; notes: what was typed but not used, as one text ('' for none).
function _editNoticeText(head, notes, kept, news) {
  const said = notes ? ' — ' + notes : '';
  if (kept) return head + ' saved' + said + (news ? '. ' + news.message : '');
  if (news) return head + ' changed' + said + '. ' + news.message;
  // While autosave is stopped an edit is only on screen: it does not read as saved.
  return head + ' changed — not autosaved' + said + '. Use ⬇ Save to keep it.';
}

function _editNoticeLook(notes, kept, news) {
  if (!kept) return { kind: 'err', ms: Math.max(6000, news ? news.ms : 0) };
  const ms = notes ? 5000 : 2000;
  return { kind: notes ? 'info' : 'ok', ms: Math.max(ms, news ? news.ms : 0) };
}

function _tellMicSaved(head, notes) {
  const kept = !_autosaveStoppedReason();
  const look = _editNoticeLook(notes, kept, null);
  const el = _showToast(_editNoticeText(head, notes, kept, null), look.kind, look.ms);
  _editNotices = _editNotices.filter((n) => n.el.isConnected);
  if (el) _editNotices.push({ el, after: _autosaveWriteNumber(), head, notes, kept });
}

// The answer to a write that carries an edit settles its notice: reworded
// when it did not say so already, or when the autosave has news. True when
// a notice told the news.
function _onAutosaveAnswer(change) {
  if (change.write === undefined) return false;
  let told = false;
  const waiting = [];
  for (const n of _editNotices) {
    if (change.write <= n.after) {
      waiting.push(n);
      continue;
    }
    if (!change.news && change.kept === n.kept) continue;
    const look = _editNoticeLook(n.notes, change.kept, change.news);
    if (_rewordToast(n.el, _editNoticeText(n.head, n.notes, change.kept, change.news), look.kind, look.ms) && change.news) told = true;
  }
  _editNotices = waiting;
  return told;
}

onAutosaveStatus(_onAutosaveAnswer);

// The channel preflight's findings and the dialog's list: pure,
// over the list of microphones it is given.

const PREFLIGHT_MAX_LINES = 6;

// Repeated channels (ordered by value, plain whole numbers first among equal
// values), the count of microphones without a channel and without a name.
// The preflight passes its snapshot's microphones; without a list the
// findings are those of the session's microphones.
function _preflightIssues(list = _micList()) {
  const groups = new Map();
  let noCh = 0; let noName = 0;
  for (const m of list) {
    const ch = fmtChannel(m && m.ch, { missing: '', zero: 'show' });
    if (ch === '') noCh++;
    else {
      if (!groups.has(ch)) groups.set(ch, { ch, mics: [] });
      groups.get(ch).mics.push(m);
    }
    if (!String((m && m.name) == null ? '' : m.name).trim()) noName++;
  }
  const repeated = [...groups.values()].filter((g) => g.mics.length > 1);
  const dups = _sortByChannel(repeated, { missing: 0, key: (g) => g.ch, plainFirst: true })
    .map((g) => ({ ch: g.ch, mics: g.mics }));
  return { dups, noCh, noName };
}

// The dialog's list items as markup; channels and names escaped.
function _preflightListHtml(issues) {
  const items = [];
  for (const d of issues.dups.slice(0, PREFLIGHT_MAX_LINES)) {
    const names = d.mics.map((m) => (String(m.name == null ? '' : m.name).trim() ? String(m.name) : 'unnamed'));
    items.push(`<li>Channel <b>${escHtml(d.ch)}</b> is on ${d.mics.length} mics: ${escHtml(names.join(', '))}</li>`);
  }
  if (issues.dups.length > PREFLIGHT_MAX_LINES) items.push(`<li>…and ${issues.dups.length - PREFLIGHT_MAX_LINES} more repeated channels</li>`);
  if (issues.noCh > 0) items.push(`<li>${issues.noCh} mic${issues.noCh === 1 ? ' has' : 's have'} no channel number (listed last)</li>`);
  if (issues.noName > 0) items.push(`<li>${issues.noName} mic${issues.noName === 1 ? ' has' : 's have'} no name</li>`);
  return items.join('');
}

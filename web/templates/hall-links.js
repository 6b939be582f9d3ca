// Hall links: a stored hall packed into the "#hall=" fragment of a link, and
// receiving one. A received hall is only offered; nothing is stored or put on
// the stage until the user asks for it.

const _HALL_MSG_DAMAGED = 'This hall link is incomplete or damaged — ask for it again.';

async function shareHall(id) {
  const hall = loadHalls().find((h) => h.id === id);
  if (!hall) return;
  let link;
  try {
    link = _shareBase() + '#hall=' + (await _packSession({ hall, _v: 4 }));
  } catch (e) {
    toast('Couldn\'t make a link on this device.', 'err', 5000);
    return;
  }
  if (_shareSheetWanted()) {
    const outcome = await _shareBySheet(hall.name + ' — Orvane hall', link);
    if (outcome !== 'failed') return;
  }
  if (await _copyText(link)) {
    toast('Link to “' + hall.name + '” copied — whoever opens it can add the hall to their Orvane.', 'ok', 6000);
    return;
  }
  toast('Link ready.', 'info', 12000, {
    label: 'Copy link',
    onClick: async () => {
      let copied = false;
      try { copied = await _copyText(link); } catch (e) { copied = false; }
      if (copied) toast('Link copied', 'ok', 3000);
      else toast('Couldn\'t copy on this device', 'err', 3000);
    },
  });
}

// "concert hall · 66 × 46 ft · 89 seats · 2 panels · 3 house mics".
function _sharedHallSummary(hall) {
  const parts = [hall.venue === 'studio' ? 'studio' : 'concert hall', hall.stageW + ' × ' + hall.stageD + ' ft'];
  if (hall.instruments.length) parts.push(hall.instruments.length + ' seats');
  if (hall.panels.length) parts.push(_hallCount(hall.panels.length, 'panel'));
  if (hall.mics.length) parts.push(_hallCount(hall.mics.length, 'house mic'));
  return parts.join(' · ');
}

async function _openSharedHall(text) {
  let hall = null;
  try {
    const record = await _unpackSession(text);
    hall = _isRecordLike(record) && _has(record, 'hall') ? _sanitizeHall(record.hall) : null;
  } catch (e) {
    hall = null;
  }
  if (!hall) {
    toast(_HALL_MSG_DAMAGED, 'err', 7000);
    return false;
  }
  _dropAddressFragment();
  toast('Hall shared with you: ' + hall.name + ' (' + _sharedHallSummary(hall) + ').', 'info', 20000, {
    label: 'Add to my halls',
    onClick: () => _addSharedHall(hall),
  });
  return true;
}

// "Add to my halls": replaces a stored hall of the same id or name.
function _addSharedHall(hall) {
  const list = loadHalls().filter((h) => h.id !== hall.id && !_sameHallName(h.name, hall.name));
  if (list.length >= _HALLS_MAX) {
    toast(_HALL_MSG_FULL, 'info', 4000);
    return;
  }
  list.unshift(hall);
  if (!_writeHalls(list)) return;
  renderHallCards();
  toast(hall.name + ' added — it\'s in Templates → Your halls.', 'ok', 6000, { label: 'Load it now', onClick: () => applyHall(hall) });
}

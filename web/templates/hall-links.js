// Hall links: a stored hall packed into the "#hall=" fragment of a link, and
// receiving one. A received hall is only offered; nothing is stored or put on
// the stage until the user asks for it, and it never takes the place of a
// hall the user keeps.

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
  _offerSharedHall(hall, text);
  return true;
}

// How a received hall joins the stored list: it never replaces one of the
// user's halls. Only a stored hall identical to it (the same link opened
// again) gives way to it; otherwise a name taken in any letter case gets a
// free "name (2)" and a taken id a new one, and both halls are kept.
// → {list: the stored halls that stay, hall: the hall to store, clash: the
// user's hall whose name it shares, or null}.
function _sharedHallPlacement(received, stored) {
  const same = stored.find((h) => _sameHallRecord(h, received));
  if (same) return { list: stored.filter((h) => h !== same), hall: received, clash: null };
  const clash = stored.find((h) => _sameHallName(h.name, received.name)) || null;
  const hall = { ...received, name: _freeHallName(received.name, stored) };
  if (stored.some((h) => h.id === received.id)) hall.id = _newHallId();
  return { list: stored, hall, clash };
}

function _sharedHallOfferText(hall) {
  let text = 'Hall shared with you: ' + hall.name + ' (' + _sharedHallSummary(hall) + ').';
  const { hall: placed, clash } = _sharedHallPlacement(hall, loadHalls());
  if (clash) text += ' Adding it keeps your “' + clash.name + '” as it is and names this one “' + placed.name + '”.';
  return text;
}

// The link stays in the address while its offer is open, so a reload offers
// the hall again; answered or closed, the address is the app's own again.
function _dropHallFragment(text) {
  let hash = '';
  try { hash = String(location.hash || ''); } catch (e) { hash = ''; }
  if (hash === '#hall=' + text) _dropAddressFragment();
}

// The offer stays until the user adds the hall or closes the offer; the same
// link routed again while it is open (a launch of the installed app with its
// address, say) does not offer it twice.
function _offerSharedHall(hall, text) {
  const tag = 'hall:' + text;
  const open = [...document.querySelectorAll('#toast-container .toast button[data-offer]')].some((b) => b.dataset.offer === tag);
  if (open) return;
  toast(_sharedHallOfferText(hall), 'info', TOAST_UNTIL_ANSWERED, {
    label: 'Add to my halls',
    tag,
    onClick: () => {
      const added = _addSharedHall(hall);
      if (added) _dropHallFragment(text);
      return added;
    },
    onClose: () => _dropHallFragment(text),
  });
}

// "Add to my halls": true when the hall was stored. A refusal (24 halls
// stored, storage full) has said why, and the offer stays.
function _addSharedHall(received) {
  const { list, hall } = _sharedHallPlacement(received, loadHalls());
  if (list.length >= _HALLS_MAX) {
    toast(_HALL_MSG_FULL, 'info', 4000);
    return false;
  }
  list.unshift(hall);
  if (!_writeHalls(list)) return false;
  renderHallCards();
  toast(hall.name + ' added — it\'s in Templates → Your halls.', 'ok', 6000, { label: 'Load it now', onClick: () => applyHall(hall) });
  return true;
}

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
// user's halls, and a hall already stored (the same room, under its name or
// the "name (2)" it was stored under) is not stored again. Otherwise a name taken in any letter case gets
// a free "name (2)" and a taken id a new one, and both halls are kept.
// → {stored: the stored hall that is the same hall, or null; list: the
// stored halls; hall: the hall to store; clash: the user's hall whose name
// it shares, or null}.
function _sharedHallPlacement(received, halls) {
  const same = halls.find((h) => _sameStoredHall(h, received)) || null;
  if (same) return { stored: same, list: halls, hall: same, clash: null };
  const clash = halls.find((h) => _sameHallName(h.name, received.name)) || null;
  const hall = { ...received, name: _freeHallName(received.name, halls) };
  if (halls.some((h) => h.id === received.id)) hall.id = _newHallId();
  return { stored: null, list: halls, hall, clash };
}

// "It's already in Templates → Your halls", naming the stored copy when it
// goes by another name.
function _hallAlreadyStoredText(received, stored) {
  return 'It\'s already in Templates \u2192 Your halls' + (stored.name === received.name ? '' : ' as \u201c' + stored.name + '\u201d') + '.';
}

function _sharedHallOfferText(hall, placement) {
  let text = 'Hall shared with you: ' + hall.name + ' (' + _sharedHallSummary(hall) + ').';
  const { hall: placed, clash, stored } = placement;
  if (stored) text += ' ' + _hallAlreadyStoredText(hall, stored);
  else if (clash) text += ' Adding it keeps your \u201c' + clash.name + '\u201d as it is and names this one \u201c' + placed.name + '\u201d.';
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
// address, say) does not offer it twice. A hall already stored is offered to
// load instead.
function _offerSharedHall(hall, text) {
  const tag = 'hall:' + text;
  const open = [...document.querySelectorAll('#toast-container .toast button[data-offer]')].some((b) => b.dataset.offer === tag);
  if (open) return;
  const placement = _sharedHallPlacement(hall, loadHalls());
  const answer = placement.stored
    ? { label: 'Load it now', onClick: () => _loadStoredSharedHall(placement.stored.id, text) }
    : { label: 'Add to my halls', onClick: () => {
      const added = _addSharedHall(hall);
      if (added) _dropHallFragment(text);
      return added;
    } };
  toast(_sharedHallOfferText(hall, placement), 'info', TOAST_UNTIL_ANSWERED, {
    ...answer,
    tag,
    onClose: () => _dropHallFragment(text),
  });
}

// "Load it now" on the offer of a hall that is already stored: the stored
// hall as it is when the button is pressed (a removed one cannot be loaded,
// and the offer stays).
function _loadStoredSharedHall(id, text) {
  const hall = loadHalls().find((h) => h.id === id);
  if (!hall) {
    toast('That hall is no longer in Templates \u2192 Your halls \u2014 open the link again to add it.', 'info', 5000);
    return false;
  }
  _dropHallFragment(text);
  applyHall(hall);
  return true;
}

// "Add to my halls": true when the hall was stored, or is there already. A
// refusal (24 halls stored, storage full) has said why, and the offer stays.
function _addSharedHall(received) {
  const { stored, list, hall } = _sharedHallPlacement(received, loadHalls());
  if (stored) {
    toast(stored.name + ' is already in Templates \u2192 Your halls.', 'ok', 6000, { label: 'Load it now', onClick: () => applyHall(stored) });
    return true;
  }
  if (list.length >= _HALLS_MAX) {
    toast(_HALL_MSG_FULL, 'info', 4000);
    return false;
  }
  list.unshift(hall);
  if (!_writeHalls(list)) return false;
  renderHallCards();
  toast(hall.name + ' added \u2014 it\'s in Templates \u2192 Your halls.', 'ok', 6000, { label: 'Load it now', onClick: () => applyHall(hall) });
  return true;
}

// The on-screen coach for iPhone and iPad: a card with the steps and an arrow
// pointing at where Safari keeps its share control.

function _coachSteps(kind) {
  if (kind === 'ipad') {
    return [`Tap <b>Share</b> ${_SHARE_ICON} at the top right (if it isn't there, tap ${_MORE_ICON} first).`,
      'Tap <b>Add to Home Screen</b>.', 'Keep <b>Open as Web App</b> on and tap <b>Add</b>.'];
  }
  if (_iosBefore26()) {
    return [`Tap <b>Share</b> ${_SHARE_ICON} at the bottom of Safari, just below.`, 'Scroll the list and tap <b>Add to Home Screen</b>.', 'Tap <b>Add</b>.'];
  }
  return [`Tap ${_MORE_ICON} at the bottom right, just below. (If your tab bar shows <b>Share</b> ${_SHARE_ICON} instead, tap that and skip to step 3.)`,
    `Tap <b>Share</b> ${_SHARE_ICON}, then <b>View More</b> if you need it.`,
    'Tap <b>Add to Home Screen</b>, keep <b>Open as Web App</b> on, then <b>Add</b>.'];
}

// The arrow: its glyph and where it stands.
function _coachArrow(kind) {
  if (kind === 'ipad') return ['↗', 'coach-arrow-top'];
  return _iosBefore26() ? ['↓', 'coach-arrow-down'] : ['↘', 'coach-arrow-corner'];
}

function _coachElement() {
  let el = _elById('installCoach');
  if (el) return el;
  el = document.createElement('div');
  el.id = 'installCoach';
  el.className = 'coach-overlay';
  el.addEventListener('click', (event) => { if (event.target === el) closeInstallCoach(); });
  document.body.appendChild(el);
  return el;
}

// Shows the coach on iPhone and iPad; elsewhere opens the install dialog.
function showInstallCoach() {
  const kind = _installPlatform();
  if (kind !== 'ios' && kind !== 'ipad') {
    openInstallPanel();
    return false;
  }
  const coach = _coachElement();
  const [arrow, arrowClass] = _coachArrow(kind);
  const place = kind === 'ipad' ? 'coach-top' : 'coach-bottom';
  coach.innerHTML = `<div class="install-coach ${place}" role="dialog" aria-modal="true" aria-labelledby="installCoachTitle">`
    + '<h2 id="installCoachTitle" class="install-coach-title">📲 Add Orvane to your Home Screen</h2>'
    + `<ol class="install-coach-steps">${_coachSteps(kind).map((s) => `<li>${s}</li>`).join('')}</ol>`
    + '<div class="install-coach-row"><a href="#" class="install-coach-other" onclick="event.preventDefault();closeInstallCoach();openInstallPanel()">Other devices</a>'
    + '<button type="button" class="btn btn-primary" id="installCoachOk" onclick="closeInstallCoach()">Got it</button></div></div>'
    + `<div class="coach-arrow ${arrowClass}" aria-hidden="true">${arrow}</div>`;
  coach.classList.add('active');
  const ok = _elById('installCoachOk');
  if (ok) _webStep(() => ok.focus());
  return kind;
}

function closeInstallCoach() {
  const coach = _elById('installCoach');
  if (coach) coach.classList.remove('active');
}

// Short notifications: every user-visible message of the page goes through
// `toast`. At most three stay on screen; older ones are pushed out.

const TOAST_ICONS = { ok: '\u2713', err: '\u2715', info: '\u2139' };
const TOAST_LEAVE_MS = 280;
const TOAST_VISIBLE_MAX = 3;
// The duration of an offer that must not go by itself: it stays until the
// user answers it or closes it, and newer notifications never push it out.
const TOAST_UNTIL_ANSWERED = Infinity;

function _toastLeave(el) {
  if (el.dataset.leaving) return;
  el.dataset.leaving = '1';
  el.style.animation = 'toastOut 0.25s ease forwards';
  setTimeout(() => el.remove(), TOAST_LEAVE_MS);
}

// kind: "ok", "err" or "info"; any other text shows the info icon in the
// neutral colours. action: {label, onClick, tag} adds a button (e.g. Undo);
// tag, when given, marks the button (data-offer) so its owner can withdraw
// the offer later.
// ms = TOAST_UNTIL_ANSWERED: the notification has a close button "✕" (which
// calls action.onClose) and stays until that or its action is pressed; an
// action whose onClick returns false was not carried out, and the offer stays.
function toast(message, kind = 'info', ms = 3000, action) {
  const box = document.getElementById('toast-container');
  if (!box) return;
  const el = document.createElement('div');
  el.className = 'toast toast-' + kind;
  const icon = document.createElement('span');
  icon.className = 'toast-icon';
  icon.textContent = TOAST_ICONS[kind] || TOAST_ICONS.info;
  const text = document.createElement('span');
  text.className = 'toast-text';
  // Messages often quote names the user typed or a file carried: never markup.
  text.textContent = message === null || message === undefined ? '' : String(message);
  el.append(icon, text);
  const stays = ms === TOAST_UNTIL_ANSWERED;
  if (stays) el.dataset.stays = '1';
  if (action && action.label) {
    const btn = document.createElement('button');
    btn.className = 'btn';
    btn.type = 'button';
    btn.textContent = String(action.label);
    if (action.tag) btn.dataset.offer = String(action.tag);
    btn.style.cssText = 'margin-left:8px;font-size:11px;padding:3px 9px;flex-shrink:0';
    btn.addEventListener('click', (e) => {
      e.stopPropagation();
      let outcome;
      try { if (typeof action.onClick === 'function') outcome = action.onClick(); } catch (err) { /* the offer is gone either way */ }
      if (stays && outcome === false) return;
      el.remove();
    });
    el.appendChild(btn);
    el.style.pointerEvents = 'auto';
  }
  if (stays) el.appendChild(_toastCloseButton(el, action));
  // The oldest passing notifications make room; offers that stay are kept.
  const staying = [...box.children].filter((t) => t.classList.contains('toast') && !t.dataset.leaving);
  const passing = staying.filter((t) => !t.dataset.stays);
  passing.slice(0, Math.max(0, staying.length - (TOAST_VISIBLE_MAX - 1))).forEach(_toastLeave);
  box.appendChild(el);
  if (!stays) setTimeout(() => _toastLeave(el), ms);
}

function _toastCloseButton(el, action) {
  const btn = document.createElement('button');
  btn.className = 'toast-close';
  btn.type = 'button';
  btn.textContent = '\u2715';
  btn.title = 'Close';
  btn.setAttribute('aria-label', 'Close');
  btn.addEventListener('click', (e) => {
    e.stopPropagation();
    try { if (action && typeof action.onClose === 'function') action.onClose(); } catch (err) { /* closed either way */ }
    _toastLeave(el);
  });
  return btn;
}

// Short notifications: every user-visible message of the page goes through
// `toast`. At most three stay on screen; older ones are pushed out.

const TOAST_ICONS = { ok: '\u2713', err: '\u2715', info: '\u2139' };
const TOAST_LEAVE_MS = 280;
const TOAST_VISIBLE_MAX = 3;
// The duration of an offer that must not go by itself: it stays until the
// user answers it or closes it, and newer notifications never push it out.
const TOAST_UNTIL_ANSWERED = Infinity;

// Each passing notification's leave timer, so that one reworded stays its new time.
const _toastTimers = new WeakMap();

function _toastLeaveAfter(el, ms) {
  clearTimeout(_toastTimers.get(el));
  _toastTimers.set(el, setTimeout(() => _toastLeave(el), ms));
}

function _toastLeave(el) {
  if (el.dataset.leaving) return;
  el.dataset.leaving = '1';
  el.style.animation = 'toastOut 0.25s ease forwards';
  setTimeout(() => el.remove(), TOAST_LEAVE_MS);
}

// kind: "ok", "err" or "info"; any other text shows the info icon in the
// neutral colours. action: {label, onClick, tag} adds a button (e.g. Undo),
// and a list of them a button each, in that order; tag, when given, marks the
// button (data-offer) so its owner can withdraw the offer later.
// ms = TOAST_UNTIL_ANSWERED: the notification has a close button "✕" (which
// calls the onClose of the first action that has one) and stays until that
// or an action is pressed; an action whose onClick returns false was not
// carried out (or was only a step on the way), and the offer stays.
function toast(message, kind = 'info', ms = 3000, action) {
  _showToast(message, kind, ms, action);
}

// As toast, and answers the notification shown (null without a container),
// for an owner that may have something new to say in it (_rewordToast).
function _showToast(message, kind = 'info', ms = 3000, action) {
  const box = document.getElementById('toast-container');
  if (!box) return null;
  const el = document.createElement('div');
  const icon = document.createElement('span');
  icon.className = 'toast-icon';
  const text = document.createElement('span');
  text.className = 'toast-text';
  el.append(icon, text);
  _toastSay(el, message, kind);
  const stays = ms === TOAST_UNTIL_ANSWERED;
  if (stays) el.dataset.stays = '1';
  const actions = (Array.isArray(action) ? action : [action]).filter((a) => a && a.label);
  for (const a of actions) {
    const btn = document.createElement('button');
    btn.className = 'btn';
    btn.type = 'button';
    btn.textContent = String(a.label);
    if (a.tag) btn.dataset.offer = String(a.tag);
    btn.style.cssText = 'margin-left:8px;font-size:11px;padding:3px 9px;flex-shrink:0';
    btn.addEventListener('click', (e) => {
      e.stopPropagation();
      let outcome;
      try { if (typeof a.onClick === 'function') outcome = a.onClick(); } catch (err) { /* the offer is gone either way */ }
      if (stays && outcome === false) return;
      el.remove();
    });
    el.appendChild(btn);
    el.style.pointerEvents = 'auto';
  }
  if (stays) el.appendChild(_toastCloseButton(el, actions.find((a) => typeof a.onClose === 'function')));
  // The oldest passing notifications make room; offers that stay are kept.
  const staying = [...box.children].filter((t) => t.classList.contains('toast') && !t.dataset.leaving);
  const passing = staying.filter((t) => !t.dataset.stays);
  passing.slice(0, Math.max(0, staying.length - (TOAST_VISIBLE_MAX - 1))).forEach(_toastLeave);
  box.appendChild(el);
  if (!stays) _toastLeaveAfter(el, ms);
  return el;
}

function _toastSay(el, message, kind) {
  el.className = 'toast toast-' + kind;
  el.querySelector('.toast-icon').textContent = TOAST_ICONS[kind] || TOAST_ICONS.info;
  // Messages often quote names the user typed or a file carried: never markup.
  el.querySelector('.toast-text').textContent = message === null || message === undefined ? '' : String(message);
}

// Says something new in place of what a passing notification said, when it
// is still on screen: one notice for one thing, whose outcome came later.
// It stays `ms` from now. False when it has gone or is going.
function _rewordToast(el, message, kind, ms) {
  if (!el || !el.isConnected || el.dataset.leaving || el.dataset.stays) return false;
  _toastSay(el, message, kind);
  _toastLeaveAfter(el, ms);
  return true;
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

// Takes back every notification that carries an offer tagged `tag`: an
// answer that no longer fits (a newer question took its place) is gone.
function _withdrawToasts(tag) {
  const box = document.getElementById('toast-container');
  if (!box) return;
  for (const btn of box.querySelectorAll('.toast button[data-offer]')) {
    if (btn.dataset.offer !== String(tag)) continue;
    const el = btn.closest('.toast');
    if (el) el.remove();
  }
}

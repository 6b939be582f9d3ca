// Keeping the keyboard focus inside an open dialog: Tab and Shift+Tab cycle
// through the topmost dialog's controls instead of wandering into the page
// behind the backdrop.

const OPEN_DIALOG_SELECTOR = '.modal-overlay.active, #settingsModal.open';
const FOCUSABLE_SELECTOR = 'a[href], button, input, select, textarea, [tabindex]';

function _zIndexOf(el) {
  const z = parseInt(getComputedStyle(el).zIndex, 10);
  return Number.isFinite(z) ? z : 0;
}

// The open dialog drawn on top: the highest z-index wins, the first in
// document order on a tie. Null when no dialog is open.
function _topDialog() {
  if (typeof document === 'undefined') return null;
  let top = null;
  let topZ = -Infinity;
  for (const el of document.querySelectorAll(OPEN_DIALOG_SELECTOR)) {
    if (getComputedStyle(el).display === 'none') continue;
    const z = _zIndexOf(el);
    if (z > topZ) {
      top = el;
      topZ = z;
    }
  }
  return top;
}

// The controls of a dialog that Tab can reach, in document order.
function _focusables(dialog) {
  if (!dialog) return [];
  return [...dialog.querySelectorAll(FOCUSABLE_SELECTOR)].filter((el) => {
    if (el.getAttribute('tabindex') === '-1') return false;
    if (el.disabled) return false;
    if (!el.offsetParent) return false;
    return getComputedStyle(el).visibility !== 'hidden';
  });
}

// Tab while a dialog is open; answers whether the key was handled here
// (the focus was moved, or the key was swallowed for a dialog with nothing to
// focus). When it answers false the browser moves the focus as usual.
function _trapTabInDialog(e) {
  const dialog = _topDialog();
  if (!dialog) return false;
  const items = _focusables(dialog);
  if (!items.length) {
    e.preventDefault();
    return true;
  }
  const first = items[0];
  const last = items[items.length - 1];
  const active = document.activeElement;
  let to = null;
  if (!dialog.contains(active)) to = e.shiftKey ? last : first;
  else if (!e.shiftKey && active === last) to = first;
  else if (e.shiftKey && active === first) to = last;
  if (!to) return false;
  e.preventDefault();
  to.focus();
  return true;
}

// Opening a dialog takes the focus into it (unless its own code already put
// it there): its autofocus control, else its first text field, else its first
// control. Closing it gives the focus back to where it was before, when that
// control is still on screen.
let _dialogFocusObserver = null;
const _focusBeforeDialog = new Map(); // dialog -> the element focused before it opened

function _isOpenDialog(el) {
  return el.matches(OPEN_DIALOG_SELECTOR) && getComputedStyle(el).display !== 'none';
}

function _focusIntoDialog(dialog) {
  if (dialog.contains(document.activeElement)) return;
  const items = _focusables(dialog);
  const pick = items.find((el) => el.hasAttribute('autofocus')) ||
    items.find((el) => _isTextField(el)) || items[0];
  if (pick) pick.focus();
  else {
    if (!dialog.hasAttribute('tabindex')) dialog.setAttribute('tabindex', '-1');
    dialog.focus();
  }
}

function _onDialogClassChange(records) {
  for (const r of records) {
    const el = r.target;
    if (!el || typeof el.matches !== 'function' || !el.matches('.modal-overlay, #settingsModal')) continue;
    const open = _isOpenDialog(el);
    if (open && !_focusBeforeDialog.has(el)) {
      const before = document.activeElement;
      _focusBeforeDialog.set(el, before && before !== document.body && !el.contains(before) ? before : null);
      _focusIntoDialog(el);
    } else if (!open && _focusBeforeDialog.has(el)) {
      const back = _focusBeforeDialog.get(el);
      _focusBeforeDialog.delete(el);
      const lost = !document.activeElement || document.activeElement === document.body || el.contains(document.activeElement);
      if (lost && back && back.isConnected && back.offsetParent && !_topDialog()) back.focus();
    }
  }
}

// Called once by the start-up sequence; safe to call again.
function _installDialogFocus() {
  if (_dialogFocusObserver || typeof MutationObserver === 'undefined' || typeof document === 'undefined') return;
  _dialogFocusObserver = new MutationObserver(_onDialogClassChange);
  _dialogFocusObserver.observe(document.documentElement, { subtree: true, attributes: true, attributeFilter: ['class'] });
}

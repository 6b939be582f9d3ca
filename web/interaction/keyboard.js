// The page's shortcut keys, in their order of precedence. Esc closes what is
// on top before anything else; Tab stays inside an open dialog; inside a text
// field the field keeps its own editing keys (Ctrl+Z undoes the typing, not
// the stage). The desktop host binds none of undo, redo, save and print as
// accelerators, so these keys arrive here as ordinary key events there too.

const _NON_TEXT_INPUT_TYPES = new Set(['checkbox', 'radio', 'range', 'button', 'file', 'color']);

const TOOL_KEYS = Object.freeze({ o: 'orbit', p: 'pan', m: 'multi' });

let _keyboardInstalled = false;

function _isTextField(el) {
  if (!el || !el.tagName) return false;
  const tag = el.tagName.toLowerCase();
  if (tag === 'textarea' || tag === 'select') return true;
  if (tag === 'input') return !_NON_TEXT_INPUT_TYPES.has(String(el.type || 'text').toLowerCase());
  return !!el.isContentEditable;
}

function _commandKey(e) {
  return !!(e.ctrlKey || e.metaKey);
}

function _isFullscreenStage() {
  const pane = _elById('stagePane') || document.querySelector('.stage-pane');
  return !!(pane && pane.classList.contains('fake-fullscreen'));
}

// A command may start asynchronous work (saving); its failure is its own to
// report, never an unhandled rejection of the key handler.
function _runCommand(command, ...args) {
  const result = command(...args);
  if (result && typeof result.then === 'function') result.then(null, () => {});
}

// Ctrl/Cmd commands that also work in a text field (Z and Y excepted, which
// the caller leaves to the field). Answers whether the key was one.
function _commandShortcut(e) {
  if (!_commandKey(e)) return false;
  const k = e.key;
  let run = null;
  if (e.shiftKey && (k === 'z' || k === 'Z')) run = [redo];
  else if (k === 'y') run = [redo];
  else if (k === 'z') run = [undo];
  else if (k === 's' || k === 'S') run = [saveSessionHtml];
  else if ((k === 'p' || k === 'P') && !e.shiftKey) run = [printChecked, 'plot'];
  if (!run) return false;
  e.preventDefault();
  _runCommand(...run);
  return true;
}

function _chooseToolForKey(e) {
  const k = typeof e.key === 'string' && e.key.length === 1 ? e.key.toLowerCase() : '';
  if (!Object.prototype.hasOwnProperty.call(TOOL_KEYS, k)) return;
  setTool(TOOL_KEYS[k] === 'multi' && activeTool === 'multi' ? 'orbit' : TOOL_KEYS[k]);
}

function _anythingSelected() {
  return multiCount() > 0 || selectedPanel != null || selectedInstId != null || selectedId != null;
}

function _escapeSelection() {
  if (placingMode) {
    cancelPlacing();
    return;
  }
  if (multiCount() === 0) return;
  clearMultiSelect();
  hideSelectionBar();
  draw();
}

// Outside a text field only.
function _stageShortcut(e) {
  if (e.key === '?') {
    toggleShortcuts();
    return;
  }
  _chooseToolForKey(e);
  if (Object.prototype.hasOwnProperty.call(NUDGE_DIRECTIONS, e.key)) {
    if (nudgeSelection(e)) {
      e.preventDefault();
      return;
    }
  }
  if (_commandKey(e) && (e.key === 'd' || e.key === 'D') && selectedId != null) {
    e.preventDefault();
    duplicateMic(selectedId);
    return;
  }
  if ((e.key === 'Delete' || e.key === 'Backspace') && _anythingSelected()) {
    e.preventDefault();
    deleteSelected();
    return;
  }
  if (e.key === 'Escape') _escapeSelection();
}

// Rows and cards that open or select something: Enter and Space on the
// focused row itself act as a click (its own buttons keep their keys). A
// microphone opened this way takes the focus into the editor.
const KEY_ROW_SELECTOR = '.mic-card[data-mic-id], #inputTableBody tr[data-mic-id], .sp-row[tabindex]';

function _activateFocusedRow(e) {
  if (e.key !== 'Enter' && e.key !== ' ') return false;
  if (_commandKey(e) || e.altKey) return false;
  const row = e.target;
  if (!row || typeof row.matches !== 'function' || !row.matches(KEY_ROW_SELECTOR)) return false;
  e.preventDefault();
  row.click();
  if (row.dataset.micId !== undefined) {
    const first = document.getElementById('f_name');
    if (first && first.offsetParent) first.focus();
  }
  return true;
}

function _onPageKeyDown(e) {
  if (_activateFocusedRow(e)) return;
  if (e.key === 'Escape') {
    if (_closeTopLayer()) return;
    if (_isFullscreenStage()) {
      toggleFullscreen();
      return;
    }
  }
  if (e.key === 'Tab') {
    if (_topDialog()) _trapTabInDialog(e);
    return;
  }
  const inField = _isTextField(document.activeElement);
  if (inField && _commandKey(e) && /^[zy]$/i.test(e.key)) return;
  if (_commandShortcut(e)) return;
  if (inField) return;
  _stageShortcut(e);
}

// Called once by the start-up sequence; safe to call again.
function _initKeyboard() {
  if (_keyboardInstalled || typeof document === 'undefined') return _keyboardInstalled;
  document.addEventListener('keydown', _onPageKeyDown);
  _installTabStripKeys();
  _installDialogFocus();
  _keyboardInstalled = true;
  return true;
}

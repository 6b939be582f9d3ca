// Gobo and diffuser panels: adding, selecting, removing, and closing a drag.
// Dragging and turning themselves live with the other stage gestures; they
// call in here so every panel change is recorded for undo the same way.

// What a fresh panel looks like; only its depth on the stage is worked out.
const NEW_PANEL = Object.freeze({ x: 0, w: 4, d: 0.8, a: 0, h: 6.5, label: 'gobo' });
const NEW_PANEL_GAP = 4;      // ft behind the rearmost chair
const NEW_PANEL_EMPTY_Z = 8;  // ft, when nobody is seated

// Where a new panel stands: just behind the back row, but never off the
// back edge of the stage.
function _newPanelZ(chairs) {
  const zs = (Array.isArray(chairs) ? chairs : []).map((c) => num(c && c.z, NaN)).filter(Number.isFinite);
  if (!zs.length) return NEW_PANEL_EMPTY_Z;
  return Math.min(Math.max(...zs) + NEW_PANEL_GAP, getStageD() - 2);
}

function _panelBarText(panel) {
  return (panel.label || 'panel') + ' — ' + fmtFtIn(panel.w) + ' wide';
}

// Panel edits go on the same stack as seating edits; the chairs ride along
// unchanged so an undo also returns the seating to how it was at this edit.
function _panelsEntry(label, panelsBefore) {
  const chairs = _chairList();
  return {
    type: 'layout-set',
    label,
    before: _copyAll(chairs),
    after: _copyAll(chairs),
    panelsBefore: _copyAll(panelsBefore),
    panelsAfter: _copyAll(PANELS),
  };
}

function selectPanel(panel) {
  if (!panel) return;
  clearMultiSelect();
  selectedId = null;
  selectedInstId = null;
  editingId = null;
  _hideMicEditor();
  selectedPanel = panel;
  showSelectionBar('Gobo / diffuser', _panelBarText(panel));
  _markSeatingRows();
  draw();
}

function addPanel() {
  const before = _copyAll(PANELS);
  const panel = _sanitizePanel({ ...NEW_PANEL, z: _newPanelZ(_chairList()) });
  PANELS.push(panel);
  commitChange(_panelsEntry('add gobo', before), { seating: true });
  selectPanel(panel);
  return panel;
}

// By identity: a row or a selection may still hold a panel that an undo has
// since replaced, and removing a look-alike would take the wrong one.
function removePanel(panel) {
  const i = PANELS.indexOf(panel);
  if (i < 0) return;
  const before = _copyAll(PANELS);
  PANELS.splice(i, 1);
  if (selectedPanel === panel) hideSelectionBar();
  commitChange(_panelsEntry('remove gobo', before), { seating: true });
}

function _endPanelDrag() {
  const panel = draggingPanel;
  const start = panelDragStart;
  const before = _panelsBeforeDrag;
  draggingPanel = null;
  panelDragStart = null;
  _panelsBeforeDrag = null;
  if (!panel || !start || (panel.x === start.x && panel.z === start.z)) return;
  commitChange(_panelsEntry('move gobo', Array.isArray(before) ? before : _panelsAsBeforeDrag(panel, start)), { seating: true });
}

// The panels as they stood when a drag began, rebuilt from its start point
// when no copy was taken then.
function _panelsAsBeforeDrag(panel, start) {
  return PANELS.map((p) => (p === panel ? { ...p, x: start.x, z: start.z } : { ...p }));
}

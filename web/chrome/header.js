// The session name field: a click selects the whole name for retyping, and
// every keystroke is saved.
function _initSessionNameField() {
  const field = document.getElementById('sessionName');
  if (!field) return;
  field.addEventListener('focus', () => {
    field.select();
    field._keepSelection = true;
  });
  field.addEventListener('mouseup', (e) => {
    if (!field._keepSelection) return;
    field._keepSelection = false;
    e.preventDefault();
  });
  field.addEventListener('blur', () => { field._keepSelection = false; });
  field.addEventListener('input', () => sessionChanged({ stage: false }));
}

// The Save controls come with the sessions code as their own group in the
// header; they belong between Add Mic and the settings gear.
function _placeSaveControls() {
  const spot = document.getElementById('headerSaveSpot');
  const group = document.querySelector('header .save-controls');
  if (!spot || !group || spot.contains(group)) return;
  spot.replaceWith(group);
}

// Wiring of the chrome once the main script has built its state.
function _initChrome() {
  _placeSaveControls();
  _initSessionNameField();
  _initPanelTabs();
  _setLegendCollapsed(true);
}

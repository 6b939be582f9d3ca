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

// Wiring of the chrome once the main script has built its state.
function _initChrome() {
  _initSessionNameField();
  _initPanelTabs();
  _setLegendCollapsed(true);
}

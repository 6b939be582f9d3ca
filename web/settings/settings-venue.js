// The room type of the session: "hall" (a raised stage with audience seating)
// or "studio" (one flat live room). VENUE itself is declared with the shared
// state; this is its one setter.
function _venueFrom(value) {
  return value === 'studio' ? 'studio' : 'hall';
}

// silent: imports, templates, halls and undo/redo set the room without an undo
// step or a save of their own.
function setVenue(value, silent) {
  const next = _venueFrom(value);
  const entry = !silent && next !== VENUE ? { type: 'venue', before: VENUE, after: next } : null;
  VENUE = next;
  const select = document.getElementById('settingsVenue');
  if (select) select.value = next;
  try {
    applyMetricUI();
  } catch (err) { /* labels stay as they were */ }
  try {
    _cameraUserSet = false;
    _applyDefaultView();
  } catch (err) { /* the camera stays where it is */ }
  // The Stage Plot tab words its list for the room.
  if (silent) draw();
  else commitChange(entry, { seating: true });
}

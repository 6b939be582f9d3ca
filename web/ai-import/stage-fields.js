// Small helpers the brief and sketch tabs share: the dialog's stage-size
// fields and answer texts cut to their limits.

// The number in a stage-size field of the AI import dialog; `fallback` when
// it is empty, not a number or 0.
function _stageField(id, fallback) {
  const el = _elById(id);
  const n = el ? Number(el.value) : NaN;
  return Number.isFinite(n) && n !== 0 ? n : fallback;
}

function _cut(v, max) {
  return _cutText(_cellText(v), max);
}

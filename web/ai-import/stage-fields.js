// A small helper the brief and sketch tabs share: answer texts cut to their
// limits. (The stage-size fields are read by _aiStageSize, web/ai/dialog.js.)

function _cut(v, max) {
  return _cutText(_cellText(v), max);
}

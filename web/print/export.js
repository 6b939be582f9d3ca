// The three exports that leave the application as files: the input list as CSV
// and as plain text, and a PNG of the current stage view with a title band.

function exportCSV() {
  const snap = _printSnapshot();
  const text = _inputListCsv(snap, _printUnits(snap));
  _downloadBlob(new Blob([CSV_BOM + text], { type: 'text/csv' }), _exportBase(snap.title) + '_input_list.csv');
}

function exportText() {
  const snap = _printSnapshot();
  const text = _inputListText(snap, _printUnits(snap));
  _downloadBlob(new Blob([text], { type: 'text/plain' }), _exportBase(snap.title) + '_input_list.txt');
}

function exportStagePng() {
  try {
    const stage = document.getElementById('stage3d');
    if (!stage) throw new Error('the stage view is not on this page');
    const r = typeof _dpr === 'number' && _dpr > 0 ? _dpr : 1;
    const band = 44 * r;
    const title = _printSessionTitle();
    const canvas = document.createElement('canvas');
    canvas.width = stage.width;
    canvas.height = stage.height + band;
    const g = canvas.getContext('2d');
    g.fillStyle = '#0a0d12';
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.textBaseline = 'alphabetic';
    g.fillStyle = '#c8a96e';
    g.font = 'bold ' + 16 * r + 'px monospace';
    g.textAlign = 'left';
    g.fillText('MIC PLOT — ' + title.toUpperCase(), 12 * r, 27 * r);
    g.fillStyle = '#8a92a2';
    g.font = 11 * r + 'px monospace';
    g.textAlign = 'right';
    g.fillText(new Date().toLocaleDateString() + '  ·  ' + mics.length + ' mics', canvas.width - 12 * r, 27 * r);
    g.drawImage(stage, 0, band);
    canvas.toBlob((blob) => {
      if (!blob) { toast('Image export failed', 'err'); return; }
      _downloadBlob(blob, _exportBase(title) + '_stage.png', 'Stage image saved (.png)');
    }, 'image/png');
  } catch (e) {
    toast('Image export failed: ' + _cutText((e && e.message) || e, 60), 'err');
  }
}

// The three exports that leave the application as files: the input list as CSV
// and as plain text, and a PNG of the current stage view with a title band.

function _prFmtDelay(d, withSamples) {
  return fmtDelay(d, withSamples);
}

// Position wording of the text export, in display units and room words.
function _prPosLabel(x, z) {
  return posLabel(x, z);
}

function _exportDelayOpts() {
  const ref = _prDelayRef();
  return { hasRef: !!ref, delayOf: (m) => _prMicDelay(m), rate: _prDelayRate() };
}

// Saves through the document's one way out; a bare browser download when that
// is not there.
function _prDownload(blob, name, message) {
  return _downloadBlob(blob, name, message);
}

function exportCSV() {
  const text = _inputListCsv(_printSortedMics(), { stageW: _prStageW(), ..._exportDelayOpts() });
  _prDownload(new Blob([text], { type: 'text/csv' }), _exportBase(_prSessionTitle()) + '_input_list.csv');
}

function exportText() {
  const title = _prSessionTitle();
  const text = _inputListText(_printSortedMics(), {
    title, ..._exportDelayOpts(), ftIn: _prFtIn, posLabel: _prPosLabel, fmtDelay: _prFmtDelay,
  });
  _prDownload(new Blob([text], { type: 'text/plain' }), _exportBase(title) + '_input_list.txt');
}

function exportStagePng() {
  try {
    const stage = document.getElementById('stage3d');
    if (!stage) throw new Error('the stage view is not on this page');
    const r = typeof _dpr === 'number' && _dpr > 0 ? _dpr : 1;
    const band = 44 * r;
    const title = _prSessionTitle();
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
    g.fillText(new Date().toLocaleDateString() + '  ·  ' + _prMics().length + ' mics', canvas.width - 12 * r, 27 * r);
    g.drawImage(stage, 0, band);
    canvas.toBlob((blob) => {
      if (!blob) { _prToast('Image export failed', 'err'); return; }
      _prDownload(blob, _exportBase(title) + '_stage.png', 'Stage image saved (.png)');
    }, 'image/png');
  } catch (e) {
    _prToast('Image export failed: ' + String((e && e.message) || e).slice(0, 60), 'err');
  }
}

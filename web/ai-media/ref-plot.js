// The optional reference mic plot of the Mic Positions tab: an image (made
// into a JPEG like the photos, at a larger size) or a PDF sent whole.

// Larger PDFs would not fit one request to the AI service.
const REF_PDF_MAX_BYTES = 20 * 1024 * 1024;

let refPlotBase64 = null;
let refPlotMimeType = 'image/jpeg';
let refPlotName = '';

function _isPdfFile(file) {
  return String(file.type || '').toLowerCase() === 'application/pdf' || /\.pdf$/i.test(String(file.name || ''));
}

function _showRefPlot(name, thumb) {
  const preview = _mediaEl('refPlotPreview');
  const img = _mediaEl('refPlotThumb');
  const label = _mediaEl('refPlotName');
  if (img) {
    img.hidden = !thumb;
    if (thumb) img.src = thumb;
    else img.removeAttribute('src');
  }
  if (label) label.textContent = thumb ? '\u2713 ' + name : '\uD83D\uDCC4 ' + name;
  if (preview) preview.hidden = false;
  const clear = _mediaEl('clearRefBtn');
  if (clear) clear.hidden = false;
}

async function loadRefPlot(event) {
  const input = event && event.target;
  const file = input && input.files && input.files[0];
  if (!file) return false;
  const name = String(file.name || 'plot');
  try {
    if (_isPdfFile(file)) {
      if (file.size > REF_PDF_MAX_BYTES) {
        throw new Error('The reference plot "' + name + '" is too large (' + (file.size / 1048576).toFixed(1) +
          ' MB) \u2014 a PDF may have at most 20 MB. Export just the plot page, or attach it as an image.');
      }
      const bytes = await _readBytes(file);
      refPlotBase64 = _bytesToBase64(bytes);
      refPlotMimeType = 'application/pdf';
      refPlotName = name;
      _showRefPlot(name, null);
    } else {
      const prepared = await _imageFileForApi(file, DOC_MAX_SIDE);
      refPlotBase64 = prepared.base64;
      refPlotMimeType = prepared.mimeType;
      refPlotName = name;
      _showRefPlot(name, prepared.dataUrl);
    }
    return true;
  } catch (err) {
    toast((err && err.message) || String(err), 'err', 8000);
    return false;
  } finally {
    if (input) input.value = '';
  }
}

function clearRefPlot() {
  refPlotBase64 = null;
  refPlotName = '';
  const preview = _mediaEl('refPlotPreview');
  if (preview) preview.hidden = true;
  const img = _mediaEl('refPlotThumb');
  if (img) img.removeAttribute('src');
  const clear = _mediaEl('clearRefBtn');
  if (clear) clear.hidden = true;
  const input = _mediaEl('refPlotInput');
  if (input) input.value = '';
}

function _refPlotBlock() {
  if (refPlotMimeType === 'application/pdf') {
    return { type: 'document', source: { type: 'base64', media_type: 'application/pdf', data: refPlotBase64 }, title: 'Reference mic plot' };
  }
  return { type: 'image', source: { type: 'base64', media_type: refPlotMimeType, data: refPlotBase64 } };
}

function getRefPlotContent() {
  if (refPlotBase64 === null) return [];
  return [
    { type: 'text', text: 'REFERENCE MIC PLOT DIAGRAM: This is the actual mic plot layout for this session. Study all labeled mic positions carefully and use them to calibrate estimates from the stage photos. Stage-left = left in diagram.' },
    _refPlotBlock(),
  ];
}

// Reading and writing catalogue values ("BRAND|MODEL|GAIN") and matching
// free model texts, typed or imported, to the catalogue.

function _catalogueOptions() {
  const out = [];
  for (const [brand, shown, models] of MIC_CATALOGUE) {
    for (const [model, gain] of models) {
      out.push({ value: brand + '|' + model + '|' + gain, text: shown + ' ' + model, group: brand });
    }
  }
  return out;
}

function _modelOptionsHtml() {
  let html = '<option value="">— Select microphone —</option>';
  for (const [brand, shown, models] of MIC_CATALOGUE) {
    html += '<optgroup label="' + escHtml(brand) + '">';
    for (const [model, gain] of models) {
      html += '<option value="' + escHtml(brand + '|' + model + '|' + gain) + '">' + escHtml(shown + ' ' + model) + '</option>';
    }
    html += '</optgroup>';
  }
  return html + '<option value="__other__">Other… (type the model)</option>';
}

// The select starts empty in the markup and is filled from the table once.
function _ensureModelOptions() {
  const sel = _elById('f_model');
  if (sel && sel.options.length < 3) sel.innerHTML = _modelOptionsHtml();
  return sel;
}

function _brandCase(text) {
  const s = String(text == null ? '' : text);
  if (s.length <= 4) return s.toUpperCase();
  return s.charAt(0).toUpperCase() + s.slice(1).toLowerCase();
}

function _splitModelValue(value) {
  const parts = String(value == null ? '' : value).split('|');
  return { brand: parts[0] || '', model: parts[1] || '', gain: parts[2] };
}

function _modelLabel(value) {
  const { brand, model } = _splitModelValue(value);
  if (brand && model) return _brandCase(brand) + ' ' + model;
  return model || '';
}

// Suggested gain of a catalogue value, or NaN.
function _modelGain(value) {
  const g = _splitModelValue(value).gain;
  return g === undefined || g.trim() === '' ? NaN : Number(g);
}

function _normModel(text) {
  return String(text).toLowerCase().replace(/\([^)]*\)/g, '').replace(/[^a-z0-9]/g, '');
}

// Best catalogue entry for a model text among options shaped {value, text}
// (option elements qualify). An exact brand+model or label match wins at
// once; otherwise the longest model the text equals or ends with, then the
// longest brand+model or model it starts with.
function _matchModelOption(text, options) {
  if (text == null) return null;
  const t = _normModel(text);
  if (!t) return null;
  let best = null;
  let bestScore = 0;
  for (const opt of options) {
    if (!opt.value || opt.value === '__other__') continue;
    const { brand, model } = _splitModelValue(opt.value);
    const m = _normModel(model);
    const bm = _normModel(brand + model);
    if (t === bm || t === _normModel(opt.text)) return opt;
    let score = 0;
    if (m && (t === m || (m.length >= 3 && t.endsWith(m)))) score = 100 + m.length;
    else if (bm.length >= 5 && t.startsWith(bm)) score = bm.length;
    else if (m.length >= 4 && t.startsWith(m)) score = m.length;
    if (score > bestScore) { best = opt; bestScore = score; }
  }
  return best;
}

function _findModelOption(text) {
  const sel = _ensureModelOptions();
  const options = sel && sel.options.length ? Array.from(sel.options) : _catalogueOptions();
  return _matchModelOption(text, options);
}

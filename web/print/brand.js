// The user's own name, contact line and logo on every printout. The record
// lives only in storage; every printout reads it afresh.

const BRAND_KEY = STORAGE_KEYS.brand;
const BRAND_LOGO_MAX_BYTES = 8388608;
const BRAND_LOGO_BOX = { w: 600, h: 200 };
const BRAND_PNG_MAX_CHARS = 300000;
const BRAND_LOGO_UNREADABLE = 'Couldn’t read that image. Try a PNG or JPEG.';
const BRAND_SAVE_FAILED = 'Couldn’t save your printout details (storage full?).';

// The stored record, read clean (the rules are the printout's: web/printout/brand-html.js).
function _brand() {
  let raw = null;
  try { raw = JSON.parse(_store.get(BRAND_KEY)); } catch (e) { raw = null; }
  return _brandFrom(raw);
}

function _brandSet() {
  const b = _brand();
  return !!(b.name || b.line || b.logo);
}

function _brandActive() {
  const b = _brand();
  return b.name || b.line || b.logo ? b : null;
}

function _printBrandHeader() {
  return _brandHeaderHtml(_brandActive());
}

function _printFooterBrand() {
  return _brandFooterHtml(_brandActive());
}

// Raises when the storage refuses: callers report it.
function _writeBrand(rec) {
  _store.set(BRAND_KEY, JSON.stringify({ name: rec.name, line: rec.line, logo: rec.logo }));
}

function _brandEl(id) {
  return typeof document !== 'undefined' ? document.getElementById(id) : null;
}

function saveBrand() {
  const rec = _brand();
  const nameEl = _brandEl('brandName');
  const lineEl = _brandEl('brandLine');
  rec.name = _brandText(nameEl ? nameEl.value : '', BRAND_NAME_MAX);
  rec.line = _brandText(lineEl ? lineEl.value : '', BRAND_LINE_MAX);
  try { _writeBrand(rec); } catch (e) { toast(BRAND_SAVE_FAILED, 'err', 4000); }
  _syncBrandUI();
}

function _syncBrandUI() {
  const rec = _brand();
  const nameEl = _brandEl('brandName');
  const lineEl = _brandEl('brandLine');
  const active = typeof document !== 'undefined' ? document.activeElement : null;
  if (nameEl && nameEl !== active) nameEl.value = rec.name;
  if (lineEl && lineEl !== active) lineEl.value = rec.line;
  const prev = _brandEl('brandLogoPreview');
  if (prev) {
    if (rec.logo) { prev.src = rec.logo; prev.hidden = false; } else { prev.removeAttribute('src'); prev.hidden = true; }
  }
  const rm = _brandEl('brandLogoRemove');
  if (rm) rm.hidden = !rec.logo;
  const hint = _brandEl('brandHint');
  if (hint) hint.textContent = 'Printed at the top of every mic plot, input list and stage plot, and in the footer.';
}

function pickBrandLogo() {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = 'image/png,image/jpeg,image/webp,image/svg+xml';
  input.style.display = 'none';
  input.addEventListener('change', () => {
    const file = input.files && input.files[0];
    input.remove();
    if (file) _setBrandLogoFile(file);
  });
  document.body.appendChild(input);
  input.click();
}

// Target size of a logo: fits 600 × 200, never enlarged.
function _brandLogoSize(w, h) {
  const W = w || BRAND_LOGO_BOX.w; const H = h || BRAND_LOGO_BOX.h;
  const f = Math.min(1, BRAND_LOGO_BOX.w / W, BRAND_LOGO_BOX.h / H);
  return { w: Math.max(1, Math.round(W * f)), h: Math.max(1, Math.round(H * f)) };
}

function _brandLoadImage(url) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('image'));
    img.src = url;
  });
}

async function _setBrandLogoFile(file) {
  if (!file || file.size > BRAND_LOGO_MAX_BYTES) {
    toast('That image is too large. Use a logo under 8 MB.', 'err', 4000);
    return false;
  }
  // The picture's size is read from its bytes before it is decoded: one that
  // is too large, whose size cannot be read, or an SVG that carries a font,
  // never reaches the decoder.
  let check;
  try {
    check = _imageSizeCheck(new Uint8Array(await file.arrayBuffer()));
  } catch (e) {
    check = { ok: false, why: 'unreadable' };
  }
  if (!check.ok) {
    if (check.why === 'large') {
      toast('Couldn’t use “' + (file.name || 'logo') + '” as a logo — at ' + check.w + ' × ' + check.h + ' pixels it is over the '
        + IMAGE_MAX_PIXELS / 1e6 + '-megapixel limit. Save a smaller copy and try again.', 'err', 6000);
    } else if (check.why === 'embeds') {
      toast('Couldn’t use “' + (file.name || 'logo') + '” as a logo — it embeds a font or other data, not only pictures. '
        + 'Save it as a PNG, or as an SVG with its text as outlines, and try again.', 'err', 6000);
    } else {
      toast(BRAND_LOGO_UNREADABLE, 'err', 4000);
    }
    return false;
  }
  const url = URL.createObjectURL(file);
  try {
    let dataUrl;
    try {
      const img = await _brandLoadImage(url);
      const { w, h } = _brandLogoSize(img.naturalWidth, img.naturalHeight);
      const canvas = document.createElement('canvas');
      canvas.width = w; canvas.height = h;
      const g = canvas.getContext('2d');
      g.drawImage(img, 0, 0, w, h);
      dataUrl = canvas.toDataURL('image/png');
      if (dataUrl.length > BRAND_PNG_MAX_CHARS) {
        g.fillStyle = '#fff';
        g.fillRect(0, 0, w, h);
        g.drawImage(img, 0, 0, w, h);
        dataUrl = canvas.toDataURL('image/jpeg', 0.88);
      }
      if (!BRAND_LOGO_RE.test(dataUrl)) throw new Error('encode');
    } catch (e) {
      toast(BRAND_LOGO_UNREADABLE, 'err', 4000);
      return false;
    }
    const rec = _brand();
    rec.logo = dataUrl;
    try { _writeBrand(rec); } catch (e) {
      toast(BRAND_SAVE_FAILED, 'err', 4000);
      return false;
    }
    _syncBrandUI();
    toast('Logo saved for your printouts.', 'ok', 2500);
    return true;
  } finally {
    URL.revokeObjectURL(url);
  }
}

function removeBrandLogo() {
  const rec = _brand();
  rec.logo = '';
  try { _writeBrand(rec); } catch (e) { /* nothing to keep: the logo is dropped either way */ }
  _syncBrandUI();
}

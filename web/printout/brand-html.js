// The printout brand as markup: the brand block at the top of a
// printout and the footer text. `b` is the active BrandRecord or null.

const BRAND_NAME_MAX = 80;
const BRAND_LINE_MAX = 120;
// Only these reach an <img src>: a stored value could have been edited by hand.
const BRAND_LOGO_RE = /^data:image\/(?:png|jpeg);base64,[A-Za-z0-9+/=]+$/;

function _brandText(v, max) {
  return _cutText(v, max);
}

// A clean BrandRecord from a parsed stored value: the three fields only.
function _brandFrom(raw) {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return { name: '', line: '', logo: '' };
  const logo = typeof raw.logo === 'string' && BRAND_LOGO_RE.test(raw.logo) ? raw.logo : '';
  return { name: _brandText(raw.name, BRAND_NAME_MAX), line: _brandText(raw.line, BRAND_LINE_MAX), logo };
}

function _brandHeaderHtml(b) {
  if (!b) return '';
  const logo = b.logo && BRAND_LOGO_RE.test(b.logo)
    ? `<img class="ov-brand-logo" src="${escHtml(b.logo)}" alt="" style="max-height:38px;max-width:170px;object-fit:contain;display:block">` : '';
  const name = b.name ? `<div class="ov-brand-name" style="font-size:12px;font-weight:700;color:#111">${escHtml(b.name)}</div>` : '';
  const line = b.line ? `<div class="ov-brand-line" style="font-size:9px;color:#555">${escHtml(b.line)}</div>` : '';
  return `<div class="ov-brand" style="display:flex;align-items:center;gap:10px;margin-bottom:6px">${logo}<div style="line-height:1.25">${name}${line}</div></div>`;
}

function _brandFooterHtml(b) {
  if (!b) return '';
  return escHtml([b.name, b.line].filter((s) => s).join(' · '));
}

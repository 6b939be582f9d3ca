// Building the app file: a cleaned copy of the running page with the session
// written into its slot. The live page is never touched.

function _hideInCopy(el) {
  if (el) el.style.display = 'none';
}

function _savedCopyRoot() {
  const root = document.documentElement.cloneNode(true);
  const q = (sel) => root.querySelector(sel);
  const toasts = q('#toast-container');
  if (toasts) toasts.textContent = '';
  root.querySelectorAll('.modal-overlay.active').forEach((el) => el.classList.remove('active'));
  const settings = q('#settingsModal');
  if (settings) settings.classList.remove('open');
  _hideInCopy(q('#editForm'));
  const menu = q('#saveMenu');
  if (menu) { _hideInCopy(menu); menu.hidden = true; }
  const bar = q('#selectionBar');
  if (bar) bar.classList.remove('visible');
  const banner = q('#viewBanner');
  if (banner) banner.hidden = true;
  const body = q('body');
  if (body) body.classList.remove('has-fullscreen');
  const grid = q('#mediaGrid');
  if (grid) grid.textContent = '';
  root.querySelectorAll('[id^="aiResults-"]').forEach((el) => { el.textContent = ''; });
  // The copy builds its lists again when it starts.
  _listWindowsInCopy(root);
  // The AI key never travels with a copy of the page.
  for (const id of ['apiKeyInput', 'settingsApiKey']) {
    const field = q('#' + id);
    if (field) {
      field.value = '';
      field.removeAttribute('value');
    }
  }
  root.querySelectorAll('img').forEach((img) => {
    const src = img.getAttribute('src') || '';
    if (src.startsWith('data:') || src.startsWith('blob:')) {
      img.removeAttribute('src');
      img.hidden = true;
    }
  });
  // A printout waiting in the page (it stays until the print dialog closes)
  // is no part of the session: a file saved meanwhile would open showing
  // only the printout, and a large plot would make it huge.
  root.querySelectorAll('#_printContent, #_printStyles').forEach((el) => el.remove());
  // The files beside the page (fonts, icons, manifest) are not beside a saved
  // copy: it leaves them out rather than ask for them and fail.
  root.querySelectorAll('#shippedFonts, link[rel="preload"][as="font"], link[rel="manifest"], link[rel="icon"], link[rel="apple-touch-icon"]').forEach((el) => el.remove());
  // The host's bridge script exists only inside the host; a saved copy runs
  // alone and must not ask for a file that is not next to it.
  root.querySelectorAll('script[src]').forEach((el) => {
    if (/(^|\/)native-bridge\.js(?:[?#]|$)/.test(el.getAttribute('src') || '')) el.remove();
  });
  // The web-font sheet loads as "print" and switches itself on; a saved file
  // must start that way again so that, offline, it never waits for the font
  // service.
  root.querySelectorAll('link[rel="stylesheet"][onload]').forEach((link) => {
    if (/this\.media/.test(link.getAttribute('onload') || '')) link.setAttribute('media', 'print');
  });
  return root;
}

// The slot element of the copy; a page that lost it gets a fresh one just
// before its main script, never a patch of some other text of the page.
function _slotInCopy(root) {
  const found = root.querySelector('#' + _SLOT_ID);
  if (found && found.tagName === 'SCRIPT') return found;
  if (found) found.remove();
  const slot = root.ownerDocument.createElement('script');
  slot.type = 'text/plain';
  slot.id = _SLOT_ID;
  const body = root.querySelector('body');
  if (!body) throw new Error('the page has no body to hold the session');
  const scripts = [...body.querySelectorAll('script')].filter((s) => !s.src && (!s.type || /javascript/i.test(s.type)));
  const main = scripts[scripts.length - 1] || null;
  (main ? main.parentNode : body).insertBefore(slot, main);
  return slot;
}

function _doctypeLine(doc) {
  return doc.doctype ? '<!DOCTYPE ' + doc.doctype.name + '>\n' : '<!DOCTYPE html>\n';
}

// The whole app file text for a record (variant with version and time).
function _appFileText(record) {
  const statement = _slotStatement(record);
  const root = _savedCopyRoot();
  // Set as element text: no pattern replacement can reinterpret the session.
  _slotInCopy(root).textContent = statement;
  return _doctypeLine(document) + root.outerHTML;
}

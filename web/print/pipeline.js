// Printing inside the running page: the printout's document goes into a layer
// that is hidden on screen and is the only thing shown while printing, then the
// page's own print runs (the browser's print, or the host's print dialog).

const PRINT_CLEANUP_MS = 30000;
const PRINT_STYLE_RE = /<style\b[^>]*>([\s\S]*?)<\/style\s*>/gi;
const PRINT_BODY_RE = /<body\b[^>]*>([\s\S]*?)<\/body\s*>/i;
const PRINT_PAGE_RULE_RE = /@page\b[^{]*\{[^{}]*\}/gi;
const PRINT_VH_RE = /(?<![\w.#-])(-?\d*\.?\d+)vh\b/g;

const PRINT_TITLE_RE = /<title\b[^>]*>([\s\S]*?)<\/title\s*>/i;
const PRINT_BUSY = 'A print is still in progress.';

const PRINT_NOT_WRITTEN = 'Couldn\'t print: the pages could not be written.';

// The pending clean-up of the last print: a newer print cancels it, so an
// earlier print's timer or listener never removes the newer layer.
let _printCleanupTimer = null;
let _printAfterListener = null;
// A print of the desktop host is running (its dialog is open, or its pages
// are being written and sent): its layer stays, and no other print starts.
let _printHostRunning = false;
// The notice that the printer had not confirmed a job in time, which the
// printer's later refusal rewords while it is on screen.
let _printNotConfirmedToast = null;

// Pure split of a printout document into the layer's parts.
function _printDocParts(html) {
  const text = String(html == null ? '' : html);
  const styles = [];
  for (const m of text.matchAll(PRINT_STYLE_RE)) styles.push(m[1]);
  const styleText = styles.join('\n');
  const body = PRINT_BODY_RE.exec(text);
  const pageRules = styleText.match(PRINT_PAGE_RULE_RE) || [];
  const rest = styleText.replace(PRINT_PAGE_RULE_RE, '');
  return { body: body ? body[1] : text, pageRules: pageRules.join('\n'), rest };
}

// A printout sizes its pages in vh, the printed page's height in a browser.
// The desktop host's web view keeps the window's height there while it
// prints, so it names the page height in --orvane-print-vh; elsewhere the
// variable is unset and vh stays vh.
function _printPageHeights(css) {
  return String(css).replace(PRINT_VH_RE, 'calc($1 * var(--orvane-print-vh, 1vh))');
}

function _printLayerCss(parts) {
  return [
    parts.pageRules,
    '#_printContent { display: none; }',
    '@media print {',
    'body > *:not(#_printContent) { display: none !important; }',
    '#_printContent { display: block !important; }',
    'html, body { height: auto; min-height: 0; overflow: visible; background: #fff !important; color: #111; padding: 0; }',
    ':root { color-scheme: light; }',
    _printPageHeights(parts.rest),
    '}',
  ].join('\n');
}

function _printDisarm() {
  if (_printCleanupTimer) { clearTimeout(_printCleanupTimer); _printCleanupTimer = null; }
  if (_printAfterListener) { window.removeEventListener('afterprint', _printAfterListener); _printAfterListener = null; }
}

function _printCleanup() {
  _printDisarm();
  const c = document.getElementById('_printContent');
  if (c) c.remove();
  const s = document.getElementById('_printStyles');
  if (s) s.remove();
  // The web view may have dropped the stage's pixels while it printed.
  if (c || s) repaintStage();
}

// Address of the public web application without its scheme, for the message
// shown when the host cannot print.
function _printPublicAppHost() {
  const site = typeof ORVANE_SETTINGS !== 'undefined' && ORVANE_SETTINGS.publicSite ? ORVANE_SETTINGS.publicSite : 'https://orvane.app';
  return String(site).replace(/\/+$/, '').replace(/^[a-z][a-z0-9+.-]*:\/\//i, '') + '/app';
}

// What the printout is called for a file: the session and the document
// ("Mic Plot — Mahler 2" gives "Mahler_2_mic_plot"), as exports name theirs.
function _printFileName(html) {
  const m = PRINT_TITLE_RE.exec(String(html == null ? '' : html));
  if (!m) return '';
  const text = document.createElement('textarea');
  text.innerHTML = m[1];
  const [kind, ...rest] = text.value.split(' — ');
  const words = [rest.join(' — ').trim(), kind.trim().toLowerCase()].filter(Boolean).join(' ');
  return _exportBase(words);
}

// What the page says when the host's print failed, by the code the host
// gives (web/base/host-words.js). A host that gives no code has no printing
// of its own.
function _printFailureText(err) {
  const code = _hostErrorCode(err);
  if (!code) return 'Printing isn\'t available in this app build. Open ' + _printPublicAppHost() + ' in a browser to print.';
  return _hostCodeWords(code, 'print') || PRINT_NOT_WRITTEN;
}

function openPrintWindow(html) {
  if (_printHostRunning) {
    toast(PRINT_BUSY, 'info', 4000);
    return;
  }
  const parts = _printDocParts(html);
  _printCleanup();
  const content = document.createElement('div');
  content.id = '_printContent';
  content.dataset.printName = _printFileName(html);
  content.innerHTML = parts.body;
  document.body.appendChild(content);
  const style = document.createElement('style');
  style.id = '_printStyles';
  style.textContent = _printLayerCss(parts);
  document.head.appendChild(style);
  // Armed before printing starts: a print call that blocks until its dialog
  // closes may fire afterprint before it returns.
  _printAfterListener = () => _printCleanup();
  window.addEventListener('afterprint', _printAfterListener, { once: true });
  _printCleanupTimer = setTimeout(_printCleanup, PRINT_CLEANUP_MS);
  let result;
  try {
    result = window.print();
  } catch (e) {
    _printCleanup();
    _printInBrowser();
    return;
  }
  if (result && typeof result.then === 'function') {
    // The host's print settles when its print run is over, printed or
    // cancelled, however long the user stays in its dialog: the layer stays
    // until then, whatever the clock or an earlier afterprint says. A newer
    // print owns the layer by the time an older one ends: leave it alone.
    _printDisarm();
    _printHostRunning = true;
    result.then(() => {
      _printHostRunning = false;
      if (content.isConnected) _printCleanup();
    }, (err) => {
      _printHostRunning = false;
      if (content.isConnected) _printCleanup();
      if (err && err.code === 'busy') toast(PRINT_BUSY, 'info', 4000);
      else if (err && err.code === 'not-confirmed') _printNotConfirmedToast = _showToast(_printFailureText(err), 'err', 8000);
      else toast(_printFailureText(err), 'err', 8000);
    });
  }
}

// News of the host's print run. Once its pages are written, a print for a
// printer only waits for the printer to take the job: the layer goes and the
// stage is back, while the run (and so the busy notice) lasts until then. A
// job the printer had not confirmed in time (which the page said may still
// print) that the printer then refuses is told as a failed print, in place
// of the notice that it may still print when that is still on screen.
function _onHostPrintEvent(what) {
  if (what === 'pages-written' && _printHostRunning) _printCleanup();
  if (what !== 'job-refused') return;
  const refused = _hostCodeWords('printer-refused', 'print') || PRINT_NOT_WRITTEN;
  if (!_rewordToast(_printNotConfirmedToast, refused, 'err', 8000)) toast(refused, 'err', 8000);
  _printNotConfirmedToast = null;
}

// Base of the view link: the share base of the page when it has one, else the
// public web application.
async function _printInBrowser() {
  if (!mics.length) {
    toast('No microphones to print. Add mics first.', 'info', 4000);
    return;
  }
  let link;
  try {
    const nameEl = document.getElementById('sessionName');
    const packed = await _packSession({
      session: nameEl ? nameEl.value : '',
      mics,
      venue: VENUE,
      panels: PANELS,
      delay: DELAY,
      instruments: INSTRUMENTS,
      _v: 4,
    });
    link = _shareBase() + '#view=' + packed;
  } catch (e) {
    toast('Couldn\'t prepare the plot for printing on this device. Use ⬇ Save → App file and print it from a computer.', 'err', 7000);
    return;
  }
  toast('Printing opens in your browser: use its Share ▸ Print (or Save as PDF).', 'info', 7000);
  openExternal(link);
}

// The install dialog: the steps for this device, the desktop downloads, and
// the steps for every other kind of device.

const _INSTALL_FILE_HINT = 'Prefer a file you can keep? <b>Save ▾ → App file (.html)</b> downloads Orvane itself — double-click it any time to open it offline.';

function _installHereHtml(kind) {
  if (kind === 'installed') return '<p class="install-hint" style="font-size:12px">✓ You\'re using the installed Orvane app.</p>';
  if (kind === 'prompt') {
    return '<button type="button" class="btn btn-primary install-wide" id="installNowBtn" onclick="installNow()">Install Orvane</button>'
      + '<p class="install-hint">Your browser asks once to confirm. Then Orvane opens like any other app.</p>';
  }
  let html = `<div class="install-steps">${_installStepHtml(kind)}</div>`;
  if (kind === 'ios' || kind === 'ipad') {
    html += '<button type="button" class="btn btn-primary install-wide" onclick="closeInstallPanel();showInstallCoach()">Show me where to tap</button>';
  }
  if (!_IOS_KINDS.includes(kind) && kind !== 'android') {
    html += `<p class="install-hint">${_INSTALL_FILE_HINT}</p><p class="install-hint" id="installDesktop" hidden></p>`;
  }
  return html;
}

function _downloadLink(base, file, label, suffix) {
  const a = document.createElement('a');
  a.href = `${base}/downloads/${file}${suffix}`;
  a.textContent = label;
  a.className = 'install-download';
  return a;
}

// Fills the downloads line from the site's manifest; any failure leaves it hidden.
async function _fillDesktopDownloads() {
  try {
    const line = _elById('installDesktop');
    if (!line || !_isSecurePage()) return false;
    const base = _siteBase();
    const response = await fetch(`${base}/downloads/latest.json`, { cache: 'no-store' });
    if (!response.ok) return false;
    const data = await response.json();
    if (!data || typeof data !== 'object') return false;
    const suffix = typeof data.commit === 'string' && data.commit ? `?v=${encodeURIComponent(data.commit)}` : '';
    line.replaceChildren('Or download the desktop app: ', _downloadLink(base, 'Orvane.dmg', 'Mac (.dmg)', suffix), ' · ',
      _downloadLink(base, 'Orvane-Setup.exe', 'Windows (.exe)', suffix));
    line.hidden = false;
    return true;
  } catch (err) {
    return false;
  }
}

// Fills and opens the install dialog; returns the platform kind, or false
// when the page has no install dialog.
function openInstallPanel() {
  const modal = _elById('installModal');
  const here = _elById('installHere');
  const list = _elById('installOtherList');
  if (!modal || !here || !list) return false;
  const kind = _installPlatform();
  here.innerHTML = _installHereHtml(kind);
  list.innerHTML = _INSTALL_STEPS
    .filter((s) => s.kind !== kind && !(kind === 'prompt' && s.kind === 'chromium'))
    .map((s) => _installStepHtml(s.kind)).join('');
  modal.classList.add('active');
  if (_elById('installDesktop')) _fillDesktopDownloads();
  const first = _elById('installNowBtn') || modal.querySelector('.modal-close');
  if (first) _webStep(() => first.focus());
  return kind;
}

function closeInstallPanel() {
  const modal = _elById('installModal');
  if (modal) modal.classList.remove('active');
}

function _installBackdropClick(event) {
  if (event && event.target === event.currentTarget) closeInstallPanel();
}

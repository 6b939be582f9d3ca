// The install instructions for each platform kind, as markup of our own
// (no outside text goes into it).

const _SHARE_ICON = '<svg class="install-icon" width="13" height="15" viewBox="0 0 13 15" aria-hidden="true" style="vertical-align:-2px"><path d="M4 5H1.5v8.5h10V5H9M6.5 9.5V1M3.8 3.6 6.5 1l2.7 2.6" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/></svg>';
const _MORE_ICON = '<svg class="install-icon" width="15" height="15" viewBox="0 0 15 15" aria-hidden="true" style="vertical-align:-2px"><circle cx="7.5" cy="7.5" r="6.5" fill="none" stroke="currentColor" stroke-width="1.2"/><circle cx="4.5" cy="7.5" r="1" fill="currentColor"/><circle cx="7.5" cy="7.5" r="1" fill="currentColor"/><circle cx="10.5" cy="7.5" r="1" fill="currentColor"/></svg>';

function _installSiteName() {
  return escHtml(String(ORVANE_SETTINGS.publicSite || '').replace(/^https?:\/\//, '').replace(/\/+$/, ''));
}

function _installList(items) {
  return `<ol style="margin-top:4px;padding-left:20px">${items.map((i) => `<li>${i}</li>`).join('')}</ol>`;
}

const _INSTALL_STEPS = Object.freeze([
  ['ios', 'iPhone — Safari', () => _installList([
    `Tap ${_MORE_ICON} at the bottom right of Safari. (iOS 18 or earlier: tap <b>Share</b> ${_SHARE_ICON} at the bottom and skip to step 3.)`,
    `Tap <b>Share</b> ${_SHARE_ICON}. If you don't see the next step, tap <b>View More</b>.`,
    'Tap <b>Add to Home Screen</b>, keep <b>Open as Web App</b> on, then tap <b>Add</b>.',
  ])],
  ['ipad', 'iPad — Safari', () => _installList([
    `Tap <b>Share</b> ${_SHARE_ICON} at the top right of Safari (if it isn't there, tap ${_MORE_ICON} first).`,
    'Tap <b>Add to Home Screen</b>, keep <b>Open as Web App</b> on, then tap <b>Add</b>.',
  ])],
  ['iosother', 'iPhone / iPad — Chrome, Edge or Firefox', () => `Open the browser's <b>Share</b> ${_SHARE_ICON} menu (in Chrome it's in the address bar), then tap <b>Add to Home Screen</b>. If it isn't there, open <b>${_installSiteName()}</b> in Safari and follow the Safari steps.`],
  ['iosinapp', 'Inside another app', () => "This is an app's built-in browser, which can't add apps to your Home Screen. Tap <b>⋯</b> or the compass and choose <b>Open in Safari</b>, then follow the iPhone steps."],
  ['android', 'Android', () => 'In Chrome, tap the <b>⋮</b> menu, then <b>Install app</b> (or <b>Add to Home screen</b>).'],
  ['macsafari', 'Mac — Safari', () => `${_installList([
    'In the menu bar choose <b>File → Add to Dock…</b> (or click <b>Share</b> → <b>Add to Dock</b>).',
    'Click <b>Add</b>. Orvane opens from the Dock like any other app and works offline.',
  ])}Needs macOS Sonoma or later; on older Macs use Chrome or Edge to install it.`],
  ['chromium', 'Mac / Windows — Chrome or Edge', () => 'Click the <b>install icon</b> at the right end of the address bar (a screen with a down-arrow), or open the <b>⋮</b> / <b>…</b> menu and choose <b>Install Orvane</b> (Chrome: <i>Cast, save and share → Install page as app</i>; Edge: <i>Apps → Install this site as an app</i>).'],
  ['firefox', 'Firefox', () => `Firefox can't install web apps. Open <b>${_installSiteName()}</b> in Chrome, Edge or Safari to install it. Your browser works fine for everything else.`],
].map(([kind, title, html]) => Object.freeze({ kind, title, html })));

function _installStep(kind) {
  return _INSTALL_STEPS.find((s) => s.kind === kind) || null;
}

// One kind's block: its title in bold, then its instructions.
function _installStepHtml(kind) {
  const step = _installStep(kind);
  if (!step) return '';
  return `<div class="install-step" style="margin-bottom:6px"><b style="color:var(--text)">${escHtml(step.title)}:</b> ${step.html()}</div>`;
}

// The site links at the foot of the side panel (browser only).

function _siteLink(text, href, onClick) {
  const a = document.createElement('a');
  a.textContent = text;
  a.href = href;
  if (onClick) {
    a.addEventListener('click', (event) => {
      event.preventDefault();
      onClick();
    });
  } else {
    a.target = '_blank';
    a.rel = 'noopener noreferrer';
  }
  return a;
}

function _addSiteLinks() {
  try {
    if (!_isWebPage() || _elById('siteLinks')) return false;
    const panel = _elById('sidePanel');
    if (!panel) return false;
    const nav = document.createElement('nav');
    nav.id = 'siteLinks';
    nav.className = 'site-links';
    nav.setAttribute('aria-label', 'About Orvane');
    const install = document.createElement('span');
    install.className = 'install-link';
    install.append(_siteLink('📲 Install app', '#install', () => openInstallPanel()), ' · ');
    nav.append(install, _siteLink('Orvane', './?home'), ' · ', _siteLink('Terms', 'terms.html'), ' · ',
      _siteLink('Privacy', 'privacy.html'), ' · ', _siteLink('Contact', 'contact.html'));
    panel.appendChild(nav);
    _syncInstallLinks();
    return true;
  } catch (err) {
    return false;
  }
}

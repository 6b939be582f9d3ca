// The status box of each tab of the AI dialog: thinking (spinner and a
// cancel button), done, failed or cancelled, plus the tab's badge. Every
// analysis drives it; each function takes the tab last and does nothing when
// that tab has no status box.

const AI_CANCEL_TIP = 'Stop the analysis (nothing is imported until you press Import)';
const AI_ACCESS_WORDS = /own key|API key|Settings \u2192 AI|did not accept this device/i;

function _el(prefix, tab) {
  return document.getElementById(prefix + '-' + tab);
}

function _aiStatusBox(tab) {
  return _el('aiStatus', tab);
}

function _aiSetDisabled(prefix, tab, disabled) {
  const btn = _el(prefix, tab);
  if (btn) btn.disabled = disabled;
}

function _aiRemoveCancel(box) {
  for (const btn of box.querySelectorAll('.ai-cancel-btn')) btn.remove();
}

function _aiAddCancel(box) {
  if (box.querySelector('.ai-cancel-btn')) return;
  const btn = document.createElement('button');
  btn.type = 'button';
  btn.className = 'btn ai-cancel-btn';
  btn.textContent = '\u2715 Cancel';
  btn.title = AI_CANCEL_TIP;
  btn.addEventListener('click', () => cancelAnalysis());
  box.appendChild(btn);
}

function _aiRemoveActions(box) {
  for (const row of box.querySelectorAll('.ai-status-actions')) row.remove();
}

function _aiSpinner(tab, shown) {
  const spin = _el('aiSpinner', tab);
  if (spin) spin.hidden = !shown;
}

function _aiLines(tab, title, body) {
  const t = _el('aiStatusText', tab);
  if (t) t.textContent = title == null ? '' : String(title);
  const b = _el('aiStatusBody', tab);
  if (b) b.textContent = body == null ? '' : String(body);
}

function setTabBadge(tab, state) {
  const badge = document.getElementById(tab + 'TabBadge') || document.getElementById('micTabBadge');
  if (!badge) return;
  badge.classList.remove('done-badge', 'running-badge');
  badge.textContent = '';
  if (state === 'done') {
    badge.classList.add('done-badge');
    badge.title = 'Analysis complete';
  } else if (state === 'running') {
    badge.classList.add('running-badge');
    badge.title = 'Analysing\u2026';
  } else {
    badge.removeAttribute('title');
  }
}

function showAnalysing(title, body, twoPass, tab) {
  const box = _aiStatusBox(tab);
  if (!box) return;
  _aiCancelled = false;
  box.className = 'ai-status active thinking';
  _aiRemoveActions(box);
  _aiAddCancel(box);
  _aiSpinner(tab, true);
  _aiLines(tab, title, body || '');
  const results = _el('aiResults', tab);
  if (results) results.replaceChildren();
  _aiSetDisabled('btnAnalyse', tab, true);
  _aiSetDisabled('btnImport', tab, true);
  const pass = _el('passIndicator', tab);
  if (pass) {
    pass.style.display = twoPass ? 'flex' : 'none';
    if (twoPass) {
      for (const n of [1, 2]) {
        const dot = _el('passDot' + n, tab);
        if (dot) dot.className = 'pass-dot';
      }
    }
  }
  setTabBadge(tab, 'running');
}

function setBodyText(text, tab) {
  const b = _el('aiStatusBody', tab);
  if (b && _aiStatusBox(tab)) b.textContent = text == null ? '' : String(text);
}

function showDone(title, body, tab) {
  const box = _aiStatusBox(tab);
  if (!box) return;
  _aiRemoveCancel(box);
  _aiRemoveActions(box);
  box.className = 'ai-status active done';
  _aiSpinner(tab, false);
  _aiLines(tab, title, body || '');
  _aiSetDisabled('btnAnalyse', tab, false);
  setTabBadge(tab, 'done');
}

function _aiTryDemo(tab) {
  onAiModeChange('demo');
  resetAiStatus(tab);
  toast('Demo mode \u2014 press Analyse again for a sample result', 'info', 3500);
}

function _aiAccessButtons(box, tab) {
  const row = document.createElement('div');
  row.className = 'ai-status-actions';
  const access = document.createElement('button');
  access.type = 'button';
  access.className = 'btn';
  access.textContent = 'AI import access\u2026';
  access.addEventListener('click', () => openSettings());
  row.appendChild(access);
  if (_aiMode() !== 'demo') {
    const demo = document.createElement('button');
    demo.type = 'button';
    demo.className = 'btn';
    demo.textContent = 'Try Demo mode';
    demo.addEventListener('click', () => _aiTryDemo(tab));
    row.appendChild(demo);
  }
  const body = _el('aiStatusBody', tab);
  if (body && body.parentNode === box) body.after(row);
  else box.appendChild(row);
}

function showError(message, tab) {
  const box = _aiStatusBox(tab);
  if (!box) return;
  _aiRemoveCancel(box);
  _aiRemoveActions(box);
  const text = message == null ? '' : String(message);
  const cancelled = text === 'Cancelled' || _aiCancelled;
  box.className = cancelled ? 'ai-status active' : 'ai-status active error';
  _aiSpinner(tab, false);
  if (cancelled) _aiLines(tab, 'Analysis cancelled', 'Nothing was changed \u2014 press Analyse to run again.');
  else _aiLines(tab, 'Analysis failed', text || 'Unknown error \u2014 try again.');
  if (!cancelled && AI_ACCESS_WORDS.test(text)) _aiAccessButtons(box, tab);
  _aiSetDisabled('btnAnalyse', tab, false);
  setTabBadge(tab, null);
}

function resetAiStatus(tab) {
  if (tab === undefined || tab === null) {
    resetAiStatus('mics');
    resetAiStatus('layout');
    return;
  }
  const box = _aiStatusBox(tab);
  if (!box) return;
  _aiRemoveCancel(box);
  _aiRemoveActions(box);
  box.classList.remove('active', 'thinking', 'done', 'error');
  _aiSpinner(tab, false);
  const results = _el('aiResults', tab);
  if (results) results.replaceChildren();
  _aiSetDisabled('btnImport', tab, true);
  const pass = _el('passIndicator', tab);
  if (pass) pass.style.display = 'none';
  setTabBadge(tab, null);
}

'use strict';
// The AI import dialog in the built page (jsdom): opening and closing it from
// every way in, its tabs, the status display of each tab, the access controls
// per mode, and the AI rows of Settings.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');
const { notices } = require('../support/browser-fakes');
const { waitFor } = require('../support/wait');
const { useFakeClock } = require('../support/ai-fakes');

const KEY = 'sk-ant-unit-0123456789abcdefghij';
const $ = (doc, id) => doc.document.getElementById(id);
const isOpen = (doc) => $(doc, 'photoModal').classList.contains('active');
const activeTab = (doc) => [...doc.document.querySelectorAll('.vision-tab')].filter((t) => t.getAttribute('aria-selected') === 'true').map((t) => t.id);
const shownPanes = (doc) => [...doc.document.querySelectorAll('.vis-pane.active')].map((p) => p.id);

test('the dialog opens from the header, the phone button, the menu and "#ai", and Esc closes it', async () => {
  let clock;
  const doc = await openDocument({ hash: '#ai', before: (w) => { clock = useFakeClock(w); } });
  try {
    assert.strictEqual(isOpen(doc), false, 'the address opens it after a moment, not at once');
    await clock.advance(doc.run('_ROUTE_DELAY_DIALOG'));
    assert.strictEqual(isOpen(doc), true);
    assert.strictEqual(doc.window.location.hash, '');
    doc.document.dispatchEvent(new doc.window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    assert.strictEqual(isOpen(doc), false);
    for (const id of ['btnAiImport', 'btnAiMobile']) {
      $(doc, id).click();
      assert.strictEqual(isOpen(doc), true, id);
      doc.document.querySelector('#photoModal .modal-close').click();
      assert.strictEqual(isOpen(doc), false);
    }
    doc.run("setVisionMode('brief')");
    doc.run("_dispatchMenu('ai')");
    assert.strictEqual(isOpen(doc), true);
    assert.deepStrictEqual(activeTab(doc), ['vtab-mics'], 'the menu opens it on the mic tab');
  } finally {
    doc.close();
  }
});

test('tabs: one selected and one pane shown; the stage size box hides on documents only; no tab keeps the last', async () => {
  const doc = await openDocument();
  try {
    const context = doc.document.querySelector('#photoModal .stage-context');
    const cases = [['layout', false], ['docs', true], ['sketch', false], ['brief', false], ['mics', false]];
    for (const [tab, contextHidden] of cases) {
      doc.run(`openPhotoModal(${JSON.stringify(tab)})`);
      assert.deepStrictEqual(activeTab(doc), ['vtab-' + tab]);
      assert.deepStrictEqual(shownPanes(doc), ['pane-' + tab]);
      assert.strictEqual(doc.run('visionMode'), tab);
      assert.strictEqual(context.hidden, contextHidden, tab);
    }
    doc.run("setVisionMode('sketch'); closePhotoModal(); openPhotoModal()");
    assert.deepStrictEqual(activeTab(doc), ['vtab-sketch']);
    doc.run("setVisionMode('nonsense')");
    assert.strictEqual(doc.run('visionMode'), 'sketch');
    // Every pane starts with both of its buttons disabled.
    for (const tab of ['mics', 'layout', 'docs', 'sketch', 'brief']) {
      assert.strictEqual($(doc, 'btnAnalyse-' + tab).disabled, true);
      assert.strictEqual($(doc, 'btnImport-' + tab).disabled, true);
    }
  } finally {
    doc.close();
  }
});

test('the status box through a run: thinking with cancel, done, failed, cancelled and reset', async () => {
  const doc = await openDocument();
  try {
    const box = $(doc, 'aiStatus-layout');
    const badge = $(doc, 'layoutTabBadge');
    $(doc, 'btnImport-layout').disabled = false;
    doc.run("_aiCancelled = true; showAnalysing('Looking at the stage', 'Batch 1 of 2', true, 'layout')");
    assert.strictEqual(doc.run('_aiCancelled'), false, 'a new run clears a pending cancel');
    assert.strictEqual(box.className, 'ai-status active thinking');
    assert.strictEqual($(doc, 'aiSpinner-layout').hidden, false);
    assert.deepStrictEqual([$(doc, 'aiStatusText-layout').textContent, $(doc, 'aiStatusBody-layout').textContent], ['Looking at the stage', 'Batch 1 of 2']);
    assert.deepStrictEqual([$(doc, 'btnAnalyse-layout').disabled, $(doc, 'btnImport-layout').disabled], [true, true]);
    assert.strictEqual($(doc, 'passIndicator-layout').style.display, 'flex');
    assert.deepStrictEqual([badge.className, badge.title], ['tab-badge running-badge', 'Analysing\u2026']);
    const cancel = box.querySelector('.ai-cancel-btn');
    assert.strictEqual(cancel.textContent, '\u2715 Cancel');
    assert.strictEqual(cancel.title, 'Stop the analysis (nothing is imported until you press Import)');
    doc.run("setBodyText('Batch 2 of 2', 'layout')");
    assert.strictEqual($(doc, 'aiStatusBody-layout').textContent, 'Batch 2 of 2');

    doc.run("showDone('Found 12 chairs', '', 'layout')");
    assert.strictEqual(box.className, 'ai-status active done');
    assert.strictEqual(box.querySelector('.ai-cancel-btn'), null);
    assert.strictEqual($(doc, 'aiSpinner-layout').hidden, true);
    assert.deepStrictEqual([$(doc, 'btnAnalyse-layout').disabled, $(doc, 'btnImport-layout').disabled], [false, true], 'Import waits for the analysis');
    assert.deepStrictEqual([badge.className, badge.title], ['tab-badge done-badge', 'Analysis complete']);

    cancel.click();
    assert.strictEqual(doc.run('_aiCancelled'), true, 'the cancel button cancels');
    doc.run("showAnalysing('Again', null, false, 'layout'); showError('Cancelled', 'layout')");
    assert.strictEqual(box.className, 'ai-status active');
    assert.deepStrictEqual([$(doc, 'aiStatusText-layout').textContent, $(doc, 'aiStatusBody-layout').textContent],
      ['Analysis cancelled', 'Nothing was changed \u2014 press Analyse to run again.']);
    assert.strictEqual(badge.className, 'tab-badge');
    assert.strictEqual($(doc, 'passIndicator-layout').style.display, 'none');

    doc.run("showAnalysing('Again', null, false, 'layout'); showError('', 'layout')");
    assert.strictEqual(box.className, 'ai-status active error');
    assert.strictEqual($(doc, 'aiStatusBody-layout').textContent, 'Unknown error \u2014 try again.');

    // A message from the service is shown as text, never as markup.
    doc.run("showError('<img src=x onerror=\"window.__pwned=1\">bad', 'layout')");
    assert.strictEqual($(doc, 'aiStatusBody-layout').textContent, '<img src=x onerror="window.__pwned=1">bad');
    assert.strictEqual(box.querySelector('img'), null);

    for (const tab of ['mics', 'layout', 'docs']) doc.run(`showDone('x', 'y', '${tab}')`);
    doc.run('resetAiStatus()');
    assert.strictEqual($(doc, 'aiStatus-mics').className, 'ai-status');
    assert.strictEqual(box.className, 'ai-status');
    assert.strictEqual($(doc, 'aiStatus-docs').className, 'ai-status active done', 'docs is not part of a plain reset');
    assert.strictEqual($(doc, 'micTabBadge').className, 'tab-badge');
    doc.run("showAnalysing('x', 'y', false, 'nowhere'); showError('x', 'nowhere')");
  } finally {
    doc.close();
  }
});

test('an access failure offers Settings and, outside demo mode, a demo run', async () => {
  const doc = await openDocument();
  try {
    const buttons = () => [...$(doc, 'aiStatus-mics').querySelectorAll('.ai-status-actions button')].map((b) => b.textContent);
    const cases = [
      ['No API key \u2014 enter your Anthropic API key (Settings \u2192 AI import access), or switch to Orvane Cloud / Demo.', ['AI import access\u2026', 'Try Demo mode']],
      ['Orvane Cloud did not accept this device (401) \u2014 try again or use your own key.', ['AI import access\u2026', 'Try Demo mode']],
      ['Request timed out after 90 seconds \u2014 API may be busy. Try again, or reduce images.', []],
    ];
    for (const [message, expected] of cases) {
      doc.run(`showError(${JSON.stringify(message)}, 'mics')`);
      assert.deepStrictEqual(buttons(), expected, message);
    }
    doc.run(`showError(${JSON.stringify(cases[0][0])}, 'mics')`);
    $(doc, 'aiStatus-mics').querySelectorAll('.ai-status-actions button')[1].click();
    assert.strictEqual(doc.run('_aiMode()'), 'demo');
    assert.strictEqual($(doc, 'aiStatus-mics').className, 'ai-status');
    assert.strictEqual(notices(doc).at(-1).text, 'Demo mode \u2014 press Analyse again for a sample result');
    doc.run(`showError(${JSON.stringify(cases[0][0])}, 'mics')`);
    assert.deepStrictEqual(buttons(), ['AI import access\u2026'], 'in demo mode only the way to Settings');
    $(doc, 'aiStatus-mics').querySelector('.ai-status-actions button').click();
    assert.strictEqual($(doc, 'settingsModal').classList.contains('open'), true);
  } finally {
    doc.close();
  }
});

test('the access controls follow the mode; cloud without a relay says so and keeps key mode', async () => {
  const doc = await openDocument();
  try {
    const state = () => ({
      select: $(doc, 'settingsAiMode').value,
      cloudDisabled: $(doc, 'aiModeCloudOpt').disabled,
      keyRow: !$(doc, 'settingsKeyRow').hidden,
      cloudRow: !$(doc, 'settingsCloudRow').hidden,
      keyField: !$(doc, 'apiKeyInput').hidden,
      label: $(doc, 'apiKeyLabel').textContent,
      hint: $(doc, 'apiKeyHint').textContent,
      demoClass: $(doc, 'photoModal').classList.contains('demo-mode'),
    });
    assert.deepStrictEqual(state(), {
      select: 'key', cloudDisabled: true, keyRow: true, cloudRow: false, keyField: true,
      label: 'Anthropic API Key', hint: 'Kept on this device only \u00b7 sent only to Anthropic', demoClass: false,
    }, 'this build has no relay: key mode');
    assert.strictEqual($(doc, 'aiModeHint').textContent, 'Your key is stored only on this device and sent straight to Anthropic.');
    doc.run("onAiModeChange('demo')");
    assert.deepStrictEqual(state(), {
      select: 'demo', cloudDisabled: true, keyRow: false, cloudRow: false, keyField: false,
      label: 'Demo mode', hint: 'Sample results \u00b7 nothing is uploaded', demoClass: true,
    });
    assert.strictEqual(doc.run('localStorage.getItem("orvane_ai_mode")'), 'demo');
    doc.run("onAiModeChange('cloud')");
    assert.strictEqual(notices(doc).at(-1).text, 'Orvane Cloud is not configured in this build \u2014 use your own key or Demo.');
    assert.strictEqual(notices(doc).at(-1).kind, 'err');
    assert.strictEqual(doc.run('localStorage.getItem("orvane_ai_mode")'), 'key');
    assert.strictEqual(state().select, 'key');
    doc.run("onAiModeChange('<b>x</b>')");
    assert.strictEqual(doc.run('localStorage.getItem("orvane_ai_mode")'), 'key', 'an unknown mode is ignored');
  } finally {
    doc.close();
  }
});

test('the key field: styling by shape, stored on every keystroke, deleted when emptied, never in local storage or the app file', async () => {
  const doc = await openDocument();
  try {
    const field = $(doc, 'apiKeyInput');
    const type = (text) => {
      field.value = text;
      field.dispatchEvent(new doc.window.Event('input', { bubbles: true }));
    };
    const cases = [['sk', ''], ['sk-a', 'error'], ['nothing-like-a-key-at-all', 'error'], ['sk-ant-short', 'error'], [KEY, 'valid']];
    for (const [text, cls] of cases) {
      type(text);
      assert.strictEqual(field.className.replace('ai-key-input', '').trim(), cls, text);
      assert.strictEqual(doc.run("_aiCredential('orvane_apikey')"), text);
    }
    assert.strictEqual(doc.run('_aiMode()'), 'key');
    const copy = doc.run('_appFileText({ mics: [] })');
    assert.ok(!copy.includes(KEY), 'the app file never carries the key');
    assert.ok(field.outerHTML.indexOf(KEY) === -1, 'the key is never a value attribute');
    type('');
    assert.strictEqual(doc.run("_aiCredential('orvane_apikey')"), '');
    for (let i = 0; i < doc.window.localStorage.length; i++) {
      const k = doc.window.localStorage.key(i);
      assert.ok(!String(doc.window.localStorage.getItem(k)).includes('sk-ant-'), k);
    }
  } finally {
    doc.close();
  }
});

test('Settings over the dialog: the dialog closes and comes back on its tab; Save puts a typed key into the dialog', async () => {
  // The clock stands still, so Settings stays open after Save until the test closes it.
  const doc = await openDocument({ before: (w) => useFakeClock(w) });
  try {
    doc.run("openPhotoModal('sketch')");
    doc.run('openSettings()');
    assert.strictEqual(isOpen(doc), false);
    assert.strictEqual($(doc, 'settingsApiKey').value, '');
    doc.run('closeSettings()');
    assert.strictEqual(isOpen(doc), true);
    assert.deepStrictEqual(activeTab(doc), ['vtab-sketch']);
    doc.run('openSettings()');
    $(doc, 'settingsApiKey').value = '  ' + KEY + ' ';
    doc.run('saveSettings()');
    // "Saved" shows once the key store has answered.
    await waitFor('"Saved" in Settings', () => $(doc, 'settingsSavedMsg').style.opacity === '1');
    assert.strictEqual($(doc, 'apiKeyInput').value, KEY);
    assert.ok($(doc, 'apiKeyInput').classList.contains('valid'));
    assert.strictEqual(doc.run("_aiCredential('orvane_apikey')"), KEY);
    assert.strictEqual($(doc, 'settingsSavedMsg').style.opacity, '1');
    doc.run('closeSettings()');
    assert.strictEqual($(doc, 'settingsApiKey').value, '', 'the Settings field does not keep the key once closed');
    doc.run('openSettings()');
    assert.strictEqual($(doc, 'settingsApiKey').value, KEY);
    // No secure store in this page: the hint says the key lasts only for the page.
    assert.match($(doc, 'settingsKeyPlace').textContent, /only until this page closes/);
  } finally {
    doc.close();
  }
});

test('the end of a demo run from onboarding puts the access choice back', async () => {
  const doc = await openDocument({ storage: { orvane_ai_mode: 'demo' } });
  try {
    doc.run("_demoReturnMode = ''; openPhotoModal('mics'); closePhotoModal()");
    assert.strictEqual(doc.run('localStorage.getItem("orvane_ai_mode")'), null);
    assert.strictEqual(doc.run('_demoReturnMode'), null);
    assert.strictEqual(doc.run('_aiMode()'), 'key');
    assert.ok(!notices(doc).some((n) => n.text.startsWith('Demo over')), 'no notice when it comes out as key mode');
    doc.run("_store.set('orvane_ai_mode', 'demo'); _demoReturnMode = 'key'; closePhotoModal()");
    assert.strictEqual(doc.run('localStorage.getItem("orvane_ai_mode")'), 'key');
  } finally {
    doc.close();
  }
});

'use strict';
// Which dialog is on top, and which of its controls Tab may reach.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');

// jsdom lays nothing out, so offsetParent is always null there. A browser
// gives null for an element that is not rendered (itself or an ancestor
// display: none) and a containing element otherwise.
function layoutOffsetParent(window) {
  Object.defineProperty(window.HTMLElement.prototype, 'offsetParent', {
    configurable: true,
    get() {
      for (let el = this; el; el = el.parentElement) {
        if (window.getComputedStyle(el).display === 'none') return null;
      }
      return this.parentElement;
    },
  });
}

const openPage = () => openDocument({ before: layoutOffsetParent });

// Open dialogs as the page marks them, appended after its own: [name, inline style].
function addDialogs(doc, dialogs) {
  return dialogs.map(([name, style]) => {
    const el = doc.document.createElement('div');
    el.className = 'modal-overlay active';
    el.id = name;
    el.style.cssText = 'display:flex;' + style;
    doc.document.body.appendChild(el);
    return el;
  });
}

test('the topmost open dialog is the highest z-index, the first in document order on a tie', async () => {
  const doc = await openPage();
  const cases = [
    ['no dialog open', [], null],
    ['one open', [['a', 'z-index:10050']], 'a'],
    ['higher wins', [['a', 'z-index:10050'], ['b', 'z-index:10060']], 'b'],
    ['higher wins in first place too', [['a', 'z-index:10060'], ['b', 'z-index:10050']], 'a'],
    ['equal: first in document order', [['a', 'z-index:10050'], ['b', 'z-index:10050']], 'a'],
    ['auto counts as 0, below a positive value', [['a', 'z-index:auto'], ['b', 'z-index:1']], 'b'],
    ['auto counts as 0, above a negative value', [['a', 'z-index:-5'], ['b', 'z-index:auto']], 'b'],
    ['a hidden one never counts', [['a', 'z-index:5'], ['b', 'z-index:99;display:none']], 'a'],
    ['only hidden ones', [['a', 'display:none']], null],
  ];
  for (const [what, dialogs, want] of cases) {
    const added = addDialogs(doc, dialogs);
    const top = doc.run('_topDialog()');
    assert.strictEqual(top ? top.id : null, want, what);
    for (const el of added) el.remove();
  }
  doc.close();
});

test('the page\'s own dialogs: the shortcuts list opens over the settings', async () => {
  const doc = await openPage();
  doc.run('openSettings()');
  assert.strictEqual(doc.run('_topDialog()').id, 'settingsModal');
  doc.document.getElementById('shortcutsModal').classList.add('active');
  assert.strictEqual(doc.run('_topDialog()').id, 'shortcutsModal');
  doc.close();
});

test('focusable controls of a dialog leave out disabled, unrendered, hidden and tabindex -1 ones', async () => {
  const doc = await openPage();
  const [box] = addDialogs(doc, [['box', 'z-index:10050']]);
  box.innerHTML = `
    <button id="ok">ok</button>
    <button id="disabled" disabled>no</button>
    <div style="display:none"><button id="unrendered">no</button></div>
    <input id="invisible" style="visibility:hidden">
    <a id="skipped" href="#" tabindex="-1">no</a>
    <div id="tabindex0" tabindex="0">yes</div>
    <a id="anchorWithoutHref">not a control</a>
    <select id="select"></select>`;
  assert.strictEqual(doc.run('(box) => _focusables(box).map((e) => e.id).join()')(box), 'ok,tabindex0,select');
  assert.strictEqual(doc.run('_focusables(null).length'), 0);
  doc.close();
});

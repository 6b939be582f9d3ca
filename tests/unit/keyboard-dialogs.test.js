'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');

// Dialog stand-ins with the computed style each would have on the page.
function dialog(name, style, inDocOrder) {
  return { name, style: { display: 'flex', zIndex: 'auto', visibility: 'visible', ...style }, order: inDocOrder };
}

function loadFocus(openDialogs) {
  const document = {
    querySelectorAll: (sel) => {
      assert.strictEqual(sel, '.modal-overlay.active, #settingsModal.open');
      return openDialogs;
    },
  };
  return loadWeb(['core/records.js', 'interaction/calls.js', 'interaction/focus.js'], {
    document,
    getComputedStyle: (el) => el.style,
  });
}

test('the topmost open dialog is the highest z-index, the first in document order on a tie', () => {
  const cases = [
    ['no dialog open', [], null],
    ['one open', [dialog('a', { zIndex: '10050' })], 'a'],
    ['higher wins', [dialog('a', { zIndex: '10050' }), dialog('b', { zIndex: '10060' })], 'b'],
    ['higher wins in first place too', [dialog('a', { zIndex: '10060' }), dialog('b', { zIndex: '10050' })], 'a'],
    ['equal: first in document order', [dialog('a', { zIndex: '10050' }), dialog('b', { zIndex: '10050' })], 'a'],
    ['auto counts as 0, below a positive value', [dialog('a', { zIndex: 'auto' }), dialog('b', { zIndex: '1' })], 'b'],
    ['auto counts as 0, above a negative value', [dialog('a', { zIndex: '-5' }), dialog('b', { zIndex: 'auto' })], 'b'],
    ['a hidden one never counts', [dialog('a', { zIndex: '5' }), dialog('b', { zIndex: '99', display: 'none' })], 'a'],
    ['only hidden ones', [dialog('a', { display: 'none' })], null],
  ];
  for (const [what, open, want] of cases) {
    const ctx = loadFocus(open);
    const top = ctx._topDialog();
    assert.strictEqual(top ? top.name : null, want, what);
  }
});

test('focusable controls of a dialog leave out disabled, unrendered, hidden and tabindex -1 ones', () => {
  const el = (name, extra = {}) => ({
    name, disabled: false, offsetParent: {}, style: { visibility: 'visible' },
    attrs: {}, getAttribute(a) { return a in this.attrs ? this.attrs[a] : null; }, ...extra,
  });
  const items = [
    el('ok'),
    el('disabled', { disabled: true }),
    el('unrendered', { offsetParent: null }),
    el('invisible', { style: { visibility: 'hidden' } }),
    el('skipped', { attrs: { tabindex: '-1' } }),
    el('tabindex0', { attrs: { tabindex: '0' } }),
  ];
  const box = { querySelectorAll: () => items };
  const ctx = loadFocus([]);
  assert.strictEqual(ctx._focusables(box).map((e) => e.name).join(), 'ok,tabindex0');
  assert.strictEqual(ctx._focusables(null).length, 0);
});

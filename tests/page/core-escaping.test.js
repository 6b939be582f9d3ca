'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

// Names a shared session or an import could carry.
const HOSTILE = [
  `"><img src=x onerror="window.__pwned=1">`,
  `' onmouseover='window.__pwned=1`,
  `</script><script>window.__pwned=1</script>`,
  `x'); window.__pwned=1; ('`,
  `&#39;); window.__pwned=1; //`,
  `&#x27;);window.__pwned=1;//`,
  `\\'); window.__pwned=1; //`,
  `a\u2028window.__pwned=1`,
  `a\u2029b`,
  `<!-- --><svg onload="window.__pwned=1">`,
  `Tom & Jerry's "Main L" <L>`,
];

test('generated markup with escHtml and _jsId shows hostile names as text and runs nothing', async () => {
  const { page } = await session.openPage('/index.html');
  const results = await page.evaluate((names) => names.map((name) => {
    window.__pwned = undefined;
    window.__picked = undefined;
    const host = document.createElement('div');
    // The shape the lists generate: text content, attributes and a handler
    // that calls a function by name with a quoted id.
    host.innerHTML = `<div class="card" title="${escHtml(name)}" data-mic-id="${_jsId(name)}">`
      + `<span class="n">${escHtml(name)}</span>`
      + `<button type="button" onclick="window.__picked='${_jsId(name)}'">pick</button></div>`;
    document.body.appendChild(host);
    host.querySelector('button').click();
    const card = host.querySelector('.card');
    const out = {
      elements: host.querySelectorAll('*').length,
      title: card.getAttribute('title'),
      text: host.querySelector('.n').textContent,
      picked: window.__picked,
      pwned: window.__pwned,
    };
    host.remove();
    return out;
  }), HOSTILE);
  results.forEach((r, i) => {
    assert.deepStrictEqual(r, { elements: 3, title: HOSTILE[i], text: HOSTILE[i], picked: '', pwned: undefined }, HOSTILE[i]);
  });
});

test('a safe id reaches the handler unchanged', async () => {
  const { page } = await session.openPage('/index.html');
  const picked = await page.evaluate(() => {
    const host = document.createElement('div');
    host.innerHTML = `<button type="button" onclick="window.__picked='${_jsId('mic_ab12cd3')}'">pick</button>`;
    host.querySelector('button').click();
    return window.__picked;
  });
  assert.strictEqual(picked, 'mic_ab12cd3');
});

'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

test('the page opens with its dark shell and runs one inline script', async () => {
  const { page, errors } = await session.openPage();
  assert.strictEqual(await page.title(), 'Orvane');
  const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.strictEqual(bg, 'rgb(8, 11, 15)');
  // Only scripts the browser runs count; data blocks (a non-script type) do not.
  const scripts = await page.evaluate(() => [...document.scripts]
    .filter((s) => !s.type || /^(text|application)\/javascript$|^module$/i.test(s.type))
    .map((s) => (s.src ? 'src:' + new URL(s.src).pathname : 'inline')));
  assert.deepStrictEqual(scripts, ['src:/native-bridge.js', 'inline']);
  assert.deepStrictEqual(errors, []);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const PREFIX = 'Something went wrong: ';
const SUFFIX = ' \u2014 your data is autosaved; reload if the view misbehaves.';
const SUFFIX_UNSAVED = ' \u2014 your latest changes may not be autosaved; use \u2b07 Save before you reload.';

// Each test gets its own page: the trap reports once per page life.
async function freshPage() {
  const opened = await session.openPage('/index.html');
  // The start-up session has been autosaved, so the notice may say so.
  await opened.page.waitForFunction(() => localStorage.getItem('orvane_autosave') && _autosaveTimer === null);
  const state = await opened.page.evaluate(() => {
    document.getElementById('toast-container').replaceChildren();
    // Counted after the trap's own listeners, so a count shows the trap has
    // already seen the event.
    window.__seen = { error: 0, rejection: 0 };
    window.addEventListener('error', () => { window.__seen.error++; });
    window.addEventListener('unhandledrejection', () => { window.__seen.rejection++; });
    return { flag: _errorToastShown, installed: _errorTrapInstalled };
  });
  assert.deepStrictEqual(state, { flag: false, installed: true }, 'a clean start-up has reported nothing');
  return opened;
}

const errorToasts = (page) => page.evaluate(() =>
  [...document.querySelectorAll('#toast-container .toast-err .toast-text')].map((t) => t.textContent));

function eventsSeen(page, error, rejection) {
  return page.waitForFunction(([e, r]) => window.__seen.error >= e && window.__seen.rejection >= r, [error, rejection]);
}

// Runs code as a page script of its own, so a throw is a real uncaught error
// and a rejection a real unhandled one. An inline script runs as it is added.
function runScript(page, code) {
  return page.evaluate((text) => {
    const el = document.createElement('script');
    el.textContent = text;
    document.head.appendChild(el);
    el.remove();
  }, code);
}

function throwInPage(page, message) {
  return runScript(page, `throw new Error(${JSON.stringify(message)});`);
}

// Playwright's clock keeps ticking in real time until paused; pause it so a
// busy machine cannot move the page's timers. The pause point lies well ahead:
// pausing at a moment a slow machine has already passed is an error.
async function pauseClock(page) {
  await page.clock.install();
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(now + 60000);
}

test('the first uncaught error shows one notification with the first 90 characters; later errors stay quiet', async () => {
  const { page, errors } = await freshPage();
  const long = 'A'.repeat(60) + 'B'.repeat(30) + 'C'.repeat(110);
  // The browser words the event's message itself ("Uncaught Error: …").
  await page.evaluate(() => window.addEventListener('error', (e) => { window.__message = window.__message || e.message; }));
  await throwInPage(page, long);
  await page.waitForFunction(() => document.querySelector('#toast-container .toast-err'));
  const seen = await page.evaluate(() => window.__message);
  assert.ok(seen.length > 90 && seen.includes('A'.repeat(60)));
  await throwInPage(page, 'second failure');
  await runScript(page, 'Promise.reject(new Error("later rejection"));');
  await eventsSeen(page, 2, 1);
  assert.deepStrictEqual(await errorToasts(page), [PREFIX + seen.slice(0, 90) + SUFFIX]);
  assert.strictEqual(await page.evaluate(() => _errorToastShown), true);
  assert.ok(errors.length >= 2, 'the errors still reach the browser\'s own reporting');
});

test('the trap leaves the notification for 7 seconds', async () => {
  const { page } = await freshPage();
  await pauseClock(page);
  await throwInPage(page, 'boom');
  await page.clock.runFor(6900);
  assert.strictEqual((await errorToasts(page)).length, 1);
  await page.clock.runFor(500);
  assert.deepStrictEqual(await errorToasts(page), []);
});

test('"Script error" from another origin and errors without a message are ignored and leave the flag clear', async () => {
  const { page } = await freshPage();
  await page.evaluate(() => {
    window.dispatchEvent(new ErrorEvent('error', { message: 'Script error.' }));
    window.dispatchEvent(new ErrorEvent('error', { message: 'Uncaught SCRIPT ERROR somewhere' }));
    window.dispatchEvent(new ErrorEvent('error', {}));
  });
  assert.deepStrictEqual(await errorToasts(page), []);
  assert.strictEqual(await page.evaluate(() => _errorToastShown), false);
  await throwInPage(page, 'real failure');
  await page.waitForFunction(() => document.querySelector('#toast-container .toast-err'));
  assert.deepStrictEqual(await errorToasts(page), [PREFIX + 'Uncaught Error: real failure' + SUFFIX]);
});

test('an unhandled rejection reports its reason once, without the autosave sentence', async () => {
  const cases = [
    ['Promise.reject()', PREFIX + 'async error'],
    ['Promise.reject(null)', PREFIX + 'async error'],
    ['Promise.reject("")', PREFIX + 'async error'],
    ['Promise.reject(new Error("fetch failed: 502"))', PREFIX + 'fetch failed: 502'],
    ['Promise.reject("plain text reason")', PREFIX + 'plain text reason'],
    ['Promise.reject({ message: "<b>not markup</b>" })', PREFIX + '<b>not markup</b>'],
    [`Promise.reject(new Error(${JSON.stringify('x'.repeat(150))}))`, PREFIX + 'x'.repeat(90)],
    ['Promise.reject(Object.create(null))', PREFIX + 'async error'],
  ];
  for (const [code, want] of cases) {
    const { page } = await freshPage();
    await runScript(page, code + ';');
    await page.waitForFunction(() => document.querySelector('#toast-container .toast-err'));
    await runScript(page, 'Promise.reject(new Error("second"));');
    await throwInPage(page, 'and an error');
    await eventsSeen(page, 1, 2);
    assert.deepStrictEqual(await errorToasts(page), [want], code);
    await page.context().close();
  }
});

test('installing the trap twice still reports once', async () => {
  const { page } = await freshPage();
  await page.evaluate(() => installErrorTrap());
  await throwInPage(page, 'only once');
  await page.waitForFunction(() => document.querySelector('#toast-container .toast-err'));
  await eventsSeen(page, 1, 0);
  assert.strictEqual((await errorToasts(page)).length, 1);
});

test('after a failed autosave the notice does not claim the data is autosaved', async () => {
  const { page } = await freshPage();
  await page.evaluate(() => {
    Storage.prototype.setItem = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
    mics[0].name = 'Not stored';
    _autosaveNow();
  });
  await throwInPage(page, 'after the failed write');
  await page.waitForFunction(() => [...document.querySelectorAll('#toast-container .toast-err .toast-text')].some((t) => t.textContent.startsWith('Something')));
  const texts = (await errorToasts(page)).filter((t) => t.startsWith(PREFIX));
  assert.deepStrictEqual(texts, [PREFIX + 'Uncaught Error: after the failed write' + SUFFIX_UNSAVED]);
});

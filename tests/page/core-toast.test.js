'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

// A page with the clock under the test's control and no notifications left
// over from start-up.
async function freshPage(options) {
  const opened = await session.openPage('/index.html', options);
  // Playwright's clock keeps ticking in real time until paused.
  await opened.page.clock.install();
  const now = await opened.page.evaluate(() => Date.now());
  // Well ahead: pausing at a moment a slow machine has already passed fails.
  await opened.page.clock.pauseAt(now + 60000);
  await opened.page.evaluate(() => { document.getElementById('toast-container').replaceChildren(); });
  return opened;
}

function toastState(page) {
  return page.evaluate(() => [...document.querySelectorAll('#toast-container .toast')].map((t) => ({
    text: t.querySelector('.toast-text').textContent,
    leaving: !!t.dataset.leaving,
  })));
}

test('a fourth notification pushes the oldest out, leaving three on screen', async () => {
  const { page } = await freshPage();
  await page.evaluate(() => { for (const n of [1, 2, 3, 4]) toast('note ' + n, 'info', 10000); });
  assert.deepStrictEqual(await toastState(page), [
    { text: 'note 1', leaving: true }, { text: 'note 2', leaving: false },
    { text: 'note 3', leaving: false }, { text: 'note 4', leaving: false },
  ]);
  await page.clock.runFor(300);
  assert.deepStrictEqual((await toastState(page)).map((t) => t.text), ['note 2', 'note 3', 'note 4']);
  // A burst of many keeps at most three that are not leaving.
  await page.evaluate(() => { for (let n = 5; n <= 12; n++) toast('note ' + n, 'ok', 10000); });
  const staying = (await toastState(page)).filter((t) => !t.leaving).map((t) => t.text);
  assert.deepStrictEqual(staying, ['note 10', 'note 11', 'note 12']);
  await page.clock.runFor(300);
  assert.strictEqual((await toastState(page)).length, 3);
});

test('a notification stays for its duration and is gone 280 ms after', async () => {
  const { page } = await freshPage();
  await page.evaluate(() => toast('Save failed', 'err', 7000));
  await page.clock.runFor(6990);
  assert.deepStrictEqual(await toastState(page), [{ text: 'Save failed', leaving: false }]);
  await page.clock.runFor(20);
  assert.deepStrictEqual(await toastState(page), [{ text: 'Save failed', leaving: true }]);
  assert.match(await page.evaluate(() => document.querySelector('.toast').style.animation), /toastOut/);
  await page.clock.runFor(280);
  assert.deepStrictEqual(await toastState(page), []);
  // The default duration is 3 s.
  await page.evaluate(() => toast('hint'));
  await page.clock.runFor(3300);
  assert.deepStrictEqual(await toastState(page), []);
});

test('kinds pick icon and colour; unknown kinds fall back to the neutral look', async () => {
  const { page } = await freshPage();
  const looks = await page.evaluate(() => ['ok', 'err', 'info', 'weird', undefined].map((kind) => {
    toast('x', kind, 10000);
    const el = document.querySelector('#toast-container .toast:last-child');
    const cs = getComputedStyle(el);
    return { cls: el.className, icon: el.firstChild.textContent, border: cs.borderTopColor, color: cs.color };
  }));
  assert.deepStrictEqual(looks, [
    { cls: 'toast toast-ok', icon: '\u2713', border: 'rgb(142, 201, 126)', color: 'rgb(142, 201, 126)' },
    { cls: 'toast toast-err', icon: '\u2715', border: 'rgb(201, 126, 126)', color: 'rgb(201, 126, 126)' },
    { cls: 'toast toast-info', icon: '\u2139', border: 'rgb(126, 184, 201)', color: 'rgb(126, 184, 201)' },
    { cls: 'toast toast-weird', icon: '\u2139', border: 'rgb(37, 45, 58)', color: 'rgb(184, 180, 172)' },
    { cls: 'toast toast-info', icon: '\u2139', border: 'rgb(126, 184, 201)', color: 'rgb(126, 184, 201)' },
  ]);
});

test('message text is shown as text, never parsed as markup', async () => {
  const { page } = await freshPage();
  const hostile = `<img src=x onerror="window.__pwned=1"><b>bold</b> & 'quoted' "text" </div>`;
  const result = await page.evaluate((msg) => {
    toast(msg, 'err', 10000);
    // No element was made from the text, so nothing can load or run.
    const el = document.querySelector('#toast-container .toast');
    return { text: el.querySelector('.toast-text').textContent, tags: el.querySelectorAll('img, b').length, pwned: window.__pwned };
  }, hostile);
  assert.deepStrictEqual(result, { text: hostile, tags: 0, pwned: undefined });
});

test('the action button runs its callback once, swallows its errors and removes the notification at once', async () => {
  const { page } = await freshPage();
  const result = await page.evaluate(() => {
    const log = [];
    document.addEventListener('click', () => log.push('document saw the click'));
    toast('Mic deleted', 'info', 10000, { label: 'Undo', onClick: () => log.push('undo') });
    toast('Other', 'info', 10000, { label: 'Boom', onClick: () => { throw new Error('inside action'); } });
    const [first, second] = document.querySelectorAll('#toast-container .toast');
    const btn = first.querySelector('button');
    const look = { text: btn.textContent, type: btn.type, cls: btn.className, pe: getComputedStyle(first).pointerEvents };
    btn.click();
    const afterFirst = document.querySelectorAll('#toast-container .toast').length;
    second.querySelector('button').click();
    return { log, look, afterFirst, afterSecond: document.querySelectorAll('#toast-container .toast').length };
  });
  assert.deepStrictEqual(result, {
    log: ['undo'],
    look: { text: 'Undo', type: 'button', cls: 'btn', pe: 'auto' },
    afterFirst: 1,
    afterSecond: 0,
  });
  // The removal timer of a clicked notification later finds nothing to do.
  await page.clock.runFor(11000);
  assert.deepStrictEqual(await toastState(page), []);
});

test('an offer that waits for its answer stays, is never pushed out, and goes only by its action or its close button', async () => {
  const { page } = await freshPage();
  await page.evaluate(() => {
    window.__log = [];
    let refuse = true;
    toast('Hall shared with you', 'info', TOAST_UNTIL_ANSWERED, {
      label: 'Add', onClick: () => { window.__log.push('add'); return !refuse; }, onClose: () => window.__log.push('close'),
    });
    toast('Second offer', 'info', TOAST_UNTIL_ANSWERED, { label: 'Add', onClick() {}, onClose: () => window.__log.push('close 2') });
    window.__accept = () => { refuse = false; };
  });
  await page.clock.runFor(60 * 60 * 1000);
  await page.evaluate(() => { for (const n of [1, 2, 3, 4]) toast('note ' + n, 'info', 10000); });
  const staying = (await toastState(page)).filter((t) => !t.leaving).map((t) => t.text);
  assert.deepStrictEqual(staying, ['Hall shared with you', 'Second offer', 'note 4'], 'the offers stay, passing notes make room');
  const first = page.locator('#toast-container .toast', { hasText: 'Hall shared with you' });
  // An answer that could not be carried out leaves the offer for another try.
  await first.getByRole('button', { name: 'Add' }).click();
  assert.strictEqual(await first.count(), 1);
  await page.evaluate(() => window.__accept());
  await first.getByRole('button', { name: 'Add' }).click();
  assert.strictEqual(await first.count(), 0);
  await page.locator('#toast-container .toast', { hasText: 'Second offer' }).getByRole('button', { name: 'Close' }).click();
  await page.clock.runFor(10300);
  assert.deepStrictEqual(await page.evaluate(() => window.__log), ['add', 'add', 'close 2']);
  assert.deepStrictEqual((await toastState(page)).map((t) => t.text), []);
});

test('an action without a label adds no button; a page without the container ignores toast', async () => {
  const { page } = await freshPage();
  const result = await page.evaluate(() => {
    toast('plain', 'ok', 10000, { onClick() {} });
    const buttons = document.querySelectorAll('#toast-container button').length;
    document.getElementById('toast-container').remove();
    let threw = false;
    try { toast('nowhere', 'err'); } catch (e) { threw = true; }
    return { buttons, threw };
  });
  assert.deepStrictEqual(result, { buttons: 0, threw: false });
});

test('notifications sit bottom right, and move to the top left above an open dialog', async () => {
  const { page } = await freshPage({ viewport: { width: 1300, height: 800 } });
  const place = () => page.evaluate(() => {
    const box = document.getElementById('toast-container').getBoundingClientRect();
    const shown = [...document.querySelectorAll('#toast-container .toast')];
    const tops = shown.map((t) => [t.querySelector('.toast-text').textContent, t.getBoundingClientRect().top]);
    tops.sort((a, b) => a[1] - b[1]);
    return { left: Math.round(box.left), right: Math.round(innerWidth - box.right),
      top: Math.round(box.top), bottom: Math.round(innerHeight - box.bottom), topmost: tops[0][0] };
  });
  await page.evaluate(() => { toast('first', 'info', 60000); toast('second', 'info', 60000); });
  const normal = await place();
  assert.strictEqual(normal.right, 24);
  assert.strictEqual(normal.bottom, 24);
  assert.strictEqual(normal.topmost, 'first', 'newest at the bottom');

  for (const open of [
    () => { const o = document.createElement('div'); o.className = 'modal-overlay active'; o.id = 'testOverlay'; document.body.appendChild(o); },
    () => { document.getElementById('settingsModal').classList.add('open'); },
  ]) {
    await page.evaluate(open);
    const inDialog = await place();
    assert.strictEqual(inDialog.left, 12);
    assert.strictEqual(inDialog.top, 10);
    assert.strictEqual(inDialog.topmost, 'second', 'newest on top');
    const above = await page.evaluate(() => {
      const t = document.querySelector('#toast-container .toast').getBoundingClientRect();
      const hit = document.elementFromPoint(t.left + 5, t.top + t.height / 2);
      return !!hit.closest('#toast-container');
    });
    assert.ok(above, 'the notification covers the dialog');
    await page.evaluate(() => {
      document.getElementById('testOverlay')?.remove();
      document.getElementById('settingsModal').classList.remove('open');
    });
    assert.strictEqual((await place()).bottom, 24, 'back at the bottom right once the dialog closes');
  }
});

// A long text beside an answer keeps a readable width: the answer takes a row
// of its own rather than squeezing the text into a narrow column, and a short
// text keeps its answer beside it.
test('a long notice with an answer stays readable; a short one keeps its answer on its line', async () => {
  for (const viewport of [{ width: 1320, height: 860 }, { width: 390, height: 844 }]) {
    const { page } = await freshPage({ viewport });
    const boxes = await page.evaluate(() => {
      toast('Deleted CH3 · Vln I', 'info', 10000, { label: 'Undo', onClick() {} });
      toast('The autosaved session could not be read, so Orvane starts with the sample plot. The unreadable text is kept aside on this device.',
        'err', 10000, { label: 'Save it as a file', onClick() {} });
      return [...document.querySelectorAll('#toast-container .toast')].map((t) => {
        const text = t.querySelector('.toast-text').getBoundingClientRect();
        const btn = t.querySelector('.btn').getBoundingClientRect();
        return { text: text.width, toast: t.getBoundingClientRect().width, sameLine: btn.top < text.bottom };
      });
    });
    const [short, long] = boxes;
    assert.ok(short.sameLine, `${viewport.width}: Undo beside its text`);
    assert.ok(long.text > 0.75 * long.toast, `${viewport.width}: the long text ${long.text} px wide in ${long.toast} px`);
    assert.ok(!long.sameLine, `${viewport.width}: the long notice's answer on its own row`);
  }
});

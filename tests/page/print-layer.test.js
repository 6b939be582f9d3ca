// Printing inside the page: the print layer and its clean-up, the channel
// preflight, and the printout markup of the sample session.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

// window.print stand-in: records what was on the page while "printing" and
// behaves as each test asks (returns, throws, rejects, fires afterprint).
function stubPrint() {
  window.__prints = [];
  window.__printMode = 'return';
  window.print = () => {
    const c = document.getElementById('_printContent');
    window.__prints.push({ layer: !!c, html: c ? c.innerHTML : '', styles: (document.getElementById('_printStyles') || {}).textContent || '' });
    if (window.__printMode === 'throw') throw new Error('no print here');
    if (window.__printMode === 'reject') return Promise.reject(new Error('host cannot print'));
    // The desktop host's refusal with a code, as its script hands it over.
    if (window.__printMode === 'refuse') {
      const err = new Error('the host\'s own words');
      err.code = window.__refuseCode;
      return Promise.reject(err);
    }
    if (window.__printMode === 'afterprint-inside') window.dispatchEvent(new Event('afterprint'));
    // The desktop host's print: a promise that settles when its run is over.
    if (window.__printMode === 'host') return new Promise((resolve) => { window.__endPrint = resolve; });
    return undefined;
  };
}

const LOGO = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

async function open(options = {}) {
  const opened = await session.openPage('/index.html', { init: stubPrint, ...options });
  await opened.page.waitForFunction(() => typeof printChecked === 'function' && Array.isArray(mics) && mics.length === 9);
  return opened;
}

const layerCount = (page) => page.evaluate(() => [document.querySelectorAll('#_printContent').length, document.querySelectorAll('#_printStyles').length]);

test('the sample session prints its plan, dimensions, table and brand in the print layer', async () => {
  const { page, errors } = await open({
    storage: { orvane_brand: JSON.stringify({ name: 'Hall & Oates Audio', line: 'tel 555 · a@b.c', logo: LOGO }) },
  });
  await page.evaluate(() => printChecked('plot'));
  const got = await page.evaluate(() => {
    const c = document.getElementById('_printContent');
    const svg = c.querySelector('.plot-page svg');
    return {
      pages: [...c.querySelectorAll('section')].map((s) => s.className),
      width: svg.getAttribute('width'), height: svg.getAttribute('height'), viewBox: svg.getAttribute('viewBox'),
      scale: svg.getAttribute('data-scale'),
      caption: c.querySelector('.plot-page .plan-label').textContent,
      dims: [...svg.querySelectorAll('g[data-dim]')].map((g) => g.getAttribute('data-dim') + ':' + g.querySelector('text').textContent),
      markers: svg.querySelectorAll('.plan-marker').length,
      rows: [...c.querySelectorAll('.ch-table tbody tr')].map((tr) => [...tr.cells].slice(0, 7).map((td) => td.textContent)),
      brand: c.querySelector('.plot-page .ov-brand').textContent,
      logo: c.querySelector('.plot-page .ov-brand img').getAttribute('src').slice(0, 22),
      footers: [...c.querySelectorAll('.p1-footer, .p2-footer')].map((f) => f.firstElementChild.textContent),
      printed: window.__prints.length,
      visibleOnScreen: getComputedStyle(c).display,
    };
  });
  assert.deepStrictEqual(got.pages, ['plot-page', 'list-page'], 'all sample mics are flown: no spot page');
  assert.match(got.width, /^\d+\.\d\dmm$/);
  assert.match(got.height, /^\d+\.\d\dmm$/);
  assert.strictEqual(got.viewBox, '0 0 800 560');
  assert.match(got.caption, new RegExp(`Scale 1:${got.scale} \\(1″ = \\d+′\\)`));
  assert.deepStrictEqual(got.dims.sort(), ["depth:10'", "depth:5'", "depth:9'", "pair:26'", "pair:44'", "pair:44'", "pair:7'"]);
  assert.strictEqual(got.markers, 9);
  assert.deepStrictEqual(got.rows[0], ['1', 'Main L', 'Schoeps MK2H', 'Susp/Flown', "↕ 14'", "3'6\" L", "9' UP"]);
  assert.deepStrictEqual(got.rows[8], ['9', 'Big AB R', 'Schoeps MK2H', 'Susp/Flown', "↕ 20'", "22' R", "10' AUD"]);
  assert.strictEqual(got.rows.length, 9);
  assert.strictEqual(got.brand, 'Hall & Oates Audiotel 555 · a@b.c');
  assert.strictEqual(got.logo, 'data:image/png;base64,');
  assert.deepStrictEqual(got.footers, ['Hall & Oates Audio · tel 555 · a@b.c', 'Hall & Oates Audio · tel 555 · a@b.c']);
  assert.strictEqual(got.printed, 1);
  assert.strictEqual(got.visibleOnScreen, 'none', 'the layer is invisible on screen');
  assert.deepStrictEqual(errors, []);
});

test('all three printouts carry the brand; a stored logo of another kind never reaches an image', async () => {
  const { page } = await open({ storage: { orvane_brand: JSON.stringify({ name: 'Acme', logo: 'javascript:alert(1)' }) } });
  for (const call of ['printChecked("plot")', 'printChecked("list")', 'printStagePlot()']) {
    await page.evaluate(call);
    const got = await page.evaluate(() => ({
      brand: document.querySelector('#_printContent .ov-brand').textContent,
      imgs: document.querySelectorAll('#_printContent .ov-brand img').length,
    }));
    assert.deepStrictEqual(got, { brand: 'Acme', imgs: 0 }, call);
  }
});

test('hostile names, notes and session titles print as text and run nothing', async () => {
  const { page, errors } = await open();
  const evil = '<img src=x onerror="window.__pwned=(window.__pwned||0)+1">';
  await page.evaluate((e) => {
    document.getElementById('sessionName').value = e;
    mics = mics.map((m, i) => ({ ...m, name: e + i, notes: e, model: e, stand: e, preamp: e, ch: i === 0 ? e : m.ch }));
    INSTRUMENTS[0].label = e;
    localStorage.setItem('orvane_brand', JSON.stringify({ name: e, line: e }));
  }, evil);
  for (const call of ['printChecked("plot")', 'printChecked("list")', 'printStagePlot()']) {
    await page.evaluate(call);
    const text = await page.evaluate(() => document.getElementById('_printContent').textContent);
    assert.ok(text.includes('<img src=x onerror='), `${call} shows the name as text`);
    // A control image that does fail to load: once its handler ran, any
    // injected one would have run as well.
    await page.evaluate(() => {
      const img = document.createElement('img');
      img.onerror = () => { window.__control = (window.__control || 0) + 1; };
      img.src = 'x-control';
      document.getElementById('_printContent').appendChild(img);
    });
    await page.waitForFunction((n) => window.__control === n, ['printChecked("plot")', 'printChecked("list")', 'printStagePlot()'].indexOf(call) + 1);
  }
  assert.strictEqual(await page.evaluate(() => window.__pwned), undefined);
  assert.deepStrictEqual(errors, []);
});

test('the layer is in place while printing and gone after afterprint; a repeat leaves one layer', async () => {
  const { page } = await open();
  await page.evaluate(() => { printChecked('plot'); printChecked('list'); });
  assert.deepStrictEqual(await layerCount(page), [1, 1]);
  const seen = await page.evaluate(() => window.__prints.map((p) => p.layer));
  assert.deepStrictEqual(seen, [true, true]);
  const styles = await page.evaluate(() => window.__prints[1].styles);
  assert.match(styles, /^@page\s*\{\s*size:\s*letter portrait;/, 'page rules at the top of the layer styles');
  assert.match(styles, /@media print \{\nbody > \*:not\(#_printContent\) \{ display: none !important; \}/);
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  assert.deepStrictEqual(await layerCount(page), [0, 0]);
  // A browser that fires afterprint inside its print call still cleans up.
  await page.evaluate(() => { window.__printMode = 'afterprint-inside'; printChecked('plot'); });
  assert.deepStrictEqual(await layerCount(page), [0, 0]);
  assert.strictEqual(await page.evaluate(() => window.__prints[2].layer), true);
});

test('a second print cancels the first one\'s clean-up timer; the timer ends a print without afterprint', async () => {
  const { page } = await open({ init: stubPrint });
  await page.clock.install();
  await page.evaluate(() => printChecked('plot'));
  await page.clock.runFor(20000);
  await page.evaluate(() => printStagePlot());
  await page.clock.runFor(15000);
  assert.deepStrictEqual(await layerCount(page), [1, 1], 'the first print\'s timer left the second layer alone');
  assert.match(await page.evaluate(() => document.getElementById('_printContent').textContent), /STAGE PLOT/);
  await page.clock.runFor(15001);
  assert.deepStrictEqual(await layerCount(page), [0, 0]);
});

test('the host\'s print keeps the layer however long its dialog is open, then repaints the stage', async () => {
  const { page } = await open();
  await page.clock.install();
  await page.evaluate(() => { window.__printMode = 'host'; printChecked('plot'); });
  // The user stays in the dialog: neither the clean-up timer nor an early
  // afterprint takes the printout away.
  await page.clock.runFor(90000);
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  assert.deepStrictEqual(await layerCount(page), [1, 1]);
  // While it printed, the web view dropped the stage's pixels.
  const stagePixels = () => page.evaluate(() => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let painted = 0;
    for (let i = 3; i < data.length; i += 4 * 97) if (data[i]) painted++;
    return painted;
  });
  await page.evaluate(() => canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height));
  assert.strictEqual(await stagePixels(), 0);
  await page.evaluate(() => window.__endPrint('printed'));
  await page.waitForFunction(() => !document.getElementById('_printContent'));
  assert.deepStrictEqual(await layerCount(page), [0, 0]);
  await page.clock.runFor(100);
  assert.ok(await stagePixels() > 0, 'the stage is painted again once the print layer is gone');
  // A cancelled print ends the same way and says nothing.
  await page.evaluate(() => printStagePlot());
  await page.evaluate(() => window.__endPrint('cancelled'));
  await page.waitForFunction(() => !document.getElementById('_printContent'));
  assert.deepStrictEqual(await page.evaluate(() => [...document.querySelectorAll('.toast')].map((t) => t.textContent)), []);
});

test('a print call that throws hands the plot to the system browser; a host failure says where to print', async () => {
  const { page } = await open();
  await page.evaluate(() => {
    // The browser's new tab, recorded instead of opened.
    window.__opened = [];
    window.open = (url, target) => { window.__opened.push([url, target]); return {}; };
    window.__printMode = 'throw';
    printChecked('plot');
  });
  await page.waitForFunction(() => window.__opened.length === 1);
  const [[url, target]] = await page.evaluate(() => window.__opened);
  assert.match(url, /#view=[zj][A-Za-z0-9_-]+$/);
  assert.strictEqual(target, '_blank');
  assert.deepStrictEqual(await layerCount(page), [0, 0]);
  assert.match(await page.evaluate(() => document.body.textContent), /Printing opens in your browser: use its Share ▸ Print \(or Save as PDF\)\./);
  await page.evaluate(() => { window.__printMode = 'reject'; printChecked('list'); });
  await page.waitForFunction(() => /Printing isn't available in this app build\. Open orvane\.app\/app in a browser to print\./.test(document.body.textContent));
  assert.deepStrictEqual(await layerCount(page), [0, 0]);
});

test('repeated channels stop printing at the preflight; Print anyway and Fix channels', async () => {
  const { page } = await open();
  await page.evaluate(() => {
    mics[3].ch = 12; mics[4].ch = 12; mics[6].ch = 1; mics[7].ch = ''; mics[8].name = '';
    printChecked('plot');
  });
  const dialog = await page.evaluate(() => ({
    active: document.getElementById('preflightModal').classList.contains('active'),
    items: [...document.querySelectorAll('#preflightList li')].map((li) => li.textContent),
    prints: window.__prints.length,
  }));
  assert.deepStrictEqual(dialog, {
    active: true,
    items: ['Channel 1 is on 2 mics: Main L, Surr R', 'Channel 12 is on 2 mics: Out L, Out R', '1 mic has no channel number (listed last)', '1 mic has no name'],
    prints: 0,
  });
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'preflightFix');
  await page.click('#preflightGo');
  assert.strictEqual(await page.evaluate(() => window.__prints.length), 1);
  assert.strictEqual(await page.evaluate(() => document.getElementById('preflightModal').classList.contains('active')), false);
  assert.match(await page.evaluate(() => document.getElementById('_printContent').textContent), /MIC PLOT/);

  // Fix channels: the second mic on the lowest repeated channel is selected
  // and its editor open, the channel field focused with its number selected,
  // so what the user types replaces it.
  await page.evaluate(() => printChecked('list'));
  await page.click('#preflightFix');
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'f_ch');
  const fixing = await page.evaluate(() => ({
    selectedCards: [...document.querySelectorAll('#micList .mic-card.selected')].map((c) => c.getAttribute('data-mic-id')),
    selectionBar: document.getElementById('selBarName').textContent,
    editing: [document.getElementById('f_name').value, document.getElementById('f_ch').value],
  }));
  assert.deepStrictEqual(fixing, { selectedCards: ['s7'], selectionBar: 'CH1 \u2014 Surr R', editing: ['Surr R', '1'] });
  assert.ok(await page.locator('#editForm').isVisible(), 'the editor is open');
  assert.ok(await page.locator('#f_ch').isVisible(), 'the channel field is in view');
  await page.keyboard.type('7');
  assert.strictEqual(await page.inputValue('#f_ch'), '7', 'the typed channel replaced the selected one');
  assert.strictEqual(await page.evaluate(() => window.__prints.length), 1, 'the input list was dropped');
  // A click outside the box closes without printing.
  await page.evaluate(() => printChecked('plot'));
  await page.mouse.click(5, 5);
  assert.strictEqual(await page.evaluate(() => document.getElementById('preflightModal').classList.contains('active')), false);
  assert.strictEqual(await page.evaluate(() => window.__prints.length), 1);
  // Missing channels and names alone never hold printing up.
  await page.evaluate(() => { mics[4].ch = 5; mics[6].ch = 7; printChecked('list'); });
  assert.strictEqual(await page.evaluate(() => window.__prints.length), 2);
});

test('a failed host print says why by the host\'s code; only a host without printing sends the user to a browser', async () => {
  const { page } = await open();
  const cases = [
    ['printer-refused', "Couldn't print: the printer did not take the job."],
    ['printer-format', "Couldn't print: the printer takes neither PDF nor PostScript."],
    ['timed-out', "Couldn't print: the print job did not finish in time."],
    ['no-space', "Couldn't print: there is no room left on the disk."],
    ['window-closed', "Couldn't print: the window closed before printing finished."],
    ['failed', "Couldn't print: the pages could not be written."],
    ['not-found', "Couldn't print to the file: that folder no longer exists."],
    ['read-only', "Couldn't print to the file: that disk is read-only."],
    ['refused', "Couldn't print to the file: Orvane may not write there (a hidden folder, or reached through a link)."],
    ['superseded', "Couldn't print: the pages could not be written."],
    [undefined, "Printing isn't available in this app build. Open orvane.app/app in a browser to print."],
  ];
  for (const [code, words] of cases) {
    const shown = await page.evaluate(async (c) => {
      document.querySelectorAll('.toast').forEach((t) => t.remove());
      window.__printMode = 'refuse';
      window.__refuseCode = c;
      printChecked('list');
      await new Promise((resolve) => setTimeout(resolve, 0));
      return [...document.querySelectorAll('.toast')].map((t) => [t.textContent, t.className]);
    }, code);
    assert.strictEqual(shown.length, 1, String(code));
    assert.ok(shown[0][0].includes(words), `${code}: ${shown[0][0]}`);
    assert.match(shown[0][1], /err/, String(code));
    assert.deepStrictEqual(await layerCount(page), [0, 0]);
  }
});

test('while the host prints, a second print keeps the first one\'s layer and only says so; afterwards printing works again', async () => {
  const { page } = await open();
  await page.evaluate(() => { window.__printMode = 'host'; printChecked('plot'); });
  const first = await page.evaluate(() => document.getElementById('_printContent').innerHTML);
  assert.match(first, /MIC PLOT/);
  await page.evaluate(() => { printStagePlot(); printChecked('list'); });
  const during = await page.evaluate(() => ({
    prints: window.__prints.length,
    layer: document.getElementById('_printContent').innerHTML,
    toasts: [...document.querySelectorAll('.toast')].map((t) => [t.textContent, /info/.test(t.className)]),
  }));
  assert.strictEqual(during.prints, 1, 'the host was not asked again');
  assert.strictEqual(during.layer, first, 'the first print keeps its layer');
  assert.ok(during.toasts.length >= 1 && during.toasts.every(([text, info]) => text.includes('A print is still in progress.') && info), JSON.stringify(during.toasts));
  assert.deepStrictEqual(await layerCount(page), [1, 1]);
  await page.evaluate(() => window.__endPrint('printed'));
  await page.waitForFunction(() => !document.getElementById('_printContent'));
  await page.evaluate(() => printStagePlot());
  assert.strictEqual(await page.evaluate(() => window.__prints.length), 2);
  assert.match(await page.evaluate(() => document.getElementById('_printContent').textContent), /STAGE PLOT/);
  // A host that refuses as busy (its print started elsewhere) is told apart
  // from a failure.
  await page.evaluate(() => { window.__endPrint('printed'); document.querySelectorAll('.toast').forEach((t) => t.remove()); window.__printMode = 'refuse'; window.__refuseCode = 'busy'; printStagePlot(); });
  await page.waitForFunction(() => document.querySelectorAll('.toast').length === 1);
  assert.deepStrictEqual(await page.evaluate(() => [...document.querySelectorAll('.toast')].map((t) => [t.textContent.includes('A print is still in progress.'), /info/.test(t.className)])), [[true, true]]);
});

test('the print layer names the printout for a file from the session and the document', async () => {
  const { page } = await open();
  const names = await page.evaluate(() => {
    document.getElementById('sessionName').value = 'Mahler 2 <Wien>';
    const got = [];
    for (const call of [() => printChecked('plot'), () => printChecked('list'), () => printStagePlot()]) {
      call();
      got.push(document.getElementById('_printContent').dataset.printName);
    }
    document.getElementById('sessionName').value = '';
    printChecked('plot');
    got.push(document.getElementById('_printContent').dataset.printName);
    return got;
  });
  assert.deepStrictEqual(names, ['Mahler_2_<Wien>_mic_plot', 'Mahler_2_<Wien>_input_list', 'Mahler_2_<Wien>_stage_plot', 'Untitled_Session_mic_plot']);
});

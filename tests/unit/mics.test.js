'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { openDocument, toastTexts } = require('../support/document');
const { loadWeb } = require('../support/load-web');
const { mic, plain } = require('../support/records');
const { recordWrites, recordTimers, notices } = require('../support/browser-fakes');
const { useFakeClock } = require('../support/ai-fakes');

const AUTOSAVE_KEY = 'orvane_autosave';
// Past the autosave's delay after the last change.
const AUTOSAVE_WAIT = 1000;

// The page with recorders on two browser APIs: every write of the autosave
// record, and every timer set. A notification is given its leave timer right
// after it is added, so the first timer set while it is the newest one tells
// how long it stays. The timers run on a pinned clock, which only the test
// moves.
async function openPage() {
  let saves;
  let recorded;
  let clock;
  const doc = await openDocument({
    before(window) {
      saves = recordWrites(window, AUTOSAVE_KEY);
      clock = useFakeClock(window);
      recorded = recordTimers(window);
    },
  });
  return Object.assign(doc, { saves, clock, timers: recorded.timers, toastMs: recorded.toastMs });
}

// The notifications on screen, oldest first, as the user sees them.
function toasts(doc) {
  return notices(doc, doc.toastMs).map(({ text, kind, ms, action }) => ({ text, kind, ms, action: action ?? undefined }));
}

function clickToastAction(doc) {
  const all = doc.document.querySelectorAll('#toast-container .toast');
  all[all.length - 1].querySelector('button').click();
}

const $ = (doc, id) => doc.document.getElementById(id);

function field(doc, id, value) {
  const el = $(doc, id);
  if (value !== undefined) el.value = value;
  return el.value;
}

function click(doc, selector) {
  doc.document.querySelector(selector).click();
}

function setMics(doc, list) {
  doc.run(`mics = ${JSON.stringify(list)}; sessionChanged({ mics: true });`);
}

const micsNow = (doc) => plain(doc.run('mics'));
const micIds = (doc) => micsNow(doc).map((m) => m.id);
const cardIds = (doc) => [...$(doc, 'micList').querySelectorAll('.mic-card')].map((c) => c.dataset.micId);
const undoTypes = (doc) => plain(doc.run('undoStack.map((e) => e.type)'));

// Closes the page; nothing may have failed in it meanwhile.
function done(doc) {
  assert.deepStrictEqual(doc.errors.map(String), []);
  doc.close();
}

// Writes what start-up left pending, so that the writes counted from here on
// are the test's own.
function flushAutosave(doc) {
  doc.window.dispatchEvent(new doc.window.Event('pagehide'));
  doc.saves.length = 0;
}

// Pure look-ups share one load of the microphone scripts on their markup;
// tests that change state open a page of their own.
let shared;
before(async () => { shared = await loadWeb({ features: ['mics'] }); });
after(() => shared.close());

test('the catalogue holds 77 models in 12 groups with their suggested gains', () => {
  const opts = plain(shared.run('_catalogueOptions()'));
  assert.strictEqual(opts.length, 77);
  assert.strictEqual(new Set(opts.map((o) => o.group)).size, 12);
  const byValue = new Map(opts.map((o) => [o.value, o.text]));
  assert.strictEqual(byValue.get('SCHOEPS|MK4|29.98'), 'SCHOEPS MK4');
  assert.strictEqual(byValue.get('BEYER|M88|44.25'), 'Beyerdynamic M88');
  assert.strictEqual(byValue.get('SHURE|BETA 52a|57.94'), 'Shure BETA 52a');
  assert.strictEqual(byValue.get('DPA|4006A (new)|21.46'), 'DPA 4006A (new)');
  assert.strictEqual(opts[opts.length - 1].value, 'EXTINCT|BM9|42.62');
  const html = shared.run('_modelOptionsHtml()');
  assert.ok(html.startsWith('<option value="">— Select microphone —</option><optgroup label="SCHOEPS">'));
  assert.ok(html.endsWith('</optgroup><option value="__other__">Other… (type the model)</option>'));
});

test('catalogue values become stored model texts and suggested gains', () => {
  const cases = [
    ['SHURE|BETA 52a|57.94', 'Shure BETA 52a', '57.9'],
    ['SCHOEPS|MK4|29.98', 'Schoeps MK4', '30.0'],
    ['BEYER|M88|44.25', 'Beyer M88', '44.3'],
    ['DPA|4011A (new)|33.5', 'DPA 4011A (new)', '33.5'],
    ['AKG|414XLII|26.27', 'AKG 414XLII', '26.3'],
  ];
  for (const [value, label, gain] of cases) {
    assert.strictEqual(shared.run(`_modelLabel(${JSON.stringify(value)})`), label);
    assert.strictEqual(shared.run(`_modelGain(${JSON.stringify(value)}).toFixed(1)`), gain);
  }
  assert.strictEqual(shared.run("_modelLabel('|MK2|1')"), 'MK2');
  assert.strictEqual(shared.run("_modelLabel('')"), '');
  assert.ok(Number.isNaN(shared.run("_modelGain('X|Y|')")));
  assert.ok(Number.isNaN(shared.run("_modelGain('X|Y|loud')")));
});

test('choosing a catalogue model fills the gain with one decimal; a gain that is no number leaves it', async () => {
  const doc = await openPage();
  setMics(doc, [mic({ id: 'a', ch: 1, name: 'Spot' })]);
  doc.run("selectMic('a')");
  field(doc, 'f_gain', '12');
  field(doc, 'f_model', 'SHURE|BETA 52a|57.94');
  $(doc, 'f_model').dispatchEvent(new doc.window.Event('change'));
  assert.strictEqual(field(doc, 'f_gain'), '57.9');
  doc.run("onModelSelect('X|Y|loud')");
  assert.strictEqual(field(doc, 'f_gain'), '57.9');
  field(doc, 'f_model', '__other__');
  $(doc, 'f_model').dispatchEvent(new doc.window.Event('change'));
  assert.strictEqual($(doc, 'f_model_other').style.display, '');
  assert.strictEqual(doc.document.activeElement, $(doc, 'f_model_other'), 'the free text takes the focus');
  doc.run("onModelSelect('')");
  assert.strictEqual($(doc, 'f_model_other').style.display, 'none');
  done(doc);
});

test('brand case: short brands stay upper case, longer ones are capitalised', () => {
  for (const [input, want] of [['SCHOEPS', 'Schoeps'], ['DPA', 'DPA'], ['BEYER', 'Beyer'], ['shure', 'Shure'], ['akg', 'AKG'], ['', '']]) {
    assert.strictEqual(shared.run(`_brandCase(${JSON.stringify(input)})`), want);
  }
});

test('free model texts find their catalogue entry', () => {
  const cases = [
    ['Neumann KM 184', 'NEUMANN|KM184|29.98'],
    ['KM184', 'NEUMANN|KM184|29.98'],
    ['Schoeps CMC6 MK4', 'SCHOEPS|MK4|29.98'],
    ['Beyerdynamic M88', 'BEYER|M88|44.25'],
    ['Schoeps MK5 (card)', 'SCHOEPS|MK5 (omni)|31.92'],
    ['schoeps mk2h', 'SCHOEPS|MK2H|28.89'],
    ['Shure SM57', 'SHURE|SM57|49.53'],
    ['DPA 4006A', 'DPA|4006A (new)|21.46'],
    ['Sennheiser MKH 8040 pair', 'SENNHEISER|MKH 8040|27.48'],
    ['Coles 4038', null],
    ['', null],
    ['()', null],
    [null, null],
  ];
  for (const [text, want] of cases) {
    const found = shared.run(`(() => { const o = _findModelOption(${JSON.stringify(text)}); return o ? o.value : null; })()`);
    assert.strictEqual(found, want, String(text));
  }
});

test('duplicates mirror L/R names across the centre line and never land on their source', async () => {
  const cases = [
    // source name, x, z, copy name, copy x, copy z, mirrored
    ['Out L', -22, 9, 'Out R', 22, 9, true],
    ['Surr R', 13, -5, 'Surr L', -13, -5, true],
    ['  Main L  ', 0, 9, 'Main R', -2, 9, true],
    ['Main C', 0, 9, 'Main C copy', 2, 9, false],
    ['Vocal', 5, 3, 'Vocal copy', 7, 3, false],
    ['Spot r', 5, 3, 'Spot r copy', 7, 3, false],
    ['Edge', 33, 3, 'Edge copy', 31, 3, false],
    ['', 1.26, 3, 'Mic copy', 3.3, 3, false],
    ['Far L', 32.96, 0, 'Far R', -33, 0, true],
  ];
  const doc = await openPage();
  for (const [name, x, z, copyName, cx, cz, mirrored] of cases) {
    setMics(doc, [mic({ id: 'src', ch: 4, name, x, z, notes: 'keep' }), mic({ id: 'hi', ch: 12, name: 'Other' })]);
    const r = plain(doc.run('_duplicateOf(mics[0], 1000)'));
    assert.deepStrictEqual([r.copy.name, r.copy.x, r.copy.z, r.mirrored], [copyName, cx, cz, mirrored], name);
    assert.strictEqual(r.copy.ch, 13, 'highest channel + 1');
    assert.strictEqual(r.copy.notes, 'keep');
    assert.strictEqual(r.copy.id, '1000_d');
  }
  done(doc);
});

test('microphones made within one millisecond still get distinct ids', async () => {
  const doc = await openPage();
  setMics(doc, []);
  const ids = plain(doc.run(`(() => {
    const out = [];
    for (let i = 0; i < 3; i++) { const m = _newMicAt(i, i, 5000); out.push(m.id); mics.push(m); }
    for (let i = 0; i < 2; i++) { const d = _duplicateOf(mics[0], 7000).copy; out.push(d.id); mics.push(d); }
    return out;
  })()`));
  assert.deepStrictEqual(ids, ['5000', '5000_2', '5000_3', '7000_d', '7000_d_2']);
  done(doc);
});

test('placing: channel = count + 1, the default colours in turn, one undoable step', async () => {
  const doc = await openPage();
  setMics(doc, [mic({ id: 'a', ch: 1, name: 'A' }), mic({ id: 'b', ch: 2, name: 'B' }), mic({ id: 'e', ch: 5, name: 'E' })]);
  const m = plain(doc.run('placeMicAt(3.2, -4.1)'));
  assert.deepStrictEqual(m, {
    id: m.id, ch: 4, name: 'Mic 4', model: '', preamp: '', gain: '', stand: '', height: 6, x: 3.2, z: -4.1,
    color: '#8ec97e', notes: '',
  });
  assert.match(m.id, /^\d+(_\d+)?$/);
  assert.strictEqual(doc.run('selectedId'), m.id);
  assert.strictEqual(doc.run('placingMode'), false);
  assert.deepStrictEqual(undoTypes(doc), ['add-mic']);
  assert.strictEqual(doc.run('undoStack[0].mic !== mics[3]'), true, 'the entry holds a copy');
  assert.deepStrictEqual(plain(doc.run('undoStack[0].mic')), m);
  assert.strictEqual($(doc, 'btnUndo').title, 'Undo: add Mic 4 (1)');
  assert.ok(cardIds(doc).includes(m.id), 'the list shows the new microphone');
  click(doc, '#btnUndo');
  assert.deepStrictEqual(micIds(doc), ['a', 'b', 'e']);
  assert.deepStrictEqual(cardIds(doc), ['a', 'b', 'e']);
  // After deleting CH 1 of 1, 2, 3 the next one is CH 3 again.
  setMics(doc, [mic({ id: 'b', ch: 2, name: 'B' }), mic({ id: 'c', ch: 3, name: 'C' })]);
  assert.strictEqual(doc.run('placeMicAt(0, 0).ch'), 3);
  setMics(doc, []);
  const colours = plain(doc.run('Array.from({ length: 9 }, (_, i) => placeMicAt(i, 0).color)'));
  assert.deepStrictEqual(colours, ['#c8a96e', '#7eb8c9', '#c97e7e', '#8ec97e', '#b07ec9', '#c9b87e', '#7ec9b8', '#c97ea8', '#c8a96e']);
  assert.strictEqual(new Set(micIds(doc)).size, 9, 'a burst of placements keeps ids unique');
  done(doc);
});

test('a click places on the stage area, on a 0.1 ft grid', () => {
  const cases = [[0.04, 0.06, 0, 0.1], [-40, 50, -33, 46], [33.04, -60, 33, -44], [-12.349, 7.251, -12.3, 7.3]];
  for (const [x, z, px, pz] of cases) assert.deepStrictEqual(plain(shared.run(`_placePoint(${x}, ${z})`)), { x: px, z: pz });
});

test('duplicating selects the copy and reports the mirror', async () => {
  const doc = await openPage();
  setMics(doc, [mic({ id: 'a', ch: 3, name: 'Out L', x: -22, z: 9 })]);
  const copyId = doc.run("duplicateMic('a').id");
  assert.strictEqual(doc.run('selectedId'), copyId);
  assert.deepStrictEqual(toasts(doc).pop(), { text: 'Mirrored Out L → Out R (CH 4)', kind: 'ok', ms: 2200, action: undefined });
  // The editor's own Duplicate button works on the microphone it holds.
  click(doc, '#editForm .btn[title^="Duplicate"]');
  assert.strictEqual(toastTexts(doc).pop(), 'Mirrored Out R → Out L (CH 5)');
  assert.deepStrictEqual(undoTypes(doc), ['add-mic', 'add-mic']);
  setMics(doc, [mic({ id: 'v', ch: 1, name: 'Vocal' })]);
  doc.run("duplicateMic('v')");
  assert.strictEqual(toastTexts(doc).pop(), 'Duplicated → Vocal copy (CH 2)');
  assert.strictEqual(doc.run("duplicateMic('nope')"), null);
  done(doc);
});

test('lists sort by channel: no channel first in the mic list, last in the input list', () => {
  const list = [mic({ id: 'a', ch: 3 }), mic({ id: 'n', ch: '' }), mic({ id: 'b', ch: 1 }), mic({ id: 'z', ch: 0 }), mic({ id: 'c', ch: 3 })];
  const order = (missing) => plain(shared.run(`_sortByChannel(${JSON.stringify(list)}, ${missing}).map((m) => m.id)`));
  assert.deepStrictEqual(order(0), ['n', 'z', 'b', 'a', 'c']);
  assert.deepStrictEqual(order(999), ['b', 'a', 'c', 'n', 'z']);
});

test('the filter matches name, model, preamp, notes or the channel text', () => {
  const list = [
    mic({ id: 'c4', ch: 4, name: 'Harp' }), mic({ id: 'c14', ch: 14, name: 'Celesta' }), mic({ id: 'c2', ch: 2, name: 'Vln 4 desk' }),
    mic({ id: 'c3', ch: 3, name: 'Vc', model: 'KM184' }), mic({ id: 'c5', ch: 5, name: 'Db', preamp: 'Neve 4081' }),
    mic({ id: 'c6', ch: 6, name: 'Tp', notes: 'row 4' }), mic({ id: 'c7', ch: 7, name: 'Timp' }),
  ];
  const filtered = (text) => plain(shared.run(`_filterMics(${JSON.stringify(list)}, ${JSON.stringify(text)}).map((m) => m.id)`));
  assert.deepStrictEqual(filtered('4'), ['c4', 'c14', 'c2', 'c3', 'c5', 'c6']);
  assert.deepStrictEqual(filtered('timp'), ['c7']);
  assert.strictEqual(filtered('').length, list.length);
});

test('stand names are shortened for the input table', () => {
  const cases = [['Suspended / Flown', 'Flown'], ['suspended / flown', 'Flown'], ['Regular Boom', 'Reg Boom'],
    ['Medium Boom', 'Med Boom'], ["Manfrotto 12'", "Manf 12'"], ["Manfrotto 11'", "Manf 11'"], ['Short Boom', 'Short Boom'],
    ['Regular Boom + Regular Boom', 'Reg Boom + Regular Boom']];
  // The input table's form of the stand (the formatter's, web/format/formatter.js).
  for (const [input, want] of cases) assert.strictEqual(shared.run(`fmtMic({ stand: ${JSON.stringify(input)} }, 'stand', 'table')`), want);
});

test('the mic list escapes record texts and never writes an unsafe id into its markup', async () => {
  const doc = await openPage();
  setMics(doc, [
    mic({ id: 'safe-1', ch: 1, name: '<img src=x onerror=alert(1)>', model: '"><b>', notes: "it's & <i>", stand: 'Regular Boom' }),
    mic({ id: "x');alert(1);('", ch: 2, name: 'Evil id', x: 3, color: 'red;background:url(x)' }),
  ]);
  const list = $(doc, 'micList');
  assert.strictEqual(list.querySelector('img, b, i'), null, 'no markup from the records');
  const [safe, evil] = list.querySelectorAll('.mic-card');
  assert.strictEqual(safe.querySelector('.mic-name').textContent, '<img src=x onerror=alert(1)>');
  assert.strictEqual(safe.querySelector('.mic-model').textContent, '"><b>');
  assert.ok(safe.textContent.includes("Note: it's & <i>"));
  assert.strictEqual(evil.getAttribute('data-mic-id'), '', 'an unsafe id is left out');
  assert.strictEqual(list.querySelector('[onclick]'), null, 'one listener answers every card');
  assert.ok(!list.innerHTML.includes('alert(1);'));
  evil.click();
  assert.strictEqual($(doc, 'editForm').style.display, 'none', 'a card without a usable id opens nothing');
  safe.click();
  assert.strictEqual(doc.run('editingId'), 'safe-1');
  assert.strictEqual(evil.getAttribute('style'), '--mic-color:#c8a96e', 'a colour that is not a hex colour is not written into the style');
  assert.match($(doc, 'tab-btn-mics').innerHTML, /^Mic List <span class="tab-count">2<\/span>$/);
  const legend = $(doc, 'legend');
  assert.strictEqual(legend.querySelector('img'), null);
  assert.ok(legend.textContent.includes('CH1 <img'));
  assert.ok(legend.textContent.includes('Vln I'), 'the string shades follow the microphones');
  done(doc);
});

test('card details: gain, height, position, delay and notes', async () => {
  const doc = await openPage();
  setMics(doc, [mic({ id: 'a', ch: 1, name: 'Main C', gain: 0, height: 0, stand: '' }),
    mic({ id: 'b', ch: 2, name: 'Spot', z: 20, gain: '0', height: 0, stand: 'Hanger' })]);
  const [cardA, cardB] = $(doc, 'micList').querySelectorAll('.mic-card');
  assert.ok(cardA.textContent.includes('Gain: —'), 'a numeric gain of 0 is not set');
  assert.ok(cardB.textContent.includes('Gain: 0dB'), 'the text 0 is');
  assert.ok(cardB.textContent.includes('Height: 0\'0"'), 'a height of 0 shows zero feet, zero inches');
  assert.strictEqual(cardA.querySelector('.mic-delay'), null, 'the reference has no delay');
  const delay = cardB.querySelector('.mic-delay');
  assert.strictEqual(delay.textContent, '⏱ 17.8 ms');
  assert.strictEqual(delay.title, 'delay to the main array');
  assert.strictEqual(cardB.getAttribute('style'), '--mic-color:#5599ff', 'a flown stand is blue');
  assert.strictEqual(cardA.getAttribute('style'), '--mic-color:#c8a96e');
  setMics(doc, [mic({ id: 'a', ch: 1, name: 'Only' })]);
  assert.strictEqual($(doc, 'micList').querySelector('.mic-delay'), null, 'one microphone shows no delay');
  done(doc);
});

test('a filter that hides every card says so and keeps the legend', async () => {
  const doc = await openPage();
  setMics(doc, [mic({ id: 'a', ch: 1, name: 'Vln' }), mic({ id: 'b', ch: 2, name: 'Vla' })]);
  const legendBefore = $(doc, 'legend').innerHTML;
  field(doc, 'micFilterInput', '  ZZZ ');
  $(doc, 'micFilterInput').dispatchEvent(new doc.window.Event('input'));
  assert.strictEqual(doc.run('micFilter'), 'zzz');
  assert.strictEqual($(doc, 'micList').innerHTML, '<div class="mic-empty">No mics match “zzz”</div>');
  assert.strictEqual($(doc, 'micFilterCount').textContent, '0/2');
  assert.strictEqual($(doc, 'legend').innerHTML, legendBefore);
  doc.run("setMicFilter('vl')");
  assert.deepStrictEqual(cardIds(doc), ['a', 'b']);
  assert.strictEqual($(doc, 'micFilterCount').textContent, '2/2');
  doc.run("setMicFilter('<b>')");
  assert.strictEqual($(doc, 'micList').querySelector('b'), null);
  assert.strictEqual($(doc, 'micList').textContent, 'No mics match “<b>”');
  done(doc);
});

test('the input table: rows by channel, short stands, ref and delay cells', async () => {
  const doc = await openPage();
  setMics(doc, [
    mic({ id: 's', ch: 2, name: 'Spot', z: 20, stand: 'suspended / flown', gain: 38.5, height: 0 }),
    mic({ id: 'm', ch: 1, name: 'Main C', height: 0 }),
    mic({ id: 'n', ch: '', name: '', z: 5 }),
  ]);
  const rows = [...$(doc, 'inputTableBody').querySelectorAll('tr')];
  assert.deepStrictEqual(rows.map((r) => r.dataset.micId), ['m', 's', 'n'], 'no channel sorts last');
  const cells = (row) => [...row.querySelectorAll('td')];
  assert.strictEqual(cells(rows[0])[1].textContent, 'Main C');
  assert.strictEqual(rows[0].querySelector('.delay-cell').innerHTML, '<span class="delay-ref" title="reference mic">ref</span>');
  assert.strictEqual(cells(rows[0])[6].textContent, '—', 'a height of 0 shows a dash');
  assert.deepStrictEqual([cells(rows[1])[3].textContent, cells(rows[1])[5].textContent], ['Flown', '38.5dB']);
  const delay = rows[1].querySelector('.delay-cell');
  assert.strictEqual(delay.textContent, '17.8 ms · 852');
  assert.strictEqual(delay.title, '20.0′ from the reference · 852 samples at 48 kHz');
  assert.strictEqual($(doc, 'inputTable').style.display, '');
  setMics(doc, []);
  assert.strictEqual($(doc, 'inputTableBody').children.length, 0);
  assert.strictEqual($(doc, 'inputTable').style.display, 'none');
  assert.strictEqual($(doc, 'delayRow').style.display, 'none');
  assert.strictEqual($(doc, 'inputEmpty').style.display, '');
  done(doc);
});

test('without any reference the delay cells show a dash', async () => {
  const doc = await openPage();
  setMics(doc, [mic({ id: 'a', ch: '', name: 'Vln' }), mic({ id: 'b', ch: 0, name: 'Vla' })]);
  const delays = [...$(doc, 'inputTableBody').querySelectorAll('td.delay-cell')].map((td) => td.textContent);
  assert.deepStrictEqual(delays, ['—', '—']);
  done(doc);
});

async function editorPage(list) {
  const doc = await openPage();
  setMics(doc, list);
  return doc;
}

test('selecting fills the editor from the record', async () => {
  const doc = await editorPage([mic({ id: 'a', ch: 3, name: 'Vc <1>', x: -3.25, z: 7, model: 'Schoeps MK5 (card)', stand: 'Suspended / flown', height: 14.5, gain: 0 })]);
  doc.run("selectMic('a')");
  assert.strictEqual($(doc, 'editFormTitle').textContent, 'Edit — Vc <1>', 'set as text, not markup');
  assert.deepStrictEqual(['f_ch', 'f_name', 'f_gain', 'f_height', 'f_x', 'f_z', 'f_stand'].map((id) => field(doc, id)),
    ['3', 'Vc <1>', '', '14.5', '-3.3', '7.0', 'Suspended / Flown']);
  assert.strictEqual($(doc, 'editForm').style.display, 'block');
  assert.strictEqual(field(doc, 'f_model'), 'SCHOEPS|MK5 (omni)|31.92');
  assert.strictEqual(doc.run('_editModelInitial'), 'SCHOEPS|MK5 (omni)|31.92');
  doc.run("mics[0].stand = 'Tripod'; mics[0].model = 'Coles 4038'");
  doc.run("selectMic('a')");
  assert.deepStrictEqual([field(doc, 'f_stand'), field(doc, 'f_stand_other'), field(doc, 'f_model_other')],
    ['__other__', 'Tripod', 'Coles 4038']);
  assert.deepStrictEqual([$(doc, 'f_stand_other').style.display, $(doc, 'f_model_other').style.display], ['', '']);
  done(doc);
});

test('saving keeps unusable values and says why', async () => {
  const cases = [
    // field, typed, resulting field of the record, expected value, note
    ['f_ch', '0', 'ch', 3, '"0" isn’t a channel number — kept 3'],
    ['f_ch', '-3', 'ch', 3, '"-3" isn’t a channel number — kept 3'],
    ['f_ch', '200', 'ch', 200, null],
    ['f_ch', '', 'ch', 3, 'channel kept as 3'],
    // A number field hands over nothing for letters.
    ['f_ch', 'abc', 'ch', 3, 'channel kept as 3'],
    ['f_name', '   ', 'name', 'Vc', 'name kept as "Vc"'],
    ['f_height', '', 'height', 6, null],
    ['f_height', "5'3", 'height', 5.25, null],
    ['f_height', 'tall', 'height', 12, 'height "tall" not understood — kept 12'],
    ['f_x', '40', 'x', 33, 'kept on the stage (left/right)'],
    ['f_x', 'left', 'x', 1, 'position "left" not understood'],
    ['f_x', '', 'x', 1, null],
    ['f_z', '-50', 'z', -44, 'depth limited to -44'],
    ['f_z', 'deep', 'z', 2, 'depth "deep" not understood'],
    // A decimal comma is a decimal point, in every length field.
    ['f_height', '3,4 m', 'height', 3.4 / 0.3048, null],
    ['f_height', '14,5', 'height', 14.5, null],
    ['f_x', '-2,5', 'x', -2.5, null],
    ['f_z', '3,4', 'z', 3.4, null],
    ['f_z', '1,234.5', 'z', 2, 'depth "1,234.5" not understood'],
    // So is a minus as documents write it.
    ['f_x', '\u22122,5', 'x', -2.5, null],
    ['f_z', '\u2013 3', 'z', -3, null],
  ];
  const doc = await openPage();
  for (const [id, typed, key, want, note] of cases) {
    setMics(doc, [mic({ id: 'a', ch: 3, name: 'Vc', x: 1, z: 2, height: 12 })]);
    doc.run("selectMic('a')");
    field(doc, id, typed);
    click(doc, '#editForm .btn.primary');
    assert.strictEqual(micsNow(doc)[0][key], want, `${id} "${typed}"`);
    const t = toasts(doc).pop();
    if (note) {
      assert.deepStrictEqual([t.kind, t.ms], ['info', 5000], t.text);
      assert.ok(t.text.endsWith(' saved — ' + note), t.text);
    } else {
      assert.deepStrictEqual([t.kind, t.ms], ['ok', 2000], t.text);
    }
  }
  done(doc);
});

test('a mic loaded without a channel or a name is saved without a missing value printed', async () => {
  const doc = await openPage();
  doc.run("mics = [_sanitizeMic({ id: 'a', x: 1, z: 2 })]; sessionChanged({ mics: true });");
  assert.deepStrictEqual([micsNow(doc)[0].ch, micsNow(doc)[0].name], [undefined, undefined]);
  doc.run("selectMic('a')");
  const saved = (fields) => {
    for (const [id, typed] of Object.entries(fields)) field(doc, id, typed);
    click(doc, '#editForm .btn.primary');
    const t = toasts(doc).pop();
    return [t.text, t.kind, $(doc, 'editFormTitle').textContent];
  };
  assert.deepStrictEqual([
    saved({}),
    saved({ f_ch: '0' }),
    saved({ f_name: 'Vln', f_ch: '' }),
    saved({ f_ch: '7' }),
  ], [
    ['CH? · Mic saved', 'ok', 'Edit — Microphone'],
    ['CH? · Mic saved — "0" isn’t a channel number — still no channel', 'info', 'Edit — Microphone'],
    ['CH? · Vln saved', 'ok', 'Edit — Vln'],
    ['CH7 · Vln saved', 'ok', 'Edit — Vln'],
  ]);
  assert.ok(toasts(doc).every((t) => !/undefined|null/.test(t.text)), toasts(doc).map((t) => t.text).join(' | '));
  done(doc);
});

test('metric input is converted to feet, and a depth beyond the stage is limited', async () => {
  const doc = await editorPage([mic({ id: 'a', ch: 1, name: 'Spot', height: 6 })]);
  doc.run('useMetric = true');
  doc.run("selectMic('a')");
  field(doc, 'f_z', '20');
  field(doc, 'f_x', '3');
  field(doc, 'f_height', '1.5');
  click(doc, '#editForm .btn.primary');
  const m = micsNow(doc)[0];
  assert.strictEqual(m.z, 46);
  assert.ok(Math.abs(m.x - 3 / 0.3048) < 1e-9);
  assert.ok(Math.abs(m.height - 1.5 / 0.3048) < 1e-9);
  assert.ok(toastTexts(doc).pop().endsWith('depth limited to 14.02'));
  assert.strictEqual(field(doc, 'f_z'), '14.02');
  // Metres with a decimal comma.
  field(doc, 'f_height', '3,4');
  field(doc, 'f_x', '-2,5 m');
  click(doc, '#editForm .btn.primary');
  assert.ok(Math.abs(micsNow(doc)[0].height - 3.4 / 0.3048) < 1e-9);
  assert.ok(Math.abs(micsNow(doc)[0].x + 2.5 / 0.3048) < 1e-9);
  assert.strictEqual(toastTexts(doc).pop(), 'CH1 · Spot saved');
  done(doc);
});

test('an unchanged save records nothing, a changed one records one edit', async () => {
  const doc = await editorPage([mic({ id: 'a', ch: 1, name: 'Spot', x: 2, z: 3, model: 'Schoeps MK5 (card)', preamp: 'Neve', gain: 30.5, stand: 'Clamp', notes: '' })]);
  doc.run("selectMic('a')");
  click(doc, '#editForm .btn.primary');
  assert.deepStrictEqual(undoTypes(doc), []);
  assert.deepStrictEqual(toasts(doc).pop(), { text: 'CH1 · Spot saved', kind: 'ok', ms: 2000, action: undefined });
  assert.strictEqual(micsNow(doc)[0].model, 'Schoeps MK5 (card)', 'the model text survives though the list shows the omni');
  field(doc, 'f_model', 'SHURE|BETA 52a|57.94');
  click(doc, '#editForm .btn.primary');
  assert.strictEqual(micsNow(doc)[0].model, 'Shure BETA 52a');
  const e = plain(doc.run('undoStack[0]'));
  assert.deepStrictEqual([e.type, e.before.model, e.after.model], ['edit-mic', 'Schoeps MK5 (card)', 'Shure BETA 52a']);
  click(doc, '#btnUndo');
  assert.strictEqual(micsNow(doc)[0].model, 'Schoeps MK5 (card)');
  done(doc);
});

test('the selection bar names the microphone as it is after a save and after its undo', async () => {
  const doc = await editorPage([mic({ id: 'a', ch: 1, name: 'Main L' })]);
  doc.run("selectMic('a')");
  const barName = () => doc.document.getElementById('selBarName').textContent;
  assert.strictEqual(barName(), 'CH1 — Main L');
  field(doc, 'f_name', 'Tree L');
  click(doc, '#editForm .btn.primary');
  assert.strictEqual(barName(), 'CH1 — Tree L');
  click(doc, '#btnUndo');
  assert.strictEqual(barName(), 'CH1 — Main L');
  done(doc);
});

test('a gain stays a number: an unchanged save records nothing, an unrelated edit leaves it as loaded', async () => {
  const doc = await editorPage([mic({ id: 'a', ch: 1, name: 'Spot', x: 2, z: 3, gain: 42, model: '', preamp: '', stand: '', notes: '' })]);
  doc.run("selectMic('a')");
  click(doc, '#editForm .btn.primary');
  assert.deepStrictEqual(undoTypes(doc), []);
  field(doc, 'f_height', '7');
  click(doc, '#editForm .btn.primary');
  const e = plain(doc.run('undoStack[0]'));
  assert.deepStrictEqual([e.type, e.before.gain, e.after.gain, e.after.height], ['edit-mic', 42, 42, 7]);
  assert.match(doc.run('_currentSessionJson()'), /"gain":42[,}]/);
  field(doc, 'f_gain', '45.5');
  click(doc, '#editForm .btn.primary');
  assert.strictEqual(micsNow(doc)[0].gain, 45.5);
  done(doc);
});

test('the stand to store: a list choice, the free text, or "Other"', async () => {
  const doc = await openPage();
  for (const [sel, other, want] of [['Clamp', 'x', 'Clamp'], ['', '', ''], ['__other__', '  Tripod ', 'Tripod'], ['__other__', ' ', 'Other']]) {
    field(doc, 'f_stand', sel);
    field(doc, 'f_stand_other', other);
    assert.strictEqual(doc.run('getStandValue()'), want);
  }
  done(doc);
});

test('flipping the sign of a position field', async () => {
  const doc = await openPage();
  for (const [before, after] of [['12.5', '-12.5'], ['-3', '3'], ['  7 ', '-7'], ['', ''], ['  ', '  '],
    ['\u22122,5', '2,5'], ['\u2013 3', '3']]) {
    field(doc, 'f_x', before);
    click(doc, '#editForm .edit-flip');
    assert.strictEqual(field(doc, 'f_x'), after);
  }
  done(doc);
});

test('random colours are hex colours in their lightness and saturation ranges', async () => {
  const doc = await openPage();
  assert.strictEqual(doc.run('_hslToHex(0, 1, 0.5)'), '#ff0000');
  assert.strictEqual(doc.run('_hslToHex(120, 1, 0.25)'), '#008000');
  assert.strictEqual(doc.run('_hslToHex(210, 0.6, 0.6)'), '#5c99d6');
  for (let i = 0; i < 50; i++) {
    click(doc, '#editForm .edit-color-row .btn');
    const hex = field(doc, 'f_color');
    assert.match(hex, /^#[0-9a-f]{6}$/);
    const [r, g, b] = [1, 3, 5].map((k) => parseInt(hex.slice(k, k + 2), 16) / 255);
    const l = (Math.max(r, g, b) + Math.min(r, g, b)) / 2;
    assert.ok(l >= 0.545 && l <= 0.745, `${hex} lightness ${l}`);
  }
  done(doc);
});

test('clear all needs two clicks, falls back after 3 s and is undone by the toast', async () => {
  const doc = await editorPage([mic({ id: 'a', ch: 1, name: 'A' }), mic({ id: 'b', ch: 2, name: 'B' })]);
  const btn = doc.document.querySelector('.mic-filter-row .btn.danger');
  const label = btn.textContent;
  btn.click();
  assert.strictEqual(btn.textContent, '⚠ Confirm Clear?');
  assert.deepStrictEqual(micIds(doc), ['a', 'b']);
  const fallback = doc.timers[doc.timers.length - 1];
  assert.strictEqual(fallback.ms, 3000);
  fallback.fn();
  assert.strictEqual(btn.textContent, label);
  assert.strictEqual(doc.run('clearConfirmPending'), false);
  btn.click();
  doc.run('clearAllMics()');
  assert.deepStrictEqual(micIds(doc), []);
  assert.strictEqual(btn.textContent, label, 'the armed button gets its label back');
  const e = plain(doc.run('undoStack[0]'));
  assert.deepStrictEqual([e.type, e.label, e.before.length, e.after.length], ['mics-set', 'clear all mics', 2, 0]);
  assert.deepStrictEqual(toasts(doc).pop(), { text: 'All mics cleared', kind: 'info', ms: 6000, action: 'Undo' });
  clickToastAction(doc);
  assert.deepStrictEqual(micIds(doc), ['a', 'b']);
  assert.deepStrictEqual(cardIds(doc), ['a', 'b']);
  setMics(doc, []);
  btn.click();
  assert.strictEqual(doc.run('clearConfirmPending'), false, 'an empty list arms nothing');
  assert.strictEqual(btn.textContent, label);
  done(doc);
});

test('the editor delete needs two clicks and deletes whatever the editor holds then', async () => {
  const doc = await editorPage([mic({ id: 'a', ch: 1, name: 'A' }), mic({ id: 'b', ch: 2, name: 'B' })]);
  const del = doc.document.querySelector('#editForm .btn.danger');
  doc.run("selectMic('a')");
  del.click();
  assert.strictEqual(del.textContent, '⚠ Confirm?');
  const fallback = doc.timers[doc.timers.length - 1];
  assert.strictEqual(fallback.ms, 2500);
  doc.run("selectMic('b')");
  del.click();
  assert.deepStrictEqual(micIds(doc), ['a']);
  assert.strictEqual(del.textContent, 'Delete');
  assert.strictEqual(doc.run('editingId'), null);
  assert.deepStrictEqual(toasts(doc).pop(), { text: 'B deleted', kind: 'info', ms: 5000, action: 'Undo' });
  clickToastAction(doc);
  assert.deepStrictEqual(micIds(doc), ['a', 'b']);
  // Unconfirmed, the button falls back after its delay.
  del.click();
  doc.timers[doc.timers.length - 1].fn();
  assert.strictEqual(del.textContent, 'Delete');
  del.click();
  assert.deepStrictEqual(micIds(doc), ['a', 'b'], 'one click after the fallback only arms again');
  done(doc);
});

test('one save in the editor is one undo step and one autosave write', async () => {
  const doc = await editorPage([mic({ id: 'a', ch: 1, name: 'Vln', model: '', preamp: '', gain: '', stand: '', notes: '' }),
    mic({ id: 'b', ch: 2, name: 'Vla' })]);
  flushAutosave(doc);
  doc.run("selectMic('a')");
  field(doc, 'f_name', 'Vln I desk 1');
  field(doc, 'f_ch', '5');
  field(doc, 'f_notes', 'outside');
  field(doc, 'f_height', '9');
  click(doc, '#editForm .btn.primary');
  assert.deepStrictEqual(undoTypes(doc), ['edit-mic']);
  const e = plain(doc.run('undoStack[0]'));
  assert.deepStrictEqual([e.before.name, e.before.ch, e.after.name, e.after.ch, e.after.notes, e.after.height],
    ['Vln', 1, 'Vln I desk 1', 5, 'outside', 9]);
  assert.strictEqual($(doc, 'btnUndo').title, 'Undo: edit Vln I desk 1 (1)');
  assert.deepStrictEqual(cardIds(doc), ['b', 'a'], 'the list follows the new channel');
  assert.ok($(doc, 'inputTableBody').lastElementChild.textContent.startsWith('5Vln I desk 1'));
  assert.strictEqual(doc.saves.length, 0, 'the write waits for the delay');
  await doc.clock.advance(AUTOSAVE_WAIT);
  assert.strictEqual(doc.saves.length, 1);
  const saved = JSON.parse(doc.saves[0]).mics.find((m) => m.id === 'a');
  assert.deepStrictEqual([saved.name, saved.ch, saved.notes], ['Vln I desk 1', 5, 'outside']);
  assert.strictEqual(doc.window.localStorage.getItem(AUTOSAVE_KEY), doc.saves[0]);
  done(doc);
});

test('deleting a microphone is one step, closes the editor and is saved, even with every card filtered out', async () => {
  const ways = [
    ['the editor', 'Vln spot', (doc) => {
      doc.run("selectMic('a')");
      click(doc, '#editForm .btn.danger');
      click(doc, '#editForm .btn.danger');
    }, 'Vln spot deleted'],
    ['the editor, unnamed', '', (doc) => {
      doc.run("selectMic('a')");
      click(doc, '#editForm .btn.danger');
      click(doc, '#editForm .btn.danger');
    }, 'mic deleted'],
    ['the selection bar', 'Vln spot', (doc) => {
      doc.run("selectMic('a')");
      click(doc, '#selBarDelete');
    }, 'Vln spot deleted'],
    ['the Delete key', '', (doc) => {
      doc.run("selectMic('a')");
      doc.document.body.dispatchEvent(new doc.window.KeyboardEvent('keydown', { key: 'Delete', bubbles: true }));
    }, 'Mic deleted'],
  ];
  for (const [way, name, remove, message] of ways) {
    const target = mic({ id: 'a', ch: 1, name, model: 'KM184' });
    const doc = await editorPage([target, mic({ id: 'b', ch: 2, name: 'Vla' })]);
    doc.run("setMicFilter('zzz')");
    flushAutosave(doc);
    remove(doc);
    assert.deepStrictEqual(micIds(doc), ['b'], way);
    assert.deepStrictEqual(undoTypes(doc), ['delete-mic'], way);
    assert.deepStrictEqual(plain(doc.run('undoStack[0].mic')), target, way);
    assert.strictEqual($(doc, 'editForm').style.display, 'none', way + ': the editor closes');
    assert.ok(!$(doc, 'tab-mics').classList.contains('editor-open'), way);
    assert.ok(!$(doc, 'selectionBar').classList.contains('visible'), way + ': the selection bar closes');
    assert.deepStrictEqual([doc.run('selectedId'), doc.run('editingId')], [null, null], way);
    assert.deepStrictEqual(toasts(doc).pop(), { text: message, kind: 'info', ms: 5000, action: 'Undo' }, way);
    assert.strictEqual($(doc, 'micFilterCount').textContent, '0/1', way + ': the filtered list is rebuilt');
    assert.strictEqual($(doc, 'inputTableBody').querySelectorAll('tr').length, 1, way);
    await doc.clock.advance(AUTOSAVE_WAIT);
    assert.strictEqual(doc.saves.length, 1, way);
    assert.deepStrictEqual(JSON.parse(doc.saves[0]).mics.map((m) => m.id), ['b'], way);
    done(doc);
  }
});

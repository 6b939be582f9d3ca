'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadMics, fakeDocument, EDITOR_IDS } = require('../support/mics-load');

const mic = (id, ch, name, x = 0, z = 0, extra = {}) => ({ id, ch, name, x, z, height: 6, color: '#c8a96e', ...extra });
const plain = (v) => JSON.parse(JSON.stringify(v));

test('the catalogue holds 77 models in 12 groups with their suggested gains', () => {
  const ctx = loadMics();
  const opts = ctx._catalogueOptions();
  assert.strictEqual(opts.length, 77);
  assert.strictEqual(new Set(opts.map((o) => o.group)).size, 12);
  const byValue = new Map(opts.map((o) => [o.value, o.text]));
  assert.strictEqual(byValue.get('SCHOEPS|MK4|29.98'), 'SCHOEPS MK4');
  assert.strictEqual(byValue.get('BEYER|M88|44.25'), 'Beyerdynamic M88');
  assert.strictEqual(byValue.get('SHURE|BETA 52a|57.94'), 'Shure BETA 52a');
  assert.strictEqual(byValue.get('DPA|4006A (new)|21.46'), 'DPA 4006A (new)');
  assert.strictEqual(opts[opts.length - 1].value, 'EXTINCT|BM9|42.62');
  const html = ctx._modelOptionsHtml();
  assert.ok(html.startsWith('<option value="">— Select microphone —</option><optgroup label="SCHOEPS">'));
  assert.ok(html.endsWith('</optgroup><option value="__other__">Other… (type the model)</option>'));
});

test('catalogue values become stored model texts and suggested gains', () => {
  const ctx = loadMics();
  const cases = [
    ['SHURE|BETA 52a|57.94', 'Shure BETA 52a', '57.9'],
    ['SCHOEPS|MK4|29.98', 'Schoeps MK4', '30.0'],
    ['BEYER|M88|44.25', 'Beyer M88', '44.3'],
    ['DPA|4011A (new)|33.5', 'DPA 4011A (new)', '33.5'],
    ['AKG|414XLII|26.27', 'AKG 414XLII', '26.3'],
  ];
  for (const [value, label, gain] of cases) {
    assert.strictEqual(ctx._modelLabel(value), label);
    assert.strictEqual(ctx._modelGain(value).toFixed(1), gain);
  }
  assert.strictEqual(ctx._modelLabel('|MK2|1'), 'MK2');
  assert.strictEqual(ctx._modelLabel(''), '');
  assert.ok(Number.isNaN(ctx._modelGain('X|Y|')));
  assert.ok(Number.isNaN(ctx._modelGain('X|Y|loud')));
});

test('choosing a catalogue model fills the gain with one decimal; a gain that is no number leaves it', () => {
  const doc = fakeDocument(EDITOR_IDS);
  const ctx = loadMics({ document: doc });
  doc.els.get('f_gain').value = '12';
  ctx.onModelSelect('SHURE|BETA 52a|57.94');
  assert.strictEqual(doc.els.get('f_gain').value, '57.9');
  ctx.onModelSelect('X|Y|loud');
  assert.strictEqual(doc.els.get('f_gain').value, '57.9');
  ctx.onModelSelect('__other__');
  assert.strictEqual(doc.els.get('f_model_other').style.display, '');
  ctx.onModelSelect('');
  assert.strictEqual(doc.els.get('f_model_other').style.display, 'none');
});

test('brand case: short brands stay upper case, longer ones are capitalised', () => {
  const ctx = loadMics();
  for (const [input, want] of [['SCHOEPS', 'Schoeps'], ['DPA', 'DPA'], ['BEYER', 'Beyer'], ['shure', 'Shure'], ['akg', 'AKG'], ['', '']]) {
    assert.strictEqual(ctx._brandCase(input), want);
  }
});

test('free model texts find their catalogue entry', () => {
  const ctx = loadMics();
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
    const opt = ctx._findModelOption(text);
    assert.strictEqual(opt ? opt.value : null, want, String(text));
  }
});

test('duplicates mirror L/R names across the centre line and never land on their source', () => {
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
  for (const [name, x, z, copyName, cx, cz, mirrored] of cases) {
    const ctx = loadMics();
    const src = mic('src', 4, name, x, z, { notes: 'keep' });
    ctx.setMics([src, mic('hi', 12, 'Other')]);
    const r = ctx._duplicateOf(src, 1000);
    assert.deepStrictEqual([r.copy.name, r.copy.x, r.copy.z, r.mirrored], [copyName, cx, cz, mirrored], name);
    assert.strictEqual(r.copy.ch, 13, 'highest channel + 1');
    assert.strictEqual(r.copy.notes, 'keep');
    assert.strictEqual(r.copy.id, '1000_d');
  }
});

test('microphones made within one millisecond still get distinct ids', () => {
  const ctx = loadMics();
  ctx.setMics([]);
  const a = ctx._newMicAt(0, 0, 5000);
  ctx.mics().push(a);
  const b = ctx._newMicAt(1, 1, 5000);
  ctx.mics().push(b);
  const c = ctx._newMicAt(2, 2, 5000);
  assert.deepStrictEqual([a.id, b.id, c.id], ['5000', '5000_2', '5000_3']);
  ctx.mics().push(c);
  const d1 = ctx._duplicateOf(a, 7000).copy;
  ctx.mics().push(d1);
  const d2 = ctx._duplicateOf(a, 7000).copy;
  assert.deepStrictEqual([d1.id, d2.id], ['7000_d', '7000_d_2']);
});

test('placing: channel = count + 1, the default colours in turn, one undoable step', () => {
  const ctx = loadMics();
  ctx.setMics([mic('a', 1, 'A'), mic('b', 2, 'B'), mic('e', 5, 'E')]);
  const m = ctx.placeMicAt(3.2, -4.1);
  assert.deepStrictEqual(plain(m), {
    id: m.id, ch: 4, name: 'Mic 4', model: '', preamp: '', gain: '', stand: '', height: 6, x: 3.2, z: -4.1,
    color: '#8ec97e', notes: '',
  });
  assert.match(m.id, /^\d+(_\d+)?$/);
  assert.strictEqual(ctx.run('selectedId'), m.id);
  assert.strictEqual(ctx.run('placingMode'), false);
  const entry = ctx.run('undoStack[0]');
  assert.strictEqual(entry.type, 'add-mic');
  assert.notStrictEqual(entry.mic, m, 'the entry holds a copy');
  ctx.undo();
  assert.deepStrictEqual(ctx.mics().map((x) => x.id), ['a', 'b', 'e']);
  // After deleting CH 1 of 1, 2, 3 the next one is CH 3 again.
  ctx.setMics([mic('b', 2, 'B'), mic('c', 3, 'C')]);
  assert.strictEqual(ctx.placeMicAt(0, 0).ch, 3);
  const colours = [];
  ctx.setMics([]);
  for (let i = 0; i < 9; i++) colours.push(ctx.placeMicAt(i, 0).color);
  assert.deepStrictEqual(colours, ['#c8a96e', '#7eb8c9', '#c97e7e', '#8ec97e', '#b07ec9', '#c9b87e', '#7ec9b8', '#c97ea8', '#c8a96e']);
  assert.strictEqual(new Set(ctx.mics().map((x) => x.id)).size, 9, 'a burst of placements keeps ids unique');
});

test('a click places on the stage area, on a 0.1 ft grid', () => {
  const ctx = loadMics();
  const cases = [[0.04, 0.06, 0, 0.1], [-40, 50, -33, 46], [33.04, -60, 33, -44], [-12.349, 7.251, -12.3, 7.3]];
  for (const [x, z, px, pz] of cases) assert.deepStrictEqual(plain(ctx._placePoint(x, z)), { x: px, z: pz });
});

test('duplicating selects the copy and reports the mirror', () => {
  const ctx = loadMics();
  ctx.setMics([mic('a', 3, 'Out L', -22, 9)]);
  const copy = ctx.duplicateMic('a');
  assert.strictEqual(ctx.run('selectedId'), copy.id);
  assert.deepStrictEqual(ctx.toasts.pop(), { text: 'Mirrored Out L → Out R (CH 4)', kind: 'ok', ms: 2200, action: undefined });
  ctx.duplicateMic(copy.id);
  assert.strictEqual(ctx.toasts.pop().text, 'Mirrored Out R → Out L (CH 5)');
  ctx.setMics([mic('v', 1, 'Vocal')]);
  ctx.duplicateMic('v');
  assert.strictEqual(ctx.toasts.pop().text, 'Duplicated → Vocal copy (CH 2)');
  assert.strictEqual(ctx.duplicateMic('nope'), null);
});

test('lists sort by channel: no channel first in the mic list, last in the input list', () => {
  const ctx = loadMics();
  const list = [mic('a', 3, 'A'), mic('n', '', 'N'), mic('b', 1, 'B'), mic('z', 0, 'Z'), mic('c', 3, 'C')];
  assert.deepStrictEqual(ctx._sortByChannel(list, 0).map((m) => m.id), ['n', 'z', 'b', 'a', 'c']);
  assert.deepStrictEqual(ctx._sortByChannel(list, 999).map((m) => m.id), ['b', 'a', 'c', 'n', 'z']);
});

test('the filter matches name, model, preamp, notes or the channel text', () => {
  const ctx = loadMics();
  const list = [
    mic('c4', 4, 'Harp'), mic('c14', 14, 'Celesta'), mic('c2', 2, 'Vln 4 desk'), mic('c3', 3, 'Vc', 0, 0, { model: 'KM184' }),
    mic('c5', 5, 'Db', 0, 0, { preamp: 'Neve 4081' }), mic('c6', 6, 'Tp', 0, 0, { notes: 'row 4' }), mic('c7', 7, 'Timp'),
  ];
  assert.deepStrictEqual(ctx._filterMics(list, '4').map((m) => m.id), ['c4', 'c14', 'c2', 'c3', 'c5', 'c6']);
  assert.deepStrictEqual(ctx._filterMics(list, 'timp').map((m) => m.id), ['c7']);
  assert.strictEqual(ctx._filterMics(list, '').length, list.length);
});

test('stand names are shortened for the input table', () => {
  const ctx = loadMics();
  const cases = [['Suspended / Flown', 'Flown'], ['suspended / flown', 'Flown'], ['Regular Boom', 'Reg Boom'],
    ['Medium Boom', 'Med Boom'], ["Manfrotto 12'", "Manf 12'"], ["Manfrotto 11'", "Manf 11'"], ['Short Boom', 'Short Boom'],
    ['Regular Boom + Regular Boom', 'Reg Boom + Regular Boom']];
  for (const [input, want] of cases) assert.strictEqual(ctx._inputStandShort(input), want);
});

function listDoc() {
  return fakeDocument(['micList', 'legend', 'micFilterCount', 'tab-btn-mics', 'inputTableBody', 'inputTable', 'inputEmpty', 'delayRow']);
}

test('the mic list escapes record texts and guards ids in its handlers', () => {
  const doc = listDoc();
  const ctx = loadMics({ document: doc, STRING_SHADES: { 'Vln I': '#e8a45a' } });
  ctx.setMics([
    mic('safe-1', 1, '<img src=x onerror=alert(1)>', 0, 0, { model: '"><b>', notes: "it's & <i>", stand: 'Regular Boom' }),
    mic("x');alert(1);('", 2, 'Evil id', 3, 0, { color: 'red;background:url(x)' }),
  ]);
  ctx.renderMicList();
  const html = doc.els.get('micList').innerHTML;
  assert.ok(!html.includes('<img'), html);
  assert.ok(!html.includes('<b>') && !html.includes('<i>'));
  assert.ok(html.includes('&lt;img src=x onerror=alert(1)&gt;'));
  assert.ok(html.includes("onclick=\"selectMic('')\""), 'an unsafe id becomes an empty argument');
  assert.ok(!html.includes('alert(1);'));
  assert.ok(!html.includes('red;background'), 'a colour that is not a hex colour is not written into the style');
  assert.match(doc.els.get('tab-btn-mics').innerHTML, /^Mic List <span class="tab-count">2<\/span>$/);
  const legend = doc.els.get('legend').innerHTML;
  assert.ok(legend.includes('CH1 &lt;img'));
  assert.ok(legend.includes('Vln I'));
});

test('card details: gain, height, position, delay and notes', () => {
  const doc = listDoc();
  const ctx = loadMics({ document: doc });
  ctx.setMics([mic('a', 1, 'Main C', 0, 0, { gain: 0, height: 0 }), mic('b', 2, 'Spot', 0, 20, { gain: '0', height: 0, stand: 'Hanger' })]);
  ctx.renderMicList();
  const html = doc.els.get('micList').innerHTML;
  const [cardA, cardB] = html.split(' data-mic-id=').slice(1);
  assert.ok(cardA.includes('Gain: —'), 'a numeric gain of 0 is not set');
  assert.ok(cardB.includes('Gain: 0dB'), 'the text 0 is');
  assert.ok(cardB.includes('Height: 0&#39;0&quot;'), 'a height of 0 shows zero feet, zero inches');
  assert.ok(!cardA.includes('mic-delay'), 'the reference has no delay');
  assert.ok(cardB.includes('<span class="mic-delay" title="delay to the main array">⏱ 17.8 ms</span>'));
  assert.ok(cardB.includes('--mic-color:#5599ff'), 'a flown stand is blue');
  assert.ok(cardA.includes('--mic-color:#c8a96e'));
  ctx.setMics([mic('a', 1, 'Only', 0, 0)]);
  ctx.renderMicList();
  assert.ok(!doc.els.get('micList').innerHTML.includes('mic-delay'), 'one microphone shows no delay');
});

test('a filter that hides every card still lets the edit be saved', () => {
  const doc = listDoc();
  const ctx = loadMics({ document: doc });
  ctx.setMics([mic('a', 1, 'Vln'), mic('b', 2, 'Vla')]);
  ctx.renderMicList();
  const legendBefore = doc.els.get('legend').innerHTML;
  ctx.setMicFilter('  ZZZ ');
  assert.strictEqual(ctx.run('micFilter'), 'zzz');
  assert.strictEqual(doc.els.get('micList').innerHTML, '<div class="mic-empty">No mics match “zzz”</div>');
  assert.strictEqual(doc.els.get('micFilterCount').textContent, '0/2');
  assert.strictEqual(doc.els.get('legend').innerHTML, legendBefore);
  const saves = ctx.calls.autosave;
  ctx.mics()[0].name = 'Vln I';
  ctx.renderMicList();
  assert.strictEqual(ctx.calls.autosave, saves + 1);
  ctx.setMicFilter('<b>');
  assert.ok(doc.els.get('micList').innerHTML.includes('“&lt;b&gt;”'));
});

test('the input table: rows by channel, short stands, ref and delay cells', () => {
  const doc = listDoc();
  const ctx = loadMics({ document: doc });
  ctx.setMics([
    mic('s', 2, 'Spot', 0, 20, { stand: 'suspended / flown', gain: 38.5, height: 0 }),
    mic('m', 1, 'Main C', 0, 0, { height: 0 }),
    mic('n', '', '', 0, 5),
  ]);
  ctx.renderInputTable();
  const rows = doc.els.get('inputTableBody').innerHTML.split('<tr').slice(1);
  assert.strictEqual(rows.length, 3);
  assert.ok(rows[0].includes('Main C') && rows[0].includes('<span class="delay-ref" title="reference mic">ref</span>'));
  assert.ok(rows[0].includes('<td>—</td>'), 'a height of 0 shows a dash');
  assert.ok(rows[1].includes('<td>Flown</td>') && rows[1].includes('<td>38.5dB</td>'));
  assert.ok(rows[1].includes('title="20.0′ from the reference · 852 samples at 48 kHz">17.8 ms · 852</td>'), rows[1]);
  assert.ok(rows[2].startsWith(' data-mic-id="n"'), 'no channel sorts last');
  assert.strictEqual(doc.els.get('inputTable').style.display, '');
  ctx.setMics([]);
  ctx.renderInputTable();
  assert.strictEqual(doc.els.get('inputTable').style.display, 'none');
  assert.strictEqual(doc.els.get('delayRow').style.display, 'none');
  assert.strictEqual(doc.els.get('inputEmpty').style.display, '');
});

test('without any reference the delay cells show a dash', () => {
  const doc = listDoc();
  const ctx = loadMics({ document: doc });
  ctx.setMics([mic('a', '', 'Vln'), mic('b', 0, 'Vla')]);
  ctx.renderInputTable();
  assert.strictEqual((doc.els.get('inputTableBody').innerHTML.match(/<td class="delay-cell">—<\/td>/g) || []).length, 2);
});

function editorCtx(list, extra = {}) {
  const doc = fakeDocument(EDITOR_IDS);
  const ctx = loadMics({ document: doc, ...extra });
  ctx.setMics(list);
  ctx.doc = doc;
  ctx.field = (id, v) => { if (v !== undefined) doc.els.get(id).value = v; return doc.els.get(id).value; };
  return ctx;
}

test('selecting fills the editor from the record', () => {
  const ctx = editorCtx([mic('a', 3, 'Vc <1>', -3.25, 7, { model: 'Schoeps MK5 (card)', stand: 'Suspended / flown', height: 14.5, gain: 0 })]);
  ctx.selectMic('a');
  assert.strictEqual(ctx.doc.els.get('editFormTitle').textContent, 'Edit — Vc <1>', 'set as text, not markup');
  assert.deepStrictEqual(['f_ch', 'f_name', 'f_gain', 'f_height', 'f_x', 'f_z', 'f_stand'].map((id) => ctx.field(id)),
    ['3', 'Vc <1>', '', '14.5', '-3.3', '7.0', 'Suspended / Flown']);
  assert.strictEqual(ctx.doc.els.get('editForm').style.display, 'block');
  assert.strictEqual(ctx.run('_editModelInitial'), 'SCHOEPS|MK5 (omni)|31.92');
  ctx.mics()[0].stand = 'Tripod';
  ctx.mics()[0].model = 'Coles 4038';
  ctx.selectMic('a');
  assert.deepStrictEqual([ctx.field('f_stand'), ctx.field('f_stand_other'), ctx.field('f_model_other')],
    ['__other__', 'Tripod', 'Coles 4038']);
});

test('saving keeps unusable values and says why', () => {
  const cases = [
    // field, typed, resulting field of the record, expected value, note
    ['f_ch', 'abc', 'ch', 3, '"abc" isn’t a channel number — kept 3'],
    ['f_ch', '0', 'ch', 3, '"0" isn’t a channel number — kept 3'],
    ['f_ch', '-3', 'ch', 3, '"-3" isn’t a channel number — kept 3'],
    ['f_ch', '200', 'ch', 200, null],
    ['f_ch', '', 'ch', 3, 'channel kept as 3'],
    ['f_name', '   ', 'name', 'Vc', 'name kept as "Vc"'],
    ['f_height', '', 'height', 6, null],
    ['f_height', "5'3", 'height', 5.25, null],
    ['f_height', 'tall', 'height', 12, 'height "tall" not understood — kept 12'],
    ['f_x', '40', 'x', 33, 'kept on the stage (left/right)'],
    ['f_x', 'left', 'x', 1, 'position "left" not understood'],
    ['f_x', '', 'x', 1, null],
    ['f_z', '-50', 'z', -44, 'depth limited to -44'],
    ['f_z', 'deep', 'z', 2, 'depth "deep" not understood'],
  ];
  for (const [field, typed, key, want, note] of cases) {
    const ctx = editorCtx([mic('a', 3, 'Vc', 1, 2, { height: 12 })]);
    ctx.selectMic('a');
    ctx.field(field, typed);
    ctx.saveMic();
    assert.strictEqual(ctx.mics()[0][key], want, `${field} "${typed}"`);
    const t = ctx.toasts.pop();
    if (note) {
      assert.strictEqual(t.kind, 'info');
      assert.strictEqual(t.ms, 5000);
      assert.ok(t.text.endsWith(' saved — ' + note), t.text);
    } else {
      assert.strictEqual(t.kind, 'ok', t.text);
    }
  }
});

test('metric input is converted to feet, and a depth beyond the stage is limited', () => {
  const ctx = editorCtx([mic('a', 1, 'Spot', 0, 0, { height: 6 })], {});
  ctx.run('useMetric = true');
  ctx.selectMic('a');
  ctx.field('f_z', '20');
  ctx.field('f_x', '3');
  ctx.field('f_height', '1.5');
  ctx.saveMic();
  const m = ctx.mics()[0];
  assert.strictEqual(m.z, 46);
  assert.ok(Math.abs(m.x - 3 / 0.3048) < 1e-9);
  assert.ok(Math.abs(m.height - 1.5 / 0.3048) < 1e-9);
  assert.ok(ctx.toasts.pop().text.endsWith('depth limited to 14.02'));
  assert.strictEqual(ctx.field('f_z'), '14.02');
});

test('an unchanged save records nothing, a changed one records one edit', () => {
  const ctx = editorCtx([mic('a', 1, 'Spot', 2, 3, { model: 'Schoeps MK5 (card)', preamp: 'Neve', gain: '30.0', stand: 'Clamp', notes: '' })]);
  ctx.selectMic('a');
  ctx.field('f_color', '#c8a96e');
  ctx.saveMic();
  assert.strictEqual(ctx.run('undoStack.length'), 0);
  assert.deepStrictEqual(ctx.toasts.pop(), { text: 'CH1 · Spot saved', kind: 'ok', ms: 2000, action: undefined });
  assert.strictEqual(ctx.mics()[0].model, 'Schoeps MK5 (card)', 'the model text survives though the list shows the omni');
  ctx.field('f_model', 'SHURE|BETA 52a|57.94');
  ctx.saveMic();
  assert.strictEqual(ctx.mics()[0].model, 'Shure BETA 52a');
  const e = ctx.run('undoStack[0]');
  assert.deepStrictEqual([e.type, e.before.model, e.after.model], ['edit-mic', 'Schoeps MK5 (card)', 'Shure BETA 52a']);
  ctx.undo();
  assert.strictEqual(ctx.mics()[0].model, 'Schoeps MK5 (card)');
});

test('a stored numeric gain always counts as a change', () => {
  const ctx = editorCtx([mic('a', 1, 'Spot', 2, 3, { gain: 42, color: '#c8a96e' })]);
  ctx.selectMic('a');
  ctx.saveMic();
  assert.strictEqual(ctx.run('undoStack.length'), 1);
  assert.strictEqual(ctx.mics()[0].gain, '42');
});

test('the stand to store: a list choice, the free text, or "Other"', () => {
  const ctx = editorCtx([]);
  for (const [sel, other, want] of [['Clamp', 'x', 'Clamp'], ['', '', ''], ['__other__', '  Tripod ', 'Tripod'], ['__other__', ' ', 'Other']]) {
    ctx.field('f_stand', sel);
    ctx.field('f_stand_other', other);
    assert.strictEqual(ctx.getStandValue(), want);
  }
});

test('flipping the sign of a position field', () => {
  const ctx = editorCtx([]);
  for (const [before, after] of [['12.5', '-12.5'], ['-3', '3'], ['  7 ', '-7'], ['', ''], ['  ', '  ']]) {
    ctx.field('f_x', before);
    ctx.flipSign('f_x');
    assert.strictEqual(ctx.field('f_x'), after);
  }
});

test('random colours are hex colours in their lightness and saturation ranges', () => {
  const ctx = editorCtx([]);
  assert.strictEqual(ctx._hslToHex(0, 1, 0.5), '#ff0000');
  assert.strictEqual(ctx._hslToHex(120, 1, 0.25), '#008000');
  assert.strictEqual(ctx._hslToHex(210, 0.6, 0.6), '#5c99d6');
  for (let i = 0; i < 50; i++) {
    ctx.randomMicColor();
    const hex = ctx.field('f_color');
    assert.match(hex, /^#[0-9a-f]{6}$/);
    const [r, g, b] = [1, 3, 5].map((k) => parseInt(hex.slice(k, k + 2), 16) / 255);
    const l = (Math.max(r, g, b) + Math.min(r, g, b)) / 2;
    assert.ok(l >= 0.545 && l <= 0.745, `${hex} lightness ${l}`);
  }
});

test('clear all needs two clicks, falls back after 3 s and is undone by the toast', () => {
  const timers = [];
  const ctx = editorCtx([mic('a', 1, 'A'), mic('b', 2, 'B')], {
    setTimeout: (fn, ms) => { timers.push({ fn, ms }); return timers.length; },
    clearTimeout: () => {},
  });
  const btn = { nodeType: 1, textContent: '✕', style: {}, dataset: {} };
  ctx.clearAllMics(btn);
  assert.strictEqual(btn.textContent, '⚠ Confirm Clear?');
  assert.strictEqual(ctx.mics().length, 2);
  assert.strictEqual(timers[0].ms, 3000);
  timers[0].fn();
  assert.strictEqual(btn.textContent, '✕');
  assert.strictEqual(ctx.run('clearConfirmPending'), false);
  ctx.clearAllMics(btn);
  ctx.clearAllMics();
  assert.strictEqual(ctx.mics().length, 0);
  assert.strictEqual(btn.textContent, '✕', 'the armed button gets its label back');
  const e = ctx.run('undoStack[0]');
  assert.deepStrictEqual([e.type, e.label, e.before.length, e.after.length], ['mics-set', 'clear all mics', 2, 0]);
  const t = ctx.toasts.pop();
  assert.deepStrictEqual([t.text, t.kind, t.ms, t.action.label], ['All mics cleared', 'info', 6000, 'Undo']);
  t.action.onClick();
  assert.deepStrictEqual(ctx.mics().map((m) => m.id), ['a', 'b']);
  ctx.setMics([]);
  ctx.clearAllMics(btn);
  assert.strictEqual(ctx.run('clearConfirmPending'), false, 'an empty list arms nothing');
});

test('the editor delete needs two clicks and deletes whatever the editor holds then', () => {
  const timers = [];
  const ctx = editorCtx([mic('a', 1, 'A'), mic('b', 2, 'B')], {
    setTimeout: (fn, ms) => { timers.push({ fn, ms }); return timers.length; },
    clearTimeout: () => {},
  });
  ctx.selectMic('a');
  ctx.deleteMic();
  assert.strictEqual(timers[0].ms, 2500);
  ctx.selectMic('b');
  ctx.deleteMic();
  assert.deepStrictEqual(ctx.mics().map((m) => m.id), ['a']);
  assert.strictEqual(ctx.run('editingId'), null);
  const t = ctx.toasts.pop();
  assert.deepStrictEqual([t.text, t.action.label], ['B deleted', 'Undo']);
  t.action.onClick();
  assert.deepStrictEqual(ctx.mics().map((m) => m.id), ['a', 'b']);
});

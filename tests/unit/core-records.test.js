// The shared records: number coercion, escaping, safe ids, and the three
// sanitisers driven by the field tables of web/model/fields.js.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadModel } = require('../support/load-web');

let ctx;
test.before(async () => { ctx = await loadModel(); });

// Values from the vm context have the context's prototypes; compare as JSON.
const { plain } = require('../support/records');

test('num converts like ordinary numeric conversion and falls back on non-finite values', () => {
  const cases = [
    [[null, 10], 0], [[undefined, 10], 10], [['   ', 10], 0], [['', 10], 0],
    [['7.5'], 7.5], [[' -2e1 '], -20], [['12px', 3], 3], [['0x10'], 16], [['0b11'], 3], [['0o17'], 15],
    [[true], 1], [[false, 9], 0], [[Infinity, 4], 4], [[-Infinity, 4], 4], [['1e999', 4], 4],
    [[NaN, 5], 5], [[{}, 5], 5], [[[], 5], 0], [[['8'], 5], 8], [[[1, 2], 5], 5],
    [[Symbol('s'), 5], 5], [[{ valueOf() { throw new Error('boom'); } }, 5], 5], [[12n, 0], 12],
  ];
  for (const [args, want] of cases) {
    assert.strictEqual(ctx.num(...args), want, `num(${String(args[0])}, ${args[1]})`);
  }
  assert.strictEqual(ctx.num('nope'), 0, 'fallback defaults to 0');
});

test('escHtml leaves no raw markup, quotes or bare ampersands', () => {
  const hostile = `<a href='x' onclick="go()">Tom & Jerry's</a>`;
  const out = ctx.escHtml(hostile);
  assert.strictEqual(out, '&lt;a href=&#39;x&#39; onclick=&quot;go()&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;');
  assert.doesNotMatch(out, /[<>"']/);
  assert.doesNotMatch(out.replace(/&(amp|lt|gt|quot|#39);/g, ''), /&/);
  const cases = [[null, ''], [undefined, ''], [0, '0'], [false, 'false'], ['&amp;', '&amp;amp;'],
    ['</script><script>alert(1)</script>', '&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;'],
    ['&#39;', '&amp;#39;'], [{ toString() { throw new Error('x'); } }, '']];
  for (const [value, want] of cases) assert.strictEqual(ctx.escHtml(value), want);
});

test('_jsId passes only safe ids, so nothing can leave a quoted handler argument', () => {
  const safe = ['mic_abc1234', 's1', 'A-b.c:d_9', 'x'.repeat(80), 5];
  for (const id of safe) assert.strictEqual(ctx._jsId(id), String(id));
  const hostile = [
    "a'); alert(1); ('", 'a"b', 'a\\b', '</script>', '&#39;', '&#x27;', 'a b', 'a\u2028b', 'a\u2029b',
    'a\nb', 'x'.repeat(81), '', null, undefined, {}, 'id\n', 'caf\u00e9', '${x}', 'a`b', 'a<b', 'a;b',
  ];
  for (const id of hostile) assert.strictEqual(ctx._jsId(id), '', `rejects ${JSON.stringify(String(id))}`);
});

test('ids written by _jsId into an inline handler cannot inject script', () => {
  // Model of the page's generated handlers: onclick="selectMic('ID')". The
  // attribute is entity-decoded before the script runs, so escHtml alone would
  // not protect it; _jsId must.
  const decode = (s) => s.replace(/&#39;|&#x27;/gi, "'").replace(/&quot;/g, '"').replace(/&amp;/g, '&');
  for (const id of ["');alert(1);('", '&#39;);alert(1);//', 'x\u2028alert(1)', '\\\');alert(1)//']) {
    const attr = `selectMic('${ctx._jsId(id)}')`;
    assert.strictEqual(decode(attr), "selectMic('')");
  }
});

test('isFlownStand recognises flown rigging words anywhere, in any case', () => {
  const cases = [['Regular Boom', false], ['Hanger', true], ['Suspended / Flown', true], ['FLY bar', true],
    ['suspension', true], ['Butterfly clamp', true], ['Tall stand', false], [null, false], [undefined, false], ['', false]];
  for (const [stand, want] of cases) assert.strictEqual(ctx.isFlownStand(stand), want, String(stand));
});

test('_sanitizeMic ids: unsafe ids are replaced by fresh mic_ ids, safe ones stay', () => {
  const keep = ['Ab-0.9:_z', 'y'.repeat(80)];
  for (const id of keep) assert.strictEqual(ctx._sanitizeMic({ id }).id, id);
  for (const id of ['has space', 'z'.repeat(81), '', null, 42, { a: 1 }, "x');alert(1)//", undefined]) {
    const out = ctx._sanitizeMic({ id }).id;
    assert.match(out, /^mic_[0-9a-z]{7}$/, `replaces ${JSON.stringify(id)}`);
  }
  const a = ctx._sanitizeMic({}).id;
  const b = ctx._sanitizeMic({}).id;
  assert.notStrictEqual(a, b);
});

test('_sanitizeMic numbers: channel, gain, height and position', () => {
  const cases = [
    // [input fields, expected subset]
    [{ ch: '12' }, { ch: 12 }], [{ ch: 'abc' }, { ch: '' }], [{ ch: null }, { ch: null }], [{ ch: '' }, { ch: '' }],
    [{ ch: '1e999' }, { ch: '' }], [{ ch: Infinity }, { ch: '' }], [{ gain: '38.5' }, { gain: 38.5 }],
    [{ gain: 40 }, { gain: 40 }], [{ gain: NaN }, { gain: '' }],
    [{ height: '' }, { height: 6 }], [{ height: null }, { height: 6 }], [{}, { height: 6 }],
    [{ height: 0 }, { height: 0 }], [{ height: 'tall' }, { height: 6 }], [{ height: false }, { height: 0 }],
    [{ height: '1e999' }, { height: 6 }], [{ height: -3 }, { height: -3 }], [{ height: '14.5' }, { height: 14.5 }],
    [{ x: '3.5', z: -2 }, { x: 3.5, z: -2 }], [{ x: 'left', z: Infinity }, { x: 0, z: 0 }],
    [{ x: 500, z: -500 }, { x: 500, z: -500 }],
  ];
  for (const [input, want] of cases) {
    const out = ctx._sanitizeMic(input);
    for (const [k, v] of Object.entries(want)) {
      assert.strictEqual(out[k], v, `${JSON.stringify(input)} -> ${k}`);
    }
  }
  const bare = ctx._sanitizeMic({});
  assert.ok(!('ch' in bare) && !('gain' in bare), 'absent channel and gain stay absent');
});

test('_sanitizeMic texts are converted and cut to their maxima', () => {
  const out = ctx._sanitizeMic({
    name: 'n'.repeat(130), notes: 5, model: { a: 1 }, preamp: true, pattern: 'p'.repeat(50),
    brand: 'b'.repeat(90), input: 'i'.repeat(81), stand: 's'.repeat(100),
  });
  assert.strictEqual(out.name, 'n'.repeat(120));
  assert.strictEqual(out.notes, '5');
  assert.strictEqual(out.model, '');
  assert.strictEqual(out.preamp, 'true');
  assert.strictEqual(out.pattern.length, 40);
  assert.strictEqual(out.brand.length, 80);
  assert.strictEqual(out.input.length, 80);
  assert.strictEqual(out.stand.length, 80);
  const nulls = ctx._sanitizeMic({ name: null, notes: 'x'.repeat(2500) });
  assert.strictEqual(nulls.name, null, 'null texts are left alone');
  assert.strictEqual(nulls.notes.length, 2000);
});

// Texts whose cut at 10 code units falls inside a character, and where the
// cut falls instead: before that character, never after the limit.
const CUTS = [
  ['plain text', 'abcdefghijKLM', 'abcdefghij'],
  ['an emoji across the limit (a surrogate pair)', 'abcdefghi\u{1F3BB}x', 'abcdefghi'],
  ['an emoji just inside the limit', 'abcdefgh\u{1F3BB}x', 'abcdefgh\u{1F3BB}'],
  ['an emoji with a skin tone', 'abcdefgh\u{1F44D}\u{1F3FD}', 'abcdefgh'],
  ['a family joined by zero-width joiners', 'abc\u{1F469}\u200d\u{1F469}\u200d\u{1F467}xy', 'abc'],
  ['a letter and its combining accent', 'abcdefghie\u0301', 'abcdefghi'],
  ['flags, paired from the start of their run', 'ab\u{1F1EB}\u{1F1F7}\u{1F1E9}\u{1F1EA}\u{1F1EE}\u{1F1F9}', 'ab\u{1F1EB}\u{1F1F7}\u{1F1E9}\u{1F1EA}'],
  ['one character longer than the limit', 'e' + '\u0301'.repeat(20), 'e' + '\u0301'.repeat(9)],
  ['nothing to cut', 'short', 'short'],
  ['null', null, ''],
];

test('_cutText cuts to the limit between whole characters, with and without grapheme segmentation', async () => {
  for (const [what, text, want] of CUTS) {
    const got = ctx._cutText(text, 10);
    assert.strictEqual(got, want, what);
    assert.ok(got.length <= 10, what);
  }
  // A long text is cut near its end as well.
  const long = 'x'.repeat(5000) + '\u{1F3BB}';
  assert.strictEqual(ctx._cutText(long, 5001), 'x'.repeat(5000));
  // An engine without Intl.Segmenter cuts between code points, keeping
  // marks, joiners and skin tones with their character.
  const bare = await loadModel();
  bare.run('_graphemeSegmenter = null');
  assert.strictEqual(bare.run('_graphemes()'), null);
  for (const [what, text, want] of CUTS.filter(([what]) => !what.startsWith('flags'))) {
    assert.strictEqual(bare._cutText(text, 10), want, `${what}, without segmentation`);
  }
});

test('every sanitised text is cut between whole characters', () => {
  const violin = '\u{1F3BB}';
  const out = ctx._sanitizeMic({ name: 'n'.repeat(119) + violin, brand: 'b'.repeat(79) + violin, notes: 'x'.repeat(1999) + violin });
  assert.deepStrictEqual([out.name, out.brand, out.notes], ['n'.repeat(119), 'b'.repeat(79), 'x'.repeat(1999)]);
  assert.strictEqual(ctx._sanitizeInst({ label: 'L'.repeat(59) + violin }).label, 'L'.repeat(59));
  assert.strictEqual(ctx._sanitizePanel({ x: 0, z: 0, label: 'G'.repeat(39) + violin }).label, 'G'.repeat(39));
});

test('_sanitizeMic colour and stand', () => {
  const colours = [['#abc', '#abc'], ['#ABCDEF', '#ABCDEF'], ['#12345678', '#12345678'], ['#aBc123', '#aBc123'],
    ['red', '#c8a96e'], ['#123456789', '#c8a96e'], ['#12', '#c8a96e'], ['#abc;background:url(x)', '#c8a96e'],
    ['#abc\n', '#c8a96e'], [' #abc', '#c8a96e'], [null, '#c8a96e'], [0xabc, '#c8a96e'], [undefined, '#c8a96e']];
  for (const [color, want] of colours) assert.strictEqual(ctx._sanitizeMic({ color }).color, want, String(color));
  const stands = [['Suspended / flown', 'Suspended / Flown'], [undefined, ''], [null, ''], [7, '7'],
    ['Suspended / flown + Suspended / flown', 'Suspended / Flown + Suspended / flown'], ['Tall', 'Tall']];
  for (const [stand, want] of stands) {
    const input = stand === undefined ? {} : { stand };
    assert.strictEqual(ctx._sanitizeMic(input).stand, want, String(stand));
  }
});

test('_sanitizeMic carries unknown fields, copies instead of mutating, and builds defaults from non-objects', () => {
  const input = { id: 'm1', x: '2', custom: { keep: true }, _src: 'doc' };
  const out = ctx._sanitizeMic(input);
  assert.notStrictEqual(out, input);
  assert.strictEqual(input.x, '2', 'input untouched');
  assert.deepStrictEqual(plain(out.custom), { keep: true });
  assert.strictEqual(out._src, 'doc');
  for (const junk of [null, undefined, 7, 'mic', true]) {
    const rec = plain(ctx._sanitizeMic(junk));
    assert.match(rec.id, /^mic_/);
    assert.deepStrictEqual({ ...rec, id: 'ID' }, { id: 'ID', x: 0, z: 0, height: 6, color: '#c8a96e', stand: '' });
  }
});

// A value nested `depth` lists deep around `inner`, built without recursion.
function nested(depth, inner = 1) {
  let v = inner;
  for (let i = 0; i < depth; i++) v = [v];
  return v;
}

test('unknown fields are carried while small and shallow, and dropped otherwise, by both record sanitisers', () => {
  const cycle = { a: 1 };
  cycle.self = cycle;
  const cases = [
    ['flat object', { keep: true }, true],
    ['8 deep', nested(8), true],
    ['9 deep', nested(9), false],
    ['2,000 deep', nested(2000), false],
    ['100,000 deep', nested(100000), false],
    ['8 deep objects', JSON.parse('{"a":'.repeat(8) + '1' + '}'.repeat(8)), true],
    ['9 deep objects', JSON.parse('{"a":'.repeat(9) + '1' + '}'.repeat(9)), false],
    ['text of 4,000', 'x'.repeat(4000), true],
    ['text of 5,000', 'x'.repeat(5000), false],
    ['escapes past the limit', '\n'.repeat(3000), false],
    ['100 numbers', Array.from({ length: 100 }, (_, i) => i), true],
    ['a million numbers', new Array(1e6).fill(7), false],
    ['many keys', Object.fromEntries(Array.from({ length: 2000 }, (_, i) => ['k' + i, i])), false],
    ['cycle', cycle, false],
    ['number', 12.5, true],
    ['null', null, true],
  ];
  for (const [label, value, kept] of cases) {
    const mic = ctx._sanitizeMic({ id: 'm1', name: 'Vc', extra: value, small: 'stays' });
    const chair = ctx._sanitizeInst({ id: 'c1', label: 'Vc', extra: value, small: 'stays' });
    for (const rec of [mic, chair]) {
      assert.strictEqual('extra' in rec, kept, label);
      if (kept) assert.strictEqual(rec.extra, value, `${label}: carried as it was`);
      assert.strictEqual(rec.small, 'stays', label);
      assert.ok(JSON.stringify(rec, null, 2).length < 20000, `${label}: the record can be written`);
    }
  }
  // Known fields keep their own rules whatever their size.
  const mic = ctx._sanitizeMic({ notes: 'n'.repeat(2000), name: nested(5000) });
  assert.strictEqual(mic.notes.length, 2000);
  assert.strictEqual(mic.name, '');
});

test('sanitisers cannot change a prototype or pollute Object.prototype', async () => {
  const evil = '{"__proto__":{"polluted":1},"constructor":{"prototype":{"polluted":2}},"prototype":{"polluted":3},"id":"ok","x":1,"riser":{"__proto__":{"polluted":4},"h":1}}';
  const fresh = await loadModel();
  const results = [
    fresh._sanitizeMic(JSON.parse(evil)),
    fresh._sanitizeInst(JSON.parse(evil)),
    fresh._sanitizePanel(Object.assign(JSON.parse(evil), { z: 2 })),
  ];
  const ObjectProto = fresh.run('Object.prototype');
  for (const rec of results) {
    assert.strictEqual(Object.getPrototypeOf(rec), ObjectProto);
    assert.strictEqual(rec.polluted, undefined);
    assert.ok(!Object.prototype.hasOwnProperty.call(rec, '__proto__'));
    assert.ok(!Object.prototype.hasOwnProperty.call(rec, 'constructor'));
    assert.ok(!Object.prototype.hasOwnProperty.call(rec, 'prototype'));
  }
  assert.strictEqual(results[1].riser.polluted, undefined);
  assert.strictEqual(fresh.run('({}).polluted'), undefined);
  assert.strictEqual(({}).polluted, undefined);
  assert.strictEqual(results[0].id, 'ok');
});

test('_sanitizeInst positions, footprint, id and label', () => {
  const cases = [
    [{ z: null }, { z: 0 }], [{}, { z: 10, x: 0, ww: 2, wd: 2, label: 'Inst' }], [{ ww: 0, wd: '0' }, { ww: 2, wd: 2 }],
    [{ ww: -3 }, { ww: -3 }], [{ ww: '1e999' }, { ww: 2 }], [{ x: '4', z: '5.5' }, { x: 4, z: 5.5 }],
    [{ label: 'l'.repeat(70) }, { label: 'l'.repeat(60) }], [{ label: 12 }, { label: '12' }],
    [{ label: null }, { label: 'Inst' }], [{ id: 'vln1_a' }, { id: 'vln1_a' }],
  ];
  for (const [input, want] of cases) {
    const out = ctx._sanitizeInst(input);
    for (const [k, v] of Object.entries(want)) assert.strictEqual(out[k], v, `${JSON.stringify(input)} -> ${k}`);
  }
  for (const id of ['bad id', 'q'.repeat(81), 3, null]) assert.match(ctx._sanitizeInst({ id }).id, /^inst_[0-9a-z]{6}$/);
});

test('_sanitizeInst riser and facing', () => {
  const risers = [
    [{ h: 0.5 }, { h: 0.5, w: 4, d: 4, a: 0 }],
    [{ h: 8, w: 100, d: 0 }, { h: 6, w: 40, d: 1, a: 0 }],
    [{ h: 2, w: 3, d: 5, a: 400, colour: 'red' }, { h: 2, w: 3, d: 5, a: 180 }],
    [{ h: 0 }, undefined], [{ h: -1 }, undefined], [{ h: 'high' }, undefined], [{ h: '1e999' }, undefined],
    ['tall', undefined], [null, undefined],
  ];
  for (const [riser, want] of risers) {
    const out = ctx._sanitizeInst({ riser });
    if (want === undefined) assert.ok(!('riser' in out), `removes ${JSON.stringify(riser)}`);
    else assert.deepStrictEqual(plain(out.riser), want);
  }
  const facings = [[200, 180], [-200, -180], ['45', 45], [null, null]];
  for (const [facing, want] of facings) assert.strictEqual(ctx._sanitizeInst({ facing }).facing, want);
  for (const facing of ['north', Infinity, {}]) assert.ok(!('facing' in ctx._sanitizeInst({ facing })));
  assert.ok(!('facing' in ctx._sanitizeInst({})), 'absent facing stays absent');
});

test('_sanitizeInst section follows the live section table', async () => {
  // The section table is part of the model layer, so it always exists here.
  const withTable = await loadModel();
  assert.strictEqual(withTable._sanitizeInst({ section: 'Strings' }).section, 'strings');
  assert.strictEqual(withTable._sanitizeInst({ section: 'brass' }).section, 'brass');
  assert.strictEqual(withTable._sanitizeInst({ section: 'toString' }).section, 'strings');
  assert.strictEqual(withTable._sanitizeInst({ section: '__proto__' }).section, 'strings');
  assert.strictEqual(withTable._sanitizeInst({ section: 'choir' }).section, 'strings');
  withTable.run("INST_SECTIONS.choir = { color: '#aabbcc', label: 'Choir' };");
  assert.strictEqual(withTable._sanitizeInst({ section: 'choir' }).section, 'choir');
  assert.strictEqual(withTable._sanitizeInst({}).section, 'strings', 'an absent section becomes strings');
});

test('_sanitizePanel builds exactly seven clamped fields or rejects the panel', () => {
  const p = ctx._sanitizePanel({ x: '3', z: 2, w: 0, d: 10, h: -1, a: 999, label: 'g'.repeat(50), extra: 1 });
  assert.deepStrictEqual(Object.keys(p), ['x', 'z', 'w', 'd', 'a', 'h', 'label']);
  assert.deepStrictEqual(plain(p), { x: 3, z: 2, w: 0.3, d: 4, a: 180, h: 0, label: 'g'.repeat(40) });
  assert.deepStrictEqual(plain(ctx._sanitizePanel({ x: 0, z: 0 })), { x: 0, z: 0, w: 4, d: 0.5, a: 0, h: 6.5, label: '' });
  assert.deepStrictEqual(plain(ctx._sanitizePanel({ x: 100, z: -100, w: 99, h: 99, label: 7 })),
    { x: 60, z: -60, w: 30, d: 0.5, a: 0, h: 20, label: '7' });
  assert.strictEqual(ctx._sanitizePanel({ x: null, z: null }).x, 0, 'null counts as 0');
  for (const bad of [{ z: 1 }, { x: 1 }, { x: 'left', z: 1 }, { x: 1, z: Infinity }, { x: '1e999', z: 0 },
    null, undefined, 5, 'panel']) {
    assert.strictEqual(ctx._sanitizePanel(bad), null, `rejects ${JSON.stringify(bad)}`);
  }
});

test('_panelCorners turns a panel into its four floor corners', () => {
  const close = (got, want) => got.forEach(([x, z], i) => {
    assert.ok(Math.abs(x - want[i][0]) < 1e-9 && Math.abs(z - want[i][1]) < 1e-9, `corner ${i}: ${x},${z}`);
  });
  close(ctx._panelCorners({ x: 1, z: 2, w: 4, d: 1 }), [[-1, 2.5], [3, 2.5], [3, 1.5], [-1, 1.5]]);
  // Turned 90°: the width now runs along z.
  close(ctx._panelCorners({ x: 0, z: 0, w: 4, d: 1, a: 90 }), [[0.5, 2], [0.5, -2], [-0.5, -2], [-0.5, 2]]);
});

test('the field tables hold the limits: text maxima, areas from the stage size, defaults', () => {
  assert.deepStrictEqual(plain(ctx.run('_MIC_STR_FIELDS')).sort(),
    ['brand', 'id', 'input', 'model', 'name', 'notes', 'pattern', 'preamp', 'stand']);
  assert.deepStrictEqual(plain(ctx.run('_MIC_STR_MAX')),
    { id: 80, name: 120, notes: 2000, preamp: 80, model: 120, pattern: 40, brand: 80, input: 80, stand: 80 });
  const areas = plain(ctx.run('STAGE_AREAS'));
  const half = ctx.run('STAGE_W') / 2;
  assert.deepStrictEqual(areas.mic, { xMin: -half, xMax: half, zMin: -44, zMax: ctx.run('STAGE_D'), grid: 0.1 });
  assert.deepStrictEqual(areas.inst, { xMin: -33, xMax: 33, zMin: 0, zMax: 46, grid: 0.5 });
  assert.deepStrictEqual(areas.studioInst, { xMin: -33, xMax: 33, zMin: -40, zMax: 46, grid: 0.5 });
  assert.deepStrictEqual(areas.panel, { xMin: -33, xMax: 33, zMin: -40, zMax: 46, grid: 0.25 });
  assert.strictEqual(ctx.run('MIC_FIELDS.color.default'), '#c8a96e');
  assert.strictEqual(ctx.run('MIC_FIELDS.height.default'), 6);
  assert.deepStrictEqual(plain(ctx.run('PANEL_FIELDS.list.map((f) => f.name)')), ['x', 'z', 'w', 'd', 'a', 'h', 'label']);
  // A fresh record gets its missing fields in the sanitiser's order.
  assert.deepStrictEqual(Object.keys(ctx._sanitizeMic({})), ['id', 'x', 'z', 'height', 'color', 'stand']);
  assert.deepStrictEqual(Object.keys(ctx._sanitizeInst({})), ['x', 'z', 'ww', 'wd', 'id', 'label', 'section']);
});

test('the editor reads typed fields through the table: the record keeps exactly what was accepted', () => {
  const parse = (field, text, extra = {}) => plain(ctx.run('MIC_FIELDS')[field].parse(text, { old: 5, metric: false, show: (v) => 'S' + v, ...extra }));
  assert.deepStrictEqual(parse('ch', ' 12abc'), { value: 12 });
  assert.deepStrictEqual(parse('ch', ''), { note: 'channel kept as 5' });
  assert.deepStrictEqual(parse('ch', '-3'), { note: '"-3" isn’t a channel number — kept 5' });
  assert.deepStrictEqual(parse('ch', '0'), { note: '"0" isn’t a channel number — kept 5' });
  assert.deepStrictEqual(parse('ch', '200'), { value: 200 });
  assert.deepStrictEqual(parse('name', '  '), { note: 'name kept as "5"' });
  // Nothing kept is named when there was nothing.
  for (const old of [undefined, null, '']) {
    assert.deepStrictEqual(parse('ch', ' ', { old }), {}, String(old));
    assert.deepStrictEqual(parse('ch', '-3', { old }), { note: '"-3" isn’t a channel number — still no channel' }, String(old));
    assert.deepStrictEqual(parse('name', '', { old }), {}, String(old));
  }
  assert.deepStrictEqual(parse('name', ' Vln '), { value: 'Vln' });
  assert.strictEqual(parse('notes', 'n'.repeat(2500)).value.length, 2000);
  assert.strictEqual(parse('preamp', 'p'.repeat(90)).value.length, 80);
  // A gain is kept as the number a load stores, so an unrelated edit leaves
  // it as it was in the file.
  assert.deepStrictEqual(parse('gain', '30.0'), { value: 30 });
  assert.deepStrictEqual(parse('gain', ' \u22126 '), { value: -6 });
  assert.deepStrictEqual(parse('gain', '4,5'), { value: 4.5 });
  assert.deepStrictEqual(parse('gain', ''), { value: '' });
  assert.deepStrictEqual(parse('gain', 'loud'), { note: 'gain "loud" isn’t a number — kept 5' });
  assert.deepStrictEqual(parse('gain', 'loud', { old: '' }), { note: 'gain "loud" isn’t a number — still none' });
  assert.deepStrictEqual(parse('height', ''), { value: 6 });
  assert.deepStrictEqual(parse('height', "5'6"), { value: 5.5 });
  assert.deepStrictEqual(parse('height', 'tall'), { note: 'height "tall" not understood — kept S5' });
  assert.ok(Math.abs(parse('height', '2', { metric: true }).value - 2 / 0.3048) < 1e-12);
  assert.deepStrictEqual(parse('x', '40'), { value: 33, note: 'kept on the stage (left/right)' });
  assert.deepStrictEqual(parse('x', '-12.5'), { value: -12.5 });
  assert.deepStrictEqual(parse('x', 'left'), { note: 'position "left" not understood' });
  assert.deepStrictEqual(parse('x', '  '), {});
  assert.deepStrictEqual(parse('z', '20', { metric: true, show: (v) => (v * 0.3048).toFixed(2) }), { value: 46, note: 'depth limited to 14.02' });
  assert.deepStrictEqual(parse('z', '-50'), { value: -44, note: 'depth limited to S-44' });
  assert.deepStrictEqual(parse('color', '#a1b2c3'), { value: '#a1b2c3' });
  assert.deepStrictEqual(parse('color', 'red'), {});
  // Whatever the editor takes survives a reload unchanged.
  const typed = { id: 'm1', ch: 200, name: 'n'.repeat(120), notes: 'x'.repeat(2000), preamp: 'p'.repeat(80), gain: '30.0', height: 5.5, x: 33, z: -44, color: '#a1b2c3', stand: 's'.repeat(80) };
  const again = plain(ctx._sanitizeMic(typed));
  for (const k of ['ch', 'name', 'notes', 'preamp', 'height', 'x', 'z', 'color', 'stand']) assert.strictEqual(again[k], typed[k], k);
  assert.strictEqual(again.gain, 30, 'a numeric gain text becomes its number');
});

test('one channel order: missing channels last (or first for the mic list), equal channels in list order', () => {
  const list = [{ id: 'a', ch: 3 }, { id: 'b', ch: '' }, { id: 'c', ch: 1 }, { id: 'd', ch: 0 }, { id: 'e', ch: 1000 },
    { id: 'f' }, { id: 'g', ch: 'x' }, { id: 'h', ch: 1 }, { id: 'i', ch: 998 }];
  const ids = (o) => plain(ctx._sortByChannel(list, o).map((m) => m.id));
  assert.deepStrictEqual(ids(), ['c', 'h', 'a', 'i', 'b', 'd', 'f', 'g', 'e'], 'missing counts as 999, after 998, before 1000');
  assert.deepStrictEqual(ids({ missing: 0 }), ['b', 'd', 'f', 'g', 'c', 'h', 'a', 'i', 'e']);
  assert.deepStrictEqual(list.map((m) => m.id), ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'], 'the list itself is not sorted');
  const groups = [{ ch: '12' }, { ch: '4.0' }, { ch: '4' }, { ch: 'x' }];
  assert.deepStrictEqual(plain(ctx._sortByChannel(groups, { missing: 0, key: (g) => g.ch, plainFirst: true }).map((g) => g.ch)), ['x', '4', '4.0', '12']);
});

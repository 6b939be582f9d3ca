// The printout documents: mic-plot pages and channel table, input list, stage
// plot, branding, and how a document is split for the print layer.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');

const FILES = ['core/state.js', 'print/deps.js', 'print/plan-lengths.js', 'print/plan-scale.js', 'print/plan-frame.js',
  'print/plan-layout.js', 'print/plan-svg.js', 'print/brand.js', 'print/mic-plot.js', 'print/input-list.js',
  'print/stage-plot.js', 'print/pipeline.js'];
const SECTIONS = { strings: { color: '#d4894a', label: 'Strings' }, percussion: { color: '#9a9888', label: 'Percussion' } };
const EVIL = '<img src=x onerror=alert(1)>';

function session({ mics = [], venue = 'hall', chairs = [], panels = [], metric = false, name = '', store = {}, extra = {} } = {}) {
  const printed = [];
  const toasts = [];
  const ctx = loadWeb(FILES, {
    INSTRUMENTS: chairs, INST_SECTIONS: SECTIONS, useMetric: metric,
    document: { getElementById: (id) => (id === 'sessionName' ? { value: name } : null) },
    toast: (msg, kind, ms) => toasts.push([msg, kind, ms]),
    ...extra,
  });
  for (const [k, v] of Object.entries(store)) ctx.localStorage.setItem(k, v);
  ctx.run(`mics = ${JSON.stringify(mics)}; VENUE = ${JSON.stringify(venue)}; PANELS = ${JSON.stringify(panels)};`);
  ctx.openPrintWindow = (html) => printed.push(html);
  return { ctx, printed, toasts };
}

const mic = (id, ch, name, x, z, stand = 'Tall boom', extra = {}) => ({ id, ch, name, x, z, height: 8, stand, color: '#c8a96e', ...extra });
const rows = (html) => html.match(/<tr style[^]*?<\/tr>/g) || [];
const unescape = (t) => t.replace(/&#39;/g, "'").replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
const cells = (row) => (row.match(/<td[^>]*>[^]*?<\/td>/g) || []).map((c) => unescape(c.replace(/<[^>]+>/g, '')));

test('the mic plot prints a spot page only when a stand mic or a mic among players calls for it', () => {
  const violin = { id: 'v', label: 'Vln I', section: 'strings', x: -4, z: 6, ww: 2, wd: 2 };
  const cases = [
    { venue: 'hall', mics: [mic('a', 1, 'Spot', 2, 5)], store: {}, pages: 3 },
    { venue: 'hall', mics: [mic('a', 1, 'Spot', 2, 5)], store: { orvane_print_spotpage: '1' }, pages: 3 },
    { venue: 'hall', mics: [mic('a', 1, 'Spot', 2, 5)], store: { orvane_print_spotpage: '0' }, pages: 2 },
    { venue: 'hall', mics: [mic('a', 1, 'Main', 2, 5, 'Suspended / Flown')], store: {}, pages: 2 },
    { venue: 'studio', mics: [mic('a', 1, 'Room', 20, -10)], chairs: [violin], store: {}, pages: 2 },
    { venue: 'studio', mics: [mic('a', 1, 'Vln', -4, 7.5)], chairs: [violin], store: {}, pages: 3 },
  ];
  for (const c of cases) {
    const { ctx, printed } = session(c);
    ctx.printOrvane();
    const html = printed[0];
    const headers = html.match(/Page \d of \d/g);
    assert.strictEqual(headers.length, c.pages, JSON.stringify(c));
    assert.ok(headers.every((h) => h.endsWith('of ' + c.pages)), headers.join());
    assert.strictEqual(html.includes('class="spot-page"'), c.pages === 3);
  }
});

test('no microphones: a toast and nothing printed', () => {
  const { ctx, printed, toasts } = session();
  ctx.printOrvane();
  ctx.printInputList();
  assert.strictEqual(printed.length, 0);
  assert.deepStrictEqual(toasts, [['No microphones to print. Add mics first.', 'info', 4000], ['No microphones to print. Add mics first.', 'info', 4000]]);
});

test('channel table rows: order, badges, lengths, sides and gains', () => {
  const list = [
    mic('n', '', 'No channel', -0.05, 12.5, 'Manfrotto 12\' stand', { height: 5.99, gain: 0 }),
    mic('k', 1000, 'Thousand', 3, -3, 'Regular Boom', { gain: null }),
    mic('f', 2, 'Flown', -6, 0.05, 'Suspended / Flown', { height: 0, gain: 38.5, color: '#123456' }),
  ];
  for (const venue of ['hall', 'studio']) {
    const { ctx, printed } = session({ mics: list, venue });
    ctx.printOrvane();
    const r = rows(printed[0]);
    const got = r.map(cells);
    const [up, aud] = venue === 'hall' ? ['UP', 'AUD'] : ['BEHIND', 'FRONT'];
    assert.deepStrictEqual(got.map((c) => c.slice(0, 9)), [
      ['2', 'Flown', '—', 'Susp/Flown', '↕ —', '6\' L', '0', '—', '38.5dB'],
      ['2', 'No channel', '—', 'Manf 12\' stand', '↕ 6\'', 'CTR', `12'6" ${up}`, '—', '0dB'],
      ['1000', 'Thousand', '—', 'Reg Boom', '↕ 8\'', '3\' R', `3' ${aud}`, '—', '—'],
    ]);
    assert.match(r[0], /background:#eef4ff/);
    assert.match(r[0], /border:1\.5px dashed #5599dd/);
    assert.match(r[1], /background:#f9f9f9/);
  }
  const metric = session({ mics: [mic('a', 1, 'A', 0, 0, 'Tall boom', { height: 5.99 })], metric: true });
  metric.ctx.printOrvane();
  assert.strictEqual(cells(rows(metric.printed[0])[0])[4], '↕ 1.83m');
});

test('session texts are escaped in every printout; a hostile colour never reaches a style', () => {
  const list = [mic('a', EVIL, EVIL, 2, 5, EVIL, { model: EVIL, preamp: EVIL, notes: EVIL, gain: EVIL, color: 'red;background:url(x)' })];
  const chairs = [{ id: 'c', label: EVIL, section: 'strings', x: 0, z: 10, ww: 2, wd: 2 }];
  const { ctx, printed } = session({ mics: list, chairs, name: EVIL, store: { orvane_brand: JSON.stringify({ name: EVIL, line: EVIL }) } });
  ctx.printOrvane(); ctx.printInputList(); ctx.printStagePlot();
  assert.strictEqual(printed.length, 3);
  for (const html of printed) {
    assert.doesNotMatch(html, /<img/);
    assert.doesNotMatch(html, /url\(x\)/);
    assert.match(html, /&lt;img src=x onerror=alert\(1\)&gt;/);
  }
  assert.match(printed[0], /<title>Mic Plot — &lt;img/);
  assert.match(printed[0], /&lt;IMG SRC=X ONERROR=ALERT\(1\)&gt;/, 'the capitalised title is escaped too');
});

test('input list cells: heights in feet always, gains, delays', () => {
  const list = [
    mic('a', 1, 'A', 0, 0, 'Tall boom', { height: 5.99, gain: 0 }),
    mic('b', 2, 'B', 0, 0, 'Tall boom', { height: 5.5, gain: 3 }),
    mic('c', 0, 'C', 0, 0, 'Tall boom', { height: 0.5, gain: '' }),
  ];
  const noRef = session({ mics: list, metric: true });
  noRef.ctx.printInputList();
  const got = rows(noRef.printed[0]).map(cells);
  assert.deepStrictEqual(got.map((c) => [c[0], c[5], c[6], c[7]]), [['1', '—', '6′', '—'], ['2', '3dB', '5′6″', '—'], ['—', '—', '0′6″', '—']]);
  assert.doesNotMatch(noRef.printed[0], /Delay = ms to add/);
  const withRef = session({
    mics: list,
    extra: {
      DELAY: { ref: [], tempC: 20, rate: 96000 },
      _delayRefPoint: () => ({ x: 0, y: 0, z: 0, ids: ['a'], names: ['A', 'CH 7'] }),
      micDelay: (m) => (m.id === 'a' ? null : m.id === 'b' ? { ft: 5, ms: 4.4378, samples: 426 } : { ft: 20, ms: 17.75, samples: 1704 }),
      _delayTempLabel: () => '68 °F',
    },
  });
  withRef.ctx.printInputList();
  assert.deepStrictEqual(rows(withRef.printed[0]).map((r) => cells(r)[7]), ['ref', '4.44 · 426', '17.8 · 1704']);
  assert.match(withRef.printed[0], /Delay = ms to add \(· samples at 96 kHz\) to line the channel up with A \+ CH 7, from capsule distance at 68 °F/);
});

test('stage plot window: the hall stage, or a padded studio floor', () => {
  const inside = [{ id: 'a', label: 'Vln I', section: 'strings', x: -10, z: 8, ww: 2, wd: 2 }, { id: 'b', label: 'Timp', section: 'percussion', x: 5, z: 30, ww: 4, wd: 4 }];
  const hall = session({ chairs: inside, mics: [mic('q', '', 'No ch', 0, 5)] });
  const f = hall.ctx._stagePlotFrame();
  assert.deepStrictEqual([f.xL, f.xR, f.zF, f.zB, f.step], [-33, 33, 0, 46, 10]);
  hall.ctx.printStagePlot();
  assert.match(hall.printed[0], /2 players · Stage 66&prime; wide × 46&prime; deep · Stage edge at bottom/);
  assert.match(hall.printed[0], /class="sp-mic-ch"[^>]*>\?</);
  const studio = session({ venue: 'studio', chairs: [{ id: 'a', label: 'Solo', section: 'strings', x: 0, z: 5, ww: 2, wd: 2 }] });
  const s = studio.ctx._stagePlotFrame();
  assert.strictEqual(s.xR - s.xL, 24);
  assert.ok(s.zB - s.zF >= 14 && s.zF <= -2);
  const none = session();
  none.ctx.printStagePlot();
  assert.deepStrictEqual(none.toasts, [['No instruments on stage. Add instruments first.', 'info', 4000]]);
});

test('a chair of an unknown section still prints, in the strings colour', () => {
  const { ctx, printed } = session({ chairs: [{ id: 'x', label: 'Theremin', section: 'toString', x: 0, z: 10, ww: 2, wd: 2 }] });
  ctx.printStagePlot();
  assert.match(printed[0], /class="sp-chair"[^>]*fill="#d4894a"/);
});

test('the brand record is read clean: cut texts, allowed logo types only', () => {
  const png = 'data:image/png;base64,iVBORw0KGgo=';
  const cases = [
    [null, { name: '', line: '', logo: '' }],
    ['{broken', { name: '', line: '', logo: '' }],
    ['[1,2]', { name: '', line: '', logo: '' }],
    [JSON.stringify({ name: 'N'.repeat(100), line: 'L'.repeat(130), logo: png, extra: 1 }), { name: 'N'.repeat(80), line: 'L'.repeat(120), logo: png }],
    [JSON.stringify({ name: 5, logo: 'data:image/gif;base64,R0lGOD' }), { name: '5', line: '', logo: '' }],
    [JSON.stringify({ logo: 'data:image/png;base64,AA" onerror="x' }), { name: '', line: '', logo: '' }],
    [JSON.stringify({ logo: 'data:image/svg+xml;base64,PHN2Zz4=' }), { name: '', line: '', logo: '' }],
  ];
  for (const [stored, want] of cases) {
    const store = stored == null ? {} : { orvane_brand: stored };
    const { ctx } = session({ store });
    assert.deepStrictEqual(JSON.parse(JSON.stringify(ctx._brand())), want, String(stored).slice(0, 40));
  }
});

test('brand block and footer show only what is set', () => {
  const only = session({ store: { orvane_brand: JSON.stringify({ line: 'tel · mail' }) } }).ctx;
  assert.match(only._printBrandHeader(), /class="ov-brand"/);
  assert.doesNotMatch(only._printBrandHeader(), /ov-brand-name|<img/);
  assert.strictEqual(only._printFooterBrand(), 'tel · mail');
  const both = session({ store: { orvane_brand: JSON.stringify({ name: 'A&B', line: 'x', logo: 'data:image/jpeg;base64,/9j/' }) } }).ctx;
  assert.strictEqual(both._printFooterBrand(), 'A&amp;B · x');
  assert.match(both._printBrandHeader(), /<img class="ov-brand-logo" src="data:image\/jpeg;base64,\/9j\/" alt=""/);
  const none = session().ctx;
  assert.strictEqual(none._printBrandHeader(), '');
  assert.strictEqual(none._printFooterBrand(), '');
  assert.strictEqual(none._brandSet(), false);
});

test('logos are scaled to fit 600 × 200 and never enlarged', () => {
  const { ctx } = session();
  for (const [w, h, want] of [[1200, 400, [600, 200]], [300, 50, [300, 50]], [5000, 100, [600, 12]], [0, 0, [600, 200]], [10, 5000, [1, 200]]]) {
    const s = ctx._brandLogoSize(w, h);
    assert.deepStrictEqual([s.w, s.h], want, `${w}×${h}`);
  }
});

test('a printout document is split into its body, its page rules and the rest of its styles', () => {
  const { ctx } = session();
  const doc = '<html><head><STYLE>@page { size: landscape; margin: 1in; } body{color:red}</STYLE><style media="x">@page :first { margin: 2in; }\n.a{b:c}</style></head><BODY class="x"><p>hi</p></body></html>';
  const p = ctx._printDocParts(doc);
  assert.strictEqual(p.body, '<p>hi</p>');
  assert.strictEqual(p.pageRules, '@page { size: landscape; margin: 1in; }\n@page :first { margin: 2in; }');
  assert.match(p.rest, /body\{color:red\}[^]*\.a\{b:c\}/);
  assert.doesNotMatch(p.rest, /@page/);
  const css = ctx._printLayerCss(p);
  assert.ok(css.startsWith('@page { size: landscape; margin: 1in; }\n@page :first'), 'page rules stay at the top level');
  assert.ok(css.indexOf('body{color:red}') > css.indexOf('@media print {'));
  assert.ok(css.trim().endsWith('}'));
  assert.strictEqual(ctx._printDocParts('<p>no body</p>').body, '<p>no body</p>');
});

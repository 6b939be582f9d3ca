// The printout documents: mic-plot pages and channel table, input list, stage
// plot, branding, and how a document is split for the print layer. The
// documents are built by the pure builders of web/printout from a snapshot and
// the formatter options; the entry points, the snapshot and the print layer
// are checked in the page.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const acorn = require('acorn');
const eslintScope = require('eslint-scope');
const { loadModel, WEB } = require('../support/load-web');
const { openDocument, toastTexts } = require('../support/document');
const { snapshot, units, plain, mic: micRecord } = require('../support/records');
const { recordPrints } = require('../support/browser-fakes');

const EVIL = '<img src=x onerror=alert(1)>';

let ctx;
let page;
test.before(async () => {
  ctx = await loadModel();
  page = await openDocument({ storage: { orvane_onboarded: '1' } });
});
test.after(() => page.close());

// What a test changes in the shared page (the session, the seating, the units,
// the delay settings, the spot-page setting, the print call) goes back when
// it ends, whether it passed or failed, so a failure stays its own.
let printCall;
test.beforeEach(() => {
  printCall = page.window.print;
  page.run(`window.__kept = { mics: mics.map((m) => ({ ...m })), seating: INSTRUMENTS.slice(), useMetric, DELAY,
    spotPage: _store.get('orvane_print_spotpage') };`);
});
test.afterEach(() => {
  page.window.print = printCall;
  page.run(`mics = __kept.mics; INSTRUMENTS.length = 0; for (const c of __kept.seating) INSTRUMENTS.push(c);
    useMetric = __kept.useMetric; DELAY = __kept.DELAY;
    if (__kept.spotPage === null) _store.del('orvane_print_spotpage'); else _store.set('orvane_print_spotpage', __kept.spotPage);`);
});

const mic = (id, ch, name, x, z, stand = 'Tall boom', extra = {}) => micRecord({ id, ch, name, x, z, height: 8, stand, ...extra });
const rows = (html) => html.match(/<tr style[^]*?<\/tr>/g) || [];
const unescape = (t) => t.replace(/&#39;/g, "'").replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
const cells = (row) => (row.match(/<td[^>]*>[^]*?<\/td>/g) || []).map((c) => unescape(c.replace(/<[^>]+>/g, '')));

function micPlot(fields, u = units(fields)) {
  return ctx._micPlotDocument(snapshot(fields), u);
}

test('the mic plot prints a spot page only when a stand mic or a mic among players calls for it', () => {
  const violin = { id: 'v', label: 'Vln I', section: 'strings', x: -4, z: 6, ww: 2, wd: 2 };
  const cases = [
    { venue: 'hall', mics: [mic('a', 1, 'Spot', 2, 5)], spotPage: true, pages: 3 },
    { venue: 'hall', mics: [mic('a', 1, 'Spot', 2, 5)], spotPage: false, pages: 2 },
    { venue: 'hall', mics: [mic('a', 1, 'Main', 2, 5, 'Suspended / Flown')], spotPage: true, pages: 2 },
    { venue: 'studio', mics: [mic('a', 1, 'Room', 20, -10)], chairs: [violin], spotPage: true, pages: 2 },
    { venue: 'studio', mics: [mic('a', 1, 'Vln', -4, 7.5)], chairs: [violin], spotPage: true, pages: 3 },
  ];
  for (const c of cases) {
    const html = micPlot(c);
    const headers = html.match(/Page \d of \d/g);
    assert.strictEqual(headers.length, c.pages, JSON.stringify(c));
    assert.ok(headers.every((h) => h.endsWith('of ' + c.pages)), headers.join());
    assert.strictEqual(html.includes('class="spot-page"'), c.pages === 3);
  }
});

test('the spot-page setting is read from storage: absent or "1" means on, "0" off', () => {
  const cases = [[null, true], ['1', true], ['0', false]];
  for (const [stored, want] of cases) {
    page.run(stored === null ? "_store.del('orvane_print_spotpage')" : `_store.set('orvane_print_spotpage', '${stored}')`);
    assert.strictEqual(page.run('_printSnapshot().spotPage'), want, String(stored));
  }
});

test('the spot-page box shows the stored choice at load, and the printout follows the box', async () => {
  for (const [stored, want] of [[undefined, true], ['1', true], ['0', false]]) {
    const storage = { orvane_onboarded: '1', ...(stored === undefined ? {} : { orvane_print_spotpage: stored }) };
    const doc = await openDocument({ storage });
    try {
      const box = doc.document.getElementById('optSpotPage');
      assert.strictEqual(box.checked, want, `stored ${stored}`);
      assert.strictEqual(doc.run('_printSnapshot().spotPage'), want, `stored ${stored}: the printout agrees`);
      box.click();
      assert.strictEqual(doc.window.localStorage.getItem('orvane_print_spotpage'), want ? '0' : '1');
      assert.strictEqual(doc.run('_printSnapshot().spotPage'), !want);
    } finally {
      doc.close();
    }
  }
});

test('the plan and preflight helpers called without a snapshot work on the live session', () => {
  page.run(`mics = [{ id: 'a', ch: 3, name: 'Vln' }, { id: 'b', ch: '', name: 'Vla' }, { id: 'c', ch: ' 3', name: ' ' }];`);
  const issues = plain(page.run('_preflightIssues()'));
  assert.deepStrictEqual(issues.dups.map((d) => [d.ch, d.mics.map((m) => m.id)]), [['3', ['a', 'c']]]);
  assert.deepStrictEqual([issues.noCh, issues.noName], [1, 1]);

  const chair = page.run('({ x: INSTRUMENTS[0].x, z: INSTRUMENTS[0].z })');
  assert.strictEqual(page.run(`_nearPlayer(${chair.x}, ${chair.z})`), true, 'on a chair of the seating');
  assert.strictEqual(page.run('_nearPlayer(0, -30)'), false, 'out in the audience');
  page.run('INSTRUMENTS.length = 0;');
  assert.strictEqual(page.run(`_nearPlayer(${chair.x}, ${chair.z})`), false, 'the seating as it is now');

  page.run('useMetric = false;');
  assert.strictEqual(page.run('_plotLen(-6.5)'), '6\'6"');
  page.run('useMetric = true;');
  assert.strictEqual(page.run('_plotLen(6)'), '1.83m');
  assert.strictEqual(page.run('_plotLen(6, { metric: false })'), "6'", 'a printout passes its own units');
});

test('no microphones: a toast and nothing printed; no chairs: no stage plot', () => {
  const printed = recordPrints(page.window);
  page.run('mics = [];');
  const before = toastTexts(page).length;
  page.run('printOrvane(); printInputList(); printChecked("list");');
  assert.strictEqual(printed.length, 0);
  assert.deepStrictEqual(toastTexts(page).slice(before, before + 3).length, 3);
  assert.ok(toastTexts(page).slice(before).every((t) => t === 'No microphones to print. Add mics first.'), toastTexts(page).join('|'));
  page.run('INSTRUMENTS.length = 0; printStagePlot();');
  assert.strictEqual(toastTexts(page).pop(), 'No instruments on stage. Add instruments first.');
  assert.strictEqual(printed.length, 0);
});

test('channel table rows: order, badges, lengths, sides and gains', () => {
  const list = [
    mic('n', '', 'No channel', -0.05, 12.5, 'Manfrotto 12\' stand', { height: 5.99, gain: 0 }),
    mic('k', 1000, 'Thousand', 3, -3, 'Regular Boom', { gain: null }),
    mic('f', 2, 'Flown', -6, 0.05, 'Suspended / Flown', { height: 0, gain: 38.5, color: '#123456' }),
  ];
  for (const venue of ['hall', 'studio']) {
    const r = rows(micPlot({ mics: list, venue }));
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
  const metric = micPlot({ mics: [mic('a', 1, 'A', 0, 0, 'Tall boom', { height: 5.99 })] }, units({ metric: true }));
  assert.strictEqual(cells(rows(metric)[0])[4], '↕ 1.83m');
  // The footer under the table names the unit the table is in.
  const footer = (html) => unescape(/<div class="p2-footer">([^]*?)<\/div>/.exec(html)[1].replace(/<[^>]+>/g, ''));
  assert.strictEqual(footer(metric), '1 channels · metres · L/R from centre · STAGE EDGE = downstage lip');
  assert.strictEqual(footer(micPlot({ mics: [mic('a', 1, 'A', 0, 0)] })), '1 channels · feet′inches″ · L/R from centre · STAGE EDGE = downstage lip');
});

test('session texts are escaped in every printout; a hostile colour never reaches a style', () => {
  const list = [mic('a', EVIL, EVIL, 2, 5, EVIL, { model: EVIL, preamp: EVIL, notes: EVIL, gain: EVIL, color: 'red;background:url(x)' })];
  const chairs = [{ id: 'c', label: EVIL, section: 'strings', x: 0, z: 10, ww: 2, wd: 2 }];
  const snap = snapshot({ mics: list, chairs, title: EVIL, brand: ctx._brandFrom({ name: EVIL, line: EVIL }) });
  const u = units();
  const printed = [ctx._micPlotDocument(snap, u), ctx._inputListDocument(snap, u), ctx._stagePlotDocument(snap, u)];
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
  const noRef = ctx._inputListDocument(snapshot({ mics: list }), units({ metric: true }));
  const got = rows(noRef).map(cells);
  assert.deepStrictEqual(got.map((c) => [c[0], c[5], c[6], c[7]]), [['1', '—', '6′', '—'], ['2', '3dB', '5′6″', '—'], ['—', '—', '0′6″', '—']]);
  assert.doesNotMatch(noRef, /Delay = ms to add/);
  const delays = { a: null, b: { ft: 5, ms: 4.4378, samples: 426 }, c: { ft: 20, ms: 17.75, samples: 1704 } };
  const delay = { rate: 96000, tempC: 20, names: ['A', 'CH 7'], of: (m) => delays[m.id] };
  const withRef = ctx._inputListDocument(snapshot({ mics: list, delay }), units());
  assert.deepStrictEqual(rows(withRef).map((r) => cells(r)[7]), ['ref', '4.44 · 426', '17.8 · 1704']);
  assert.match(withRef, /Delay = ms to add \(· samples at 96 kHz\) to line the channel up with A \+ CH 7, from capsule distance at 68 °F/);
  assert.match(ctx._inputListDocument(snapshot({ mics: list, delay }), units({ metric: true })), /from capsule distance at 20 °C/);
  assert.match(ctx._inputListDocument(snapshot({ mics: list, delay: { ...delay, tempC: 21.5 } }), units({ metric: true })), /from capsule distance at 21\.5 °C/);
});

test('stage plot window: the hall stage, or a padded studio floor', () => {
  const inside = [{ id: 'a', label: 'Vln I', section: 'strings', x: -10, z: 8, ww: 2, wd: 2 }, { id: 'b', label: 'Timp', section: 'percussion', x: 5, z: 30, ww: 4, wd: 4 }];
  const hall = snapshot({ chairs: inside, mics: [mic('q', '', 'No ch', 0, 5)] });
  const f = ctx._stagePlotFrame(hall);
  assert.deepStrictEqual([f.xL, f.xR, f.zF, f.zB, f.step], [-33, 33, 0, 46, 10]);
  const doc = ctx._stagePlotDocument(hall, units());
  assert.match(doc, /2 players · Stage 66&prime; wide × 46&prime; deep · Stage edge at bottom/);
  assert.match(doc, /class="sp-mic-ch"[^>]*>\?</);
  const s = ctx._stagePlotFrame(snapshot({ venue: 'studio', chairs: [{ id: 'a', label: 'Solo', section: 'strings', x: 0, z: 5, ww: 2, wd: 2 }] }));
  assert.strictEqual(s.xR - s.xL, 24);
  assert.ok(s.zB - s.zF >= 14 && s.zF <= -2);
});

test('a chair of an unknown section still prints, in the strings colour', () => {
  const doc = ctx._stagePlotDocument(snapshot({ chairs: [{ id: 'x', label: 'Theremin', section: 'toString', x: 0, z: 10, ww: 2, wd: 2 }] }), units());
  assert.match(doc, /class="sp-chair"[^>]*fill="#d4894a"/);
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
    page.run(stored == null ? "_store.del('orvane_brand')" : `_store.set('orvane_brand', ${JSON.stringify(stored)})`);
    assert.deepStrictEqual(plain(page.run('_brand()')), want, String(stored).slice(0, 40));
    assert.deepStrictEqual(plain(page.run('_printSnapshot().brand')), want.name || want.line || want.logo ? want : null);
  }
  page.run("_store.del('orvane_brand')");
});

test('brand block and footer show only what is set', () => {
  const only = ctx._brandFrom({ line: 'tel · mail' });
  assert.match(ctx._brandHeaderHtml(only), /class="ov-brand"/);
  assert.doesNotMatch(ctx._brandHeaderHtml(only), /ov-brand-name|<img/);
  assert.strictEqual(ctx._brandFooterHtml(only), 'tel · mail');
  const both = ctx._brandFrom({ name: 'A&B', line: 'x', logo: 'data:image/jpeg;base64,/9j/' });
  assert.strictEqual(ctx._brandFooterHtml(both), 'A&amp;B · x');
  assert.match(ctx._brandHeaderHtml(both), /<img class="ov-brand-logo" src="data:image\/jpeg;base64,\/9j\/" alt=""/);
  assert.strictEqual(ctx._brandHeaderHtml(null), '');
  assert.strictEqual(ctx._brandFooterHtml(null), '');
  assert.strictEqual(page.run('_brandSet()'), false);
  assert.strictEqual(page.run('_printBrandHeader()'), '');
  assert.strictEqual(page.run('_printFooterBrand()'), '');
});

test('logos are scaled to fit 600 × 200 and never enlarged', () => {
  for (const [w, h, want] of [[1200, 400, [600, 200]], [300, 50, [300, 50]], [5000, 100, [600, 12]], [0, 0, [600, 200]], [10, 5000, [1, 200]]]) {
    const s = page.run(`_brandLogoSize(${w}, ${h})`);
    assert.deepStrictEqual([s.w, s.h], want, `${w}×${h}`);
  }
});

test('a printout document is split into its body, its page rules and the rest of its styles', () => {
  const doc = '<html><head><STYLE>@page { size: landscape; margin: 1in; } body{color:red}</STYLE><style media="x">@page :first { margin: 2in; }\n.a{b:c}</style></head><BODY class="x"><p>hi</p></body></html>';
  page.window.__doc = doc;
  const p = page.run('_printDocParts(window.__doc)');
  assert.strictEqual(p.body, '<p>hi</p>');
  assert.strictEqual(p.pageRules, '@page { size: landscape; margin: 1in; }\n@page :first { margin: 2in; }');
  assert.match(p.rest, /body\{color:red\}[^]*\.a\{b:c\}/);
  assert.doesNotMatch(p.rest, /@page/);
  page.window.__parts = p;
  const css = page.run('_printLayerCss(window.__parts)');
  assert.ok(css.startsWith('@page { size: landscape; margin: 1in; }\n@page :first'), 'page rules stay at the top level');
  assert.ok(css.indexOf('body{color:red}') > css.indexOf('@media print {'));
  assert.ok(css.trim().endsWith('}'));
  assert.strictEqual(page.run("_printDocParts('<p>no body</p>').body"), '<p>no body</p>');
});

test('the snapshot is taken once from the page: copies, headings, section colours and delays', () => {
  page.run(`mics = [
    { id: 'l', ch: 1, name: 'Main L', x: -4, z: 8, height: 12, stand: 'Suspended / Flown', color: '#5599dd' },
    { id: 'r', ch: 2, name: 'Main R', x: 4, z: 8, height: 12, stand: 'Suspended / Flown', color: '#5599dd' },
    { id: 's', ch: 3, name: 'Spot', x: 0, z: 20, height: 6, stand: 'Clamp', color: '#c8a96e' },
  ]; DELAY = { ref: [], tempC: 20, rate: 48000 };`);
  const snap = page.run('window.__snap = _printSnapshot(new Date(2025, 2, 4)); window.__snap');
  assert.strictEqual(snap.date, 'March 4, 2025');
  assert.strictEqual(snap.title, 'Untitled Session');
  assert.strictEqual(snap.mics.length, 3);
  assert.strictEqual(page.run('window.__snap.mics[0] !== mics[0] && window.__snap.mics[0].name === mics[0].name'), true, 'records are copies');
  assert.strictEqual(snap.delay.hasRef, true);
  assert.deepStrictEqual(plain(snap.delay.names), ['Main L', 'Main R']);
  assert.strictEqual(page.run('window.__snap.delay.of.get(window.__snap.mics[0])'), null, 'a reference mic has no delay');
  assert.strictEqual(page.run('window.__snap.delay.of.get(window.__snap.mics[2]).samples'), page.run('micDelay(mics[2]).samples'));
  assert.strictEqual(page.run('window.__snap.chairs.length'), page.run('INSTRUMENTS.length'));
  assert.strictEqual(page.run('window.__snap.chairs.every((c, i) => window.__snap.chairTurn.get(c) === _chairFacing(INSTRUMENTS[i]))'), true);
  assert.strictEqual(snap.sections.strings.color, page.run('INST_SECTIONS.strings.color'));
  page.run('mics[0].name = "changed"');
  assert.strictEqual(page.run('window.__snap.mics[0].name'), 'Main L', 'a later edit does not reach the snapshot');
});

// Names a builder must not read: the page's own mutable state.
function stateNames() {
  const names = new Set(['document', 'window', 'localStorage', 'navigator', 'location']);
  const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => (e.isDirectory() ? walk(path.join(dir, e.name)) : [path.join(dir, e.name)]));
  for (const file of walk(WEB).filter((f) => f.endsWith('.js'))) {
    const ast = acorn.parse(fs.readFileSync(file, 'utf8'), { ecmaVersion: 2023, sourceType: 'script' });
    for (const node of ast.body) {
      if (node.type === 'VariableDeclaration' && node.kind !== 'const') for (const d of node.declarations) names.add(d.id.name);
    }
  }
  return names;
}

test('the printout builders and the formatter read no state of the page', () => {
  const state = stateNames();
  assert.ok(state.has('mics') && state.has('VENUE') && state.has('useMetric') && state.has('DELAY'));
  const files = fs.readdirSync(path.join(WEB, 'printout')).map((f) => path.join(WEB, 'printout', f));
  files.push(path.join(WEB, 'format', 'formatter.js'));
  for (const file of files) {
    const ast = acorn.parse(fs.readFileSync(file, 'utf8'), { ecmaVersion: 2023, sourceType: 'script', locations: true, ranges: true });
    const scope = eslintScope.analyze(ast, { ecmaVersion: 2022, sourceType: 'script' }).globalScope;
    const reads = scope.through.map((r) => r.identifier).filter((id) => state.has(id.name));
    assert.deepStrictEqual(reads.map((id) => `${id.name}:${id.loc.start.line}`), [], path.relative(WEB, file));
  }
  assert.ok(!fs.existsSync(path.join(WEB, 'print', 'deps.js')), 'the printouts have no fallback copy of the core');
});

test('far-off coordinates still print: the windows, grids and scales stay bounded and finite', () => {
  // Records that arrived from a file or an old version with absurd positions.
  const cases = [
    { mics: [mic('a', 1, 'Lost', 0, -1e7)], chairs: [] },
    { mics: [mic('a', 1, 'Huge', 1e308, -1e308), mic('b', 2, 'Tiny', -1e308, 1e308)], chairs: [] },
    { mics: [mic('a', 1, 'Spot', 2, 5)], chairs: [{ id: 'c', label: 'Far', section: 'strings', x: 1e12, z: -1e12, ww: 2, wd: 2 }] },
  ];
  for (const venue of ['hall', 'studio']) {
    for (const c of cases) {
      const snap = snapshot({ ...c, venue });
      const u = units({ venue });
      for (const doc of [ctx._micPlotDocument(snap, u), ctx._stagePlotDocument(snap, u)]) {
        assert.ok(!/NaN|Infinity/.test(doc), `${venue} ${JSON.stringify(c.mics.map((m) => m.name))}: every number is finite`);
        const gridLines = (doc.match(/stroke="#(?:f1f1f1|d0d0d0|eaeaea)"/g) || []).length;
        assert.ok(gridLines <= 4 * 130, `grid lines: ${gridLines}`);
      }
    }
  }
});

// The time-delay calculator: the microphone scripts on their markup.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');

const { mic: micRecord } = require('../support/records');

const mic = (id, ch, name, x = 0, z = 0, height = 0) => micRecord({ id, ch, name, x, z, height });

// One load for the file; every test starts from its own microphones and the
// default delay settings, in feet.
let page;
test.before(async () => { page = await loadWeb({ features: ['mics'] }); });
test.after(() => page.close());

function loadMics() {
  const ctx = page.window;
  ctx.run = page.run;
  page.run("useMetric = false; DELAY = { ref: [], tempC: 20, rate: 48000 }; mics = [];");
  ctx.setMics = (list) => page.run(`mics = ${JSON.stringify(list)};`);
  ctx.mics = () => page.run('mics');
  return ctx;
}

const el = (id) => page.document.getElementById(id);

test('speed of sound follows the air temperature', () => {
  const ctx = loadMics();
  const ftPerMs20 = ctx._soundFtPerMs(20);
  assert.ok(Math.abs(ftPerMs20 - 1.1267) < 0.0001, String(ftPerMs20));
  assert.ok(Math.abs(ftPerMs20 * 304.8 - 343.42) < 0.01, 'metres per second at 20 °C');
  assert.ok(Math.abs(ctx._soundFtPerMs(0) * 304.8 - 331.3) < 1e-6);
  assert.strictEqual(ctx._soundFtPerMs('junk'), ftPerMs20, 'unreadable temperatures count as 20 °C');
});

test('delays in milliseconds and samples at the chosen rate', () => {
  const ctx = loadMics();
  const cases = [
    // distance from a single reference at the origin (same height), rate, ms text, samples
    [20, 48000, '17.8 ms', 852],
    [5, 48000, '4.44 ms', 213],
    [5, 96000, '4.44 ms', 426],
    [20, 44100, '17.8 ms', 783],
  ];
  for (const [dist, rate, ms, samples] of cases) {
    ctx.setMics([mic('ref', 1, 'Main C'), mic('far', 2, 'Spot', 0, dist)]);
    ctx.run(`DELAY = { ref: [], tempC: 20, rate: ${rate} }`);
    const d = ctx.micDelay(ctx.mics()[1]);
    assert.strictEqual(ctx.fmtDelay(d), ms, `${dist} ft at ${rate}`);
    assert.strictEqual(d.samples, samples, `${dist} ft at ${rate}`);
    assert.strictEqual(ctx.fmtDelay(d, true), ms + ' · ' + samples);
  }
  assert.strictEqual(ctx.fmtDelay(null), '—');
});

test('a microphone downstage of the reference point gets a negative delay, level or upstage a positive one', () => {
  const ctx = loadMics();
  // The reference is Main C at the origin; [x, z] of the other microphone,
  // then the delay with samples at 20 °C and 48 kHz.
  const cases = [
    [[0, 20], '17.8 ms · 852'],
    [[20, 0], '17.8 ms · 852'],
    [[0, -20], '-17.8 ms · -852'],
    [[0, -5], '-4.44 ms · -213'],
    [[12, -16], '-17.8 ms · -852'],
    [[3, -0.1], '-2.66 ms · -128'],
  ];
  for (const [[x, z], want] of cases) {
    ctx.setMics([mic('ref', 1, 'Main C'), mic('m', 2, 'Amb', x, z)]);
    const d = ctx.micDelay(ctx.mics()[1]);
    assert.strictEqual(ctx.fmtDelay(d, true), want, `(${x}, ${z})`);
    assert.ok(d.ft > 0, 'the distance stays a distance');
    // Mirrored upstage, the same distance gives the same numbers without the sign.
    ctx.setMics([mic('ref', 1, 'Main C'), mic('m', 2, 'Amb', x, Math.abs(z))]);
    const up = ctx.micDelay(ctx.mics()[1]);
    assert.deepStrictEqual([Math.abs(d.ms), Math.abs(d.samples)], [up.ms, up.samples], `(${x}, ${z}) mirrored`);
  }
  // Three mains at 0.1, 0.2 and 0.3 ft average to a hair above 0.2 ft: an
  // outrigger at 0.2 ft is level with them, not in front.
  ctx.setMics([mic('l', 1, 'Main L', -4, 0.1), mic('c', 2, 'Main C', 0, 0.2), mic('r', 3, 'Main R', 4, 0.3), mic('o', 4, 'Out R', 20, 0.2)]);
  assert.ok(ctx.micDelay(ctx.mics()[3]).ms > 0);
});

test('the distance is three-dimensional and measured to the centre of the references', () => {
  const ctx = loadMics();
  ctx.setMics([mic('l', 1, 'Main L', -4, 0, 10), mic('r', 2, 'Main R', 4, 0, 14), mic('s', 3, 'Spot', 0, 3, 8)]);
  const p = ctx._delayRefPoint();
  assert.deepStrictEqual([p.x, p.y, p.z], [0, 12, 0]);
  assert.deepStrictEqual([...p.names], ['Main L', 'Main R']);
  const d = ctx.micDelay(ctx.mics()[2]);
  assert.ok(Math.abs(d.ft - Math.hypot(3, 4)) < 1e-12);
  assert.strictEqual(ctx.micDelay(ctx.mics()[0]), null, 'a reference microphone has no delay');
});

test('automatic reference: mains, else pairs, else the two lowest channels', () => {
  const cases = [
    [[mic('a', 1, 'Main L'), mic('b', 2, 'Main C'), mic('c', 3, 'Main R'), mic('d', 4, 'Main Out L')], ['a', 'b', 'c']],
    [[mic('a', 5, 'Decca tree L'), mic('b', 6, 'Tree Wide'), mic('c', 1, 'mains')], ['a', 'c']],
    [[mic('a', 1, 'Surr L'), mic('b', 2, 'ORTF L'), mic('c', 3, 'ORTF R'), mic('d', 4, 'Spot pair')], ['b', 'c']],
    [[mic('a', 1, 'Domain'), mic('b', 2, 'AB L'), mic('c', 3, 'A-B R'), mic('d', 4, 'XY')], ['b', 'c', 'd']],
    [[mic('a', 7, 'Vln'), mic('b', 3, 'Vla'), mic('c', 0, 'Vc'), mic('d', 3, 'Db'), mic('e', '', 'Hp')], ['b', 'd']],
    [[mic('a', '', 'Vln'), mic('b', 0, 'Vla')], []],
  ];
  for (const [list, want] of cases) {
    const ctx = loadMics();
    ctx.setMics(list);
    assert.deepStrictEqual([...ctx._delayAutoRefIds()], want, list.map((m) => m.name).join(', '));
  }
});

test('a single microphone is its own reference; stored ids of deleted microphones fall back to automatic', () => {
  const ctx = loadMics();
  ctx.setMics([mic('only', 1, 'Vc')]);
  assert.deepStrictEqual([...ctx._delayRefIds()], ['only']);
  assert.strictEqual(ctx.micDelay(ctx.mics()[0]), null);
  ctx.setMics([mic('a', 1, 'Main C'), mic('b', 2, 'Spot', 0, 10)]);
  ctx.run("DELAY.ref = ['gone']");
  assert.deepStrictEqual([...ctx._delayRefIds()], ['a']);
  ctx.run("DELAY.ref = ['gone', 'b']");
  assert.deepStrictEqual([...ctx._delayRefIds()], ['b']);
  ctx.setMics([]);
  assert.strictEqual(ctx._delayRefPoint(), null);
});

test('loaded delay settings are cleaned', () => {
  const ctx = loadMics();
  const ten = Array.from({ length: 10 }, (_, i) => 'm' + i);
  const cases = [
    [null, { ref: [], tempC: 20, rate: 48000 }],
    [[1, 2], { ref: [], tempC: 20, rate: 48000 }],
    ['text', { ref: [], tempC: 20, rate: 48000 }],
    [{ ref: ten, tempC: 99, rate: 22050 }, { ref: ten.slice(0, 8), tempC: 50, rate: 48000 }],
    [{ ref: ['ok', 'bad id', 7, '<x>', 'a'.repeat(81)], tempC: -40, rate: '96000' }, { ref: ['ok'], tempC: -30, rate: 96000 }],
    [{ ref: 'm1', tempC: 'warm', rate: 192000 }, { ref: [], tempC: 20, rate: 192000 }],
    [{ tempC: '', rate: null }, { ref: [], tempC: 0, rate: 48000 }],
  ];
  for (const [input, want] of cases) {
    assert.deepStrictEqual(JSON.parse(JSON.stringify(ctx._sanitizeDelay(input))), want, JSON.stringify(input));
  }
});

test('the temperature field reads Fahrenheit in feet mode and Celsius in metric', () => {
  const ctx = loadMics();
  ctx.setMics([mic('a', 1, 'Main C'), mic('b', 2, 'Spot', 0, 20)]);
  ctx.renderDelayControls();
  assert.strictEqual(el('delayTemp').value, '68');
  assert.strictEqual(el('delayTempUnit').textContent, '°F');
  assert.strictEqual(ctx._delayTempLabel(), '68 °F');
  assert.strictEqual(el('delayNote').textContent, 'Delay = distance from the capsule to the reference ÷ speed of sound (1127 ft/s at 68 °F). '
    + 'Add it to the channel to line it up with the mains; samples at 48 kHz. '
    + 'A negative delay means the channel already arrives after the mains.');
  // [typed, °C kept, what the field shows], in the order typed.
  const cases = [['32', 0, '32'], ['200', 50, '122'], ['-100', -30, '-22'], ['abc', -30, '-22'], ['', -30, '-22'], ['50', 10, '50'],
    ['59,9', 15.5, '59.9'], ['-0,4 °F', -18, '-0.4'], ['1,234.5', -18, '-0.4'], ['68', 20, '68'],
    // A unit typed with the number is its unit; a minus may be a document's.
    ['21,5 C', 21.5, '70.7'], ['-5 °C', -5, '23'], ['20c', 20, '68'], ['10 °c', 10, '50'], ['\u22125,5 °C', -5.5, '22.1'],
    ['\u2013 4 F', -20, '-4'], ['50 f', 10, '50'], ['20\u2103', 20, '68'], ['20 °', -6 - 2 / 3, '20'], ['20 K', -6 - 2 / 3, '20']];
  for (const [typed, c, shown] of cases) {
    el('delayTemp').value = typed;
    ctx.setDelayTemp(typed);
    assert.ok(Math.abs(ctx.run('DELAY.tempC') - c) < 1e-9, `${typed} in °F mode keeps ${c} °C, not ${ctx.run('DELAY.tempC')}`);
    assert.strictEqual(el('delayTemp').value, shown, `${typed}: the field shows what is kept`);
  }
  ctx.run('useMetric = true');
  ctx.setDelayTemp('22,5 °C');
  assert.strictEqual(ctx.run('DELAY.tempC'), 22.5);
  ctx.setDelayTemp('25');
  assert.strictEqual(ctx.run('DELAY.tempC'), 25);
  ctx.renderDelayControls();
  assert.strictEqual(el('delayTempUnit').textContent, '°C');
  assert.match(el('delayNote').textContent, /\(346 m\/s at 25 °C\)/);
  for (const [typed, c, shown] of [['68 F', 20, '20'], ['50°f', 10, '10'], ['21,5', 21.5, '21.5'], ['\u22122,5', -2.5, '-2.5'], ['32 \u2109', 0, '0']]) {
    ctx.setDelayTemp(typed);
    assert.ok(Math.abs(ctx.run('DELAY.tempC') - c) < 1e-9, `${typed} in °C mode keeps ${c} °C, not ${ctx.run('DELAY.tempC')}`);
    assert.strictEqual(el('delayTemp').value, shown, `${typed}: the field shows what is kept`);
  }
  // The note and the field show the kept value as it is, decimals and all.
  ctx.setDelayTemp('21,5');
  ctx.renderDelayControls();
  assert.strictEqual(el('delayTemp').value, '21.5');
  assert.match(el('delayNote').textContent, /\(344 m\/s at 21\.5 °C\)/);
  ctx.run('useMetric = false');
  ctx.renderDelayControls();
  assert.strictEqual(el('delayTemp').value, '70.7');
  assert.match(el('delayNote').textContent, /\(1130 ft\/s at 70\.7 °F\)/);
  ctx.run('useMetric = true');
  assert.strictEqual(ctx._delayDistLabel({ ft: 10 }), '3.0 m');
  ctx.run('useMetric = false');
  assert.strictEqual(ctx._delayDistLabel({ ft: 10 }), '10.0′');
});

test('the rate setter accepts only the listed rates', () => {
  const ctx = loadMics();
  ctx.setDelayRate('96000');
  assert.strictEqual(ctx.run('DELAY.rate'), 96000);
  for (const bad of ['22050', 'abc', '', 48000.5]) ctx.setDelayRate(bad);
  assert.strictEqual(ctx.run('DELAY.rate'), 96000);
});

test('the reference select lists the automatic choice, a stored group and every microphone by channel', () => {
  const ctx = loadMics();
  ctx.setMics([mic('b', 2, 'Main <R>'), mic('e', '', 'Harp'), mic('a', 1, 'Main L'), mic('n', undefined, ''), mic('z', 0, 'Zero')]);
  ctx.run("DELAY.ref = ['a', 'b']");
  ctx.renderDelayControls();
  const html = el('delayRef').innerHTML;
  assert.ok(html.startsWith('<option value="">Auto — Main &lt;R&gt; + Main L</option><option value="__multi__">Centre of 2 mics</option>'), html);
  assert.ok(html.indexOf('>1 Main L<') < html.indexOf('>2 Main &lt;R&gt;<'));
  // The one channel order: microphones without a channel (absent, empty or 0)
  // sort last, in list order, as in the input table.
  assert.ok(html.endsWith('<option value="e">Harp</option><option value="n">Unnamed</option><option value="z">0 Zero</option>'), html);
  assert.strictEqual(el('delayRef').value, '__multi__');
  ctx.setDelayRef('__multi__');
  assert.deepStrictEqual([...ctx.run('DELAY.ref')], ['a', 'b']);
  ctx.setDelayRef('b');
  assert.deepStrictEqual([...ctx.run('DELAY.ref')], ['b']);
  ctx.setDelayRef('');
  assert.deepStrictEqual([...ctx.run('DELAY.ref')], []);
});

// Units and position wording: the page's forms of the formatter.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadModel } = require('../support/load-web');

const IN = '"';
const SEP = '  \u00b7  ';

// One context per unit setting and room, loaded once.
let feetHall; let feetStudio; let metricHall;
test.before(async () => {
  [feetHall, feetStudio, metricHall] = await Promise.all([loadModel(), loadModel(), loadModel()]);
  feetStudio.run("VENUE = 'studio';");
  metricHall.run('useMetric = true;');
});

function load({ metric = false, venue = 'hall' } = {}) {
  if (metric) return metricHall;
  return venue === 'studio' ? feetStudio : feetHall;
}

test('the metric setting is read from storage once, "1" meaning metres', async () => {
  const cases = [['1', true], ['0', false], [null, false], ['true', false]];
  for (const [stored, want] of cases) {
    const ctx = await loadModel({ storage: stored === null ? {} : { orvane_metric: stored } });
    assert.strictEqual(ctx.run('useMetric'), want, `stored ${stored}`);
  }
});

test('toDisp and fromDisp convert only in metric and round-trip', () => {
  const feet = load();
  assert.strictEqual(feet.toDisp(10), 10);
  assert.strictEqual(feet.fromDisp(10), 10);
  assert.strictEqual(feet.unitSuffix(), "'");
  const metric = load({ metric: true });
  assert.ok(Math.abs(metric.toDisp(10) - 3.048) < 1e-12);
  assert.ok(Math.abs(metric.fromDisp(3.048) - 10) < 1e-12);
  assert.ok(Math.abs(metric.fromDisp(metric.toDisp(7.25)) - 7.25) < 1e-12);
  assert.strictEqual(metric.unitSuffix(), 'm');
});

test('parseHeightInput in feet reads feet-and-inches, inches and plain numbers', () => {
  const ctx = load();
  const cases = [
    ["5'3", 5.25], ["5' 3", 5.25], [`5'3${IN}`, 5.25], [`5' 3${IN}`, 5.25], ['5\u20323', 5.25],
    ['5\u2032 3\u2033', 5.25], ['5\u20193\u201d', 5.25], ['5\u00b43', 5.25], [`63${IN}`, 5.25], ['63in', 5.25],
    ['63IN', 5.25], ["-1'6", -1.5], ["5'", 5], ['-3.5', -3.5], ['7 ft', 7], ['  12  ', 12], ["5.5'6", 6],
    ["6'1.5", 6.125], ['-6in', -0.5], ['.5', 0.5],
    ['', NaN], ['   ', NaN], [null, NaN], [undefined, NaN], ['abc', NaN], ["'3", NaN],
    ['Infinity', NaN], ['1e999', NaN],
    // Spelt-out units, and metres typed while the page shows feet.
    ['7ft 6in', 7.5], ['7 ft 6 in', 7.5], ['7ft6', 7.5], ['7 feet 6 inches', 7.5], ['7FT', 7], ["7' 6\"", 7.5],
    ['2.3m', 2.3 / 0.3048], ['230cm', 2.3 / 0.3048], ['2300 mm', 2.3 / 0.3048], ['-1m', -1 / 0.3048],
    // Text around a number is refused, never read as the number.
    ['7ft 6x', NaN], ['12abc', NaN], ['7 ft tall', NaN], ['2.3 km', NaN], ['5m3', NaN],
    // A decimal comma, as a German keypad offers it; no other comma is read.
    ['3,4', 3.4], ['-2,5', -2.5], ['3,4 m', 3.4 / 0.3048], ["5'1,5", 5.125], ['1,5in', 0.125], ['1,234', 1.234],
    ['1,234.5', NaN], ['1.234,5', NaN], ['1,2,3', NaN], ['3,', NaN], [',5', NaN], ['3, 4', NaN],
    // A minus as documents write it (U+2212, an en dash), at the start only; an em dash is no minus.
    ['\u22122,5', -2.5], ['\u20132,5', -2.5], ["\u22121'6", -1.5], ['\u2212 3 ft', -3], ['\u221263"', -5.25],
    ['2\u22123', NaN], ['\u2212\u22123', NaN], ['\u20143', NaN],
  ];
  for (const [text, want] of cases) {
    const got = ctx.parseHeightInput(text);
    if (Number.isNaN(want)) assert.ok(Number.isNaN(got), `${JSON.stringify(text)} gives NaN, got ${got}`);
    else assert.ok(Math.abs(got - want) < 1e-12, `${JSON.stringify(text)} gives ${want}, got ${got}`);
  }
});

test('parseHeightInput in metric reads metres, and lengths typed in other units', () => {
  const ctx = load({ metric: true });
  const cases = [['1.5', 1.5], ['1.5 m', 1.5], ['1.5m', 1.5], ['-0.25', -0.25], ['150cm', 1.5], ['1500mm', 1.5],
    ["5'3", 5.25 * 0.3048], ['7ft 6in', 7.5 * 0.3048], ['m1.5', NaN], ['', NaN], ['1.5 metres high', NaN],
    ['3,4', 3.4], ['3,4 m', 3.4], ['-2,5', -2.5], ['150,5cm', 1.505], ['1,234.5', NaN],
    ['\u22120,25', -0.25], ['\u2013150cm', -1.5]];
  for (const [text, want] of cases) {
    const got = ctx.parseHeightInput(text);
    if (Number.isNaN(want)) assert.ok(Number.isNaN(got), text);
    else assert.ok(Math.abs(got - want) < 1e-12, `${text} gives ${want}, got ${got}`);
  }
});

test('formatHeightDisp and ftIn', () => {
  const feet = load();
  const metric = load({ metric: true });
  const cases = [
    // [function, units, input, expected]
    ['formatHeightDisp', feet, 14.5, '14.5'], ['formatHeightDisp', feet, 6, '6'], ['formatHeightDisp', feet, '', ''],
    ['formatHeightDisp', feet, NaN, ''], ['formatHeightDisp', feet, 14.125, '14.13'], ['formatHeightDisp', feet, 0.1, '0.1'],
    ['formatHeightDisp', feet, -2.5, '-2.5'], ['formatHeightDisp', metric, 6, '1.83'], ['formatHeightDisp', metric, 10, '3.05'],
    ['ftIn', feet, 5.99, `6'0${IN}`], ['ftIn', feet, -2.5, `-2'6${IN}`], ['ftIn', feet, 14.5, `14'6${IN}`],
    ['ftIn', feet, 0, `0'0${IN}`], ['ftIn', feet, null, '—'], ['ftIn', feet, undefined, '—'], ['ftIn', feet, NaN, '—'],
    ['ftIn', feet, Infinity, '—'], ['ftIn', metric, 14, '4.27m'], ['ftIn', metric, null, '—'],
  ];
  for (const [fn, ctx, input, want] of cases) {
    assert.strictEqual(ctx[fn](input), want, `${fn}(${input}) in ${ctx === metric ? 'metric' : 'feet'}`);
  }
});

test('posLabel words a position for halls and studios, feet and metres', () => {
  const hallFt = load();
  const studioFt = load({ venue: 'studio' });
  const hallM = load({ metric: true });
  const cases = [
    [hallFt, [0.04, 5], `Centreline${SEP}5' upstage`],
    [hallFt, [0, null], 'Centreline'],
    [hallFt, [3.5, -2, { verbose: true }], `3.5' right of centre (29.5' from the right edge)${SEP}2' into audience`],
    [studioFt, [3.5, -2, { verbose: true }], `3.5' right of centre${SEP}2' in front of the line`],
    [hallFt, [-10, 23], `10' left of centre${SEP}23' upstage`],
    [hallFt, [-10, undefined, { verbose: true }], "10' left of centre (23' from the left edge)"],
    [hallFt, [2, NaN], "2' right of centre"],
    [hallFt, [2.25, 0, { sep: ' | ' }], "2.3' right of centre | 0' upstage"],
    [hallM, [5, -5, { verbose: true }], `1.52m right of centre (8.53m from the right edge)${SEP}1.52m into audience`],
    [hallM, [-3.28084, 0], `1m left of centre${SEP}0m upstage`],
  ];
  for (const [ctx, args, want] of cases) assert.strictEqual(ctx.posLabel(...args), want, JSON.stringify(args));
});

test('posLabelShort tags a position from the nearer edge (hall) or the centre line (studio)', () => {
  const hall = load();
  const studio = load({ venue: 'studio' });
  const hallM = load({ metric: true });
  const cases = [
    [hall, [-10, 5], `23' FROM LEFT EDGE${SEP}5' UPSTAGE`],
    [studio, [-10, 5], `10' LEFT OF CL${SEP}5' BEHIND LINE`],
    [hall, [12, -4], `21' FROM RIGHT EDGE${SEP}4' INTO AUDIENCE`],
    [studio, [12, -4], `12' RIGHT OF CL${SEP}4' IN FRONT`],
    [hall, [0.01], 'CL'],
    [hall, [-0.04, 0], `CL${SEP}0' UPSTAGE`],
    [hallM, [0, 10], `CL${SEP}3.05m UPSTAGE`],
  ];
  for (const [ctx, args, want] of cases) assert.strictEqual(ctx.posLabelShort(...args), want, JSON.stringify(args));
});

test('stage size helpers', () => {
  const ctx = load();
  assert.strictEqual(ctx.getStageW(), 66);
  assert.strictEqual(ctx.getStageD(), 46);
});

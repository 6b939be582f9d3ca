// The repeated-channel preflight: findings, their order and the dialog's lines.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadModel } = require('../support/load-web');
const { plain } = require('../support/records');

let ctx;
test.before(async () => { ctx = await loadModel(); });
const m = (id, ch, name) => ({ id, ch, name });

test('repeated channels, missing channels and missing names are counted apart', () => {
  const list = [m('a', 3, 'Vln'), m('b', ' 3 ', 'Vla'), m('c', '', 'Harp'), m('d', 5, '  '), m('e', 0, 'X'), m('f', '0', 'Y'), m('g', null, null)];
  const r = plain(ctx._preflightIssues(list));
  assert.deepStrictEqual(r.dups.map((d) => [d.ch, d.mics.map((x) => x.id)]), [['0', ['e', 'f']], ['3', ['a', 'b']]]);
  assert.strictEqual(r.noCh, 2);
  assert.strictEqual(r.noName, 2);
});

test('repeats are ordered by value, plain whole numbers first among equal values', () => {
  const list = [m('a', 12, 'A'), m('b', 12, 'B'), m('c', '4.0', 'C'), m('d', '4.0', 'D'), m('e', 4, 'E'), m('f', 4, 'F'), m('g', 'x', 'G'), m('h', 'x', 'H')];
  assert.deepStrictEqual(plain(ctx._preflightIssues(list).dups.map((d) => d.ch)), ['x', '4', '4.0', '12']);
});

test('the dialog lists six channel lines, the rest as a count, then the missing ones', () => {
  const list = [];
  for (let ch = 1; ch <= 8; ch++) list.push(m('a' + ch, ch, 'A' + ch), m('b' + ch, ch, ''));
  list.push(m('n', '', 'No channel'));
  const html = ctx._preflightListHtml(ctx._preflightIssues(list));
  const items = html.match(/<li>.*?<\/li>/g);
  assert.strictEqual(items.length, 9);
  assert.strictEqual(items[0], '<li>Channel <b>1</b> is on 2 mics: A1, unnamed</li>');
  assert.strictEqual(items[6], '<li>…and 2 more repeated channels</li>');
  assert.strictEqual(items[7], '<li>1 mic has no channel number (listed last)</li>');
  assert.strictEqual(items[8], '<li>8 mics have no name</li>');
});

test('channel numbers and names enter the dialog escaped', () => {
  const evil = '<img src=x onerror=alert(1)>';
  const html = ctx._preflightListHtml(ctx._preflightIssues([m('a', evil, evil), m('b', evil, 'B')]));
  assert.doesNotMatch(html, /<img/);
  assert.match(html, /Channel <b>&lt;img src=x onerror=alert\(1\)&gt;<\/b> is on 2 mics: &lt;img/);
});

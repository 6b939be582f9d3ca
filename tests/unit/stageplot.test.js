'use strict';
// Placement and wording rules of the Stage Plot tab, against the real default
// seating.
const test = require('node:test');
const assert = require('node:assert');
const { sharedWeb } = require('../support/load-web');
const { plain } = require('../support/records');

// The rules only read the seating's tables: the orchestra's scripts, loaded
// once on their markup, serve every test.
let doc;
let page;
sharedWeb(test, (d) => { doc = d; page = d.window; }, { features: ['orchestra'] });

const defaultChairs = () => doc.run('INSTRUMENTS');

test('quick add continues a label beside its last chair and wraps to a new row', () => {
  const seats = defaultChairs();
  const cases = [
    // beside the last default "Vln I" (-24.02, 13.94), rounded to half feet
    ['Vln I', 'strings', seats, { x: -21.5, z: 14 }],
    // 2.5 right of the last "Vc" is over 14 ft from the strings spot: next row
    ['Vc', 'strings', seats, { x: -8, z: 17.5 }],
    // "Fl" is not "Fl 1": no chair has the label, so the section spot
    ['Fl', 'woodwind', seats, { x: 0, z: 27 }],
    ['Fl', 'woodwind', [{ label: 'Fl', x: 0, z: 27 }], { x: 2.5, z: 27 }],
    ['Harp', 'harp', [], { x: -22, z: 22 }],
    ['Piano', 'keyboard', [], { x: 20, z: 22 }],
    // halves round upward, also below zero
    ['X', 'brass', [{ label: 'X', x: -3.75, z: 33.25 }], { x: -1, z: 33.5 }],
  ];
  for (const [label, section, list, want] of cases) {
    assert.deepStrictEqual(plain(page._spQuickAddPosition(label, section, list)), want, `${label} in ${section}`);
  }
  const vc = seats.filter((s) => s.label === 'Vc').pop();
  assert.ok(Math.abs(vc.x + 2.5 - -8) > 14, 'the fixture really is beyond the row span');
});

test('add form: rows of eight, later rows centred on the spot, 2.5 ft apart', () => {
  const ten = plain(page._spFormPositions('guitars', 0, 10));
  assert.deepStrictEqual(ten.map((p) => p.z), [20, 20, 20, 20, 20, 20, 20, 20, 22.5, 22.5]);
  const firstRow = ten.slice(0, 8).map((p) => p.x);
  for (let i = 1; i < firstRow.length; i++) {
    assert.ok(firstRow[i] - firstRow[i - 1] >= 2.2, `chairs ${i - 1} and ${i} overlap: ${firstRow}`);
  }
  const full = plain(page._spFormPositions('strings', 8, 8));
  assert.deepStrictEqual(full.map((p) => p.x), [-8.75, -6.25, -3.75, -1.25, 1.25, 3.75, 6.25, 8.75].map((o) => Math.round(o * 10) / 10));
  assert.ok(full.every((p) => p.z === 17.5));
  // an existing label continues where its chairs left off
  assert.deepStrictEqual(plain(page._spFormPositions('brass', 15, 2)).map((p) => p.z), [33.5, 36]);
  // custom and unknown sections use the custom spot; percussion its own
  assert.deepStrictEqual(plain(page._spFormPositions('backing_vocals', 0, 1)), [{ x: 0, z: 20 }]);
  assert.deepStrictEqual(plain(page._spFormPositions('percussion', 0, 1)), [{ x: 5, z: 37 }]);
});

test('the count field: leading integer, nothing or 0 means 1, at most 32', () => {
  const cases = [['10', 10], ['0', 1], ['', 1], ['  ', 1], ['abc', 1], ['40', 32], ['32', 32],
    ['3 chairs', 3], ['2.9', 2], ['-5', 1], [null, 1]];
  for (const [text, want] of cases) assert.strictEqual(page._spParseCount(text), want, JSON.stringify(text));
});

test('custom section keys: lower case, white space runs become "_"', () => {
  const cases = [['Backing Vocals', 'backing_vocals'], ['Brass', 'brass'], ['Solo \t  Group', 'solo_group'],
    ['__proto__', '__proto__']];
  for (const [name, key] of cases) assert.strictEqual(page._spCustomSectionKey(name), key);
});

test('grouping: built-in sections first, then custom ones; unknown sections are left out', () => {
  const sections = doc.run(`Object.assign(Object.create(null), INST_SECTIONS, { choir: { color: '#fff', label: 'Choir' } })`);
  const chairs = [
    { id: 'a', label: 'Sop', section: 'choir', x: 0, z: 0 },
    { id: 'b', label: 'Hn', section: 'brass', x: 0, z: 0 },
    { id: 'c', label: 'Vc', section: 'strings', x: 0, z: 0 },
    { id: 'd', label: 'Lost', section: 'nowhere', x: 0, z: 0 },
    { id: 'e', label: 'Vla', section: 'strings', x: 0, z: 0 },
    { id: 'f', label: 'Vc', section: 'strings', x: 0, z: 0 },
  ];
  const groups = plain(page._spGroupChairs(chairs, sections));
  assert.deepStrictEqual(groups.map((g) => g.key), ['strings', 'brass', 'choir']);
  assert.deepStrictEqual(groups[0].labels.map((l) => [l.label, l.chairs.map((x) => x.id)]), [['Vc', ['c', 'f']], ['Vla', ['e']]]);
  // the default seating is fully listed
  const all = page._spGroupChairs(defaultChairs(), doc.run('INST_SECTIONS'));
  assert.strictEqual(all.reduce((n, g) => n + g.chairs.length, 0), 89);
});

test('row positions: ranges and single chairs in a hall and in the studio', () => {
  const vln1 = defaultChairs().filter((s) => s.label === 'Vln I');
  assert.strictEqual(page._spRangeText(vln1, false, 66), "7'–25' from L edge");
  const pair = [{ x: -4.04, z: 0 }, { x: 3.96, z: 0 }];
  const cases = [
    [page._spRangeText(pair, true, 66), "4' L – 4' R"],
    [page._spRangeText([{ x: 0.04 }, { x: 0.02 }], false, 66), "33'–33' from L edge"],
    [page._spSingleText({ x: 0.04, z: 5 }, false, 66), "CL · 5' UPSTAGE"],
    [page._spSingleText({ x: -0.04, z: -2 }, true, 66), "CL · 2' FRONT"],
    [page._spSingleText({ x: -24.02, z: 13.94 }, true, 66), "24.02' L · 13.94' BEHIND"],
    [page._spSingleText({ x: 8.92, z: -1.5 }, false, 66), "41.9' from L edge · 1.5' off"],
    [page._spSingleText({ x: 10, z: 0 }, false, 40), "30' from L edge · 0' UPSTAGE"],
  ];
  for (const [got, want] of cases) assert.strictEqual(got, want);
});

'use strict';
// The room switch: one undo step for a real change by the user, none for
// silent changes; the camera goes back to the default view either way.
const test = require('node:test');
const assert = require('node:assert');
const { loadWeb } = require('../support/load-web');

function loadVenue() {
  const log = [];
  const ctx = loadWeb(['core/state.js', 'page/settings-venue.js'], {
    pushUndo: (entry) => log.push(['undo', { ...entry }]),
    autosave: () => log.push(['autosave']),
    applyMetricUI: () => log.push(['labels', ctx.run('VENUE')]),
    _applyDefaultView: () => log.push(['view']),
    draw: () => log.push(['draw']),
  });
  return { ctx, log };
}

test('setVenue: undo entry, stored type and saving by case', async (t) => {
  const cases = [
    { name: 'hall to studio by the user', start: 'hall', value: 'studio', silent: false, venue: 'studio', undo: { type: 'venue', before: 'hall', after: 'studio' }, saves: true },
    { name: 'studio back to hall by the user', start: 'studio', value: 'hall', silent: false, venue: 'hall', undo: { type: 'venue', before: 'studio', after: 'hall' }, saves: true },
    { name: 'the same room again', start: 'studio', value: 'studio', silent: false, venue: 'studio', undo: null, saves: true },
    { name: 'silent change (import, undo)', start: 'hall', value: 'studio', silent: true, venue: 'studio', undo: null, saves: false },
    { name: 'anything but "studio" is a hall', start: 'studio', value: 'Studio', silent: false, venue: 'hall', undo: { type: 'venue', before: 'studio', after: 'hall' }, saves: true },
    { name: 'a missing value is a hall', start: 'hall', value: undefined, silent: false, venue: 'hall', undo: null, saves: true },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const { ctx, log } = loadVenue();
      ctx.run(`VENUE = ${JSON.stringify(c.start)}`);
      ctx.setVenue(c.value, c.silent);
      assert.strictEqual(ctx.run('VENUE'), c.venue);
      const undos = log.filter((e) => e[0] === 'undo').map((e) => e[1]);
      assert.deepStrictEqual(undos, c.undo ? [c.undo] : []);
      assert.strictEqual(log.some((e) => e[0] === 'autosave'), c.saves);
      // The undo entry is pushed before the type changes; the labels see the new type.
      if (c.undo) assert.strictEqual(log[0][0], 'undo');
      assert.deepStrictEqual(log.find((e) => e[0] === 'labels'), ['labels', c.venue]);
      assert.ok(log.some((e) => e[0] === 'view'), 'the default view is applied');
    });
  }
});

test('setVenue keeps going when relabelling or the camera fail', () => {
  const saved = [];
  const ctx = loadWeb(['core/state.js', 'page/settings-venue.js'], {
    applyMetricUI: () => { throw new Error('no editor'); },
    _applyDefaultView: () => { throw new Error('no canvas'); },
    autosave: () => saved.push(1),
  });
  ctx.setVenue('studio');
  assert.strictEqual(ctx.run('VENUE'), 'studio');
  assert.strictEqual(saved.length, 1);
});

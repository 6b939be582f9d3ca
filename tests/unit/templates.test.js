'use strict';
// Ensemble seatings and microphone set-ups applied from the Templates dialog:
// what each does to the session, in one undo step, with its notification.
const test = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');
const { mic, panel, plain } = require('../support/records');
const { recordTimers, notices } = require('../support/browser-fakes');

async function openPage() {
  let timers;
  const doc = await openDocument({ before(window) { timers = recordTimers(window); } });
  return Object.assign(doc, { toastMs: timers.toastMs });
}

function done(doc) {
  assert.deepStrictEqual(doc.errors.map(String), []);
  doc.close();
}

const last = (doc) => {
  const n = notices(doc, doc.toastMs).at(-1);
  return n && [n.text, n.kind, n.ms];
};
const channels = (doc) => plain(doc.run('mics.map((m) => m.ch)'));
const undoTypes = (doc) => plain(doc.run('undoStack.map((e) => e.type)'));
const modalOpen = (doc) => doc.document.getElementById('templatesModal').classList.contains('active');

test('the cards: four seatings, the set-ups in their card order, the spot package add-only', async () => {
  const doc = await openPage();
  const grid = (id) => [...doc.document.querySelectorAll(`#${id} .tpl-card`)].map((card) => [
    card.querySelector('.tpl-name').textContent,
    [...card.querySelectorAll('button')].map((b) => b.textContent),
  ]);
  assert.deepStrictEqual(grid('tplEnsembleGrid'), [
    ['Symphony — American seating (default)', ['Apply seating']],
    ['Symphony — Antiphonal', ['Apply seating']],
    ['Chamber Orchestra (~33)', ['Apply seating']],
    ['String Orchestra (~29)', ['Apply seating']],
  ]);
  const both = ['Load fresh', 'Add to existing'];
  assert.deepStrictEqual(grid('tplMicGrid'), [
    ['Decca Tree + Outriggers', both],
    ['ORTF Pair', both],
    ['Spaced AB Pair + C', both],
    ['Surround / Atmos Bed (9)', both],
    ['+ Orchestral Spot Package', ['Add to plot']],
    ['HLS Standard — Mains + Outriggers (30)', both],
  ]);
  done(doc);
});

test('a seating replaces the chairs and removes the panels in one undo step; the studio becomes a hall for good', async () => {
  const doc = await openPage();
  doc.run(`PANELS = ${JSON.stringify([panel({ x: 3 }), panel({ x: -3 })])}; setVenue('studio', true)`);
  doc.run('openTemplatesModal()');
  const before = plain(doc.run('INSTRUMENTS'));
  const snapshot = plain(doc.run('_instrumentsSnapshot'));

  doc.run("applyEnsembleTemplate('chamber')");
  assert.strictEqual(doc.run('INSTRUMENTS.length'), 34);
  assert.strictEqual(doc.run('PANELS.length'), 0);
  assert.strictEqual(doc.run('VENUE'), 'hall');
  assert.deepStrictEqual(last(doc), ['Seating applied: Chamber Orchestra (~33) (34 positions) · room set to Concert hall', 'ok', 3200]);
  assert.deepStrictEqual(undoTypes(doc), ['layout-set']);
  assert.strictEqual(modalOpen(doc), false);
  assert.deepStrictEqual(plain(doc.run('_instrumentsSnapshot')), snapshot, 'the reset snapshot is not retaken');

  doc.run('undo()');
  assert.deepStrictEqual(plain(doc.run('INSTRUMENTS')), before);
  assert.strictEqual(doc.run('PANELS.length'), 2);
  assert.strictEqual(doc.run('VENUE'), 'hall', 'the room change is not part of the step');
  doc.run('redo()');
  assert.strictEqual(doc.run('INSTRUMENTS.length'), 34);
  done(doc);
});

test('the American seating puts back the 89 default chairs after a drag; a hall toast has no room note', async () => {
  const doc = await openPage();
  doc.run("applyEnsembleTemplate('strings')");
  assert.strictEqual(doc.run('INSTRUMENTS.length'), 29);
  assert.strictEqual(last(doc)[0], 'Seating applied: String Orchestra (~29) (29 positions)');
  doc.run("applyEnsembleTemplate('american'); INSTRUMENTS[0].x = 5");
  doc.run("applyEnsembleTemplate('american')");
  assert.deepStrictEqual(plain(doc.run('INSTRUMENTS')), plain(doc.run('_instrumentsOriginal')));
  doc.run('INSTRUMENTS[0].x = 7');
  assert.strictEqual(doc.run('_instrumentsOriginal[0].x'), -8.92, 'the applied chairs are copies');
  doc.run("applyEnsembleTemplate('philly')");
  assert.deepStrictEqual(plain(doc.run("['v2a', 'vca', 'pic'].map((id) => { const c = _chairById(id); return [c.x, c.z]; })")),
    [[8.92, 5.2], [-5.36, 11.23], [-7.5, 23.5]]);
  done(doc);
});

test('unknown keys and names of Object.prototype apply nothing', async () => {
  const doc = await openPage();
  const state = () => plain(doc.run('({ mics, chairs: INSTRUMENTS.length, undo: undoStack.length })'));
  const start = state();
  for (const key of ['nope', '__proto__', 'constructor', 'toString', undefined, 42]) {
    doc.run(`applyEnsembleTemplate(${JSON.stringify(key)})`);
    doc.run(`applyMicTemplate(${JSON.stringify(key)}, 'replace')`);
  }
  assert.deepStrictEqual(state(), start);
  done(doc);
});

test('microphone set-ups: fresh from channel 1, added after the highest channel, spots always added', async () => {
  const doc = await openPage();
  const cases = [
    // [mics on the plot, key, mode, expected channels of the result, toast]
    [12, 'decca', 'replace', [1, 2, 3, 4, 5], 'Loaded: Decca Tree + Outriggers — 5 mics'],
    [9, 'decca', 'append', [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14], 'Added: Decca Tree + Outriggers — 5 mics'],
    [0, 'spots', 'replace', [1, 2, 3, 4, 5, 6, 7], 'Added: + Orchestral Spot Package — 7 mics'],
    [2, 'ortf', 'replace', [1, 2], 'Loaded: ORTF Pair — 2 mics'],
  ];
  for (const [n, key, mode, want, text] of cases) {
    const plot = Array.from({ length: n }, (_, i) => mic({ id: 'p' + i, ch: i + 1 }));
    doc.run(`mics = ${JSON.stringify(plot)}; undoStack.length = 0`);
    doc.run(`applyMicTemplate('${key}', '${mode}')`);
    assert.deepStrictEqual(channels(doc), want, `${key} ${mode} over ${n}`);
    assert.deepStrictEqual(last(doc), [text, 'ok', 2600]);
    assert.deepStrictEqual(undoTypes(doc), ['mics-set']);
  }
  // A mic without a usable channel counts as 0; the house set-up tops out at 30.
  doc.run(`mics = ${JSON.stringify([mic({ id: 'a', ch: '' }), mic({ id: 'b', ch: 'x' })])}`);
  doc.run("applyMicTemplate('spots', 'append')");
  assert.deepStrictEqual(channels(doc), ['', 'x', 1, 2, 3, 4, 5, 6, 7]);
  doc.run("applyMicTemplate('hls', 'replace'); applyMicTemplate('spots', 'replace')");
  assert.deepStrictEqual(channels(doc).slice(28), [29, 30, 31, 32, 33, 34, 35, 36, 37]);
  const hls = plain(doc.run('mics[0]'));
  assert.deepStrictEqual([hls.name, hls.preamp, hls.gain, hls.stand], ['Main L', 'M701-1', 38, 'Hanger']);
  done(doc);
});

test('a set-up is one undo step, its ids are unique even within one millisecond, and the editor closes', async () => {
  const doc = await openPage();
  const start = plain(doc.run('mics'));
  doc.run(`selectMic(${JSON.stringify(start[0].id)})`);
  doc.run("Date.now = () => 1700000000000; applyMicTemplate('ab', 'append'); applyMicTemplate('ab', 'append')");
  const ids = plain(doc.run('mics.map((m) => m.id)'));
  assert.strictEqual(new Set(ids).size, ids.length, 'no repeated id');
  assert.match(ids.at(-1), /^\d+_t2$/);
  assert.deepStrictEqual(plain(doc.run('[selectedId, editingId]')), [null, null]);
  assert.strictEqual(doc.document.getElementById('editForm').style.display, 'none');
  doc.run('undo(); undo()');
  assert.deepStrictEqual(plain(doc.run('mics')), start);
  done(doc);
});

test('the surround bed is a fresh copy of the sample set each time', async () => {
  const doc = await openPage();
  doc.run("applyMicTemplate('surround9', 'replace'); mics[0].name = 'Changed'");
  doc.run("applyMicTemplate('surround9', 'replace')");
  assert.strictEqual(doc.run('mics[0].name'), 'Main L');
  assert.strictEqual(doc.run('sampleMics[0].name'), 'Main L');
  done(doc);
});

test('Esc, the close button, the menu id and "#templates" reach the dialog', async () => {
  const doc = await openPage();
  doc.document.getElementById('btnTemplates').click();
  assert.strictEqual(modalOpen(doc), true);
  doc.document.body.dispatchEvent(new doc.window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  assert.strictEqual(modalOpen(doc), false);
  doc.run("_dispatchMenu('templates')");
  assert.strictEqual(modalOpen(doc), true);
  doc.document.querySelector('#templatesModal .modal-close').click();
  assert.strictEqual(modalOpen(doc), false);
  doc.run("_handleAppHash('#templates', false)");
  assert.strictEqual(modalOpen(doc), true);
  done(doc);
});

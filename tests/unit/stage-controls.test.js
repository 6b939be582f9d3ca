'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openDocument, pastStartup, toastTexts } = require('../support/document');
const { useCanvasRecorder } = require('../support/browser-fakes');
const { waitFor } = require('../support/wait');
const { plain } = require('../support/records');
const { useFakeClock } = require('../support/ai-fakes');

const ids = (list) => Array.from(list, (x) => x.id);

// The page with a recording canvas on a pinned clock, its start-up resizes
// over, the canvas 1300 × 760 CSS pixels and both history stacks empty.
async function resetPage() {
  let clock;
  const doc = await openDocument({ before: (w) => { useCanvasRecorder(w); clock = useFakeClock(w); } });
  await pastStartup(doc, clock);
  doc.run('_dpr = 1; canvas.width = 1300; canvas.height = 760; undoStack = []; redoStack = []; _syncHistoryBtns()');
  return doc;
}

const el = (doc, id) => doc.document.getElementById(id);
const micCards = (doc) => [...doc.document.querySelectorAll('#micList .mic-card')].map((c) => c.dataset.micId);

test('reset in a hall: built-in seating, microphones as loaded, default view, one undo step of copies', async () => {
  const doc = await resetPage();
  try {
    doc.run(`
      _micsLoadedSnapshot = [{ id: 'a', x: 1, z: 2 }];
      mics = [{ id: 'a', x: 5, z: 5 }, { id: 'b', x: 9, z: 9 }];
      INSTRUMENTS.length = 0; INSTRUMENTS.push({ id: 'solo', label: 'Solo', section: 'strings', x: 0, z: 5 });
      _instrumentsSnapshot = [{ id: 'snap', x: 0, z: 0 }];
      azimuth = 80; zoom = 20; _cameraUserSet = true;`);
    const live = doc.run('INSTRUMENTS');
    const paints = doc.run('_stagePaintCount');
    doc.run('resetCamera()');
    assert.strictEqual(doc.run('INSTRUMENTS'), live, 'the seating list is refilled in place');
    assert.strictEqual(live.length, 89);
    assert.strictEqual(live[0].id, 'v1a');
    assert.notStrictEqual(live[0], doc.run('_instrumentsOriginal[0]'), 'copies, not the built-in records');
    assert.deepStrictEqual(ids(doc.run('mics')), ['a']);
    assert.strictEqual(doc.run('mics[0].x'), 1);
    assert.notStrictEqual(doc.run('mics[0]'), doc.run('_micsLoadedSnapshot[0]'));
    assert.deepStrictEqual({ ...doc.run('({ azimuth, zoom, _cameraUserSet })') }, { azimuth: 0, zoom: 5, _cameraUserSet: false });

    // Lists, stage plot panel and stage show the reset session.
    assert.deepStrictEqual(micCards(doc), ['a']);
    assert.strictEqual(el(doc, 'inputTableBody').querySelectorAll('tr').length, 1);
    assert.match(el(doc, 'spFooter').textContent, /^89 positions/);
    assert.deepStrictEqual(toastTexts(doc), ['View, layout and mic positions reset']);
    await waitFor('the stage painted after the reset', () => doc.run('_stagePaintCount') > paints);

    assert.strictEqual(el(doc, 'btnUndo').title, 'Undo: view reset (1)');
    // The step holds copies: later edits of the live records leave it alone.
    doc.run('mics[0].x = 77; INSTRUMENTS[0].x = 77');
    doc.run('undo()');
    assert.deepStrictEqual(plain(doc.run('mics')), [{ id: 'a', x: 5, z: 5 }, { id: 'b', x: 9, z: 9 }]);
    assert.deepStrictEqual(ids(doc.run('INSTRUMENTS')), ['solo']);
    assert.strictEqual(doc.run('INSTRUMENTS'), live);
    doc.run('redo()');
    assert.deepStrictEqual([doc.run('mics[0].x'), doc.run('INSTRUMENTS[0].x'), doc.run('INSTRUMENTS.length')], [1, -8.92, 89]);
  } finally {
    doc.close();
  }
});

test('reset in a studio uses the seating snapshot; an empty loaded list keeps the microphones', async () => {
  const doc = await resetPage();
  try {
    doc.run(`
      _micsLoadedSnapshot = [];
      VENUE = 'studio';
      mics = [{ id: 'placed', x: 3, z: -6 }];
      _instrumentsSnapshot = [{ id: 'snap1', label: 'Vc', section: 'strings', x: 1, z: 2, riser: { h: 1, w: 4, d: 4, a: 0 } }];
      INSTRUMENTS.length = 0;`);
    doc.run('resetCamera()');
    assert.deepStrictEqual(ids(doc.run('INSTRUMENTS')), ['snap1']);
    assert.notStrictEqual(doc.run('INSTRUMENTS[0].riser'), doc.run('_instrumentsSnapshot[0].riser'), 'risers are copied too');
    assert.deepStrictEqual(ids(doc.run('mics')), ['placed']);
    assert.deepStrictEqual(micCards(doc), ['placed']);
    // With an empty snapshot the studio falls back to the built-in seating.
    doc.run('_instrumentsSnapshot = []');
    doc.run('resetCamera()');
    assert.strictEqual(doc.run('INSTRUMENTS.length'), 89);
  } finally {
    doc.close();
  }
});

test('tools: buttons, cursor, and leaving multi-select clears the group', async () => {
  const doc = await openDocument();
  try {
    const buttons = ['btnToolOrbit', 'btnToolPan', 'btnToolMulti'];
    const active = () => buttons.filter((id) => el(doc, id).classList.contains('tool-active'));
    const cases = [
      // tool, active buttons, cursor, group cleared
      ['pan', ['btnToolPan'], 'move', false],
      ['multi', ['btnToolMulti'], 'cell', false],
      ['orbit', ['btnToolOrbit'], 'grab', true],
      ['bogus', ['btnToolOrbit'], 'grab', false],
    ];
    for (const [tool, on, cursor, cleared] of cases) {
      doc.run("clearMultiSelect(); multiMicIds.add('s1'); multiMicIds.add('s2'); updateMultiSelectionBar()");
      assert.ok(el(doc, 'selectionBar').classList.contains('visible'));
      doc.run(`setTool(${JSON.stringify(tool)})`);
      assert.deepStrictEqual(
        [active(), el(doc, 'stage3d').style.cursor, doc.run('multiMicIds.size') === 0, !el(doc, 'selectionBar').classList.contains('visible')],
        [on, cursor, cleared, cleared], tool);
    }
    assert.strictEqual(doc.run('activeTool'), 'orbit');
  } finally {
    doc.close();
  }
});

test('colours: short, long and odd microphone colours become six hex digits', async () => {
  const doc = await openDocument();
  try {
    const hex6 = doc.run('_hex6');
    const lighten = doc.run('lighten');
    const cases = [['#abc', '#aabbcc'], ['#ABCD', '#AABBCC'], ['#123456', '#123456'], ['#12345678', '#123456'],
      ['#12345', '#c8a96e'], ['red', '#c8a96e'], [null, '#c8a96e'], ['#abc;x', '#c8a96e']];
    for (const [input, want] of cases) assert.strictEqual(hex6(input), want, String(input));
    assert.strictEqual(lighten('#102030', 0.5), 'rgb(144,160,176)');
    assert.strictEqual(lighten('#f0f0f0', 0.32), 'rgb(255,255,255)');
    assert.strictEqual(lighten('#abc', 0), 'rgb(170,187,204)');
  } finally {
    doc.close();
  }
});

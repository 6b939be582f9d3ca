// One microphone through every view that shows it, in feet and in metres,
// against the form each view is meant to show (the editor, the mic list and
// input table, the mic plot, the stage plot and input list printouts, CSV and
// text). Every form comes from the one formatter; the differences between
// views are deliberate.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openDocument } = require('../support/document');
const { recordPrints, recordDownloads } = require('../support/browser-fakes');

// The microphone under test, and a main microphone 20 ft away at the same
// height that the delay calculator takes as its reference.
const SUBJECT = {
  id: 'm1', ch: 7, name: 'Vln I spot', model: 'Schoeps MK4', preamp: 'Neve 1073', gain: 0,
  stand: 'Suspended / Flown', height: 5.99, x: -10, z: 12.5, color: '#7eb8c9', notes: 'Close on desk 1',
};
const MAIN = { id: 'ref', ch: 1, name: 'Main C', model: '', preamp: '', gain: 40, stand: 'Hanger', height: 5.99, x: -10, z: -7.5, color: '#c8a96e', notes: '' };

const IN = '"';

// The expected texts, view by view: [feet, metres].
const EXPECT = {
  'mic list card': {
    channel: ['CH 7', 'CH 7'], name: ['Vln I spot', 'Vln I spot'], model: ['Schoeps MK4', 'Schoeps MK4'],
    details: [
      ['Preamp: Neve 1073', 'Gain: —', 'Stand: Suspended / Flown', `Height: 6'0${IN}`,
        "23' FROM LEFT EDGE  ·  12.5' UPSTAGE · ⏱ 17.8 ms", 'Note: Close on desk 1'],
      ['Preamp: Neve 1073', 'Gain: —', 'Stand: Suspended / Flown', 'Height: 1.83m',
        '7.01m FROM LEFT EDGE  ·  3.81m UPSTAGE · ⏱ 17.8 ms', 'Note: Close on desk 1'],
    ],
    colour: ['#5599ff', '#5599ff'],
  },
  'input table row': {
    cells: [
      ['7', 'Vln I spot', 'Schoeps MK4', 'Flown', 'Neve 1073', '—', `6'0${IN}`, '17.8 ms · 852'],
      ['7', 'Vln I spot', 'Schoeps MK4', 'Flown', 'Neve 1073', '—', '1.83m', '17.8 ms · 852'],
    ],
    colour: ['#7eb8c9', '#7eb8c9'],
    delayTitle: ['20.0′ from the reference · 852 samples at 48 kHz', '6.1 m from the reference · 852 samples at 48 kHz'],
  },
  'editor fields': {
    fields: [
      { f_ch: '7', f_name: 'Vln I spot', f_preamp: 'Neve 1073', f_gain: '', f_stand: 'Suspended / Flown', f_height: '5.99',
        f_notes: 'Close on desk 1', f_x: '-10.0', f_z: '12.5', f_color: '#7eb8c9', f_model: 'SCHOEPS|MK4|29.98' },
      { f_ch: '7', f_name: 'Vln I spot', f_preamp: 'Neve 1073', f_gain: '', f_stand: 'Suspended / Flown', f_height: '1.83',
        f_notes: 'Close on desk 1', f_x: '-3.05', f_z: '3.81', f_color: '#7eb8c9', f_model: 'SCHOEPS|MK4|29.98' },
    ],
    note: [
      "10' left of centre (23' from the left edge)  ·  12.5' upstage",
      '3.05m left of centre (7.01m from the left edge)  ·  3.81m upstage',
    ],
    limits: [{ notes: 2000, name: 120, preamp: 80 }, { notes: 2000, name: 120, preamp: 80 }],
  },
  'mic plot channel table': {
    cells: [
      ['7', 'Vln I spot', 'Schoeps MK4', 'Susp/Flown', "↕ 6'", "10' L", `12'6${IN} UP`, 'Neve 1073', '0dB', 'Close on desk 1'],
      ['7', 'Vln I spot', 'Schoeps MK4', 'Susp/Flown', '↕ 1.83m', '3.05m L', '3.81m UP', 'Neve 1073', '0dB', 'Close on desk 1'],
    ],
    badge: ['border:1.5px dashed #5599dd', 'border:1.5px dashed #5599dd'],
    label: ["7 Vln I spot  ↕6'", '7 Vln I spot  ↕1.83m'],
  },
  'printed input list': {
    cells: [
      ['7', 'Vln I spot', 'Schoeps MK4', 'Suspended / Flown', 'Neve 1073', '—', '6′', '17.8 · 852', 'Close on desk 1'],
      ['7', 'Vln I spot', 'Schoeps MK4', 'Suspended / Flown', 'Neve 1073', '—', '6′', '17.8 · 852', 'Close on desk 1'],
    ],
  },
  'stage plot printout': {
    dot: ['7', '7'],
    colour: ['fill="#5599dd"', 'fill="#5599dd"'],
  },
  csv: {
    line: [
      '"7","Vln I spot","Schoeps MK4","Neve 1073","0","Suspended / Flown","5.99","23.0","43.0","12.5","Close on desk 1","17.75","852"',
      '"7","Vln I spot","Schoeps MK4","Neve 1073","0","Suspended / Flown","5.99","23.0","43.0","12.5","Close on desk 1","17.75","852"',
    ],
  },
  text: {
    lines: [
      ['CH 7    Vln I spot               Schoeps MK4         ',
        `       Preamp: Neve 1073 | Gain: — | Stand: Suspended / Flown | Height: 6'0${IN} | Delay: 17.8 ms · 852`,
        "       Position: 10' left of centre  ·  12.5' upstage | Close on desk 1"],
      ['CH 7    Vln I spot               Schoeps MK4         ',
        '       Preamp: Neve 1073 | Gain: — | Stand: Suspended / Flown | Height: 1.83m | Delay: 17.8 ms · 852',
        '       Position: 3.05m left of centre  ·  3.81m upstage | Close on desk 1'],
    ],
  },
};

const text = (el) => (el ? el.textContent : null);
const unescape = (t) => t.replace(/&#39;/g, "'").replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
const cellsOf = (row) => (row.match(/<td[^>]*>[^]*?<\/td>/g) || []).map((c) => unescape(c.replace(/<[^>]+>/g, '')));

// Every view of the subject in one page.
async function views(metric) {
  const page = await openDocument({ storage: { orvane_onboarded: '1', orvane_metric: metric ? '1' : '0' } });
  try {
    const doc = page.document;
    const printed = recordPrints(page.window);
    const downloads = recordDownloads(page.window);
    page.run(`mics = ${JSON.stringify([MAIN, SUBJECT])}; DELAY = { ref: [], tempC: 20, rate: 48000 };
      renderMicList(); renderInputTable();`);
    const card = doc.querySelector('.mic-card[data-mic-id="m1"]');
    const row = doc.querySelector('#inputTableBody tr[data-mic-id="m1"]');
    const rowCells = [...row.querySelectorAll('td')];
    page.run("selectMic('m1')");
    const fields = {};
    for (const id of Object.keys(EXPECT['editor fields'].fields[0])) fields[id] = doc.getElementById(id).value;
    const limits = { notes: doc.getElementById('f_notes').maxLength, name: doc.getElementById('f_name').maxLength, preamp: doc.getElementById('f_preamp').maxLength };
    const note = text(doc.getElementById('posFromEdgeNote'));
    page.run('cancelEdit(); printOrvane(); printInputList(); printStagePlot(); exportCSV(); exportText();');
    const [plot, list, stage] = printed;
    const [csvBlob, textBlob] = downloads;
    const read = (blob) => new Promise((resolve) => {
      const r = new page.window.FileReader();
      r.onload = () => resolve(r.result);
      r.readAsText(blob);
    });
    const plotRow = plot.match(/<tr style[^]*?<\/tr>/g)[1];
    const listRow = list.match(/<tr style[^]*?<\/tr>/g)[1];
    // The print layer holds the printout as the page parsed it: an empty SVG
    // element reads back with its end tag.
    const dot = stage.match(/<circle class="sp-mic"[^>]*(?:\/>|><\/circle>)<text [^>]*>([^<]*)<\/text>/g).find((m) => />7</.test(m));
    const csv = (await read(csvBlob)).split('\n')[2];
    const lines = (await read(textBlob)).split('\n');
    const at = lines.findIndex((l) => l.startsWith('CH 7 '));
    return {
      'mic list card': {
        channel: text(card.querySelector('.mic-ch')),
        name: text(card.querySelector('.mic-name')),
        model: text(card.querySelector('.mic-model')),
        details: [...card.querySelectorAll('.mic-card-details > span')].map(text),
        colour: card.style.getPropertyValue('--mic-color'),
      },
      'input table row': {
        cells: rowCells.map(text),
        colour: rowCells[0].style.color,
        delayTitle: rowCells[7].getAttribute('title'),
      },
      'editor fields': { fields, note, limits },
      'mic plot channel table': {
        cells: cellsOf(plotRow),
        badge: (plotRow.match(/border:1\.5px \w+ #[0-9a-f]+/) || [])[0],
        label: unescape((plot.match(/<text class="plan-label-text"[^>]*><tspan[^>]*>7 <\/tspan>[^<]*<\/text>/) || [''])[0].replace(/<[^>]+>/g, '')),
      },
      'printed input list': { cells: cellsOf(listRow) },
      'stage plot printout': { dot: unescape(dot.replace(/^[^]*>([^<]*)<\/text>$/, '$1')), colour: (dot.match(/fill="#[0-9a-f]+"/) || [])[0] },
      csv: { line: csv },
      text: { lines: lines.slice(at, at + 3) },
    };
  } finally {
    page.close();
  }
}

// jsdom reports colours set through style as rgb().
function rgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255})`;
}

for (const [unit, i] of [['feet', 0], ['metres', 1]]) {
  test(`one microphone in every view, in ${unit}`, async () => {
    const got = await views(i === 1);
    for (const [view, want] of Object.entries(EXPECT)) {
      const expected = Object.fromEntries(Object.entries(want).map(([k, v]) => [k, v[i]]));
      if (view === 'input table row') expected.colour = rgb(expected.colour);
      assert.deepStrictEqual(got[view], expected, `${view} in ${unit}`);
    }
  });
}

// The subject's mirror image 20 ft in front of the main microphone, toward
// the audience: the sound reaches it after the mains, so its delay is negative.
const FRONT = { ...SUBJECT, id: 'm2', ch: 8, name: 'Amb L', stand: 'Tall boom', z: -27.5, notes: '' };

test('a microphone in front of the main array shows its delay with a minus sign in every view', async () => {
  const page = await openDocument({ storage: { orvane_onboarded: '1' } });
  try {
    const doc = page.document;
    const printed = recordPrints(page.window);
    const downloads = recordDownloads(page.window);
    const read = (blob) => new Promise((resolve) => {
      const r = new page.window.FileReader();
      r.onload = () => resolve(r.result);
      r.readAsText(blob);
    });
    // Each view of both microphones, and the explanations beside them.
    const shown = async (ids) => {
      page.run('renderMicList(); renderInputTable(); printInputList(); exportCSV(); exportText();');
      const list = printed.pop();
      const [csvBlob, textBlob] = downloads.splice(0);
      const csv = (await read(csvBlob)).split('\n');
      const lines = (await read(textBlob)).split('\n');
      const listRows = list.match(/<tr style[^]*?<\/tr>/g).map(cellsOf);
      // The text export's second line of a microphone ends with its delay.
      const textDelay = (ch) => lines[lines.findIndex((l) => l.startsWith(`CH ${ch} `)) + 1].split(' | ').pop();
      return ids.map((id, i) => ({
        card: text(doc.querySelector(`.mic-card[data-mic-id="${id}"] .mic-delay`)),
        table: text(doc.querySelector(`#inputTableBody tr[data-mic-id="${id}"] td.delay-cell`)),
        tableTitle: doc.querySelector(`#inputTableBody tr[data-mic-id="${id}"] td.delay-cell`).getAttribute('title'),
        printed: listRows[i + 1][7],
        csv: csv[i + 2].split(',').slice(-2).join(','),
        text: textDelay(7 + i),
      })).concat({ note: text(doc.getElementById('delayNote')), footer: /already arrives after the mains/.test(list) });
    };
    page.run(`mics = ${JSON.stringify([MAIN, SUBJECT, FRONT])}; DELAY = { ref: [], tempC: 20, rate: 48000 };`);
    const [up, front, notes] = await shown(['m1', 'm2']);
    assert.deepStrictEqual(up, {
      card: '⏱ 17.8 ms', table: '17.8 ms · 852', tableTitle: '20.0′ from the reference · 852 samples at 48 kHz',
      printed: '17.8 · 852', csv: '"17.75","852"', text: 'Delay: 17.8 ms · 852',
    });
    assert.deepStrictEqual(front, {
      card: '⏱ -17.8 ms', table: '-17.8 ms · -852', tableTitle: '20.0′ from the reference · -852 samples at 48 kHz',
      printed: '-17.8 · -852', csv: '"-17.75","-852"', text: 'Delay: -17.8 ms · -852',
    });
    assert.match(notes.note, /A negative delay means the channel already arrives after the mains\.$/);
    assert.strictEqual(notes.footer, true, 'the printed list explains its negative delays');
    page.run(`mics = ${JSON.stringify([MAIN, SUBJECT])};`);
    const [, without] = await shown(['m1']);
    assert.strictEqual(without.footer, false, 'a list without negative delays has nothing to explain');
  } finally {
    page.close();
  }
});

test('what the editor accepts is exactly what survives a reload', async () => {
  const page = await openDocument({ storage: { orvane_onboarded: '1' } });
  try {
    page.run(`mics = ${JSON.stringify([SUBJECT])}; renderMicList(); selectMic('m1');`);
    const doc = page.document;
    const set = (id, v) => { doc.getElementById(id).value = v; };
    set('f_notes', 'n'.repeat(2500));
    set('f_name', '  ' + 'a'.repeat(130));
    set('f_preamp', 'p'.repeat(90));
    set('f_height', "5'6");
    set('f_x', '40');
    page.run('saveMic()');
    const saved = page.run("JSON.stringify(mics[0])");
    const m = JSON.parse(saved);
    assert.strictEqual(m.notes.length, 2000);
    assert.strictEqual(m.name, 'a'.repeat(120));
    assert.strictEqual(m.preamp.length, 80);
    assert.strictEqual(m.height, 5.5);
    assert.strictEqual(m.x, 33, 'the mic area is half the stage width');
    const reloaded = JSON.parse(page.run(`JSON.stringify(_sanitizeMic(${saved}))`));
    for (const k of ['notes', 'name', 'preamp', 'height', 'x', 'z', 'stand', 'color', 'ch']) assert.deepStrictEqual(reloaded[k], m[k], k);
    assert.match(page.run("[...document.querySelectorAll('#toast-container .toast-text')].map((t) => t.textContent).join('|')"), /kept on the stage \(left\/right\)/);
  } finally {
    page.close();
  }
});

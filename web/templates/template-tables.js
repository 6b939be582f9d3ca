// The template tables: ensemble seatings and microphone set-ups offered by the
// Templates dialog, and the nine microphones a first start shows (which are
// also the surround set-up).

// The nine microphones a first start shows: a Decca tree with outriggers,
// surrounds and a wide ambient pair.
const sampleMics = Object.freeze([
  ['s1', 1, 'Main L', 'Schoeps MK2H', 'Neve 1073', 42, 14, -3.5, 9, '#5599dd', 'Decca tree \u2014 L'],
  ['s2', 2, 'Main C', 'Schoeps MK2H', 'Neve 1073', 42, 14, 0, 9, '#5599dd', 'Decca tree \u2014 C'],
  ['s3', 3, 'Main R', 'Schoeps MK2H', 'Neve 1073', 42, 14, 3.5, 9, '#5599dd', 'Decca tree \u2014 R'],
  ['s4', 4, 'Out L', 'Schoeps MK4', 'Neve 1073', 40, 13, -22, 9, '#5599dd', 'Wide outrigger \u2014 L'],
  ['s5', 5, 'Out R', 'Schoeps MK4', 'Neve 1073', 40, 13, 22, 9, '#5599dd', 'Wide outrigger \u2014 R'],
  ['s6', 6, 'Surr L', 'Schoeps MK4', 'Millennia HV-3', 38, 18, -13, -5, '#7799cc', 'Surround \u2014 L'],
  ['s7', 7, 'Surr R', 'Schoeps MK4', 'Millennia HV-3', 38, 18, 13, -5, '#7799cc', 'Surround \u2014 R'],
  ['s8', 8, 'Big AB L', 'Schoeps MK2H', 'Millennia HV-3', 36, 20, -22, -10, '#8899bb', 'Wide ambient \u2014 L'],
  ['s9', 9, 'Big AB R', 'Schoeps MK2H', 'Millennia HV-3', 36, 20, 22, -10, '#8899bb', 'Wide ambient \u2014 R'],
].map(([id, ch, name, model, preamp, gain, height, x, z, color, notes]) => Object.freeze({
  id, ch, name, model, stand: 'Suspended / Flown', preamp, gain, height, x, z, color, notes,
})));

// Seatings that replace the whole orchestra. gen returns a new chair list
// each call; the caller owns it.
const ENSEMBLE_TEMPLATES = Object.freeze({
  american: Object.freeze({
    name: 'Symphony \u2014 American seating (default)',
    desc: 'VlnI \u00b7 VlnII \u00b7 Vla \u00b7 Vc fanned clockwise around the podium, basses behind cellos right. The standard modern layout.',
    gen: () => _instrumentsOriginal.map((c) => ({ ...c })),
  }),
  philly: Object.freeze({
    name: 'Symphony \u2014 Antiphonal',
    desc: 'Violins divided L/R (Philadelphia style), cellos inner-left, basses left.',
    gen: () => _genPhillyStrings(),
  }),
  chamber: Object.freeze({
    name: 'Chamber Orchestra (~33)',
    desc: 'Strings 6/5/4/4/2, double winds, 2 Hn, 2 Tp, timpani.',
    gen: () => _genChamber(),
  }),
  strings: Object.freeze({
    name: 'String Orchestra (~29)',
    desc: 'Strings only, 8/7/6/5/3 with antiphonal violins.',
    gen: () => _genStringOrch(),
  }),
});

// Rows as [ch, name, model, stand, height, x, z, gain, colour, notes].
const _HLS_ROWS = [
  [1, 'Main L', 'Schoeps MK2H', 'Hanger', 9.75, -3, 4, 38, '#5599dd', 'Flown main pair \u2014 L'],
  [2, 'Main R', 'Schoeps MK2H', 'Hanger', 9.75, 3, 4, 38, '#5599dd', 'Flown main pair \u2014 R'],
  [3, 'Out L', 'Schoeps MK22', 'Hanger', 9.08, -17, 4, 38, '#5599dd', 'Outrigger \u2014 L'],
  [4, 'Out R', 'Schoeps MK22', 'Hanger', 9.17, 17, 4, 38, '#5599dd', 'Outrigger \u2014 R'],
  [5, 'Vln 1', 'Schoeps MK4', 'Regular Boom', 8, -10, 11, 32, '#c8a96e', 'Section spot'],
  [6, 'Vln 2', 'Schoeps MK4', 'Regular Boom', 8, 8, 11, 32, '#c8a96e', 'Section spot'],
  [7, 'Cello', 'Schoeps MK4', 'Regular Boom', 8, 5, 15, 32, '#c8a96e', 'Section spot'],
  [8, 'Viola', 'Schoeps MK4', 'Regular Boom', 8, -4, 15, 32, '#c8a96e', 'Section spot'],
  [9, 'Bass (Princ.)', 'AKG 414', 'Short Boom', 5, 24, 25, 34, '#c8a96e', 'Principal bass'],
  [10, 'Flute', 'DPA 4011', 'Regular Boom', 8, -2.5, 24, 35, '#7eb8c9', ''],
  [11, 'Oboe', 'DPA 4011', 'Regular Boom', 8, 2, 24, 35, '#7eb8c9', ''],
  [12, 'E Horn', 'Schoeps MK41', 'Regular Boom', 8, 5, 24.5, 32, '#7eb8c9', ''],
  [13, 'Bass Clar', 'Schoeps MK41', 'Regular Boom', 8, -5.5, 27, 32, '#7eb8c9', ''],
  [14, 'Clarinet', 'Neumann KM184', 'Regular Boom', 8, -2, 27, 32, '#7eb8c9', ''],
  [15, 'Bassoon', 'Neumann KM184', 'Regular Boom', 8, 2, 27, 32, '#7eb8c9', ''],
  [16, 'Contrabassoon', 'Shure KSM137', 'Regular Boom', 8, 5.5, 27.5, 32, '#7eb8c9', ''],
  [17, 'Horn 3-4', 'Neumann TLM170', 'Regular Boom', 9, 15, 29.5, 46, '#d4b030', ''],
  [18, 'Horn 1-2', 'Neumann TLM170', 'Regular Boom', 9, 11, 31, 46, '#d4b030', ''],
  [19, 'Trumpets', 'AT4033', 'Regular Boom', 9, -2, 40, 24, '#d4b030', ''],
  [20, 'Trombones', 'AT4033', 'Regular Boom', 9, 3, 40, 24, '#d4b030', ''],
  [21, 'Harp 1', 'Shure KSM137', 'Regular Boom', 6, -18, 20, 30, '#b090d8', ''],
  [22, 'Harp 2', 'Shure KSM137', 'Regular Boom', 6, -21, 22, 30, '#b090d8', ''],
  [23, 'Celeste', 'Shure KSM137', 'Short Boom', 5, -13, 30, 27, '#a8c8b8', ''],
  [24, 'Timp', 'Shure KSM137', 'Regular Boom', 8, 12, 42, 26, '#9a9888', ''],
  [25, 'Perc 1', 'Shure KSM137', 'Regular Boom', 8, -18, 42, 22, '#9a9888', ''],
  [26, 'Perc 2', 'Shure KSM137', 'Regular Boom', 8, -14.5, 42, 22, '#9a9888', ''],
  [27, 'Perc 3', 'Shure KSM137', 'Regular Boom', 8, -11, 42, 22, '#9a9888', ''],
  [28, 'Perc 4', 'Shure KSM137', 'Regular Boom', 8, -7.5, 42, 22, '#9a9888', ''],
  [29, 'Perc 5', 'Shure KSM137', 'Regular Boom', 8, -4, 42, 22, '#9a9888', ''],
  [30, 'BD', 'AKG 414', 'Short Boom', 5, -21, 43, 22, '#9a9888', 'Bass drum'],
].map(([ch, name, model, stand, height, x, z, gain, color, notes]) => Object.freeze({
  ch, name, model, stand, height, x, z, gain, color, notes, preamp: 'M701-' + ch,
}));

// Rows without gain or preamp: [ch, name, model, stand, height, x, z, colour, notes].
function _plainMicRows(rows) {
  return Object.freeze(rows.map(([ch, name, model, stand, height, x, z, color, notes]) => {
    const row = { name, model, stand, height, x, z, color, notes };
    if (ch) row.ch = ch;
    return Object.freeze(row);
  }));
}

const _FLOWN = 'Suspended / Flown';
const _M12 = 'Manfrotto 12\'';

// Microphone set-ups. Rows carry the MicRecord fields they set; `append`
// marks a set-up that only ever adds to the plot.
const MIC_TEMPLATES = Object.freeze({
  hls: Object.freeze({
    name: 'HLS Standard \u2014 Mains + Outriggers (30)',
    desc: 'Halvery Symphony house setup: main pair flanking the podium + MK22 outriggers on the downstage line, horns house-right, full spot complement. Channels/models/gains from the working input list; positions from the house mic plot.',
    mics: Object.freeze(_HLS_ROWS),
  }),
  decca: Object.freeze({
    name: 'Decca Tree + Outriggers',
    desc: 'The orchestral standard: 3 omnis on a tree over the podium plus wide flanks.',
    mics: _plainMicRows([
      [1, 'Tree L', 'Schoeps MK2H', _FLOWN, 11, -3.5, 6, '#5599dd', 'Decca tree \u2014 L'],
      [2, 'Tree C', 'Schoeps MK2H', _FLOWN, 11, 0, 7.5, '#5599dd', 'Decca tree \u2014 C (slightly fwd)'],
      [3, 'Tree R', 'Schoeps MK2H', _FLOWN, 11, 3.5, 6, '#5599dd', 'Decca tree \u2014 R'],
      [4, 'Out L', 'Schoeps MK2H', _FLOWN, 11, -16, 8, '#5599dd', 'Outrigger \u2014 L'],
      [5, 'Out R', 'Schoeps MK2H', _FLOWN, 11, 16, 8, '#5599dd', 'Outrigger \u2014 R'],
    ]),
  }),
  ortf: Object.freeze({
    name: 'ORTF Pair',
    desc: 'Near-coincident cardioid pair \u2014 compact, natural image for chamber forces.',
    mics: _plainMicRows([
      [1, 'ORTF L', 'Schoeps MK4', _M12, 10, -0.4, 5, '#5599dd', 'ORTF 110\u00b0 / 17cm \u2014 L'],
      [2, 'ORTF R', 'Schoeps MK4', _M12, 10, 0.4, 5, '#5599dd', 'ORTF 110\u00b0 / 17cm \u2014 R'],
    ]),
  }),
  ab: Object.freeze({
    name: 'Spaced AB Pair + C',
    desc: 'Wide omni pair with centre fill \u2014 big, spacious mains.',
    mics: _plainMicRows([
      [1, 'AB L', 'Schoeps MK2H', _FLOWN, 12, -6, 7, '#5599dd', 'Spaced AB \u2014 L'],
      [2, 'AB R', 'Schoeps MK2H', _FLOWN, 12, 6, 7, '#5599dd', 'Spaced AB \u2014 R'],
      [3, 'AB C', 'Schoeps MK2H', _FLOWN, 12, 0, 7.5, '#5599dd', 'Centre fill (-3 to -6dB)'],
    ]),
  }),
  surround9: Object.freeze({
    name: 'Surround / Atmos Bed (9)',
    desc: 'Tree, outriggers, surrounds and wide ambients \u2014 full immersive bed.',
    // Read at each application: the sample set as it stands.
    get mics() { return sampleMics.map((m) => ({ ...m })); },
  }),
  spots: Object.freeze({
    name: '+ Orchestral Spot Package',
    desc: 'ADDS 7 typical section spots to your existing mains (WW, Hn, brass, timp, harp, basses).',
    append: true,
    mics: _plainMicRows([
      [0, 'WW L', 'Schoeps MK4', _M12, 9, -3, 24, '#c8a96e', 'Fl/Ob spot'],
      [0, 'WW R', 'Schoeps MK4', _M12, 9, 3, 24, '#c8a96e', 'Cl/Bn spot'],
      [0, 'Hn', 'Schoeps MK4', _M12, 10, -13, 34, '#c8a96e', 'Horn section'],
      [0, 'Brass', 'Schoeps MK4', _M12, 10, 8, 34, '#c8a96e', 'Tp/Tb'],
      [0, 'Timp', 'Schoeps MK4', _M12, 9, 0, 36, '#c8a96e', 'Timpani'],
      [0, 'Harp', 'Schoeps MK4', 'Regular Boom', 5, -18, 20, '#c8a96e', 'Harp close'],
      [0, 'Db', 'Schoeps MK4', 'Regular Boom', 6, 21, 26, '#c8a96e', 'Bass section'],
    ]),
  }),
});

// The order of the microphone cards (not the table's own order).
const MIC_TEMPLATE_CARD_ORDER = Object.freeze(['decca', 'ortf', 'ab', 'surround9', 'spots', 'hls']);

// Vocabulary of the mic editor: the model catalogue with each capsule's
// suggested preamp gain (dB), the stand list and the colours new microphones take.

// [group label = BRAND, brand as shown, [[MODEL, GAIN], ...]] in option order.
const MIC_CATALOGUE = [
  ['SCHOEPS', 'SCHOEPS', [['MK2', 28.89], ['MK2H', 28.89], ['MK2S', 30.58], ['MK4', 29.98], ['MK5 (omni)', 31.92],
    ['MK5 (card)', 30.58], ['MK8', 31.92], ['MK21', 30.58], ['MK22', 29.98], ['MK41', 29.42], ['BLM3', 29.42]]],
  ['DPA', 'DPA', [['4006 (oldest)', 33.5], ['4006-TL (old)', 22.62], ['4006A (new)', 21.46], ['4011-TL (old)', 33.5],
    ['4011A (new)', 33.5], ['4015-TL (old)', 33.5], ['4015A (new)', 33.5], ['4018A (new)', 31.92], ['4023', 36.6],
    ['4027', 36.6], ['4041-SP', 16.6], ['4053', 23.96], ['4060', 27.48], ['4099', 37.94], ['4017mkII', 23.96]]],
  ['NEUMANN', 'Neumann', [['KM120', 31.92], ['KM130', 31.92], ['KM131', 31.92], ['KM133', 29.98], ['KM140', 29.98],
    ['KM143', 29.98], ['KM145', 30.58], ['KM150', 33.5], ['KM183', 31.92], ['KM184', 29.98], ['KM185', 33.5],
    ['TLM103', 26.27], ['TLM170', 35.44], ['TLM193', 28.39], ['TLM U47 FET', 35.44], ['KMR81i', 28.39],
    ['KMR82i', 27.06], ['KMS105', 40.44]]],
  ['SENNHEISER', 'Sennheiser', [['MKH20', 25.54], ['MKH800', 21.46], ['MKH800 TWIN', 21.46], ['MKH 8020', 23.67],
    ['MKH 8040', 27.48], ['MKH 8050', 27.48], ['MKH 8090', 27.48]]],
  ['AKG', 'AKG', [['414XLS (new)', 26.27], ['414XLII', 26.27], ['414B/ULS (old)', 31.56]]],
  ['SHURE', 'Shure', [['KSM27', 30.5], ['KSM32', 29.42], ['KSM42', 30.52], ['KSM44A (omni)', 30.09],
    ['KSM44A (card)', 24.02], ['KSM44A (bi-dir)', 28.99], ['KSM141', 30.52], ['KSM137', 30.52], ['SM27', 30.5],
    ['SM57', 49.53], ['SM58', 48.16], ['KSM353', 47.01], ['BETA 52a', 57.94]]],
  ['ROYER', 'Royer', [['SF-1', 45.54], ['SF-2', 31.49], ['R101', 41.46], ['R-121', 43.4]]],
  ['SANKEN', 'Sanken', [['CU-41', 36.6], ['CU-100K', 21.5]]],
  ['BEYER', 'Beyerdynamic', [['M88', 44.25]]],
  ['JOSEPHSON', 'Josephson', [['C42', 34.91]]],
  ['CROWN', 'Crown', [['PCC 160', 26.65]]],
  ['EXTINCT', 'Extinct', [['BM9', 42.62]]],
];

// Stand choices between "Select…" and "Other…"; the value is the text.
const MIC_STANDS = ['Regular Boom', 'Short Boom', 'Medium Boom', "Manfrotto 12'", "Manfrotto 11'",
  'Suspended / Flown', 'Hanger', 'Clamp', 'Floor stand'];

const MIC_COLORS = ['#c8a96e', '#7eb8c9', '#c97e7e', '#8ec97e', '#b07ec9', '#c9b87e', '#7ec9b8', '#c97ea8'];
// The default colour of a microphone is the field table's (MIC_DEFAULT_COLOR,
// web/model/fields.js); the flown colours are the formatter's.

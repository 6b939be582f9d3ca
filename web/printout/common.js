// What every printout builder shares. A builder is a function of a snapshot
// (what is printed, built once by the print feature: web/print/snapshot.js)
// and the formatter options `u` ({metric, studio, stageW}); it reads nothing
// else of the page.
//
// Snapshot: {title, date, venue, stageW, stageD, mics, chairs, chairTurn
// (Map chair → heading in radians), panels, sections ({key: {color, label}}),
// delay ({rate, tempC, hasRef, names, of: Map mic → delay or null}), brand
// (BrandRecord or null), spotPage}.

const PRINT_SECTION_FALLBACK = '#d4894a';

function _printPlural(n, word) {
  return n + ' ' + word + (n === 1 ? '' : 's');
}

function _printStudio(snap) {
  return snap.venue === 'studio';
}

// The snapshot's microphones in printout order: by channel, a missing, empty
// or 0 channel last; equal channels keep the session's order.
function _printSorted(snap) {
  return _sortByChannel(snap.mics);
}

// Section colour of a chair: by own key only, a missing section counts as strings.
function _printSectionColor(chair, sections) {
  const own = (k) => sections && typeof k === 'string' && Object.prototype.hasOwnProperty.call(sections, k) && sections[k];
  const info = own(chair && chair.section) || own('strings');
  const col = info && typeof info.color === 'string' ? info.color : PRINT_SECTION_FALLBACK;
  return fmtCssColor(col, PRINT_SECTION_FALLBACK);
}

// Heading of a chair in radians, as the snapshot recorded it.
function _printChairTurn(snap, chair) {
  const t = snap.chairTurn && snap.chairTurn.get(chair);
  return Number.isFinite(t) ? t : 0;
}

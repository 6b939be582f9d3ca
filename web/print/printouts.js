// The three printouts: each takes a snapshot (the one the
// channel preflight took, or a fresh one), builds its document from it
// (web/printout) and hands it to the print layer.

const PRINT_NO_MICS = 'No microphones to print. Add mics first.';

function printOrvane(snap = _printSnapshot()) {
  if (!snap.mics.length) {
    toast(PRINT_NO_MICS, 'info', 4000);
    return;
  }
  openPrintWindow(_micPlotDocument(snap, _printUnits(snap)));
}

function printInputList(snap = _printSnapshot()) {
  if (!snap.mics.length) {
    toast(PRINT_NO_MICS, 'info', 4000);
    return;
  }
  openPrintWindow(_inputListDocument(snap, _printUnits(snap)));
}

function printStagePlot(snap = _printSnapshot()) {
  if (!snap.chairs.length) {
    toast('No instruments on stage. Add instruments first.', 'info', 4000);
    return;
  }
  openPrintWindow(_stagePlotDocument(snap, _printUnits(snap)));
}

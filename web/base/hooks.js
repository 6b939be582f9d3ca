// Hooks: the one way a lower layer reaches up. An edit of the session ends in
// one call of `sessionChanged`; the features that show the session listen and
// each does its part once: the views rebuild what changed, the stage paints,
// autosave saves.
//
// What changed is a record of flags, all optional:
//   mics      the microphones (the mic list and the input table rebuild)
//   seating   chairs or panels (the Stage Plot tab rebuilds)
//   stage     false when nothing drawn on the stage changed (the session's
//             name): no repaint
//   restored  an undo or a redo put records back as they were: what a view
//             kept from its last look (where the stage's labels sat) goes,
//             and it lays them out as if drawn for the first time

const _SESSION_PHASES = ['views', 'paint', 'save'];
const _sessionListeners = { views: [], paint: [], save: [] };

// phase: 'views' (rebuild markup), 'paint' (the stage) or 'save'.
function onSessionChanged(listener, phase = 'views') {
  if (!_SESSION_PHASES.includes(phase)) throw new Error('unknown phase ' + phase);
  _sessionListeners[phase].push(listener);
}

// A listener that fails does not stop the others: a view that cannot rebuild
// must not keep the session from being saved.
function sessionChanged(changed = {}) {
  let failure = null;
  for (const phase of _SESSION_PHASES) {
    for (const listener of _sessionListeners[phase]) {
      try {
        listener(changed);
      } catch (err) {
        if (!failure) failure = err;
      }
    }
  }
  if (failure) throw failure;
}

// One way for every subsystem to keep settings and data: the browser's local
// storage when it works, otherwise an in-memory map for the life of the page
// (private modes, disabled storage, file pages that refuse it).

// Every key the document writes, with the subsystem that writes it. All begin
// with "orvane_" so the page never touches other applications' entries.
const STORAGE_KEYS = Object.freeze({
  metric: 'orvane_metric',                 // units: "1" metres, "0" feet
  panelDock: 'orvane_panel_dock',          // side panel docked on small screens
  panelHeight: 'orvane_panel_h',           // side panel height, CSS px
  autosave: 'orvane_autosave',             // sessions: the autosaved session
  autosaveUnreadable: 'orvane_autosave_unreadable', // sessions: an autosave that could not be read, set aside
  history: 'orvane_history',               // sessions: earlier versions
  halls: 'orvane_halls',                   // orchestra: saved halls
  brand: 'orvane_brand',                   // print: printout branding
  printSpotPage: 'orvane_print_spotpage',  // print: include the spot page
  aiMode: 'orvane_ai_mode',                // ai: access mode
  aiModel: 'orvane_model',                 // ai: chosen model
  aiModelsCache: 'orvane_models_cache',    // ai: model list
  aiProxy: 'orvane_ai_proxy',              // ai: relay setting
  onboarded: 'orvane_onboarded',           // install: first-run dialog done
  installShown: 'orvane_install_shown',    // install: last install hint
});

const _STORE_PROBE_KEY = '_test';

// The in-memory stand-in: same three operations, nothing survives a reload.
function _memoryStore() {
  const map = new Map();
  return {
    get: (key) => (map.has(String(key)) ? map.get(String(key)) : null),
    set: (key, value) => { map.set(String(key), String(value)); },
    del: (key) => { map.delete(String(key)); },
    persistent: false,
  };
}

// Wraps a Storage object after probing it. Merely reading `localStorage` throws
// in some browsers when storage is disabled, so the getter is called inside the
// probe. `set` on real storage raises when the quota is full: callers that
// write large values catch that and tell the user.
function _makeStore(getStorage) {
  let ls = null;
  try {
    ls = getStorage();
    if (!ls) throw new Error('no local storage');
    ls.setItem(_STORE_PROBE_KEY, '1');
    ls.removeItem(_STORE_PROBE_KEY);
  } catch (e) {
    return _memoryStore();
  }
  return {
    get: (key) => ls.getItem(key),
    set: (key, value) => { ls.setItem(key, value); },
    del: (key) => { ls.removeItem(key); },
    persistent: true,
  };
}

const _store = _makeStore(() => localStorage);

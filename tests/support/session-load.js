// Loads the session scripts into a vm context with the document core they
// read through (sanitisers, storage, delay settings), the way the page runs
// them. Everything the page would draw or show is replaced by recorders.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { loadWeb, MemoryStorage, WEB } = require('./load-web');

function folderScripts(folder) {
  const dir = path.join(WEB, folder);
  const all = fs.readdirSync(dir).filter((n) => n.endsWith('.js')).sort();
  const orderFile = path.join(dir, 'order.txt');
  const listed = fs.existsSync(orderFile)
    ? fs.readFileSync(orderFile, 'utf8').split('\n').map((l) => l.trim()).filter((l) => l.endsWith('.js'))
    : [];
  return [...listed, ...all.filter((n) => !listed.includes(n))].map((n) => `${folder}/${n}`);
}

// A Storage that refuses any write that would take it past `quota` characters,
// the way a full browser storage throws QuotaExceededError.
class QuotaStorage extends MemoryStorage {
  constructor(quota) { super(); this.quota = quota; this.refusals = 0; }
  used(exceptKey) {
    let n = 0;
    for (const [k, v] of this.map) if (k !== exceptKey) n += k.length + v.length;
    return n;
  }
  setItem(k, v) {
    const key = String(k);
    const value = String(v);
    if (this.used(key) + key.length + value.length > this.quota) {
      this.refusals++;
      const err = new Error('The quota has been exceeded.');
      err.name = 'QuotaExceededError';
      throw err;
    }
    super.setItem(key, value);
  }
}

// options.storage: a Storage; options.document: a stand-in document;
// options.globals: more globals. Returns the context with `toasts` (every
// notification shown) and `seating` (the live chair list).
function loadSessions(options = {}) {
  const toasts = [];
  const seating = options.seating || [{ id: 'c1', label: 'Vln', section: 'strings', x: 1, z: 2, ww: 2, wd: 2 }];
  const globals = {
    toast: (message, kind, ms, action) => toasts.push({ message, kind, ms, action }),
    INSTRUMENTS: seating,
    CompressionStream, DecompressionStream,
    ...options.globals,
  };
  if (options.storage) globals.localStorage = options.storage;
  if (options.document) globals.document = options.document;
  const files = ['core/records.js', 'core/state.js', 'core/storage.js', 'mics/delay.js', ...folderScripts('sessions')];
  const ctx = loadWeb(files, globals);
  ctx.toasts = toasts;
  ctx.seating = seating;
  return ctx;
}

// A document with nothing but the embedded-session slot (and, when given,
// the session name field).
function slotDocument(slotText, nameValue) {
  const nodes = {
    orvaneEmbeddedSession: slotText === undefined ? null : { textContent: slotText },
    sessionName: nameValue === undefined ? null : { value: nameValue },
  };
  return { getElementById: (id) => nodes[id] || null };
}

module.exports = { loadSessions, QuotaStorage, slotDocument, MemoryStorage };

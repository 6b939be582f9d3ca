// Browser pieces for documents opened with openDocument: storages that fill
// up or refuse, the stream and text-coding APIs jsdom lacks, a recording 2D
// canvas context, and reading notifications with their kind and button.
// Install them from the `before(window)` option, before the scripts run.
'use strict';
const { MemoryStorage } = require('./load-web');

// A Storage that refuses any write that would take it past `quota` characters,
// the way a full browser storage throws QuotaExceededError. `quota` may be
// changed at any time.
class QuotaStorage extends MemoryStorage {
  constructor(quota = Infinity) { super(); this.quota = quota; }
  used(exceptKey) {
    let n = 0;
    for (const [k, v] of this.map) if (k !== exceptKey) n += k.length + v.length;
    return n;
  }
  setItem(k, v) {
    const key = String(k);
    const value = String(v);
    if (this.used(key) + key.length + value.length > this.quota) {
      const err = new Error('The quota has been exceeded.');
      err.name = 'QuotaExceededError';
      throw err;
    }
    super.setItem(key, value);
  }
}

// Makes `storage` the window's localStorage. `storage` may also be a function
// standing for the getter (one that throws, say, like a disabled storage).
function useStorage(window, storage) {
  const get = typeof storage === 'function' ? storage : () => storage;
  Object.defineProperty(window, 'localStorage', { configurable: true, enumerable: true, get });
}

// Node's implementations of the APIs a browser has and jsdom lacks: text
// coding, streams, and raw DEFLATE (unless `compression` is false, an older
// browser). `streams` replaces single constructors (a counting inflater).
function useWebStreams(window, { compression = true, ...streams } = {}) {
  const web = {
    TextEncoder, TextDecoder, ReadableStream, WritableStream, TransformStream,
    CompressionStream: compression ? CompressionStream : undefined,
    DecompressionStream: compression ? DecompressionStream : undefined,
    ...streams,
  };
  for (const [name, value] of Object.entries(web)) {
    if (value === undefined) delete window[name];
    else window[name] = value;
  }
}

// A 2D context that records what is painted: every method call as
// [name, ...args] in `calls` (all canvases) and in `callsOf(canvas)`,
// property writes kept and read back. `failOn` names a method that throws
// while set (a canvas in a bad state).
function useCanvasRecorder(window) {
  const byCanvas = new WeakMap();
  const recorder = {
    calls: [], failOn: null, contexts: 0,
    callsOf: (canvas) => byCanvas.get(canvas) || [],
    // The texts drawn since the last clear().
    texts: () => recorder.calls.filter((c) => c[0] === 'fillText').map((c) => c[1]),
    clear: () => { recorder.calls.length = 0; },
  };
  const gradient = () => ({ addColorStop() {} });
  const answers = {
    measureText: (text) => ({ width: String(text).length * 6, actualBoundingBoxAscent: 8, actualBoundingBoxDescent: 2 }),
    createLinearGradient: gradient,
    createRadialGradient: gradient,
    createConicGradient: gradient,
    createPattern: gradient,
    getLineDash: () => [],
    isPointInPath: () => false,
    getTransform: () => ({ a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 }),
    getImageData: (x, y, w, h) => ({ data: new Uint8ClampedArray(4 * Math.max(1, w * h)), width: w, height: h }),
  };
  // Texts on each canvas since its last clearRect: copying one canvas into
  // another (drawImage) shows its texts there too.
  const shownOn = new WeakMap();
  function context(canvas) {
    const own = [];
    byCanvas.set(canvas, own);
    shownOn.set(canvas, []);
    const props = { canvas, fillStyle: '#000000', strokeStyle: '#000000', font: '10px sans-serif', lineWidth: 1, globalAlpha: 1 };
    return new Proxy({}, {
      get(_, name) {
        if (typeof name !== 'string') return undefined;
        if (Object.prototype.hasOwnProperty.call(props, name)) return props[name];
        return (...args) => {
          if (recorder.failOn === name) throw new Error(`${name} failed`);
          recorder.calls.push([name, ...args]);
          own.push([name, ...args]);
          if (name === 'clearRect') shownOn.set(canvas, []);
          if (name === 'fillText') shownOn.get(canvas).push(args[0]);
          if (name === 'drawImage' && shownOn.has(args[0]) && args[0] !== canvas) {
            for (const t of shownOn.get(args[0])) {
              recorder.calls.push(['fillText', t]);
              shownOn.get(canvas).push(t);
            }
          }
          return answers[name] ? answers[name](...args) : undefined;
        };
      },
      set(_, name, value) { props[name] = value; return true; },
    });
  }
  const made = new WeakMap();
  window.HTMLCanvasElement.prototype.getContext = function getContext(kind) {
    if (kind !== '2d') return null;
    if (!made.has(this)) { made.set(this, context(this)); recorder.contexts++; }
    return made.get(this);
  };
  return recorder;
}

// Resolves after the page's next animation frame, when a requested paint has run.
function nextFrame(doc) {
  return new Promise((resolve) => doc.window.requestAnimationFrame(() => resolve()));
}

// The notifications on screen, oldest first: text, kind ("ok", "err",
// "info") and the label of their button, with `click()` pressing it; with the
// `toastMs` of recordTimers, also how long each is set to stay.
function notices(doc, toastMs) {
  return [...doc.document.querySelectorAll('#toast-container .toast')].map((el) => {
    const button = el.querySelector('button');
    const buttons = [...el.querySelectorAll('button.btn')];
    const kind = [...el.classList].find((c) => c.startsWith('toast-'));
    return {
      text: el.querySelector('.toast-text').textContent,
      kind: kind ? kind.slice('toast-'.length) : null,
      action: button ? button.textContent : null,
      // Every answer it offers, and whether it stays until answered (a close
      // button beside them).
      actions: buttons.map((b) => b.textContent),
      stays: !!el.querySelector('.toast-close'),
      ms: toastMs ? toastMs.get(el) : undefined,
      click: () => button.click(),
      press: (label) => buttons.find((b) => b.textContent === label).click(),
      close: () => el.querySelector('.toast-close').click(),
      shown: () => el.isConnected,
    };
  });
}

function lastNotice(doc) {
  return notices(doc).at(-1) || null;
}

// The browser's print call, recorded: each print hands over the print
// layer's content as it stands when printing starts, then ends at once the
// way a closed print dialog does. Returns the list of printed bodies.
function recordPrints(window) {
  const printed = [];
  window.print = () => {
    const layer = window.document.getElementById('_printContent');
    printed.push(layer ? layer.innerHTML : null);
    window.dispatchEvent(new window.Event('afterprint'));
  };
  return printed;
}

// Downloads the page starts in a browser, recorded as the blobs handed to
// URL.createObjectURL. Returns the list of blobs.
function recordDownloads(window) {
  const blobs = [];
  const create = window.URL.createObjectURL;
  window.URL.createObjectURL = (blob) => {
    blobs.push(blob);
    return create ? create.call(window.URL, blob) : 'blob:recorded-' + blobs.length;
  };
  window.URL.revokeObjectURL = window.URL.revokeObjectURL || (() => {});
  return blobs;
}

// Every write of one storage key, as the texts written.
function recordWrites(window, key) {
  const writes = [];
  const setItem = window.Storage.prototype.setItem;
  window.Storage.prototype.setItem = function (k, value) {
    if (k === key) writes.push(String(value));
    return setItem.call(this, k, value);
  };
  return writes;
}

// Every timer the page sets, and how long each notification is set to stay:
// a notification's leave timer is the first one set while it is the newest.
function recordTimers(window) {
  const timers = [];
  const toastMs = new WeakMap();
  const setTimeout = window.setTimeout;
  window.setTimeout = function (fn, ms, ...args) {
    const box = window.document.getElementById('toast-container');
    const newest = box && box.lastElementChild;
    if (newest && !toastMs.has(newest)) toastMs.set(newest, ms);
    timers.push({ fn, ms });
    return setTimeout.call(window, fn, ms, ...args);
  };
  return { timers, toastMs };
}

module.exports = { recordWrites, recordTimers, recordPrints, recordDownloads, QuotaStorage, MemoryStorage, useStorage, useWebStreams, useCanvasRecorder, nextFrame, notices, lastNotice };

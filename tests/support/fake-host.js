// The page as the desktop host shows it, for node tests: a fake of the host's
// script interface (window.__ORVANE_HOST__) and the real host bridge, which
// the page loads from its own file before the inline script, run over it
// before the document's scripts. Use with openDocument({ before: inHost(...) }).
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const BRIDGE_FILE = path.resolve(__dirname, '..', '..', 'web', 'bridge', 'native-bridge.js');
const BRIDGE = fs.readFileSync(BRIDGE_FILE, 'utf8');

// Options arrive from the page's realm; keep them as plain data.
const plain = (v) => (v === undefined ? v : JSON.parse(JSON.stringify(v)));

// A fake host interface. `answers` says what each call resolves to: a value,
// a function of the call's arguments, or an Error to reject with. Keys: save,
// open, read, write, shell. It may be changed between calls. `calls` records
// every call as [name, ...arguments]; `menu(id)` sends a menu event the way
// the host does when an item of its menu bar is chosen.
function fakeHost(answers = {}) {
  const calls = [];
  const listeners = {};
  const listened = [];
  const answer = (key, args) => {
    const a = answers[key];
    const v = typeof a === 'function' ? a(...args) : a;
    return v instanceof Error ? Promise.reject(v) : Promise.resolve(v);
  };
  const host = {
    dialog: {
      save: (o) => { calls.push(['dialog.save', plain(o)]); return answer('save', [o]); },
      open: (o) => { calls.push(['dialog.open', plain(o)]); return answer('open', [o]); },
    },
    fs: {
      readTextFile: (p) => { calls.push(['fs.readTextFile', p]); return answer('read', [p]); },
      writeFile: (p, bytes) => { calls.push(['fs.writeFile', p, Array.from(bytes)]); return answer('write', [p, bytes]); },
    },
    shell: { open: (url) => { calls.push(['shell.open', url]); return answer('shell', [url]); } },
    event: {
      listen: (name, cb) => { listened.push(name); listeners[name] = cb; return Promise.resolve(() => {}); },
    },
  };
  const menu = (payload) => listeners.menu({ event: 'menu', payload });
  return { host, answers, calls, listeners, listened, menu };
}

// jsdom's Blob cannot hand out its bytes as an ArrayBuffer, which the bridge
// reads a file to be saved with; browsers and the host's WebKit can.
function blobBytesFor(window) {
  if (typeof window.Blob.prototype.arrayBuffer === 'function') return;
  window.Blob.prototype.arrayBuffer = function arrayBuffer() {
    return new window.Promise((resolve, reject) => {
      const reader = new window.FileReader();
      reader.onload = () => resolve(reader.result);
      reader.onerror = () => reject(reader.error);
      reader.readAsArrayBuffer(this);
    });
  };
}

// A `before` hook for openDocument: the host object on the window (left out
// when `host` is undefined), then the bridge script, as the host's page runs
// them. userAgent replaces navigator.userAgent; `then(window)` runs after the
// bridge and still before the document's scripts.
function inHost(host, { userAgent, then } = {}) {
  return (window) => {
    blobBytesFor(window);
    if (userAgent !== undefined) Object.defineProperty(window.navigator, 'userAgent', { value: userAgent, configurable: true });
    if (host !== undefined) window.__ORVANE_HOST__ = host;
    window.eval(BRIDGE);
    if (then) then(window);
  };
}

module.exports = { fakeHost, inHost, blobBytesFor, BRIDGE };

// Injected by the desktop host at document start, top frame only, before any
// script of the page runs. Defines the host's script interface object and the
// few behaviours the host adds to the page. Every command is a message to the
// host, which checks it against the permission table before doing anything.
(function () {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvane;
  if (!handler) return;
  // Keep our own references: page scripts may replace globals later.
  const post = handler.postMessage.bind(handler);
  // The autosave the host keeps on the disk, handed over by the script the
  // host runs just before this one; no page script sees the global.
  let storedAutosave = null;
  // A stored file that could not be read: {keptAs, text, link, folder,
  // linkTarget}, the name the host kept it under beside the autosave (""
  // when it could not be moved), its text (null when it could not be read at
  // all), whether it was a link, which the host does not read through, the
  // data folder's path and the file the link led to ("" when not known).
  let unreadableAutosave = null;
  try {
    const stored = window.__ORVANE_STORED_AUTOSAVE__;
    if (typeof stored === 'string') storedAutosave = stored;
    const unreadable = window.__ORVANE_UNREADABLE_AUTOSAVE__;
    if (unreadable && typeof unreadable === 'object') {
      unreadableAutosave = Object.freeze({
        keptAs: typeof unreadable.keptAs === 'string' ? unreadable.keptAs : '',
        text: typeof unreadable.text === 'string' ? unreadable.text : null,
        link: unreadable.link === true,
        folder: typeof unreadable.folder === 'string' ? unreadable.folder : '',
        linkTarget: typeof unreadable.linkTarget === 'string' ? unreadable.linkTarget : '',
      });
    }
    delete window.__ORVANE_STORED_AUTOSAVE__;
    delete window.__ORVANE_UNREADABLE_AUTOSAVE__;
  } catch (err) { /* no stored autosave */ }
  const listeners = new Map();

  // The host rejects with "orvane-error:" and {code, message} as JSON when it
  // says why in a form the page decides on: the page gets an Error with that
  // message and `code`. Other rejections pass as they are.
  const CODED = 'orvane-error:';
  function hostError(err) {
    const text = err && typeof err.message === 'string' ? err.message : typeof err === 'string' ? err : '';
    if (text.slice(0, CODED.length) !== CODED) return err;
    try {
      const parsed = JSON.parse(text.slice(CODED.length));
      const coded = new Error(String(parsed.message));
      coded.code = String(parsed.code);
      return coded;
    } catch (e) {
      return err;
    }
  }

  function invoke(cmd, args) {
    try {
      return post({ cmd: String(cmd), args: args === undefined ? {} : args }).then(undefined, (err) => { throw hostError(err); });
    } catch (err) {
      return Promise.reject(err);
    }
  }

  function toBytes(data) {
    if (data instanceof Uint8Array) return data;
    if (data instanceof ArrayBuffer) return new Uint8Array(data);
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    if (typeof data === 'string') return new TextEncoder().encode(data);
    if (Array.isArray(data)) return Uint8Array.from(data);
    throw new TypeError('writeFile expects bytes or text');
  }

  // Typed arrays do not survive the message to the host; base64 text does.
  function toBase64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function dialogArgs(options) {
    const o = options || {};
    return {
      title: o.title === undefined ? null : String(o.title),
      defaultPath: o.defaultPath === undefined || o.defaultPath === null ? null : String(o.defaultPath),
      multiple: !!o.multiple,
      directory: !!o.directory,
      filters: Array.isArray(o.filters)
        ? o.filters.map((f) => ({
          name: String((f && f.name) || ''),
          extensions: Array.isArray(f && f.extensions) ? f.extensions.map(String) : [],
        }))
        : [],
    };
  }

  const host = Object.freeze({
    event: Object.freeze({
      listen(event, callback) {
        const name = String(event);
        if (typeof callback !== 'function') return Promise.reject(new TypeError('listen expects a callback'));
        return invoke('event.listen', { event: name }).then(() => {
          if (!listeners.has(name)) listeners.set(name, new Set());
          listeners.get(name).add(callback);
          return function unlisten() { listeners.get(name).delete(callback); };
        });
      },
    }),
    dialog: Object.freeze({
      open(options) { return invoke('dialog.open', dialogArgs(options)); },
      save(options) { return invoke('dialog.save', dialogArgs(options)); },
    }),
    fs: Object.freeze({
      // A file's text, read by the host's one decoding rule.
      readTextFile(path) { return invoke('fs.read_text_file', { path: String(path) }).then((read) => read.text); },
      // The same with how it was read: {text, encoding, unreadable}, where
      // unreadable says some bytes could not be read and show as U+FFFD.
      readTextFileDecoded(path) {
        return invoke('fs.read_text_file', { path: String(path) })
          .then((read) => ({ text: read.text, encoding: read.encoding, unreadable: read.unreadable === true }));
      },
      writeFile(path, data) {
        let bytes;
        try { bytes = toBytes(data); } catch (err) { return Promise.reject(err); }
        return invoke('fs.write_file', { path: String(path), data: toBase64(bytes) });
      },
    }),
    shell: Object.freeze({
      open(url) { return invoke('shell.open', { url: String(url) }); },
    }),
    // The AI key and device token in the system keychain; the value goes as
    // base64 of its UTF-8 bytes.
    secret: Object.freeze({
      get(name) { return invoke('secret.get', { name: String(name) }); },
      set(name, value) { return invoke('secret.set', { name: String(name), value: toBase64(new TextEncoder().encode(String(value))) }); },
      delete(name) { return invoke('secret.delete', { name: String(name) }); },
    }),
    // The session autosaved in the host's data folder: `stored` is its text
    // as the page started (or null), write(text) replaces it and settles once
    // the text is on the disk ("saved"), failing with the reason otherwise.
    autosave: Object.freeze({
      stored: storedAutosave,
      unreadable: unreadableAutosave,
      write(text) { return invoke('autosave.write', { text: String(text) }); },
    }),
    // The host calls this to ask the page and wait for its answer: the
    // first listener of `event` that answers something (or a promise of
    // something) other than undefined gives the answer; null when none does.
    async __ask(event, payload) {
      const set = listeners.get(String(event));
      if (!set) return null;
      for (const callback of Array.from(set)) {
        try {
          const answer = await callback({ event: String(event), payload });
          if (answer !== undefined) return answer;
        } catch (err) { console.error(err); }
      }
      return null;
    },
    // The host calls this to deliver an event; a listener that throws does
    // not keep the others from running.
    __dispatch(event, payload) {
      const set = listeners.get(String(event));
      if (!set) return;
      for (const callback of Array.from(set)) {
        try { callback({ event: String(event), payload }); } catch (err) { console.error(err); }
      }
    },
  });
  Object.defineProperty(window, '__ORVANE_HOST__', { value: host, writable: false, configurable: false, enumerable: false });

  // The paper the document asks for, as a browser reads it: the "size" and
  // the margins of its last @page rule that gives them ('' when none does).
  const MARGINS = ['margin-top', 'margin-right', 'margin-bottom', 'margin-left'];
  function pageLayout() {
    let size = '';
    let margins = ['', '', '', ''];
    for (const sheet of Array.from(document.styleSheets)) {
      let rules;
      try { rules = sheet.cssRules; } catch (err) { continue; }  // another origin's sheet
      for (const rule of Array.from(rules || [])) {
        // Rules for some pages only (":first", ":left") do not set the paper.
        if (rule.type !== CSSRule.PAGE_RULE || !rule.style || /:/.test(String(rule.selectorText || ''))) continue;
        size = rule.style.getPropertyValue('size') || size;
        const these = MARGINS.map((name) => rule.style.getPropertyValue(name));
        if (these.some(Boolean)) margins = these.map((m, i) => m || margins[i]);
      }
    }
    return { pageSize: String(size), pageMargins: margins.map(String) };
  }

  // The page's name for what it prints (on its print layer), which Print to
  // File proposes as the file's name.
  function printName() {
    const layer = document.getElementById('_printContent');
    return layer && layer.dataset ? String(layer.dataset.printName || '') : '';
  }

  // Printing goes through the host's print dialog, on the paper the document
  // asks for. Unlike a browser's, this print returns a promise: it settles
  // when the print run is over ("printed" or "cancelled") and fails, with a
  // code, when printing failed or another print is still running.
  window.print = function print() { return invoke('webview.print', { ...pageLayout(), printName: printName() }); };
  // Neither command is granted: these fail, and the document never calls them.
  window.alert = function alert(message) { return invoke('dialog.message', { message: String(message) }); };
  window.confirm = function confirm(message) { return invoke('dialog.confirm', { message: String(message) }); };

  // Links meant for a new window open in the system browser instead; the
  // host accepts only addresses of the open pattern.
  const OUTSIDE = /^(https?:\/\/|mailto:|tel:)/;
  function onClick(ev) {
    for (let node = ev.target; node && node !== document; node = node.parentNode) {
      if (node.nodeType === 1 && node.localName === 'a') {
        const href = node.href;
        if (href && OUTSIDE.test(href) && node.target === '_blank') {
          ev.preventDefault();
          invoke('shell.open', { url: String(href) }).catch(() => {});
        }
        return;
      }
    }
  }
  function attach() { if (document.body) document.body.addEventListener('click', onClick, false); }

  // "javascript:" addresses run their text as script when followed, and the
  // host's navigation policy never sees them: links and forms that carry one
  // do nothing, whoever wrote them. Caught first, on the window.
  const SCRIPT_ADDRESS = /^javascript:/i;
  function scriptLink(ev) {
    const path = typeof ev.composedPath === 'function' ? ev.composedPath() : [];
    for (const node of path) {
      if (node && node.nodeType === 1 && (node.localName === 'a' || node.localName === 'area') && node.hasAttribute('href')) {
        return SCRIPT_ADDRESS.test(String(node.href)) ? node : null;
      }
    }
    return null;
  }
  function refuseScriptLink(ev) {
    if (scriptLink(ev)) ev.preventDefault();
  }
  function refuseScriptForm(ev) {
    const submitter = ev.submitter;
    const action = submitter && submitter.hasAttribute && submitter.hasAttribute('formaction') ? submitter.formAction : ev.target && ev.target.action;
    if (SCRIPT_ADDRESS.test(String(action || ''))) ev.preventDefault();
  }
  window.addEventListener('click', refuseScriptLink, true);
  window.addEventListener('auxclick', refuseScriptLink, true);
  window.addEventListener('submit', refuseScriptForm, true);
  if (document.body) attach();
  else document.addEventListener('DOMContentLoaded', attach, { once: true });
})();

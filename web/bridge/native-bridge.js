// Host bridge: defines window.OrvaneNative when the page runs inside the
// desktop host. Loaded first, before every other script of the page.
//
// The page asks for it at the end of its head. The parser waits for it there,
// before the body, and once it has run takes the whole body in one go; WebKit
// then paints the page before the long main script runs. Asked for after the
// body, it split the parsing in two and the first paint often waited for the
// main script (about 100 ms later in the host).
//
// This file shares the page's global scope with the main script but runs
// before it, so it declares nothing at top level (a name declared here would
// clash with a let/const of the same name in the main script and stop it).
// Everything stays inside the function below; only OrvaneNative is published.
(function defineOrvaneNative(win) {
  'use strict';
  var host = win && win.__ORVANE_HOST__;
  if (!host || !host.dialog || !host.fs) return;

  // Longest file name the save dialog is offered.
  var MAX_NAME = 120;
  // Characters no file system of the three desktops accepts in a name, and
  // the path separators, so a suggested name can never point elsewhere.
  var UNSAFE_NAME_RUN = /[\\/:*?"<>|\u0000-\u001f]+/g;

  function detectPlatform(userAgent) {
    var ua = String(userAgent || '');
    if (ua.indexOf('Macintosh') !== -1) return 'macos';
    if (ua.indexOf('Windows') !== -1) return 'windows';
    return 'linux';
  }

  // The extension of the filter: the last "."-piece, lower case; "txt" when
  // that piece is empty.
  function filterExtension(name) {
    var pieces = String(name).split('.');
    var last = pieces[pieces.length - 1];
    return (last || 'txt').toLowerCase();
  }

  // The name proposed in the save dialog: unsafe runs become "_", then the
  // name is cut to MAX_NAME characters (code points, so a cut never splits a
  // character). A cut keeps the extension: the stem is shortened instead, so
  // "…long name….json" stays a .json file.
  function proposedName(name) {
    var clean = String(name || 'Orvane').replace(UNSAFE_NAME_RUN, '_');
    var chars = Array.from(clean);
    if (chars.length <= MAX_NAME) return clean;
    var dot = chars.lastIndexOf('.');
    var extension = dot > 0 ? chars.slice(dot) : [];
    if (extension.length < 2 || extension.length >= MAX_NAME) return chars.slice(0, MAX_NAME).join('');
    return chars.slice(0, MAX_NAME - extension.length).concat(extension).join('');
  }

  function lastComponent(path) {
    return String(path).split(/[\\/]/).pop();
  }

  // A failed read or write names the file the user chose (`chosenName`), so
  // the page can say which one; the host's error is kept as it is otherwise.
  function namedFailure(err, path) {
    if (err && typeof err === 'object') {
      try { err.chosenName = lastComponent(path); } catch (e) { /* a frozen error stays as it is */ }
    }
    return err;
  }

  async function blobBytes(blob) {
    if (!blob || typeof blob.arrayBuffer !== 'function') throw new Error('nothing to save');
    return new Uint8Array(await blob.arrayBuffer());
  }

  async function saveFile(file) {
    var name = file && file.name != null ? String(file.name) : '';
    var extension = filterExtension(name);
    var path = await host.dialog.save({
      defaultPath: proposedName(name),
      filters: [{ name: extension.toUpperCase(), extensions: [extension] }],
    });
    if (!path) return 'cancelled';
    var bytes = await blobBytes(file && file.blob);
    try {
      await host.fs.writeFile(path, bytes);
    } catch (err) {
      throw namedFailure(err, path);
    }
    return 'saved';
  }

  async function openFile(options) {
    var wanted = options && Array.isArray(options.extensions) && options.extensions.length
      ? options.extensions.map(String)
      : ['json', 'html'];
    var picked = await host.dialog.open({
      multiple: false,
      directory: false,
      filters: [{ name: 'Orvane session', extensions: wanted }],
    });
    var path = Array.isArray(picked) ? picked[0] : picked;
    if (!path) return null;
    // unreadable: some of the file's bytes could not be read and show as
    // U+FFFD (a real U+FFFD in the file does not count).
    try {
      if (typeof host.fs.readTextFileDecoded === 'function') {
        var read = await host.fs.readTextFileDecoded(path);
        return { name: lastComponent(path), text: read.text, unreadable: read.unreadable === true };
      }
      var text = await host.fs.readTextFile(path);
      return { name: lastComponent(path), text: text, unreadable: false };
    } catch (err) {
      throw namedFailure(err, path);
    }
  }

  // No checks of its own: the host matches the address against its open
  // pattern, and the page-side openExternal admits only http(s) addresses.
  async function openExternal(url) {
    if (!host.shell || typeof host.shell.open !== 'function') throw new Error('shell plugin missing');
    await host.shell.open(String(url));
  }

  var members = {
    platform: detectPlatform(win.navigator && win.navigator.userAgent),
    saveFile: saveFile,
    openFile: openFile,
    openExternal: openExternal,
  };
  // The autosave the host keeps on the disk: its text as this page started
  // (or null), and the write that resolves only once a new text is there.
  var autosave = host.autosave;
  if (autosave && typeof autosave.write === 'function') {
    members.storedAutosave = typeof autosave.stored === 'string' ? autosave.stored : null;
    // A stored file the host found unusable at start, or null: {keptAs, text},
    // with link: true when it was a link, which the host never reads or
    // writes through (keptAs '' when it could not be moved aside), folder
    // (the data folder) and linkTarget (the file the link led to).
    members.unreadableAutosave = autosave.unreadable || null;
    members.writeAutosave = function writeAutosave(text) {
      try {
        return Promise.resolve(autosave.write(String(text)));
      } catch (err) {
        return Promise.reject(err);
      }
    };
  }
  win.OrvaneNative = Object.freeze(members);

  // Events of the host reach a function of the main script, looked up by
  // name at each event, since the main script is defined later; an event that
  // comes while the page is still loading has no effect:
  //   menu   a choice of the native menu bar, the payload is the item's id
  //          (_dispatchMenu);
  //   print  news of the host's print run: "pages-written", or
  //          "job-refused" for a job the printer refused after its run
  //          had ended (_onHostPrintEvent);
  //   quit   the host asks before it quits ("check", "save") and waits for
  //          the answer (_answerQuit).
  function forward(eventName, functionName) {
    var onEvent = function (event) {
      try {
        var handle = win[functionName];
        if (typeof handle === 'function') return handle(event ? event.payload : undefined);
      } catch (err) { /* an action never breaks the listener */ }
      return undefined;
    };
    try {
      var listening = host.event.listen(eventName, onEvent);
      if (listening && typeof listening.then === 'function') listening.then(null, function () {});
    } catch (err) { /* without the subscription the event simply does nothing */ }
  }
  if (host.event && typeof host.event.listen === 'function') {
    forward('menu', '_dispatchMenu');
    forward('print', '_onHostPrintEvent');
    forward('quit', '_answerQuit');
  }
})(typeof window !== 'undefined' ? window : undefined);

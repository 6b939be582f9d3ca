// Runs the real desktop host under a private Xvfb and drives it through
// WebKitWebDriver with plain W3C WebDriver requests.
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { waitFor } = require('./wait');
const { PRINT_LOCALES } = require('./print-locales');

const ROOT = path.resolve(__dirname, '..', '..');
const HOST = process.env.ORVANE_HOST_BINARY || path.join(ROOT, 'build', 'test', 'orvane');
const DRIVER = process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';

// What scripts/build.sh release builds and scripts/run.sh starts.
const RELEASE_HOST = process.env.ORVANE_RELEASE_BINARY || path.join(ROOT, 'build', 'release', 'orvane');

// Whether `binary` exists and its build folder built it with the test hooks
// (true), without them (false), or cannot tell (null).
function buildHasTestHooks(binary) {
  const cache = path.join(path.dirname(binary), 'CMakeCache.txt');
  if (!fs.existsSync(binary) || !fs.existsSync(cache)) return null;
  const m = /^ORVANE_TESTS:BOOL=(\w+)$/m.exec(fs.readFileSync(cache, 'utf8'));
  return m ? m[1] === 'ON' : false;
}

// The fault and automation hooks exist only in a test build of the host.
function hostIsTestBuild() {
  return buildHasTestHooks(HOST) === true;
}

function hostIsReleaseBuild(binary = RELEASE_HOST) {
  return buildHasTestHooks(binary) === false;
}

// Everything started here ends with the test process, even when a test fails
// half-way or the runner is stopped.
const children = new Set();
function track(proc) {
  children.add(proc);
  proc.on('exit', () => children.delete(proc));
  return proc;
}
process.on('exit', () => {
  for (const proc of children) {
    try { proc.kill('SIGKILL'); } catch { /* already gone */ }
  }
});

function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A private X display; Xvfb picks a free number and reports it on fd 3. An X
// server resets when its last client leaves and refuses connections while it
// does: with -noreset a look at the display right after a host has ended (the
// next test's first check) finds it there.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const proc = track(spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp', '-noreset'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    }));
    let text = '';
    proc.on('error', reject);
    proc.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
    proc.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve({ display: `:${text.trim()}`, stop: () => proc.kill('SIGTERM') });
    });
  });
}

// A private home with its own data and cache folders: every profile starts
// empty and outlives one run of the host.
function makeProfile() {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-smoke-'));
  for (const dir of ['home', 'data', 'cache', 'runtime']) fs.mkdirSync(path.join(base, dir), { mode: 0o700 });
  return {
    base,
    // WebKit's helper processes can still be writing there for a while after
    // the host has exited (longer on a busy machine): removal waits for every
    // process started in the profile to end, then retries rather than fail.
    remove: async () => {
      await waitFor('the processes of the profile to end', () => processesIn(base).length === 0, 15000).catch(() => {});
      fs.rmSync(base, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
    },
  };
}

// The processes whose environment names the folder `base` (a profile's:
// the host and the helpers it started), as far as /proc lets us read them.
function processesIn(base) {
  const found = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) continue;
    try {
      if (fs.readFileSync(`/proc/${name}/environ`).includes(base)) found.push(Number(name));
    } catch { /* gone, or not ours to read */ }
  }
  return found;
}

function hostEnv(display, profile, extra = {}) {
  const env = {
    PATH: process.env.PATH,
    DISPLAY: display,
    GDK_BACKEND: 'x11',
    GSETTINGS_BACKEND: 'memory',
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    HOME: path.join(profile.base, 'home'),
    XDG_DATA_HOME: path.join(profile.base, 'data'),
    XDG_CACHE_HOME: path.join(profile.base, 'cache'),
    XDG_CONFIG_HOME: path.join(profile.base, 'home', '.config'),
    XDG_RUNTIME_DIR: path.join(profile.base, 'runtime'),
    // No session bus: nothing is shared with other hosts on this machine.
    DBUS_SESSION_BUS_ADDRESS: 'disabled:',
    NO_AT_BRIDGE: '1',
    LANG: 'C.UTF-8',
  };
  return { ...env, ...extra };
}

// What tells a test build of the host where a fake AI provider and relay
// (tests/support/fake-provider.js) listen: its policy allows exactly those
// origins and its page sends its AI requests there.
function aiOriginsEnv(fake) {
  return { ORVANE_TEST_AI_PROVIDER: fake.providerOrigin, ORVANE_TEST_AI_RELAY: fake.relayOrigin };
}

// Runs the host without a driver; resolves with its exit status and output.
function runHost(env, { timeoutMs = 20000 } = {}) {
  return new Promise((resolve) => {
    const proc = track(spawn(HOST, [], { env, stdio: ['ignore', 'pipe', 'pipe'] }));
    let stdout = '';
    let stderr = '';
    proc.stdout.on('data', (c) => { stdout += c; });
    proc.stderr.on('data', (c) => { stderr += c; });
    const timer = setTimeout(() => proc.kill('SIGKILL'), timeoutMs);
    proc.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
  });
}

// Starts the host (or another build of it, `binary`) for the caller to look
// at and stop.
function startHost(env, { binary = HOST } = {}) {
  const proc = track(spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'pipe'] }));
  let stderr = '';
  proc.stderr.on('data', (c) => { stderr += c; });
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal, stderr })));
  return { proc, exited, stderr: () => stderr };
}

// Top-level windows titled "Orvane" with their geometry, from xwininfo.
function orvaneWindows(display) {
  const text = windowTree(display);
  const windows = [];
  for (const line of text.split('\n')) {
    const m = /^\s+(0x[0-9a-f]+) "Orvane": \("orvane" "Orvane"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/.exec(line);
    if (m) windows.push({ id: m[1], width: +m[2], height: +m[3], x: +m[4], y: +m[5] });
  }
  // GTK's hidden leader window carries the same title; only real ones count.
  return windows.filter((w) => w.width > 100 && w.height > 100);
}

class Driver {
  // `launcher(driverArgs)` gives the command that starts the driver as
  // [program, ...args] (one that ends by exec'ing it keeps its process id);
  // by default the driver is started directly.
  constructor(display, env, { launcher = null } = {}) {
    this.display = display;
    this.env = env;
    this.launcher = launcher;
  }

  async start() {
    this.port = await freePort();
    const [program, ...args] = this.launcher ? this.launcher([DRIVER, `--port=${this.port}`]) : [DRIVER, `--port=${this.port}`];
    this.proc = track(spawn(program, args, { env: this.env, stdio: ['ignore', 'ignore', 'pipe'] }));
    this.log = '';
    this.proc.stderr.on('data', (c) => { this.log += c; });
    await waitFor('WebKitWebDriver', async () => {
      try {
        const res = await fetch(`http://127.0.0.1:${this.port}/status`);
        return res.ok;
      } catch {
        return false;
      }
    });
    return this;
  }

  async request(method, url, body) {
    const res = await fetch(`http://127.0.0.1:${this.port}${url}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok || (json.value && json.value.error)) {
      throw new Error(`${method} ${url}: ${JSON.stringify(json.value)}`);
    }
    return json.value;
  }

  // One session is one run of the host.
  async newSession() {
    const value = await this.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: HOST, args: [] } } },
    });
    const session = new Session(this, value.sessionId);
    await session.waitForPage();
    return session;
  }

  stop() {
    if (this.proc) this.proc.kill('SIGTERM');
  }
}

class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  request(method, suffix, body) {
    return this.driver.request(method, `/session/${this.id}${suffix}`, body);
  }

  run(script, ...args) {
    return this.request('POST', '/execute/sync', { script, args });
  }

  // The script gets a `done` callback as its last argument.
  runAsync(script, ...args) {
    return this.request('POST', '/execute/async', { script, args });
  }

  async waitForPage() {
    await waitFor('the page', async () => {
      try {
        return await this.run('return location.href.startsWith("orvane://localhost/") && document.readyState === "complete"');
      } catch {
        return false;
      }
    });
  }

  // The host process that this session drives (the driver's child).
  hostPid() {
    const out = execFileSync('ps', ['-o', 'pid=,args=', '--ppid', String(this.driver.proc.pid)]).toString();
    const line = out.split('\n').find((l) => l.includes(HOST));
    return line ? Number(line.trim().split(/\s+/)[0]) : null;
  }

  // Ends the session, and waits (a while) for its host to end: what the host
  // still writes as it quits (its recent files, say) is then written before
  // anyone removes its profile.
  async close() {
    let pid = null;
    try { pid = this.hostPid(); } catch { /* no host left */ }
    try {
      await this.request('DELETE', '');
    } catch {
      // The host may already have ended.
    }
    if (pid) await waitFor('the host to end', () => !processAlive(pid), 10000).catch(() => {});
  }
}

function processAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

function xdotool(display, ...args) {
  return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } }).toString();
}

// The display's window tree as xwininfo lists it, titles in UTF-8 whatever
// the tests' own locale ("Öffnen" is no title in ASCII). A window that goes
// while xwininfo walks the tree (a dialog closing) fails the walk: it is
// walked again, the tree having settled.
function windowTree(display) {
  const env = { ...process.env, DISPLAY: display, LC_ALL: 'C.UTF-8' };
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync('xwininfo', ['-root', '-tree'], { env, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
    } catch (err) {
      if (attempt >= 5 || !/Bad (Window|Drawable)|Can't query window tree/.test(String(err.stderr || err.message))) throw err;
    }
  }
}

// The window id of the host's file dialog with this title, or null.
function fileDialog(display, title) {
  const text = windowTree(display);
  const m = new RegExp(`(0x[0-9a-f]+) "${title}": \\("orvane"`).exec(text);
  return m && m[1];
}

// True while the window is on screen (mapped), false once it is hidden or gone.
function windowShown(display, id) {
  try {
    return /Map State: IsViewable/.test(execFileSync('xwininfo', ['-id', id], { env: { DISPLAY: display }, stdio: ['ignore', 'pipe', 'ignore'] }).toString());
  } catch {
    return false;
  }
}

// Presses keys in the host's dialog with this title until it has gone: the
// keys of `first` (lists of xdotool arguments) once, then those of `again`
// every `everyMs` while the dialog stays on screen. A dialog that takes keys
// only once it has filled itself, and drops them before, still gets them.
// Answers the dialog's window id.
async function keysUntilGone(display, title, first, { again = first, everyMs = 1000, timeoutMs = 30000 } = {}) {
  const id = await waitFor(`the "${title}" dialog`, () => fileDialog(display, title), 20000);
  let keys = first;
  let pressedAt = -Infinity;
  let failure = null;
  try {
    await waitFor(`the "${title}" dialog to take the keys and close`, () => {
      if (!fileDialog(display, title)) return true;
      // Hidden, the dialog is on its way out: no keys for whatever is below.
      if (Date.now() - pressedAt < everyMs || !windowShown(display, id)) return false;
      try {
        xdotool(display, 'windowfocus', '--sync', id);
        for (const args of keys) xdotool(display, ...args);
      } catch (err) {
        // The dialog closed under the keys, or the keys failed: the next
        // look tells which.
        failure = err;
      }
      keys = again;
      pressedAt = Date.now();
      return false;
    }, timeoutMs);
  } catch (err) {
    throw failure ? new Error(`${err.message}; the keys last failed with: ${failure.message}`) : err;
  }
  return id;
}

// Answers the platform's file dialog with this title ("Open" or "Save", or
// the same in another language of PRINT_LOCALES) by typing a whole path into
// it, as a user can. The save dialog starts in its name field; the open
// dialog needs its location field opened. Return is pressed again until the
// dialog takes it: the open dialog's field, completing what was typed, lets
// the first one pass.
function answerFileDialog(display, title, filePath) {
  const save = PRINT_LOCALES.some((locale) => locale.saveTitle === title);
  const field = save ? [['key', 'ctrl+a']] : [['key', 'ctrl+l'], ['key', 'ctrl+a']];
  return keysUntilGone(display, title, [...field, ['type', '--delay', '15', filePath], ['key', 'Return']],
    { again: [['key', 'Return']] });
}

// What a test build's quit has done so far, from the file its
// ORVANE_TEST_QUIT_LOG names: the steps it entered ({step}), the questions it
// asked ({asked, text, detail}) and the new words of a question still open
// ({retold, text, detail}), oldest first.
function quitEvents(log) {
  if (!fs.existsSync(log)) return [];
  return fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// Waits until the quit has entered `step` ("waiting-for-write", …) since
// the log's event number `since`: where it stands, without waiting for time
// to pass.
function quitReached(log, step, { since = 0, timeoutMs = 30000 } = {}) {
  return waitFor(`the quit to reach "${step}"`, () => quitEvents(log).slice(since).some((e) => e.step === step), timeoutMs);
}

// The questions the quit asked, oldest first, as {title, text, detail}.
function quitQuestions(log) {
  return quitEvents(log).filter((e) => e.asked).map((e) => ({ title: e.asked, text: e.text, detail: e.detail }));
}

// Waits until the quit has asked the question titled `title` (or given the
// question open those words, with `retold`) since the log's event number
// `since`, and answers that event.
function quitAsked(log, title, { since = 0, retold = false, timeoutMs = 30000 } = {}) {
  return waitFor(`the quit to ${retold ? 'retell its question as' : 'ask'} "${title}"`,
    () => quitEvents(log).slice(since).find((e) => (retold ? e.retold : e.asked) === title), timeoutMs);
}

// The web view's page process of the host `pid`, or null.
function webProcessOf(pid) {
  const out = execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(pid)]).toString();
  const line = out.split('\n').find((l) => /WebKitWebProces/.test(l));
  return line ? Number(line.trim().split(/\s+/)[0]) : null;
}

// Presses `key` (an xdotool key name) in the host's window, focused first.
function pressInWindow(display, key) {
  const [win] = orvaneWindows(display);
  xdotool(display, 'windowfocus', '--sync', win.id, 'key', key);
}

// What a desktop test runs the host in: a fresh profile, a private display
// and, unless `driver` is false, WebKitWebDriver with the host's first run
// (`session`, unless that is false too). `env(profile, atStop)` gives what
// the host's environment adds (files in the profile, a bus started for it);
// what it starts, it hands to atStop. stop() ends everything, the last
// started first; with `keepProfile` the profile stays and its folder is
// printed. `launcher(profile)` gives the Driver's launcher, if any.
async function startDesktop({ driver = true, session = driver, env = () => ({}), keepProfile = false, launcher = null } = {}) {
  const started = [];
  const desktop = {
    stop: async () => {
      while (started.length) await started.pop()();
    },
  };
  try {
    const profile = makeProfile();
    started.push(() => (keepProfile ? console.log(profile.base) : profile.remove()));
    const x = await startXvfb();
    started.push(() => x.stop());
    Object.assign(desktop, { profile, x, display: x.display });
    desktop.env = hostEnv(x.display, profile, await env(profile, (end) => started.push(end)));
    if (driver) {
      desktop.driver = await new Driver(x.display, desktop.env, { launcher: launcher && launcher(profile) }).start();
      started.push(() => desktop.driver.stop());
    }
    if (session) {
      desktop.session = await desktop.driver.newSession();
      started.push(() => desktop.session.close());
    }
  } catch (err) {
    await desktop.stop();
    throw err;
  }
  return desktop;
}

// startDesktop with the autosave writer behind a gate file of the test's
// (writes pass while the file exists; `open` makes it at the start) and the
// quit's steps and questions logged: answers what startDesktop gives, with
// `gate` and `quitLog`, the two paths.
async function startGatedDesktop({ open = true, env = () => ({}), ...options } = {}) {
  const paths = {};
  const desktop = await startDesktop({
    ...options,
    env: async (profile, atStop) => {
      paths.gate = path.join(profile.base, 'gate');
      paths.quitLog = path.join(profile.base, 'quit.log');
      if (open) fs.writeFileSync(paths.gate, '');
      return { ...(await env(profile, atStop)), ORVANE_TEST_AUTOSAVE_GATE: paths.gate, ORVANE_TEST_QUIT_LOG: paths.quitLog };
    },
  });
  return Object.assign(desktop, paths);
}

// One run of the host for all the tests of a file: started before the first
// test (unless `options.skip`), ended after the last. `ready` receives what
// startDesktop gives.
function sharedDesktop(test, ready, { skip, ...options } = {}) {
  let desktop = null;
  test.before(async () => {
    if (skip) return;
    desktop = await startDesktop(options);
    ready(desktop);
  });
  test.after(() => desktop && desktop.stop());
}

module.exports = {
  HOST, RELEASE_HOST, ROOT, hostIsTestBuild, hostIsReleaseBuild, startXvfb, makeProfile, hostEnv, aiOriginsEnv, freePort, runHost, startHost, orvaneWindows, Driver,
  startDesktop, startGatedDesktop, sharedDesktop, waitFor, delay, processAlive, xdotool, fileDialog, keysUntilGone, answerFileDialog,
  quitEvents, quitReached, quitQuestions, quitAsked, pressInWindow, webProcessOf,
};

'use strict';
// A release host opens its page to no other process: WebKit's remote
// inspector variables in its environment start no server, and the host
// listens on no port at all. A test build keeps them (WebKitWebDriver may
// rely on them); it shows that the probe sees a server where there is one.
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const h = require('../support/host');
const { skipUnless } = require('../support/need');

// Whether something accepts connections on 127.0.0.1:port.
function listening(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

// `pid` and every process below it, with their names.
function processTree(pid) {
  const rows = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,comm=']).toString().split('\n').filter(Boolean)
    .map((line) => line.trim().split(/\s+/)).map(([p, pp, ...name]) => ({ pid: +p, ppid: +pp, name: name.join(' ') }));
  const tree = rows.filter((r) => r.pid === pid);
  for (let i = 0; i < tree.length; i++) tree.push(...rows.filter((r) => r.ppid === tree[i].pid));
  return tree;
}

// The TCP ports on which any of these processes listens.
function listeningPorts(pids) {
  const ports = new Map();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    for (const line of fs.readFileSync(table, 'utf8').split('\n').slice(1)) {
      const f = line.trim().split(/\s+/);
      if (f[3] === '0A') ports.set(f[9], parseInt(f[1].split(':')[1], 16));
    }
  }
  const found = [];
  for (const pid of pids) {
    let fds = [];
    try {
      fds = fs.readdirSync(`/proc/${pid}/fd`);
    } catch { /* gone */ }
    for (const fd of fds) {
      let target = '';
      try {
        target = fs.readlinkSync(`/proc/${pid}/fd/${fd}`);
      } catch { /* closed */ }
      const m = /^socket:\[(\d+)\]$/.exec(target);
      if (m && ports.has(m[1])) found.push(ports.get(m[1]));
    }
  }
  return found;
}

const releaseSkip = skipUnless(h.hostIsReleaseBuild(), `needs a release build of the host at ${h.RELEASE_HOST} (scripts/build.sh release)`);
const testSkip = skipUnless(h.hostIsTestBuild(), `needs a test build of the host at ${h.HOST} (scripts/build.sh test)`);
const cases = [];
for (const variable of ['WEBKIT_INSPECTOR_SERVER', 'WEBKIT_INSPECTOR_HTTP_SERVER']) {
  cases.push({ kind: 'release', binary: h.RELEASE_HOST, variable, opens: false, skip: releaseSkip });
  cases.push({ kind: 'test', binary: h.HOST, variable, opens: true, skip: testSkip });
}

let desktop = null;
test.before(async () => {
  if (cases.every((c) => c.skip)) return;
  desktop = await h.startDesktop({ driver: false });
});
test.after(() => desktop && desktop.stop());

for (const { kind, binary, variable, opens, skip } of cases) {
  test(`a ${kind} host started with ${variable} ${opens ? 'serves the inspector' : 'listens on no port'}`, { skip }, async (t) => {
    const port = await h.freePort();
    const env = h.hostEnv(desktop.display, desktop.profile, { [variable]: `127.0.0.1:${port}` });
    const host = h.startHost(env, { binary });
    t.after(async () => {
      host.proc.kill('SIGTERM');
      await host.exited;
    });
    // The window is up and WebKit has started its web process for the page.
    await h.waitFor('the window', () => h.orvaneWindows(desktop.display).length === 1, 30000);
    await h.waitFor("WebKit's web process", () => processTree(host.proc.pid).some((p) => /^WebKitWebProces/.test(p.name)), 30000);
    if (opens) {
      await h.waitFor(`the inspector on port ${port}`, () => listening(port));
      assert.ok(listeningPorts(processTree(host.proc.pid).map((p) => p.pid)).includes(port), 'the host listens');
    } else {
      assert.strictEqual(await listening(port), false, `something listens on port ${port}`);
      assert.deepStrictEqual(listeningPorts(processTree(host.proc.pid).map((p) => p.pid)), [], 'ports the host listens on');
      assert.match(host.stderr(), new RegExp(`^Orvane: ${variable} is ignored`, 'm'));
    }
    assert.strictEqual(h.orvaneWindows(desktop.display).length, 1, host.stderr());
  });
}

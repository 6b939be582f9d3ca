'use strict';
// The release build carries none of what only test builds may carry: the
// host binary has no test hook (environment switches, forced failures,
// WebDriver automation, the start-up bench's report), and neither the page
// packed into it nor the web deployment takes settings from the window or
// names a test switch.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const acorn = require('acorn');
const h = require('../support/host');
const { skipUnless } = require('../support/need');
const { webOut, currentTree } = require('../../tools/web-out');

const skip = skipUnless(h.hostIsReleaseBuild(), `needs a release build of the host at ${h.RELEASE_HOST} (scripts/build.sh release)`);

// What scripts/build.sh release packed into the binary, and the web
// deployment it wrote.
const PACKED = path.join(path.dirname(h.RELEASE_HOST), 'web-packed');
const DEPLOYMENT = webOut('release');

// Texts of the page's and the host's test hooks.
const PAGE_MARKERS = ['ORVANE_TEST_', '__ORVANE_TEST_SETTINGS__'];
const HOST_MARKERS = [
  ...PAGE_MARKERS,
  'Orvane (test build)', // the test AI origins' refusal
  'forced failure', // the forced fatal paths
  'orvane-first-paint-epoch-ms', // the start-up bench's report
  'webkit_web_context_set_automation_allowed', // WebDriver automation
  'webkit_automation_session_set_application_info',
];

function filesUnder(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    (e.isDirectory() ? filesUnder(path.join(dir, e.name)) : [path.join(dir, e.name)]));
}

function markersIn(bytes, markers) {
  return markers.filter((m) => bytes.includes(Buffer.from(m, 'utf8')));
}

// The settings a built page runs with: the declaration in its inline script
// evaluated as the page would, on a window where something set the test
// builds' settings hook first.
function bakedSettings(html, file) {
  for (const m of html.matchAll(/<script>([\s\S]*?)<\/script>/g)) {
    const found = acorn.parse(m[1], { ecmaVersion: 'latest' }).body
      .filter((n) => n.type === 'VariableDeclaration').flatMap((n) => n.declarations)
      .find((d) => d.id.name === 'ORVANE_SETTINGS')?.init;
    if (!found) continue;
    const given = { aiProviderOrigin: 'http://127.0.0.1:9', aiRelayOrigin: 'http://127.0.0.1:9' };
    const value = vm.runInNewContext(m[1].slice(found.start, found.end), { __ORVANE_TEST_SETTINGS__: given });
    return JSON.parse(JSON.stringify(value));
  }
  throw new Error(`${file}: no ORVANE_SETTINGS in its inline script`);
}

test('the release binary has none of the test hooks', { skip }, () => {
  assert.deepStrictEqual(markersIn(fs.readFileSync(h.RELEASE_HOST), HOST_MARKERS), [], h.RELEASE_HOST);
});

test('the page packed into the release binary and the web deployment carry no test hook', { skip }, () => {
  const released = JSON.parse(fs.readFileSync(path.join(h.ROOT, 'config', 'settings.json'), 'utf8'));
  for (const dir of [PACKED, currentTree(DEPLOYMENT)]) {
    const files = filesUnder(dir);
    assert.ok(files.some((f) => path.basename(f) === 'index.html'), `${dir} holds no page`);
    for (const file of files) {
      const bytes = fs.readFileSync(file);
      assert.deepStrictEqual(markersIn(bytes, PAGE_MARKERS), [], file);
      if (file.endsWith('.html') && bytes.includes('ORVANE_SETTINGS')) {
        assert.deepStrictEqual(bakedSettings(bytes.toString('utf8'), file), released, file);
      }
    }
  }
});

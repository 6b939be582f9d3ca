'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('node:vm');
const { loadWeb, MemoryStorage } = require('../support/load-web');

class ThrowingStorage extends MemoryStorage {
  constructor(failOn) { super(); this.failOn = failOn; }
  setItem(k, v) { if (this.failOn === 'set') throw new Error('QuotaExceededError'); super.setItem(k, v); }
  removeItem(k) { if (this.failOn === 'remove') throw new Error('SecurityError'); super.removeItem(k); }
}

function storeWith(globals) {
  return loadWeb(['core/storage.js'], globals);
}

test('a working local storage is used directly, and the probe key is gone afterwards', () => {
  const storage = new MemoryStorage();
  storage.setItem('orvane_metric', '1');
  const ctx = storeWith({ localStorage: storage });
  const store = ctx.run('_store');
  assert.strictEqual(store.get('orvane_metric'), '1');
  store.set('orvane_brand', '{"name":"x"}');
  assert.strictEqual(storage.getItem('orvane_brand'), '{"name":"x"}');
  store.del('orvane_brand');
  assert.strictEqual(storage.getItem('orvane_brand'), null);
  assert.strictEqual(storage.getItem('_test'), null);
  assert.strictEqual(store.get('missing'), null);
});

test('storage that fails the probe, is missing or throws on access falls back to memory for the page', () => {
  const variants = {
    'setItem throws': { localStorage: new ThrowingStorage('set') },
    'removeItem throws': { localStorage: new ThrowingStorage('remove') },
    'missing': { localStorage: undefined },
    'null': { localStorage: null },
  };
  for (const [name, globals] of Object.entries(variants)) {
    const ctx = storeWith(globals);
    const store = ctx.run('_store');
    assert.strictEqual(store.get('orvane_metric'), null, name);
    store.set('orvane_metric', '1');
    assert.strictEqual(store.get('orvane_metric'), '1', `${name}: read back within the page`);
    store.del('orvane_metric');
    assert.strictEqual(store.get('orvane_metric'), null, name);
    if (globals.localStorage) assert.strictEqual(globals.localStorage.getItem('orvane_metric'), null, `${name}: real storage untouched`);
  }
});

test('merely touching a disabled localStorage throws; the wrapper still comes up', () => {
  const sandbox = {};
  Object.defineProperty(sandbox, 'localStorage', { get() { throw new Error('SecurityError: access denied'); } });
  const context = vm.createContext(sandbox);
  const src = require('node:fs').readFileSync(require('node:path').join(__dirname, '..', '..', 'web', 'core', 'storage.js'), 'utf8');
  vm.runInContext(src + '\n;globalThis.__store = _store;', context);
  sandbox.__store.set('orvane_metric', '1');
  assert.strictEqual(sandbox.__store.get('orvane_metric'), '1');
});

test('a full storage raises on set so the writer can tell the user', () => {
  const storage = new MemoryStorage();
  const ctx = storeWith({ localStorage: storage });
  storage.setItem = () => { throw new Error('QuotaExceededError'); };
  assert.throws(() => ctx.run('_store').set('orvane_autosave', 'x'), /QuotaExceededError/);
});

test('the metric setting survives a reload only with working storage', () => {
  const storage = new MemoryStorage();
  storeWith({ localStorage: storage }).run('_store').set('orvane_metric', '1');
  const reloaded = loadWeb(['core/storage.js', 'core/units.js'], { localStorage: storage });
  assert.strictEqual(reloaded.run('useMetric'), true);

  const broken = new ThrowingStorage('set');
  loadWeb(['core/storage.js'], { localStorage: broken }).run('_store').set('orvane_metric', '1');
  const reloadedBroken = loadWeb(['core/storage.js', 'core/units.js'], { localStorage: broken });
  assert.strictEqual(reloadedBroken.run('useMetric'), false);
});

test('every key of the key table begins with orvane_ and none repeats', () => {
  const keys = Object.values(storeWith({}).run('STORAGE_KEYS'));
  for (const key of keys) assert.match(key, /^orvane_[a-z_]+$/);
  assert.strictEqual(new Set(keys).size, keys.length);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadModel } = require('../support/load-web');
const { openDocument } = require('../support/document');
const { MemoryStorage, useStorage } = require('../support/browser-fakes');

class ThrowingStorage extends MemoryStorage {
  constructor(failOn) { super(); this.failOn = failOn; }
  setItem(k, v) { if (this.failOn === 'set') throw new Error('QuotaExceededError'); super.setItem(k, v); }
  removeItem(k) { if (this.failOn === 'remove') throw new Error('SecurityError'); super.removeItem(k); }
}

test('a working local storage is used directly, and the probe key is gone afterwards', async () => {
  const ctx = await loadModel({ storage: { orvane_metric: '1' } });
  const storage = ctx.localStorage;
  const store = ctx.run('_store');
  assert.strictEqual(store.persistent, true);
  assert.strictEqual(store.get('orvane_metric'), '1');
  store.set('orvane_brand', '{"name":"x"}');
  assert.strictEqual(storage.getItem('orvane_brand'), '{"name":"x"}');
  store.del('orvane_brand');
  assert.strictEqual(storage.getItem('orvane_brand'), null);
  assert.strictEqual(storage.getItem('_test'), null);
  assert.strictEqual(store.get('missing'), null);
});

test('storage that fails the probe, is missing, or throws when touched falls back to memory for the page', async () => {
  const variants = {
    'setItem throws': new ThrowingStorage('set'),
    'removeItem throws': new ThrowingStorage('remove'),
    'missing': undefined,
    'null': null,
    // Some browsers throw on merely reading `localStorage` when it is disabled.
    'touching it throws': () => { throw new Error('SecurityError: access denied'); },
  };
  for (const [name, storage] of Object.entries(variants)) {
    const doc = await openDocument({ before: (w) => useStorage(w, storage) });
    try {
      assert.deepStrictEqual(doc.errors, [], `${name}: the page comes up`);
      const store = doc.run('_store');
      assert.strictEqual(store.persistent, false, name);
      assert.strictEqual(store.get('orvane_metric'), null, name);
      store.set('orvane_metric', '1');
      assert.strictEqual(store.get('orvane_metric'), '1', `${name}: read back within the page`);
      store.del('orvane_metric');
      assert.strictEqual(store.get('orvane_metric'), null, name);
      if (storage instanceof MemoryStorage) {
        assert.strictEqual(storage.getItem('orvane_metric'), null, `${name}: real storage untouched`);
      }
    } finally {
      doc.close();
    }
  }
});

test('a full storage raises on set so the writer can tell the user', async () => {
  const ctx = await loadModel();
  ctx.localStorage.setItem = () => { throw new Error('QuotaExceededError'); };
  assert.throws(() => ctx.run('_store').set('orvane_autosave', 'x'), /QuotaExceededError/);
});

test('the metric setting survives a reload only with working storage', async () => {
  // Metres chosen in Settings, then the page loaded again on the same storage.
  async function metricAfterReload(storage) {
    const first = await openDocument({ before: (w) => useStorage(w, storage) });
    first.document.getElementById('settingsMetric').checked = true;
    assert.strictEqual(first.run('saveSettings()'), true);
    assert.strictEqual(first.run('useMetric'), true);
    first.close();
    const again = await openDocument({ before: (w) => useStorage(w, storage) });
    try {
      return again.run('useMetric');
    } finally {
      again.close();
    }
  }
  const working = new MemoryStorage();
  assert.strictEqual(await metricAfterReload(working), true);
  assert.strictEqual(working.getItem('orvane_metric'), '1');
  assert.strictEqual(await metricAfterReload(new ThrowingStorage('set')), false);
});

test('every key of the key table begins with orvane_ and none repeats', async () => {
  const ctx = await loadModel();
  const keys = Object.values(ctx.run('STORAGE_KEYS'));
  for (const key of keys) assert.match(key, /^orvane_[a-z_]+$/);
  assert.strictEqual(new Set(keys).size, keys.length);
});

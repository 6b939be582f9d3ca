// The two credentials of AI import, the user's own key (orvane_apikey) and
// the relay's device token (orvane_device), kept out of local storage: inside
// the desktop host in the system keychain through host commands, in a browser
// in IndexedDB encrypted with an AES-GCM key the page cannot export. Where
// neither exists they live in memory for the page's life only, and the
// Settings hint says so. Both are read into memory at start.

const AI_CREDENTIAL_NAMES = Object.freeze(['orvane_apikey', 'orvane_device']);
const _AI_IDB_NAME = 'orvane-credentials';
const _AI_IDB_STORE = 'secrets';
const _AI_IDB_KEY_ID = '__aes_key';

// name -> value, what the page knows now.
const _aiCredentials = new Map();
// 'host', 'browser' or 'memory': where the credentials are kept.
let _aiCredentialPlace = 'memory';
let _aiCredentialBackend = null;
let _aiCredentialsLoaded = null;
// The names whose stored value is known: read from the store (found or not),
// or every name when there is no store. Empty until the store has answered.
const _aiCredentialsRead = new Set();
// Writes run one after another, so the last keystroke is what stays stored.
let _aiCredentialQueue = Promise.resolve();
let _aiCredentialFailureShown = false;

function _aiCredential(name) {
  return _aiCredentials.has(name) ? _aiCredentials.get(name) : '';
}

// Whether what the store holds under `name` is known, so that writing a new
// value cannot replace one the page has not seen.
function _aiCredentialWasRead(name) {
  return _aiCredentialsRead.has(name);
}

// The host's keychain commands, when the page runs inside the host.
function _aiHostSecrets() {
  let native = null;
  try { native = _native(); } catch (err) { native = null; }
  const host = native && typeof window !== 'undefined' ? window.__ORVANE_HOST__ : null;
  return host && host.secret ? host.secret : null;
}

function _aiHostBackend(secret) {
  return {
    place: 'host',
    get: (name) => secret.get(name).then((v) => (typeof v === 'string' ? v : '')),
    set: (name, value) => secret.set(name, value),
    del: (name) => secret.delete(name),
  };
}

function _idbRequest(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error || new Error('IndexedDB request failed'));
  });
}

function _idbOpen() {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(_AI_IDB_NAME, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(_AI_IDB_STORE);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error || new Error('IndexedDB unavailable'));
    req.onblocked = () => reject(new Error('IndexedDB blocked'));
  });
}

// Resolves once the transaction has committed: a write is confirmed only then.
function _idbTx(db, mode, work) {
  return new Promise((resolve, reject) => {
    const tx = db.transaction(_AI_IDB_STORE, mode);
    const store = tx.objectStore(_AI_IDB_STORE);
    let result;
    Promise.resolve(work(store)).then((r) => { result = r; }, reject);
    tx.oncomplete = () => resolve(result);
    tx.onerror = () => reject(tx.error || new Error('IndexedDB transaction failed'));
    tx.onabort = () => reject(tx.error || new Error('IndexedDB transaction aborted'));
  });
}

async function _aiBrowserBackend() {
  if (typeof indexedDB === 'undefined' || typeof crypto === 'undefined' || !crypto.subtle) return null;
  const db = await _idbOpen();
  let key = await _idbTx(db, 'readonly', (s) => _idbRequest(s.get(_AI_IDB_KEY_ID)));
  if (!key) {
    key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    await _idbTx(db, 'readwrite', (s) => _idbRequest(s.put(key, _AI_IDB_KEY_ID)));
  }
  return {
    place: 'browser',
    async get(name) {
      const rec = await _idbTx(db, 'readonly', (s) => _idbRequest(s.get(name)));
      if (!rec || !rec.iv || !rec.data) return '';
      const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: rec.iv }, key, rec.data);
      return new TextDecoder().decode(plain);
    },
    async set(name, value) {
      const iv = crypto.getRandomValues(new Uint8Array(12));
      const data = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(value));
      await _idbTx(db, 'readwrite', (s) => _idbRequest(s.put({ iv, data }, name)));
    },
    async del(name) {
      await _idbTx(db, 'readwrite', (s) => _idbRequest(s.delete(name)));
    },
  };
}

async function _aiPickBackend() {
  const secret = _aiHostSecrets();
  if (secret) return _aiHostBackend(secret);
  try {
    return await _aiBrowserBackend();
  } catch (err) {
    return null;
  }
}

// The store's own message is shown (the keychain says when it is locked);
// the value never is.
function _aiCredentialFailureText(err) {
  const why = err && err.message ? ' (' + _cutText(err.message, 120) + ')' : '';
  return 'Couldn\u2019t keep the AI key in this device\u2019s secure store' + why + ' \u2014 it lasts only until Orvane closes.';
}

// Keystrokes write often: their failure is told once per page. From then on
// the Settings hint says the key lasts only for this session.
function _aiCredentialFailed(err, always) {
  _aiCredentialPlace = 'memory';
  _syncAiCredentialHint();
  if (_aiCredentialFailureShown && !always) return;
  _aiCredentialFailureShown = true;
  toast(_aiCredentialFailureText(err), 'err', 7000);
}

// Queues a write; resolves true when the store confirmed it (or the page has
// no store, which the Settings hint says), false when the store refused it;
// the value still holds in memory then.
function _aiWriteCredential(name, value, always = false) {
  const run = async () => {
    if (!_aiCredentialBackend) return true;
    try {
      if (value) await _aiCredentialBackend.set(name, value);
      else await _aiCredentialBackend.del(name);
      if (_aiCredentialPlace !== _aiCredentialBackend.place) {
        _aiCredentialPlace = _aiCredentialBackend.place;
        _syncAiCredentialHint();
      }
      return true;
    } catch (err) {
      _aiCredentialFailed(err, always);
      return false;
    }
  };
  const next = _aiCredentialQueue.then(() => (_aiCredentialsLoaded || Promise.resolve()).then(run, run));
  _aiCredentialQueue = next.then(() => {}, () => {});
  return next;
}

function _aiSetCredential(name, value, always = false) {
  const text = String(value == null ? '' : value);
  if (text) _aiCredentials.set(name, text);
  else _aiCredentials.delete(name);
  return _aiWriteCredential(name, text, always);
}

// always: report a failure even when one was told before (a Save in Settings).
function _aiStoreApiKey(key, always = false) {
  return _aiSetCredential('orvane_apikey', String(key == null ? '' : key).trim(), always);
}

// A credential an earlier version left in local storage: moved to the store,
// and removed from local storage only once the store confirmed the write.
async function _aiMigrateCredential(name) {
  let old = null;
  try { old = _store.get(name); } catch (err) { old = null; }
  if (old === null || old === undefined || old === '') return;
  if (!_aiCredentials.get(name)) _aiCredentials.set(name, String(old));
  if (!_aiCredentialBackend) return;
  try {
    await _aiCredentialBackend.set(name, _aiCredentials.get(name));
  } catch (err) {
    return;
  }
  try { _store.del(name); } catch (err) { /* left for the next start */ }
}

// Reads both credentials once; every later call returns the same promise.
function _aiLoadCredentials() {
  if (_aiCredentialsLoaded) return _aiCredentialsLoaded;
  _aiCredentialsLoaded = (async () => {
    _aiCredentialBackend = await _aiPickBackend();
    _aiCredentialPlace = _aiCredentialBackend ? _aiCredentialBackend.place : 'memory';
    // A store that works again (a keychain unlocked later) takes the next
    // write; the hint follows what the last attempt found.
    for (const name of AI_CREDENTIAL_NAMES) {
      if (!_aiCredentialBackend) {
        _aiCredentialsRead.add(name);
        continue;
      }
      try {
        const value = await _aiCredentialBackend.get(name);
        if (value && !_aiCredentials.has(name)) _aiCredentials.set(name, value);
        _aiCredentialsRead.add(name);
      } catch (err) {
        // Told when a key is typed; until then the hint says it.
        _aiCredentialPlace = 'memory';
      }
    }
    for (const name of AI_CREDENTIAL_NAMES) await _aiMigrateCredential(name);
    _syncAiCredentialHint();
  })();
  return _aiCredentialsLoaded;
}

const AI_KEY_PLACE_HINTS = Object.freeze({
  host: 'Kept in this computer\u2019s keychain and never sent anywhere except directly to Anthropic\u2019s API.',
  browser: 'Kept encrypted in this browser\u2019s storage for this site and never sent anywhere except directly to Anthropic\u2019s API.',
  memory: 'This browser offers no secure storage here: the key is kept only until this page closes, and never sent anywhere except directly to Anthropic\u2019s API.',
});

function _syncAiCredentialHint() {
  const hint = typeof document === 'undefined' ? null : document.getElementById('settingsKeyPlace');
  if (hint) hint.textContent = AI_KEY_PLACE_HINTS[_aiCredentialPlace] || AI_KEY_PLACE_HINTS.memory;
}

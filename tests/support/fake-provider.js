// A stand-in for the AI provider and the relay, for the tests: a small HTTP
// server on 127.0.0.1 with the provider's paths (POST /v1/messages,
// GET /v1/models), CORS as a browser needs it, authentication as each service
// does it, a script queue that decides the next answers, and a log of every
// request. Test code only; never shipped.
'use strict';
const http = require('node:http');
const { waitFor } = require('./wait');

const ALLOWED_HEADERS = [
  'content-type', 'x-api-key', 'anthropic-version', 'anthropic-dangerous-direct-browser-access',
  'authorization', 'x-orvane-client',
];

// The key the fake provider accepts unless a test says otherwise.
const GOOD_KEY = 'sk-ant-test-0123456789abcdefghij';

function errorBody(type, message) {
  return JSON.stringify({ type: 'error', error: { type, message } });
}

// A successful Messages answer whose text blocks carry `text`.
function messageBody(text, extra = {}) {
  return JSON.stringify({
    id: 'msg_fake', type: 'message', role: 'assistant', model: 'claude-sonnet-5-5',
    content: [{ type: 'text', text }], stop_reason: 'end_turn', ...extra,
  });
}

// Steps of the script queue, each one answer (or one way of not answering).
const answer = {
  ok: (text = '{"mics":[]}', extra) => ({ status: 200, body: messageBody(text, extra) }),
  raw: (status, body, headers = {}) => ({ status, body, headers }),
  status: (status, message = 'fake ' + status, headers = {}) => ({ status, body: errorBody('api_error', message), headers }),
  rateLimited: (retryAfter) => ({
    status: 429, body: errorBody('rate_limit_error', 'Number of requests has exceeded your rate limit'),
    headers: retryAfter === undefined ? {} : { 'retry-after': String(retryAfter) },
  }),
  overloaded: () => ({ status: 529, body: errorBody('overloaded_error', 'Overloaded') }),
  bodyError: (error) => ({ status: 200, body: JSON.stringify({ type: 'error', error }) }),
  refusal: () => ({ status: 200, body: messageBody('', { stop_reason: 'refusal' }) }),
  maxTokens: (text = '{"mics":[') => ({ status: 200, body: messageBody(text, { stop_reason: 'max_tokens' }) }),
  empty: () => ({ status: 200, body: JSON.stringify({ content: [], stop_reason: 'end_turn' }) }),
  notJson: () => ({ status: 200, body: '<html>gateway</html>', headers: { 'content-type': 'text/html' } }),
  // Never sends status or headers; the request stays open until the client
  // gives up.
  hang: () => ({ hang: true }),
  // Closes the connection without an answer.
  reset: () => ({ reset: true }),
  delayed: (ms, step) => ({ ...step, delayMs: ms }),
  // A redirect to `location` (another origin, say).
  redirect: (status, location) => ({ status, body: '', headers: { location } }),
  // Sends the status, the headers and the opening of the body, then nothing
  // more; the request stays open until the client gives up.
  stall: (status = 200, opening = '{"content":[{"type":"text","text":"') => ({ stall: { status, opening } }),
  // A body of `bytes` bytes, written as fast as the client reads it, with its
  // length declared or (by default) sent in chunks. The log's bytesSent says
  // how much went out before the client closed the connection.
  oversized: (bytes, { declareLength = false } = {}) => ({ stream: { status: 200, bytes, declareLength } }),
};

// Writes one scripted step as the answer to `req`.
function respond(step, req, res, entry, cors) {
  if (step.hang) return;
  if (step.reset) {
    req.socket.destroy();
    return;
  }
  if (step.stall) {
    entry.answered = step.stall.status;
    res.writeHead(step.stall.status, { ...cors, 'content-type': 'application/json' });
    res.write(step.stall.opening);
    return;
  }
  if (step.stream) {
    const { status, bytes, declareLength } = step.stream;
    entry.answered = status;
    entry.bytesSent = 0;
    // The client hanging up mid-body is what the tests expect of it.
    res.on('error', () => {});
    res.writeHead(status, { ...cors, 'content-type': 'application/json', ...(declareLength ? { 'content-length': String(bytes) } : {}) });
    const opening = Buffer.from('{"content":[{"type":"text","text":"');
    const filler = Buffer.alloc(64 * 1024, 'x');
    const pump = () => {
      while (!res.destroyed && entry.bytesSent < bytes) {
        const piece = entry.bytesSent === 0 ? opening : filler.subarray(0, Math.min(filler.length, bytes - entry.bytesSent));
        entry.bytesSent += piece.length;
        if (!res.write(piece)) {
          res.once('drain', pump);
          return;
        }
      }
      if (!res.destroyed) res.end();
    };
    pump();
    return;
  }
  entry.answered = step.status;
  res.writeHead(step.status, { ...cors, 'content-type': 'application/json', ...(step.headers || {}) });
  res.end(step.body);
}

function corsHeaders(req) {
  return {
    'access-control-allow-origin': req.headers.origin || '*',
    'access-control-allow-methods': 'GET, POST, OPTIONS',
    'access-control-allow-headers': ALLOWED_HEADERS.join(', '),
    'access-control-expose-headers': 'retry-after, request-id',
    'access-control-max-age': '600',
    vary: 'Origin',
    // A fresh connection for every request: a browser resends a request
    // whose reused connection dropped, which would hide a scripted reset.
    connection: 'close',
  };
}

// role 'provider': the x-api-key header with the accepted key; the relay:
// a bearer token of 16 characters or more and the client header.
function authFailure(role, req, state) {
  if (role === 'provider') {
    if (req.headers.authorization) return errorBody('authentication_error', 'the provider takes no bearer token');
    const key = req.headers['x-api-key'];
    if (!key) return errorBody('authentication_error', 'x-api-key header is required');
    if (key !== state.key) return errorBody('authentication_error', 'invalid x-api-key');
    return null;
  }
  if (req.headers['x-api-key']) return errorBody('authentication_error', 'the relay takes no key');
  const m = /^Bearer (\S{16,})$/.exec(req.headers.authorization || '');
  if (!m || !req.headers['x-orvane-client']) return errorBody('authentication_error', 'device not recognised');
  return null;
}

// Starts the fake on two free ports that the system picks at run time (so
// test runs side by side never collide): one answering as the provider, one
// as the relay. Callers learn where from `providerOrigin` and `relayOrigin`.
// Returns those origins, the request log, the script queue and close().
async function startFakeProvider({ models } = {}) {
  const state = {
    key: GOOD_KEY,
    queue: [],
    log: [],
    sockets: new Set(),
    // Scripted answers of GET /v1/models; with none, the model list.
    modelsQueue: [],
    models: models || [
      { id: 'claude-sonnet-5-5', display_name: 'Sonnet 5.5' },
      { id: 'claude-mythic-9', display_name: 'Mythic <b>9</b>' },
      { id: 'gpt-other', display_name: 'Not ours' },
    ],
  };

  function handler(role) {
    return (req, res) => {
      const chunks = [];
      const entry = {
        role, method: req.method, path: req.url, headers: { ...req.headers },
        rawBody: '', json: undefined, startedAt: Date.now(), endedAt: null, aborted: false, answered: null,
      };
      req.on('data', (c) => chunks.push(c));
      res.on('close', () => {
        entry.endedAt = Date.now();
        if (!res.writableFinished) entry.aborted = true;
      });
      req.on('end', () => {
        entry.rawBody = Buffer.concat(chunks).toString('utf8');
        try { entry.json = JSON.parse(entry.rawBody); } catch (err) { entry.json = undefined; }
        const cors = corsHeaders(req);
        if (req.method === 'OPTIONS') {
          res.writeHead(204, cors);
          res.end();
          return;
        }
        state.log.push(entry);
        const failure = authFailure(role, req, state);
        if (failure) {
          entry.answered = 401;
          res.writeHead(401, { ...cors, 'content-type': 'application/json' });
          res.end(failure);
          return;
        }
        const url = new URL(req.url, 'http://127.0.0.1');
        if (req.method === 'GET' && url.pathname === '/v1/models' && state.modelsQueue.length) {
          respond(state.modelsQueue.shift(), req, res, entry, cors);
          return;
        }
        if (req.method === 'GET' && url.pathname === '/v1/models') {
          entry.answered = 200;
          res.writeHead(200, { ...cors, 'content-type': 'application/json' });
          res.end(JSON.stringify({ data: state.models.map((m) => ({ type: 'model', ...m })), has_more: false }));
          return;
        }
        if (req.method !== 'POST' || url.pathname !== '/v1/messages') {
          entry.answered = 404;
          res.writeHead(404, { ...cors, 'content-type': 'application/json' });
          res.end(errorBody('not_found_error', 'no such path'));
          return;
        }
        const step = state.queue.length ? state.queue.shift() : answer.ok();
        const send = () => respond(step, req, res, entry, cors);
        if (step.delayMs) setTimeout(send, step.delayMs);
        else send();
      });
    };
  }

  function listen(role) {
    const server = http.createServer(handler(role));
    server.on('connection', (s) => {
      state.sockets.add(s);
      s.on('close', () => state.sockets.delete(s));
    });
    return new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(0, '127.0.0.1', () => resolve(server));
    });
  }

  const provider = await listen('provider');
  const relay = await listen('relay');
  const origin = (s) => `http://127.0.0.1:${s.address().port}`;
  return {
    providerOrigin: origin(provider),
    relayOrigin: origin(relay),
    // Requests to the service paths, in arrival order (preflights left out).
    get requests() { return state.log; },
    messages() { return state.log.filter((e) => e.path.startsWith('/v1/messages')); },
    // Queues the next answers of POST /v1/messages.
    script(...steps) { state.queue.push(...steps); },
    // Queues the next answers of GET /v1/models.
    scriptModels(...steps) { state.modelsQueue.push(...steps); },
    pending() { return state.queue.length; },
    acceptKey(key) { state.key = key; },
    reset() {
      state.queue.length = 0;
      state.modelsQueue.length = 0;
      state.log.length = 0;
    },
    // Resolves once `n` message requests have arrived.
    async waitForMessages(n, timeoutMs) {
      await waitFor(() => `${n} message requests (${this.messages().length} came)`, () => this.messages().length >= n, timeoutMs);
      return this.messages();
    },
    close() {
      for (const s of state.sockets) s.destroy();
      return Promise.all([provider, relay].map((s) => new Promise((r) => s.close(r))));
    },
  };
}

module.exports = { startFakeProvider, answer, GOOD_KEY };

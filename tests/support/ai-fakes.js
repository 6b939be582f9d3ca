// Browser fakes for the AI tests under node: a scripted fetch and a clock the
// test moves by hand. Both replace browser APIs of a jsdom window only.
'use strict';

// The body of a response as a stream, when the window has streams (see
// useWebStreams). `step.chunks` lists pieces [atMs, text] sent at those times
// on the window's clock after the headers, and `step.endAtMs` when the body
// ends (null: never, a stall); `step.endless` gives pieces of
// `step.chunkBytes` bytes for as long as they are read. `call.answer` records
// what was read: bytes pulled, whether the reader gave up (cancelled), and
// whether it ended in an error (an abort). An abort of the request's signal
// breaks the body off, as in a browser.
function bodyStream(window, step, text, call, signal) {
  const stats = { pulledBytes: 0, cancelled: false, errored: false };
  call.answer = stats;
  const bytes = (t) => new TextEncoder().encode(t);
  let controller;
  let closed = false;
  const close = () => {
    if (closed || stats.errored || stats.cancelled) return;
    closed = true;
    controller.close();
  };
  const abortError = () => {
    const err = new window.Error('The operation was aborted.');
    err.name = 'AbortError';
    return err;
  };
  const fail = () => {
    if (closed || stats.errored || stats.cancelled) return;
    stats.errored = true;
    try { controller.error(abortError()); } catch (err) { /* already closed */ }
  };
  const push = (chunk) => {
    if (closed || stats.errored || stats.cancelled) return;
    stats.pulledBytes += chunk.byteLength;
    controller.enqueue(chunk);
  };
  const source = {
    start(c) {
      controller = c;
      if (signal) signal.addEventListener('abort', fail);
      if (step.endless) return;
      if (!step.chunks) {
        push(bytes(text));
        close();
        return;
      }
      for (const [atMs, piece] of step.chunks) window.setTimeout(() => push(bytes(piece)), atMs);
      if (step.endAtMs !== null && step.endAtMs !== undefined) {
        window.setTimeout(close, step.endAtMs);
      }
    },
    pull() {
      if (step.endless) push(new Uint8Array(step.chunkBytes || 65536).fill(0x78));
    },
    cancel() { stats.cancelled = true; },
  };
  return new window.ReadableStream(source, { highWaterMark: 0 });
}

// A response as fetch gives it: status, ok, type, headers.get, body (a
// stream, where the window has streams), text(), json().
function fakeResponse(window, { status = 200, body = '', headers = {}, ...rest }, call = {}, signal = null) {
  const lower = Object.fromEntries(Object.entries(headers).map(([k, v]) => [k.toLowerCase(), String(v)]));
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  const stream = window.ReadableStream ? bodyStream(window, rest, text, call, signal) : null;
  // Reads the whole body, as a browser's text() does: a stalled body never
  // ends, an endless one fills memory.
  const whole = async () => {
    if (!stream) return text;
    const reader = stream.getReader();
    const decoder = new TextDecoder();
    let out = '';
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return out + decoder.decode();
      out += decoder.decode(value, { stream: true });
    }
  };
  return {
    status,
    type: 'cors',
    ok: status >= 200 && status <= 299,
    headers: { get: (name) => (Object.prototype.hasOwnProperty.call(lower, name.toLowerCase()) ? lower[name.toLowerCase()] : null) },
    body: stream,
    text: whole,
    json: async () => JSON.parse(await whole()),
  };
}

// What a browser gives for a redirect that it was told not to follow: no
// status, no headers, no body.
function opaqueRedirect() {
  return { status: 0, type: 'opaqueredirect', ok: false, headers: { get: () => null }, body: null, text: async () => '', json: async () => { throw new SyntaxError('no body'); } };
}

// Answers fetch calls from a list of steps, first to last; each call is
// recorded as { url, method, headers, body, json, signal, redirect }. A step
// is { status, body, headers }, { fail: 'message' } (a transport error), or
// { hang: true } (no answer until the request is aborted); with `delayMs` the
// status and headers come that late on the window's clock, and the body's
// own timing is bodyStream's. { redirect: address, status } answers as a
// browser does: an opaque answer when the request said redirect 'manual', a
// network error for 'error', and otherwise the request is followed to the
// address (recorded as a call of its own, answered by the next step). With
// the steps used up, every further call answers `fallback`.
function scriptedFetch(window, steps = [], fallback = { status: 200, body: { content: [{ type: 'text', text: '{}' }] } }) {
  const calls = [];
  const queue = [...steps];
  window.fetch = (url, init = {}) => {
    const call = {
      url: String(url), method: init.method || 'GET', headers: { ...(init.headers || {}) },
      body: init.body, signal: init.signal, redirect: init.redirect || 'follow',
    };
    try { call.json = JSON.parse(init.body); } catch (err) { call.json = undefined; }
    calls.push(call);
    const step = queue.length ? queue.shift() : fallback;
    return new Promise((resolve, reject) => {
      const abortError = () => {
        const err = new window.Error('The operation was aborted.');
        err.name = 'AbortError';
        return err;
      };
      if (init.signal && init.signal.aborted) {
        reject(abortError());
        return;
      }
      if (init.signal) init.signal.addEventListener('abort', () => reject(abortError()));
      if (step.hang) return;
      if (step.fail) {
        reject(new window.TypeError(step.fail));
        return;
      }
      const answer = () => {
        if (init.signal && init.signal.aborted) return;
        if (step.redirect) {
          if (call.redirect === 'manual') resolve(opaqueRedirect());
          else if (call.redirect === 'error') reject(new window.TypeError('Failed to fetch'));
          else resolve(window.fetch(step.redirect, init));
          return;
        }
        resolve(fakeResponse(window, step, call, init.signal));
      };
      if (step.delayMs) window.setTimeout(answer, step.delayMs);
      else answer();
    });
  };
  return { calls, queue };
}

// A body of the Messages API with the given text blocks and fields.
function messagesBody(texts, extra = {}) {
  return { content: [].concat(texts).map((text) => ({ type: 'text', text })), stop_reason: 'end_turn', ...extra };
}

// setTimeout and clearTimeout of the window under the test's control; time
// moves only through advance() and settle(). `delays` lists every delay set.
function useFakeClock(window) {
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  const delays = [];
  window.setTimeout = (fn, ms = 0, ...args) => {
    const id = nextId++;
    const wait = Math.max(0, Number(ms) || 0);
    delays.push(wait);
    timers.set(id, { at: now + wait, fn: () => fn(...args), id });
    return id;
  };
  window.clearTimeout = (id) => { timers.delete(id); };
  const flush = async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
  };
  const clock = {
    delays,
    get now() { return now; },
    pending: () => [...timers.values()].map((t) => t.at - now).sort((a, b) => a - b),
    // Runs every timer due within `ms`, in order, letting promises settle
    // between them.
    async advance(ms) {
      const end = now + ms;
      await flush();
      for (;;) {
        const due = [...timers.values()].filter((t) => t.at <= end).sort((a, b) => a.at - b.at || a.id - b.id)[0];
        if (!due) break;
        timers.delete(due.id);
        now = due.at;
        due.fn();
        await flush();
      }
      now = end;
      await flush();
    },
    // Moves time on until `promise` settles; answers what it settled to as
    // { value } or { error }, and how long that took on the fake clock.
    async settle(promise, limitMs = 10 * 60 * 1000) {
      let done = null;
      promise.then((value) => { done = { value }; }, (error) => { done = { error }; });
      const start = now;
      await flush();
      while (!done) {
        const next = [...timers.values()].sort((a, b) => a.at - b.at)[0];
        if (!next || next.at - start > limitMs) throw new Error('the promise does not settle on the fake clock');
        await clock.advance(next.at - now);
      }
      return { ...done, tookMs: now - start };
    },
  };
  return clock;
}

module.exports = { scriptedFetch, useFakeClock, messagesBody, fakeResponse, opaqueRedirect };

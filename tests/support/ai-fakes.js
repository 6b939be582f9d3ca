// Browser fakes for the AI tests under node: a scripted fetch and a clock the
// test moves by hand. Both replace browser APIs of a jsdom window only.
'use strict';

// A response as fetch gives it: status, ok, headers.get, text(), json().
function fakeResponse(window, { status = 200, body = '', headers = {} }) {
  const lower = Object.fromEntries(Object.entries(headers).map(([k, v]) => [k.toLowerCase(), String(v)]));
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  return {
    status,
    ok: status >= 200 && status <= 299,
    headers: { get: (name) => (Object.prototype.hasOwnProperty.call(lower, name.toLowerCase()) ? lower[name.toLowerCase()] : null) },
    text: async () => text,
    json: async () => JSON.parse(text),
  };
}

// Answers fetch calls from a list of steps, first to last; each call is
// recorded as { url, method, headers, body, json, signal }. A step is
// { status, body, headers }, { fail: 'message' } (a transport error), or
// { hang: true } (no answer until the request is aborted). With the steps
// used up, every further call answers `fallback`.
function scriptedFetch(window, steps = [], fallback = { status: 200, body: { content: [{ type: 'text', text: '{}' }] } }) {
  const calls = [];
  const queue = [...steps];
  window.fetch = (url, init = {}) => {
    const call = {
      url: String(url), method: init.method || 'GET', headers: { ...(init.headers || {}) },
      body: init.body, signal: init.signal,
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
      resolve(fakeResponse(window, step));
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

module.exports = { scriptedFetch, useFakeClock, messagesBody, fakeResponse };

// The one way every AI analysis reaches the AI service: callClaude sends one
// request of the provider's Messages API (straight with the user's key, or
// through the relay), or answers from the demo table. It owns the retries,
// the request timeout, the fall-back when structured output is refused, the
// user's cancel, a small task pool, and a tolerant reader for JSON answers.

const AI_DEFAULT_SYSTEM = 'Always respond with ONLY valid JSON.';
const AI_MAX_IMAGES = 6;
const AI_ATTEMPTS = 5;
// The largest answer read from the service. The longest answer a schema asks
// for is a few kB; anything near this is not an answer to the request.
const AI_MAX_ANSWER_BYTES = 4 * 1024 * 1024;
const AI_TIMING = Object.freeze({
  demoMs: 700,
  // From sending the request to the last byte of the answer.
  answerTimeoutMs: 90000,
  transportRetryMs: 1500,
  retryAfterCapMs: 30000,
  toastCapMs: 6000,
  poolPauseMs: 1500,
  concurrentStepMs: 3000,
  overloadedStepMs: 5000,
  backoffBaseMs: 2000,
  backoffCapMs: 20000,
  backoffJitterMs: 400,
});
const AI_MSG = Object.freeze({
  timeout: 'Request timed out after 90 seconds \u2014 API may be busy. Try again, or reduce images.',
  notJson: 'Bad response from API (not JSON). Try again.',
  refusal: 'The model declined to analyse these images (safety refusal). Try different photos or crop to the stage.',
  maxTokens: 'Response ran out of room (max_tokens) \u2014 try fewer images per batch.',
  empty: 'Empty response from API \u2014 try again.',
  concurrent: 'API concurrent request limit reached after retries. Try reducing images or wait a moment.',
  overloaded: 'Anthropic API is temporarily overloaded. Wait 30 seconds and try again.',
  overloaded529: 'Anthropic API is overloaded (529) \u2014 retried 4\u00d7 without success. Try again shortly.',
  cloud401: 'Orvane Cloud did not accept this device (401) \u2014 try again or use your own key.',
  truncated: 'Response truncated and unrecoverable. Try fewer images per batch.',
  tooLarge: 'The AI service sent an answer larger than ' + Math.round(AI_MAX_ANSWER_BYTES / 1048576)
    + ' MB, which is no answer to this request \u2014 it was not read. Try again.',
});

let _structuredOff = false;
let _aiCancelled = false;
let _aiCurrentAbort = null;
const _sleepers = new Set();

function _cancelledError() {
  const err = new Error('Cancelled');
  err.name = 'CancelledError';
  return err;
}

function _aiCheckCancelled() {
  if (_aiCancelled) throw _cancelledError();
}

function cancelAnalysis() {
  _aiCancelled = true;
  if (_aiCurrentAbort) {
    try { _aiCurrentAbort.abort(); } catch (err) { /* already settled */ }
  }
  for (const wake of [..._sleepers]) wake();
  toast('Cancelling analysis\u2026', 'info', 1500);
}

// A wait that a cancel ends at once (it then resolves normally; the next
// check notices the cancel).
function _sleep(ms) {
  return new Promise((resolve) => {
    let timer = null;
    const wake = () => {
      clearTimeout(timer);
      _sleepers.delete(wake);
      resolve();
    };
    _sleepers.add(wake);
    timer = setTimeout(wake, ms);
  });
}

function _plainWait(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function _isRetryableStatus(status) {
  return status === 408 || status === 429 || status === 529 || (status >= 500 && status <= 599);
}

function _backoffMs(attempt) {
  return Math.min(AI_TIMING.backoffCapMs, AI_TIMING.backoffBaseMs * 2 ** attempt)
    + Math.floor(Math.random() * AI_TIMING.backoffJitterMs);
}

function _isOlderModelFamily(model) {
  return model.startsWith('claude-sonnet-4-6') || model.startsWith('claude-haiku-4-5');
}

// The request body, fields in the provider's documented order.
function _aiBody(content, system, schema, hasDocument) {
  const model = getModel();
  const older = _isOlderModelFamily(model);
  const body = {
    model,
    max_tokens: hasDocument ? 24000 : (older ? 8192 : 16000),
    system: [{ type: 'text', text: system || AI_DEFAULT_SYSTEM, cache_control: { type: 'ephemeral' } }],
    messages: [{ role: 'user', content }],
  };
  if (older) body.temperature = 0;
  if (schema && !_structuredOff) body.output_config = { format: { type: 'json_schema', schema } };
  return body;
}

function _refusalMessage(status, text) {
  let message = 'HTTP ' + status;
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch (err) {
    return message + ' ' + _cutText(text, 120);
  }
  const e = parsed && parsed.error;
  if (e && typeof e === 'object' && typeof e.message === 'string' && e.message) message = e.message;
  else if (typeof e === 'string' && e) message = e;
  return message;
}

function _retryAfterMs(res) {
  const raw = res.headers && res.headers.get ? res.headers.get('retry-after') : null;
  const seconds = raw === null || raw === '' ? NaN : Number(raw);
  return Number.isFinite(seconds) && seconds > 0 ? Math.min(AI_TIMING.retryAfterCapMs, seconds * 1000) : null;
}

function _limitReset(resetsAt) {
  if (resetsAt === undefined || resetsAt === null || !Number.isFinite(Number(resetsAt))) return '';
  const at = Number(resetsAt) * 1000;
  const minutes = Math.ceil((at - Date.now()) / 60000);
  if (minutes <= 0) return ' \u2014 should reset shortly, try again in a moment';
  const time = new Date(at).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
  return ' \u2014 resets in ~' + minutes + ' minute' + (minutes === 1 ? '' : 's') + ' (' + time + ')';
}

// A redirect answer, as fetch gives it when told not to follow one: an opaque
// answer in a browser, the 3xx itself where the status is visible. A redirect
// is never followed: the key, the device token and the request's photos and
// documents would go to wherever it points.
const AI_REDIRECT_STATUSES = Object.freeze([301, 302, 303, 307, 308]);
function _isRedirectAnswer(res) {
  return res.type === 'opaqueredirect' || AI_REDIRECT_STATUSES.includes(res.status);
}

function _redirectMessage(res, mode) {
  const who = mode === 'cloud' ? 'Orvane Cloud' : 'The Anthropic API';
  const status = res.status >= 300 && res.status <= 399 ? ' (HTTP ' + res.status + ')' : '';
  return who + ' answered with a redirect' + status + ' instead of an answer. Orvane does not follow redirects,'
    + ' so nothing was sent anywhere else. Try again later.';
}

function _answerTooLarge() {
  const err = new Error(AI_MSG.tooLarge);
  err.name = 'AnswerTooLargeError';
  return err;
}

// Reads an answer's body as text, at most `limit` bytes. The body is read as
// it arrives and given up as soon as it passes the limit (or at once when its
// declared length does), so a huge or endless answer is never held whole.
async function _readAnswerText(res, limit = AI_MAX_ANSWER_BYTES) {
  const body = res.body;
  const declared = Number(res.headers && res.headers.get ? res.headers.get('content-length') : 0);
  if (declared > limit) {
    if (body && typeof body.cancel === 'function') body.cancel().catch(() => {});
    throw _answerTooLarge();
  }
  if (!body || typeof body.getReader !== 'function') {
    const text = await res.text();
    if (text.length > limit) throw _answerTooLarge();
    return text;
  }
  const reader = body.getReader();
  const decoder = new TextDecoder();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > limit) {
      reader.cancel().catch(() => {});
      throw _answerTooLarge();
    }
    parts.push(decoder.decode(value, { stream: true }));
  }
  parts.push(decoder.decode());
  return parts.join('');
}

// Waits until the stored credentials have been read: the access mode (a
// stored key) and the device token are known only then. A cancel ends the
// wait.
async function _aiUntilCredentials() {
  _aiCheckCancelled();
  let wake = null;
  const cancelled = new Promise((resolve) => {
    wake = resolve;
    _sleepers.add(wake);
  });
  try {
    await Promise.race([_aiCredentialsReady(), cancelled]);
  } finally {
    _sleepers.delete(wake);
  }
  _aiCheckCancelled();
}

function _joinedText(content) {
  return content.filter((b) => b && b.type === 'text').map((b) => (typeof b.text === 'string' ? b.text : '')).join('');
}

// A demo answer: the canned reply for these blocks, after a short wait that a
// cancel cuts short. Nothing is sent and nothing is checked.
async function _aiDemoAnswer(blocks, options) {
  await _sleep(AI_TIMING.demoMs);
  _aiCheckCancelled();
  return _demoResponse(blocks, options);
}

// What fails a request before anything is sent, in this order: no usable key
// (the access check of _aiRequest; its address is not needed yet), then too
// many images. Documents and text do not count as images.
function _aiCheckSendable(blocks) {
  _aiRequest('/v1/messages');
  const images = blocks.filter((b) => b && b.type === 'image').length;
  if (images > AI_MAX_IMAGES) {
    throw new Error('Too many images in one request (' + images + '). Max 6 per call \u2014 reduce frames or sources.');
  }
}

// One exchange with the service: sends the body and reads the answer to its
// last byte, all under one time limit, so an answer that stalls halfway ends
// too. Answers { status, text, retryAfterMs }, where text is null when the
// body broke off (a refusal then counts as empty, a success as not JSON), or
// { transportError } when no answer came. Fails, for no retry, on a time-out,
// a cancel, a redirect or an oversized answer.
async function _aiExchange(body) {
  const abort = new AbortController();
  _aiCurrentAbort = abort;
  let timedOut = false;
  const timer = setTimeout(() => { timedOut = true; abort.abort(); }, AI_TIMING.answerTimeoutMs);
  try {
    let res;
    let mode;
    try {
      mode = _aiMode();
      const { url, headers } = _aiRequest('/v1/messages');
      res = await fetch(url, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', ...headers },
        body: JSON.stringify(body),
        signal: abort.signal,
        redirect: 'manual',
      });
    } catch (err) {
      _aiCheckCancelled();
      const why = err && err.message ? String(err.message) : String(err);
      if (timedOut || why === 'TIMEOUT') throw new Error(AI_MSG.timeout);
      return { transportError: why };
    }
    if (_isRedirectAnswer(res)) {
      abort.abort();
      throw new Error(_redirectMessage(res, mode));
    }
    let text = null;
    try {
      text = await _readAnswerText(res);
    } catch (err) {
      _aiCheckCancelled();
      if (timedOut) throw new Error(AI_MSG.timeout);
      if (err && err.name === 'AnswerTooLargeError') {
        abort.abort();
        throw err;
      }
    }
    return { status: res.status, text, retryAfterMs: _retryAfterMs(res) };
  } finally {
    clearTimeout(timer);
  }
}

// What an attempt leads to, short of failing: the answer's text, or another
// attempt after `waitMs` (a wait a cancel cuts short, unless `plain`), with a
// notice shown meanwhile when there is one.
function _aiAnswered(text) {
  return { retry: false, text };
}

function _aiRetryAfter(waitMs, { plain = false, notice = '' } = {}) {
  return { retry: true, waitMs, plain, notice };
}

function _aiIsLastAttempt(attempt) {
  return attempt >= AI_ATTEMPTS - 1;
}

// No answer at all: the first attempt is tried again after a short wait.
function _aiOnTransportError(why, attempt) {
  if (attempt === 0) return _aiRetryAfter(AI_TIMING.transportRetryMs);
  throw new Error('Network error \u2014 check your connection and try again. (' + why + ')');
}

// The relay's refusal for want of allowance (402), pointing to the user's own
// key unless its message already does.
function _aiPaymentMessage(text) {
  let relayMessage = '';
  try {
    const e = JSON.parse(text).error;
    if (e && typeof e.message === 'string') relayMessage = e.message;
  } catch (err) { /* no message in the answer */ }
  const m = relayMessage || 'HTTP 402';
  return m.includes('Settings') ? m : m + ' (Settings \u2192 AI import access \u2192 use your own key)';
}

// A refused request (a status outside 200..299): another attempt, or the error
// to fail with. `structured`: this attempt asked for structured output.
function _aiOnRefusal({ status, text, retryAfterMs }, attempt, structured) {
  const last = _aiIsLastAttempt(attempt);
  const body = text === null ? '' : text;
  if (status === 402) throw new Error(_aiPaymentMessage(body));
  const message = _refusalMessage(status, body);
  if (structured && status === 400 && /output_config|json_schema|output_format|schema/i.test(message)) {
    _structuredOff = true;
    if (!last) return _aiRetryAfter(0);
    throw new Error(message + ' [status=' + status + ']');
  }
  if (status === 503 && _aiMode() === 'cloud' && /temporarily unavailable/i.test(message)) throw new Error(message);
  if (_isRetryableStatus(status) && !last) {
    const wait = retryAfterMs ?? _backoffMs(attempt);
    const what = status === 429 ? 'rate-limited' : status === 529 ? 'overloaded' : 'error ' + status;
    return _aiRetryAfter(wait, { notice: 'API ' + what + ' \u2014 retrying in ' + Math.round(wait / 1000) + 's (' + (attempt + 1) + '/4)' });
  }
  if (status === 401) {
    throw new Error(_aiMode() === 'cloud' ? AI_MSG.cloud401 : 'API key rejected (401) \u2014 check the key at ' + AI_CONSOLE_URL + '.');
  }
  if (status === 429) throw new Error('Rate limit reached (429) after retries \u2014 wait a minute, or use fewer images per batch. ' + message);
  if (status === 529) throw new Error(AI_MSG.overloaded529);
  throw new Error(message + ' [status=' + status + ']');
}

// An accepted request's body that reports an error instead of an answer.
// Its waits are plain: a cancel takes effect when the next attempt opens.
function _aiOnAnswerError(e, attempt) {
  const last = _aiIsLastAttempt(attempt);
  if (e.type === 'exceeded_limit' && e.representativeClaim === 'concurrents') {
    if (!last) return _aiRetryAfter(AI_TIMING.concurrentStepMs * (attempt + 1), { plain: true });
    throw new Error(AI_MSG.concurrent);
  }
  if (e.type === 'exceeded_limit' || e.type === 'rate_limit_error') {
    const kind = e.representativeClaim === 'five_hour' ? '5-hour' : 'rate';
    throw new Error('API ' + kind + ' limit reached' + _limitReset(e.resetsAt) + '. Tip: try with fewer images, or wait for the limit to reset.');
  }
  if (e.type === 'overloaded_error') {
    if (!last) return _aiRetryAfter(AI_TIMING.overloadedStepMs * (attempt + 1), { plain: true });
    throw new Error(AI_MSG.overloaded);
  }
  console.log('API error full:', JSON.stringify(e));
  throw new Error(typeof e.message === 'string' && e.message ? e.message : (typeof e.type === 'string' && e.type ? e.type : JSON.stringify(e)));
}

// An accepted request (a status inside 200..299): the answer's text, another
// attempt, or the error to fail with. `text` is null when the body broke off.
function _aiOnAnswer(text, attempt) {
  let data;
  try {
    data = JSON.parse(text === null ? '' : text);
  } catch (err) {
    throw new Error(AI_MSG.notJson);
  }
  if (!data || typeof data !== 'object') throw new Error(AI_MSG.notJson);
  if (data.error && typeof data.error === 'object') return _aiOnAnswerError(data.error, attempt);
  if (data.stop_reason === 'refusal') throw new Error(AI_MSG.refusal);
  if (data.stop_reason === 'max_tokens') throw new Error(AI_MSG.maxTokens);
  if (!Array.isArray(data.content) || !data.content.length) throw new Error(AI_MSG.empty);
  return _aiAnswered(_joinedText(data.content));
}

async function _aiWaitToRetry({ waitMs, plain, notice }) {
  if (notice) toast(notice, 'info', Math.min(waitMs, AI_TIMING.toastCapMs));
  if (waitMs > 0) await (plain ? _plainWait(waitMs) : _sleep(waitMs));
}

async function callClaude(content, system, options) {
  const blocks = Array.isArray(content) ? content : [];
  const schema = options && options.schema ? options.schema : null;
  if (_aiMode() === 'demo') return _aiDemoAnswer(blocks, options);
  await _aiUntilCredentials();
  _aiCheckSendable(blocks);
  const hasDocument = blocks.some((b) => b && b.type === 'document');
  for (let attempt = 0; attempt < AI_ATTEMPTS; attempt++) {
    _aiCheckCancelled();
    const structured = !!schema && !_structuredOff;
    const reply = await _aiExchange(_aiBody(blocks, system, schema, hasDocument));
    let next;
    if ('transportError' in reply) next = _aiOnTransportError(reply.transportError, attempt);
    else if (reply.status >= 200 && reply.status <= 299) next = _aiOnAnswer(reply.text, attempt);
    else next = _aiOnRefusal(reply, attempt, structured);
    if (!next.retry) return next.text;
    await _aiWaitToRetry(next);
  }
  // Every step of the last attempt answers or fails; this is never reached.
  throw new Error(AI_MSG.empty);
}

// Runs task functions with at most `limit` in flight; resolves to their
// settled records in task order. A failing task does not stop the others; a
// cancel stops the pool.
async function runWithConcurrency(tasks, limit) {
  const list = Array.isArray(tasks) ? tasks : [];
  const results = new Array(list.length);
  let next = 0;
  const runner = async () => {
    while (next < list.length) {
      _aiCheckCancelled();
      const i = next++;
      try {
        results[i] = { status: 'fulfilled', value: await list[i]() };
      } catch (err) {
        if (err && err.name === 'CancelledError') throw err;
        results[i] = { status: 'rejected', reason: err };
      }
      if (next < list.length) await _sleep(AI_TIMING.poolPauseMs);
    }
  };
  const runners = Math.min(Math.max(1, Math.floor(Number(limit) || 1)), list.length);
  await Promise.all(Array.from({ length: runners }, runner));
  return results;
}

function _unlessAllFailed(settled) {
  if (!Array.isArray(settled) || !settled.length || !settled.every((r) => r && r.status === 'rejected')) return settled;
  const reason = settled[0].reason;
  if (reason instanceof Error && reason.message) throw reason;
  throw new Error(String(reason && reason.message ? reason.message : reason));
}

// A parse that counts only a record (an object or a list) as success: a bare
// string, number or null is no answer.
function _parseRecord(text) {
  const value = JSON.parse(text);
  if (value === null || typeof value !== 'object') throw new SyntaxError('not a record');
  return value;
}

function _tryParse(text) {
  try {
    return { ok: true, value: _parseRecord(text) };
  } catch (err) {
    return { ok: false };
  }
}

function parseJsonRobust(text) {
  const raw = String(text == null ? '' : text);
  const attempts = [raw.trim()];
  const cleaned = raw.replace(/```(?:json)?/g, '').trim();
  attempts.push(cleaned);
  const first = cleaned.indexOf('{');
  const last = cleaned.lastIndexOf('}');
  if (first !== -1 && last > first) attempts.push(cleaned.slice(first, last + 1));
  if (last > 0) {
    attempts.push(cleaned.slice(0, last + 1) + '}');
    attempts.push(cleaned.slice(0, last + 1) + ']}');
  }
  for (const candidate of attempts) {
    const r = _tryParse(candidate);
    if (r.ok) return r.value;
  }
  for (const key of ['mics', 'positions', 'sections']) {
    const m = new RegExp('"' + key + '"\\s*:\\s*\\[').exec(cleaned);
    if (!m) continue;
    const tail = cleaned.slice(m.index + m[0].length - 1);
    const tailLast = tail.lastIndexOf('}');
    const tries = [];
    if (tailLast > 0) tries.push(tail.slice(0, tailLast + 1) + ']');
    tries.push(tail + ']', tail);
    for (const candidate of tries) {
      let list;
      try { list = JSON.parse(candidate); } catch (err) { continue; }
      if (!Array.isArray(list)) continue;
      return { confidence: 'medium', description: 'Partial \u2014 response was truncated', [key]: list };
    }
  }
  throw new SyntaxError(AI_MSG.truncated);
}

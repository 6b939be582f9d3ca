// The contact page's form: checks what was typed, sends it to the relay's
// /contact address and shows the answer. The relay's words are shown as text,
// never as markup. The browser's own validation is off; the limits are
// checked here, so a page changed in the browser cannot send more.
'use strict';
(function () {
  const LIMITS = { name: 100, email: 200, message: 5000 };
  const TOPICS = ['Question', 'Support', 'Feature idea', 'Other'];
  const TOPIC_QUERY = { support: 'Support', idea: 'Feature idea' };
  // One or more characters that are neither white space nor @ < > " ( ) , ; :
  // then @, more such characters, a full stop and at least two Latin letters.
  const EMAIL = /^[^\s@<>"(),;:]+@[^\s@<>"(),;:]+\.[A-Za-z]{2,}$/;
  const NO_CONNECTION = 'Couldn\u2019t reach Orvane (no connection?). Please try again.';
  const GENERIC = 'Something went wrong. Please try again in a minute.';

  const form = document.getElementById('contactForm');
  const button = document.getElementById('sendBtn');
  const status = document.getElementById('status');
  if (!form || !button || !status) return;

  function relayBase() {
    const meta = document.querySelector('meta[name="orvane-relay"]');
    return String((meta && meta.getAttribute('content')) || '').replace(/\/+$/, '');
  }

  function show(text, kind) {
    status.textContent = text;
    status.className = `status${kind ? ` ${kind}` : ''}`;
  }

  // The address of the page that sent the visitor here, or this page's own,
  // without its query or fragment (they may carry personal details).
  function pageAddress() {
    const raw = document.referrer || location.href;
    try {
      const url = new URL(raw);
      return `${url.origin}${url.pathname}`;
    } catch (err) {
      return `${location.origin}${location.pathname}`;
    }
  }

  function fail(text, field) {
    show(text, 'err');
    if (field) field.focus();
    return false;
  }

  function preselectTopic() {
    try {
      const wanted = TOPIC_QUERY[String(new URLSearchParams(location.search).get('topic') || '').toLowerCase()];
      if (wanted) form.elements.topic.value = wanted;
    } catch (err) { /* no query: the first topic stays */ }
  }

  async function readAnswer(response) {
    try {
      const data = await response.json();
      return data && typeof data === 'object' ? data : {};
    } catch (err) {
      return {};
    }
  }

  async function send(event) {
    event.preventDefault();
    if (button.disabled) return;
    const f = form.elements;
    const name = String(f.name.value);
    const email = String(f.email.value).trim();
    const message = String(f.message.value).trim();
    const topic = TOPICS.includes(f.topic.value) ? f.topic.value : TOPICS[0];
    const website = String(f.website.value);
    if (name.length > LIMITS.name) return fail(`Please keep your name to ${LIMITS.name} characters.`, f.name);
    if (email.length > LIMITS.email || !EMAIL.test(email)) return fail('Please enter a valid email address so we can reply.', f.email);
    if (message.length < 5) return fail('Please write a message.', f.message);
    if (message.length > LIMITS.message) return fail(`Please keep your message to ${LIMITS.message} characters.`, f.message);
    const thanks = `Thanks, your message is on its way. We will reply to ${email}, usually within a day or two.`;
    // Only a program fills the hidden field: it is told what a person would
    // be told, and nothing is sent.
    if (website !== '') {
      form.reset();
      show(thanks, 'ok');
      return true;
    }
    button.disabled = true;
    show('Sending\u2026');
    let response;
    try {
      response = await fetch(`${relayBase()}/contact`, {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ name, email, topic, message, website, page: pageAddress() }),
      });
    } catch (err) {
      button.disabled = false;
      return fail(NO_CONNECTION);
    }
    const answer = await readAnswer(response);
    button.disabled = false;
    if (response.ok) {
      form.reset();
      show(thanks, 'ok');
      return true;
    }
    const said = answer.error && typeof answer.error.message === 'string' ? answer.error.message.trim().slice(0, 300) : '';
    return fail(said || GENERIC);
  }

  preselectTopic();
  form.addEventListener('submit', send);
})();

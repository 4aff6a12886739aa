// What a test page saw goes to the stand-in as POST /bridge/report (JSON), which the test
// reads from the stand-in's request log.
//
// The page also watches the DOM events through which the shell's page object hands each
// command call to the shell and gets its reply, so that a test sees exactly which command,
// with which arguments, a click or a call sent, and that nothing was sent at all.
const probe = (() => {
  'use strict';
  const page = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
  const calls = [];
  const replies = new Map();
  const errors = [];

  // A call travels as a line of JSON, [id, command], a line break and the arguments' JSON.
  window.addEventListener('velmor-shell:call', (event) => {
    try {
      const lineEnd = event.detail.indexOf('\n');
      const [id, command] = JSON.parse(event.detail.slice(0, lineEnd));
      calls.push({ id, command, args: JSON.parse(event.detail.slice(lineEnd + 1)) });
    } catch (_) {
      calls.push({ unreadable: String(event.detail) });
    }
  }, true);
  window.addEventListener('velmor-shell:reply', (event) => {
    try {
      const reply = JSON.parse(event.detail);
      replies.set(reply.id, reply);
    } catch (_) {}
  }, true);
  window.addEventListener('error', (event) => errors.push(String(event.message)));
  window.addEventListener('unhandledrejection', (event) => {
    errors.push(`rejection: ${event.reason}`);
  });

  const later = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // undefined, which JSON has not, is reported as the text "(undefined)".
  function report(kind, data) {
    const record = Object.assign({ kind, page, href: location.href, title: document.title }, data);
    const body = JSON.stringify(record, (key, value) => (
      value === undefined ? '(undefined)' : value));
    return fetch('/bridge/report', { method: 'POST', body, keepalive: true }).catch(() => {});
  }

  // The calls sent since `from`, as {command, args}.
  function sentSince(from) {
    return calls.slice(from).map(({ command, args, unreadable }) => (
      unreadable === undefined ? { command, args } : { unreadable }));
  }

  // Waits (bounded) until every call sent since `from` has its reply, then one task more, so
  // that whatever the bridge does with a reply (the title on a rejection) has happened.
  async function settle(from, timeoutMs = 15000) {
    const deadline = Date.now() + timeoutMs;
    while (calls.slice(from).some((call) => !replies.has(call.id)) && Date.now() < deadline) {
      await later(20);
    }
    await later(0);
    return calls.slice(from).map((call) => {
      const reply = replies.get(call.id);
      if (!reply) return { unanswered: true };
      return reply.ok ? { ok: true, value: reply.value } : { ok: false, error: reply.error };
    });
  }

  return { page, calls, errors, report, sentSince, settle, later };
})();

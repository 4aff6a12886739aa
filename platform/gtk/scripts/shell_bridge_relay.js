// Runs in the shell's isolated script world of the top frame only: the one place that can
// reach the native message handler. It forwards the page object's calls together with the
// address of the document it runs in, and hands the replies back.
(() => {
  'use strict';
  const CALL = 'velmor-shell:call';
  const REPLY = 'velmor-shell:reply';
  const HELLO = 'velmor-shell:hello';
  const READY = 'velmor-shell:ready';
  const handler = window.webkit.messageHandlers.velmorShell;

  const answer = (id, envelope) => {
    window.dispatchEvent(new CustomEvent(REPLY, {
      detail: JSON.stringify(Object.assign({ id }, envelope)),
    }));
  };

  window.addEventListener(CALL, (event) => {
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    if (!call || typeof call.id !== 'number') return;
    const message = JSON.stringify({
      command: call.command,
      args: call.args,
      documentUrl: document.location.href,
    });
    handler.postMessage(message).then(
      (reply) => answer(call.id, JSON.parse(reply)),
      (error) => answer(call.id, { ok: false, error: String(error && error.message ? error.message : error) }));
  }, true);

  window.addEventListener(HELLO, () => window.dispatchEvent(new CustomEvent(READY)), true);
  window.dispatchEvent(new CustomEvent(READY));
})();

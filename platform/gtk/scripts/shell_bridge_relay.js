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

  // A call is the page object's one line of JSON, `[id, command]`, a line break and the
  // arguments' JSON text. The arguments go on unread; the native side reads them only once it
  // has judged the call. `BRIDGE_LIMITS` comes from the native side, before this script.
  window.addEventListener(CALL, (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const lineEnd = detail.indexOf('\n');
    if (lineEnd < 0) return;
    let header;
    try {
      header = JSON.parse(detail.slice(0, lineEnd));
    } catch (_) {
      return;
    }
    if (!Array.isArray(header) || typeof header[0] !== 'number') return;
    const id = header[0];
    const line = JSON.stringify([String(header[1]), document.location.href]);
    const argumentsLength = detail.length - lineEnd - 1;
    // Refused here, in the page's own process, so that it never reaches the native side.
    if (line.length + 1 + argumentsLength > BRIDGE_LIMITS.maxLength) {
      answer(id, { ok: false, error: BRIDGE_LIMITS.tooLarge });
      return;
    }
    handler.postMessage(line + '\n' + detail.slice(lineEnd + 1)).then(
      (reply) => answer(id, JSON.parse(reply)),
      (error) => answer(id, { ok: false, error: String(error && error.message ? error.message : error) }));
  }, true);

  window.addEventListener(HELLO, () => window.dispatchEvent(new CustomEvent(READY)), true);
  window.dispatchEvent(new CustomEvent(READY));
})();

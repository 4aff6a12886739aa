// The shell's page object, `window.__velmorShell`, in the page's own script world of the top
// frame. `invoke` hands a command call to the relay of the shell's isolated world through DOM
// events on this window and returns a promise of the reply. Calls made before the relay has
// announced itself wait in a queue, since the two worlds' scripts start in no fixed order.
(() => {
  'use strict';
  const CALL = 'velmor-shell:call';
  const REPLY = 'velmor-shell:reply';
  const HELLO = 'velmor-shell:hello';
  const READY = 'velmor-shell:ready';

  const pending = new Map();
  const waiting = [];
  let nextId = 1;
  let relayReady = false;

  const post = (detail) => window.dispatchEvent(new CustomEvent(CALL, { detail }));

  window.addEventListener(READY, () => {
    relayReady = true;
    while (waiting.length) post(waiting.shift());
  }, true);

  window.addEventListener(REPLY, (event) => {
    let reply;
    try {
      reply = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) {
      call.resolve(reply.value);
    } else {
      call.reject(reply.error);
    }
  }, true);

  const invoke = (command, args) => new Promise((resolve, reject) => {
    let detail;
    try {
      const id = nextId++;
      // The command line first, so that the native side can judge the call before it reads
      // the arguments.
      const argumentsJson = JSON.stringify(args === undefined ? {} : args);
      detail = JSON.stringify([id, String(command)]) + '\n' +
          (argumentsJson === undefined ? '{}' : argumentsJson);
      pending.set(id, { resolve, reject });
    } catch (error) {
      reject(String(error && error.message ? error.message : error));
      return;
    }
    if (relayReady) {
      post(detail);
    } else {
      waiting.push(detail);
    }
  });

  Object.defineProperty(window, '__velmorShell', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });

  window.dispatchEvent(new CustomEvent(HELLO));
})();

// The URL opener's page script: a link that asks for a new window ("_blank"), or any link
// clicked with Ctrl or Shift, opens with the system's default handler when its address is
// http, https, mailto or tel. Clicks that something already handled are left alone.
(() => {
  'use strict';
  const shell = window.__velmorShell;
  if (!shell) return;
  const OPENABLE = ['http:', 'https:', 'mailto:', 'tel:'];

  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find(
      (node) => node instanceof Element && node.tagName === 'A');
    if (!anchor || !anchor.href) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let address;
    try {
      address = new URL(anchor.href);
    } catch (_) {
      return;
    }
    if (!OPENABLE.includes(address.protocol)) return;
    event.preventDefault();
    shell.invoke('plugin:opener|open_url', { url: address.href }).catch(() => {});
  });
})();

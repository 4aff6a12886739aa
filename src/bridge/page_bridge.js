// The web application's native interface in the main window. The shell runs this in the top
// frame at the start of every page load, before any script of the page, and after its own page
// object `window.__velmorShell`, the one road to the native side.
//
// Each step is guarded on its own, so that nothing here ever throws at the page: a page that
// later replaces `document.body` or `Element.prototype.closest` loses only the class or the
// link handling, and a copy of this script run where `history` (or anything else it uses) has
// already been replaced loses only the steps that need it.
(function () {
  'use strict';

  // What the title says when the shell's page object is not there, e.g. in a plain browser.
  var BRIDGE_MISSING = 'NOBRIDGE:window.__velmorShell is missing';

  function setTitle(text) {
    try {
      document.title = text;
    } catch (_) {
      // A page whose title cannot be set just does not hear about the failure.
    }
  }

  // String(value) for any value, also one whose conversion throws.
  function textOf(value) {
    try {
      return String(value);
    } catch (_) {
      return '';
    }
  }

  function sendToNative(message) {
    try {
      var shell = window.__velmorShell;
      if (shell && shell.invoke) {
        shell.invoke('sync', { jb: message }).catch(function (error) {
          setTitle('ERR:' + textOf(error && error.message ? error.message : error));
        });
      } else {
        setTitle(BRIDGE_MISSING);
      }
    } catch (thrown) {
      var message;
      try {
        message = thrown.message;
      } catch (_) {
        message = thrown; // null or undefined was thrown
      }
      setTitle('EX:' + textOf(message));
    }
  }

  // Hands an http or https address, resolved against the page, to the native side; true once
  // it is handed over, false for any other address and for one that does not parse.
  function openExternal(u) {
    try {
      var abs = new URL(String(u), location.href).href;
      if (!/^https?:/i.test(abs)) return false;
      sendToNative({ gbn: 'open', url: abs });
      return true;
    } catch (_) {
      return false;
    }
  }

  // The link's resolved address, '' without one. An SVG link matches "a[target]" too, but its
  // `href` is an object whose text is no address; its own address is in `baseVal`.
  function anchorAddress(anchor) {
    var href = anchor.href;
    if (typeof href === 'string') return href;
    if (!href || !href.baseVal) return '';
    return new URL(href.baseVal, document.baseURI).href;
  }

  function addDesktop() {
    try {
      if (document.body) document.body.classList.add('DESKTOP');
    } catch (_) {
      // A body that is no element keeps what it has.
    }
  }

  // The page API. No event ever comes from the native side, so the listener methods are
  // there only for the web application's code that calls them.
  try {
    var api = {
      send: function (channel, data) {
        if (channel === 'sync') sendToNative(data);
      },
      receive: function () {},
      on: function () {},
      once: function () {},
      removeAllListeners: function () {},
    };
    window.electronAPI = api;
    window.ipcRenderer = api;
    window.ipcRender = api;
  } catch (_) {}

  // The web view opens no windows: addresses meant for a new one go to the default browser.
  try {
    window.open = function (u) {
      if (u) openExternal(u);
      return null;
    };
  } catch (_) {}

  // Capture phase on the document, so that this runs before the page's own handlers below
  // the window; it never stops the click, it only takes away its default action.
  try {
    document.addEventListener('click', function (event) {
      try {
        var target = event.target;
        if (!target || typeof target.closest !== 'function') return;
        var anchor = target.closest('a[target]');
        if (!anchor) return;
        var address = anchorAddress(anchor);
        if (!address) return;
        var frame = (anchor.getAttribute('target') || '').toLowerCase();
        if (frame === '' || frame === '_self' || frame === '_top' || frame === '_parent') return;
        if (openExternal(address)) event.preventDefault();
      } catch (_) {
        // A page that broke what the lookup needs keeps its click as it is.
      }
    }, true);
  } catch (_) {}

  // The push token, for the web application's push script at login and logout. Never
  // rejects: a refused or failed call and a missing shell all give null.
  try {
    var app = window.velmorApp;
    if (!app || (typeof app !== 'object' && typeof app !== 'function')) app = {};
    app.getPushToken = function () {
      try {
        var shell = window.__velmorShell;
        if (!shell || !shell.invoke) return Promise.resolve(null);
        return Promise.resolve(shell.invoke('push_info')).then(null, function () {
          return null;
        });
      } catch (_) {
        return Promise.resolve(null);
      }
    };
    window.velmorApp = app;
  } catch (_) {}

  try {
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', addDesktop);
    } else {
      addDesktop();
    }
  } catch (_) {}

  // The single-page application navigates with pushState, which may come with a new body:
  // the class goes back on once the page has had its turn.
  try {
    var pushState = history.pushState;
    if (typeof pushState === 'function') {
      history.pushState = function () {
        pushState.apply(this, arguments);
        setTimeout(addDesktop, 0);
      };
    }
  } catch (_) {}
})();

// The notification service's page script: the page's `Notification` shows desktop
// notifications through the shell. `Notification.permission` cannot be set by the page; it
// reads "default" until the check that starts right after the load has found the permission
// granted.
(() => {
  'use strict';
  const shell = window.__velmorShell;
  if (!shell) return;
  let permission = 'default';

  shell.invoke('plugin:notification|is_permission_granted').then(
    (granted) => { if (granted === true) permission = 'granted'; },
    () => {});

  function Notification(title, options) {
    if (!new.target) throw new TypeError("Failed to construct 'Notification': use 'new'");
    const settings = Object.assign({}, options, { title: String(title) });
    shell.invoke('plugin:notification|notify', { options: settings }).catch(() => {});
    this.title = settings.title;
    this.body = settings.body === undefined ? '' : String(settings.body);
  }

  Object.defineProperty(Notification, 'permission', {
    get: () => permission,
    enumerable: true,
  });

  Notification.requestPermission = (callback) =>
    shell.invoke('plugin:notification|request_permission').then(
      (state) => {
        if (state === 'granted' || state === 'denied') permission = state;
        if (typeof callback === 'function') callback(permission);
        return permission;
      },
      () => permission);

  Object.defineProperty(window, 'Notification', {
    value: Notification,
    writable: true,
    configurable: true,
  });
})();

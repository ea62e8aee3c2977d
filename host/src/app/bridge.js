// Runs in every new document before its own scripts (the host adds it to the window's browser). Defines
// __HOST_BRIDGE__, the Notification replacement and the external-link rule in the app's own top-level
// document; everywhere else it only takes the host's binding away. The host calls this function with its
// current state, e.g. { "notificationPermission": "default", "key": "…", "origin": "https://…",
// "binding": "kestrunBridge" }. The key of this run proves to the host that a call comes from this script;
// it stays inside this function, as does the binding.
(function (state) {
  'use strict';
  const binding = window[state.binding];
  delete window[state.binding];
  if (typeof binding !== 'function' || window.top !== window || location.origin !== state.origin) return;
  const stringify = JSON.stringify;
  const key = state.key;

  // Every host call is answered through __reply with {"ok":true,"value":…} or {"ok":false,"error":"…"}.
  const pending = new Map();
  let nextCall = 1;
  const call = (message) =>
    new Promise((resolve, reject) => {
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      binding(stringify({ ...message, key, call: id }));
    });

  const listeners = new Map();
  let nextListenerId = 1;

  const bridge = {
    invoke(command, args) {
      return call({ op: 'invoke', command: String(command), args: args ?? {} });
    },
    listen(event, listener) {
      const name = String(event);
      const id = nextListenerId++;
      let named = listeners.get(name);
      if (!named) {
        named = new Map();
        listeners.set(name, named);
      }
      named.set(id, listener);
      return Promise.resolve(() => {
        named.delete(id);
      });
    },
    version() {
      return call({ op: 'version' });
    },
    // Start with the user's session (the client does not use these yet).
    autostart: Object.freeze({
      enable: () => call({ op: 'autostart', action: 'enable' }),
      disable: () => call({ op: 'autostart', action: 'disable' }),
      isEnabled: () => call({ op: 'autostart', action: 'isEnabled' }),
    }),
  };
  Object.defineProperty(bridge, '__emit', {
    value(event, payload) {
      const named = listeners.get(event);
      if (!named) return;
      for (const [id, listener] of [...named]) {
        try {
          listener({ event, id, payload });
        } catch (error) {
          console.error('[HostBridge]', error);
        }
      }
    },
  });
  Object.defineProperty(bridge, '__reply', {
    value(id, reply) {
      const waiting = pending.get(id);
      if (!waiting) return;
      pending.delete(id);
      if (reply.ok) waiting.resolve(reply.value);
      else waiting.reject(reply.error);
    },
  });
  Object.defineProperty(window, '__HOST_BRIDGE__', { value: Object.freeze(bridge) });

  // Notifications go to the desktop; the permission is the host's answer.
  let permission = state.notificationPermission;
  const optionNames = ['body', 'icon', 'tag', 'image', 'badge', 'lang', 'dir', 'silent', 'requireInteraction', 'data'];
  class HostNotification extends EventTarget {
    constructor(title, options) {
      super();
      if (arguments.length === 0) throw new TypeError('Notification: title fehlt');
      const given = options ?? {};
      const sent = {};
      for (const name of optionNames) {
        if (given[name] !== undefined) sent[name] = given[name];
      }
      Object.defineProperty(this, 'title', { value: String(title), enumerable: true });
      Object.defineProperty(this, 'body', { value: String(sent.body ?? ''), enumerable: true });
      Object.defineProperty(this, 'tag', { value: String(sent.tag ?? ''), enumerable: true });
      this.onclick = null;
      this.onclose = null;
      this.onerror = null;
      this.onshow = null;
      call({ op: 'notify', title: String(title), options: JSON.parse(stringify(sent)) }).catch(() => {});
    }
    static get permission() {
      return permission;
    }
    static requestPermission(callback) {
      return call({ op: 'requestNotificationPermission' }).then((answer) => {
        permission = answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer;
        if (typeof callback === 'function') callback(permission);
        return permission;
      });
    }
    close() {}
  }
  Object.defineProperty(HostNotification, 'maxActions', { value: 0 });
  Object.defineProperty(window, 'Notification', { value: HostNotification, writable: false, configurable: false });

  // Links that would open a new window go to the desktop's default handler instead.
  const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;
    if (!link) return;
    let url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch {
      return;
    }
    if (!external.has(url.protocol) || url.origin === state.origin) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    event.preventDefault();
    call({ op: 'openExternal', url: url.href }).catch((error) => console.error('[HostBridge]', error));
  });
});

// The page's Notification API and app badge, for the top document. Each call becomes a message to the
// shell, which decides what the system shows; the shell answers through the frozen
// window.__VANTREL_NOTIFICATIONS__.deliver. The natives this script needs are taken now, before any
// page script runs.
(function () {
  'use strict';
  var KEY = "@@VANTREL_BRIDGE_KEY@@";
  var PERMISSIONS = "@@VANTREL_NOTIFICATION_PERMISSIONS@@";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.vantrelNotifications;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var NativeEventTarget = EventTarget;
  var NativeEvent = Event;
  var NativePromise = Promise;
  var NativeMap = Map;
  var NativeWeakMap = WeakMap;
  var NativeTypeError = TypeError;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var listen = EventTarget.prototype.addEventListener;
  var later = window.setTimeout.bind(window);
  var randomValues = crypto.getRandomValues.bind(crypto);
  var defineProperty = Object.defineProperty;

  var origin = window.location.origin;
  function newDocumentId() {
    return Array.prototype.map.call(randomValues(new Uint32Array(4)), function (n) {
      return n.toString(16);
    }).join('-');
  }
  var doc = newDocumentId();

  function remembered() {
    var state = 'default';
    var lines = PERMISSIONS.split('\n');
    for (var i = 0; i < lines.length; i++) {
      var space = lines[i].indexOf(' ');
      if (space < 0) continue;
      var name = lines[i].slice(space + 1);
      if (name === '*' || name === origin) state = lines[i].slice(0, space);
    }
    return state;
  }
  var permission = remembered();

  function send(message) {
    message.key = KEY;
    message.doc = doc;
    message.origin = origin;
    post(stringify(message));
  }

  var internals = new NativeWeakMap();
  var live = new NativeMap();
  var nextId = 1;
  var EVENTS = ['show', 'click', 'close', 'error'];

  function fire(notification, type) {
    var state = internals.get(notification);
    if (!state || state.closed) return;
    if (type === 'close' || type === 'error') {
      state.closed = true;
      live.delete(state.id);
    }
    dispatch.call(notification, new NativeEvent(type, { cancelable: type === 'click' }));
  }

  class Notification extends NativeEventTarget {
    constructor(title, options) {
      if (arguments.length < 1) {
        throw new NativeTypeError("Notification needs a title.");
      }
      super();
      options = options || {};
      var self = this;
      var state = {
        id: nextId++,
        title: String(title),
        body: options.body === undefined ? '' : String(options.body),
        tag: options.tag === undefined ? '' : String(options.tag),
        silent: options.silent === undefined || options.silent === null ? null : !!options.silent,
        data: options.data === undefined ? null : options.data,
        handlers: {},
        closed: false,
      };
      internals.set(this, state);
      EVENTS.forEach(function (type) {
        listen.call(self, type, function (event) {
          var handler = state.handlers[type];
          if (typeof handler === 'function') handler.call(self, event);
        });
      });
      live.set(state.id, this);
      if (permission !== 'granted') {
        later(function () {
          fire(self, 'error');
        }, 0);
        return;
      }
      send({ type: 'show', id: state.id, title: state.title, body: state.body, tag: state.tag,
        silent: state.silent ? 1 : 0 });
    }

    close() {
      var state = internals.get(this);
      if (!state || state.closed) return;
      send({ type: 'close', id: state.id });
    }

    static get permission() {
      return permission;
    }

    static requestPermission(callback) {
      return new NativePromise(function (resolve) {
        waiting.push(function (state) {
          if (typeof callback === 'function') callback(state);
          resolve(state);
        });
        if (waiting.length === 1) send({ type: 'permission' });
      });
    }

    static get maxActions() {
      return 0;
    }
  }

  ['title', 'body', 'tag', 'silent', 'data'].forEach(function (name) {
    defineProperty(Notification.prototype, name, {
      get: function () {
        var state = internals.get(this);
        return state ? state[name] : undefined;
      },
      enumerable: true,
      configurable: true,
    });
  });
  ['dir', 'lang', 'icon', 'badge', 'image'].forEach(function (name) {
    defineProperty(Notification.prototype, name, {
      get: function () {
        return name === 'dir' ? 'auto' : '';
      },
      enumerable: true,
      configurable: true,
    });
  });
  EVENTS.forEach(function (type) {
    defineProperty(Notification.prototype, 'on' + type, {
      get: function () {
        var state = internals.get(this);
        return state && state.handlers[type] ? state.handlers[type] : null;
      },
      set: function (value) {
        var state = internals.get(this);
        if (state) state.handlers[type] = typeof value === 'function' ? value : null;
      },
      enumerable: true,
      configurable: true,
    });
  });

  var waiting = [];

  function deliver(text) {
    var message = parse(text);
    if (message.type === 'permission') {
      if (message.origin !== origin) return;
      permission = message.state;
      var answered = waiting;
      waiting = [];
      for (var i = 0; i < answered.length; i++) answered[i](permission);
      return;
    }
    if (message.type === 'event' && message.doc === doc) {
      var notification = live.get(message.id);
      if (notification) fire(notification, message.event);
    }
  }

  // A document brought back from the back-forward cache is a new document to the shell, which closed
  // what it showed when it was left: it starts afresh under a new id.
  listen.call(window, 'pageshow', function (event) {
    if (!event.persisted) return;
    doc = newDocumentId();
    live.forEach(function (notification) {
      var state = internals.get(notification);
      if (state) state.closed = true;
    });
    live.clear();
  });

  defineProperty(window, '__VANTREL_NOTIFICATIONS__', {
    value: Object.freeze({ deliver: deliver }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
  defineProperty(window, 'Notification', {
    value: Notification,
    writable: true,
    enumerable: false,
    configurable: true,
  });

  // The app badge: a number, a flag (no argument), or nothing (zero or clear).
  var MAX_COUNT = 4294967295;
  function setAppBadge(contents) {
    if (contents === undefined) {
      send({ type: 'badge' });
      return NativePromise.resolve();
    }
    var n = Number(contents);
    if (!isFinite(n) || n < 0) {
      return NativePromise.reject(new NativeTypeError('The badge must be a non-negative number.'));
    }
    n = Math.floor(n);
    if (n === 0) send({ type: 'clear-badge' });
    else send({ type: 'badge', count: n > MAX_COUNT ? MAX_COUNT : n });
    return NativePromise.resolve();
  }
  function clearAppBadge() {
    send({ type: 'clear-badge' });
    return NativePromise.resolve();
  }
  var navigatorPrototype = Object.getPrototypeOf(navigator);
  defineProperty(navigatorPrototype, 'setAppBadge', {
    value: setAppBadge, writable: true, enumerable: true, configurable: true });
  defineProperty(navigatorPrototype, 'clearAppBadge', {
    value: clearAppBadge, writable: true, enumerable: true, configurable: true });
})();

// The bridge core: the call function, the one-shot callback registry, the router that hands calls to the
// transport, and the registry of the page's event listeners.
(function () {
  'use strict';
  var bridge = window.__VANTREL_BRIDGE__;
  var randomValues = crypto.getRandomValues.bind(crypto);
  var NativeUint32Array = Uint32Array;
  var NativePromise = Promise;
  var NativeMap = Map;
  var startTimer = window.setInterval.bind(window);
  var stopTimer = window.clearInterval.bind(window);
  var QUEUE_RETRY_MS = 50;

  var callbacks = new NativeMap();

  function define(name, value) {
    Object.defineProperty(bridge, name, { value: value, enumerable: true });
  }

  function randomId() {
    return randomValues(new NativeUint32Array(1))[0];
  }

  // Registers `callback` under a fresh random id. A `once` callback is removed before it runs.
  function registerCallback(callback, once) {
    var id = randomId();
    while (callbacks.has(id)) id = randomId();
    callbacks.set(id, function (value) {
      if (once) callbacks.delete(id);
      return callback && callback(value);
    });
    return id;
  }

  function removeCallback(id) {
    callbacks.delete(id);
  }

  // Runs the callback of `id`, if it is still registered; an unknown id is ignored.
  function runCallback(id, value) {
    var callback = callbacks.get(id);
    if (callback) callback(value);
  }

  // Calls made before the transport exists wait here; the router looks for it again every 50 ms.
  var waiting = [];
  var timer = null;

  function flushWhenReady() {
    if (typeof bridge.transport !== 'function') return;
    stopTimer(timer);
    timer = null;
    var pending = waiting;
    waiting = [];
    for (var i = 0; i < pending.length; i++) bridge.transport(pending[i]);
  }

  function route(message) {
    if (typeof bridge.transport === 'function' && waiting.length === 0) {
      bridge.transport(message);
      return;
    }
    waiting.push(message);
    if (timer === null) timer = startTimer(flushWhenReady, QUEUE_RETRY_MS);
  }

  // Each call gets a success and an error callback; whichever runs first removes the other, so a call
  // settles once.
  function call(command, payload, options) {
    return new NativePromise(function (resolve, reject) {
      var errorId = 0;
      var callbackId = registerCallback(function (value) {
        removeCallback(errorId);
        resolve(value);
      }, true);
      errorId = registerCallback(function (error) {
        removeCallback(callbackId);
        reject(error);
      }, true);
      route({ command: command, callbackId: callbackId, errorId: errorId, payload: payload, options: options });
    });
  }

  // The page's event listeners: event name -> ids of the callbacks that handle it.
  var listeners = new NativeMap();

  function addListener(event, handler) {
    var id = registerCallback(handler, false);
    if (!listeners.has(event)) listeners.set(event, []);
    listeners.get(event).push(id);
    return id;
  }

  function removeListener(event, id) {
    var ids = listeners.get(event);
    if (ids) {
      var at = ids.indexOf(id);
      if (at >= 0) ids.splice(at, 1);
      if (ids.length === 0) listeners.delete(event);
    }
    removeCallback(id);
  }

  define('call', call);
  define('registerCallback', registerCallback);
  define('removeCallback', removeCallback);
  define('runCallback', runCallback);
  define('listeners', Object.freeze({ add: addListener, remove: removeListener }));
})();

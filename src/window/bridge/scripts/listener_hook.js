// A global hook through which a page (or a library it loads) removes an event listener it registered
// with the bridge, by event name and listener id.
(function () {
  'use strict';
  var listeners = window.__VANTREL_BRIDGE__.listeners;
  Object.defineProperty(window, '__VANTREL_EVENTS__', {
    value: Object.freeze({
      unregisterListener: function unregisterListener(event, id) {
        listeners.remove(event, id);
      },
    }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();

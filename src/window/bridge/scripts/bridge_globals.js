// The flag that tells a page it runs inside Vantrel, and the bridge object that the next scripts fill in.
// Both are defined read-only before any page script runs, so a page cannot replace them.
(function () {
  'use strict';
  Object.defineProperty(window, '__VANTREL__', {
    value: true,
    writable: false,
    enumerable: false,
    configurable: false,
  });
  if (!Object.prototype.hasOwnProperty.call(window, '__VANTREL_BRIDGE__')) {
    var bridge = {};
    // Feature scripts put what they offer the page under this namespace.
    Object.defineProperty(bridge, 'features', { value: {}, enumerable: true });
    Object.defineProperty(window, '__VANTREL_BRIDGE__', {
      value: bridge,
      writable: false,
      enumerable: false,
      configurable: false,
    });
  }
})();

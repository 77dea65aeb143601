// window.print asks the shell to print, through the bridge, and returns the call's promise.
(function () {
  'use strict';
  var bridge = window.__VANTREL_BRIDGE__;
  window.print = function print() {
    return bridge.call('print');
  };
})();

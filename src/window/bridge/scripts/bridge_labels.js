// Which window and web view the page is in. Vantrel has one of each, both labelled "main".
(function () {
  'use strict';
  var bridge = window.__VANTREL_BRIDGE__;
  Object.defineProperty(bridge, 'metadata', {
    value: Object.freeze({
      currentWindow: Object.freeze({ label: 'main' }),
      currentWebview: Object.freeze({ windowLabel: 'main', label: 'main' }),
    }),
    enumerable: true,
  });
})();

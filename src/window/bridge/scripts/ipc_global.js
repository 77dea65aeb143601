// The `ipc` global: a frozen object whose one member hands a text to the shell's "ipc" message handler.
// The handler and its postMessage are taken now, before any page script runs, so a page that later
// replaces window.webkit or the handler's prototype cannot see what goes through here.
(function () {
  'use strict';
  var handler = window.webkit.messageHandlers.ipc;
  var post = handler.postMessage.bind(handler);
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: function postMessage(message) {
        post(message);
      },
    }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();

// The call transport: carries each bridge call to the shell with the bridge key.
//
// The key lives in the constant below and nowhere else: no object the page can reach holds it, and the
// functions the page can reach only name it, so their source text does not show it. Every built-in the
// transport needs is taken now, before any page script runs, and the objects that carry the key have no
// prototype, so a page that later patches fetch, JSON, Headers or Object.prototype never sees it.
//
// First path: POST to ipc://localhost/<command>. If that request fails (the engine blocks it or it cannot
// be sent), the transport warns once on the console, uses the "ipc" message handler for the rest of the
// page's life and repeats the call there.
(function () {
  'use strict';
  var KEY = "@@VANTREL_BRIDGE_KEY@@";

  var CALLBACK_HEADER = 'X-Vantrel-Callback';
  var ERROR_HEADER = 'X-Vantrel-Error';
  var KEY_HEADER = 'X-Vantrel-Key';
  var OUTCOME_HEADER = 'X-Vantrel-Outcome';
  var ENDPOINT = 'ipc://localhost/';

  var bridge = window.__VANTREL_BRIDGE__;
  var post = window.ipc.postMessage;
  var nativeFetch = window.fetch.bind(window);
  var stringify = JSON.stringify;
  var encodeComponent = encodeURIComponent;
  var isView = ArrayBuffer.isView;
  var isArray = Array.isArray;
  var keysOf = Object.keys;
  var warn = console.warn.bind(console);
  var NativeArrayBuffer = ArrayBuffer;
  var NativeUint8Array = Uint8Array;
  var arrayFrom = Array.from;
  var messagePathOnly = false;

  function isBytes(payload) {
    return payload instanceof NativeArrayBuffer || isView(payload) || isArray(payload);
  }

  function run(id, value) {
    bridge.runCallback(id, value);
  }

  function mediaType(response) {
    var type = response.headers.get('Content-Type') || '';
    return type.split(';')[0].trim().toLowerCase();
  }

  function readAnswer(response) {
    var type = mediaType(response);
    if (type === 'application/json') return response.json();
    if (type === 'text/plain') return response.text();
    return response.arrayBuffer();
  }

  function sendByFetch(message) {
    var payload = message.payload;
    var bytes = isBytes(payload);
    var body;
    if (!bytes) body = stringify(payload === undefined ? {} : payload);
    else if (isArray(payload)) body = new NativeUint8Array(payload);
    else body = payload;
    var headers = { __proto__: null };
    headers['Content-Type'] = bytes ? 'application/octet-stream' : 'application/json';
    headers[CALLBACK_HEADER] = '' + message.callbackId;
    headers[ERROR_HEADER] = '' + message.errorId;
    headers[KEY_HEADER] = KEY;
    var init = { __proto__: null, method: 'POST', headers: headers, body: body };
    nativeFetch(ENDPOINT + encodeComponent(message.command), init).then(
      function (response) {
        var ok = response.headers.get(OUTCOME_HEADER) === 'ok';
        readAnswer(response).then(
          function (value) {
            run(ok ? message.callbackId : message.errorId, value);
          },
          function (error) {
            run(message.errorId, '' + error);
          });
      },
      function (error) {
        if (!messagePathOnly) {
          messagePathOnly = true;
          warn('Vantrel: the ipc scheme is not reachable from this page (' + error +
               '); bridge calls go through the ipc message handler from now on.');
        }
        sendByMessage(message, true);
      });
  }

  // JSON has no bytes: they travel as an array of numbers.
  function jsonPayload(payload) {
    if (payload instanceof NativeArrayBuffer) return arrayFrom(new NativeUint8Array(payload));
    if (isView(payload)) {
      return arrayFrom(new NativeUint8Array(payload.buffer, payload.byteOffset, payload.byteLength));
    }
    return payload;
  }

  function sendByMessage(message, firstPathBlocked) {
    var options = { __proto__: null };
    var given = message.options;
    if (given !== null && typeof given === 'object') {
      var names = keysOf(given);
      for (var i = 0; i < names.length; i++) options[names[i]] = given[names[i]];
    }
    options.firstPathBlocked = firstPathBlocked;
    post(stringify({
      __proto__: null,
      command: message.command,
      callbackId: message.callbackId,
      errorId: message.errorId,
      payload: jsonPayload(message.payload),
      options: options,
      key: KEY,
    }));
  }

  Object.defineProperty(bridge, 'transport', {
    value: function transport(message) {
      if (messagePathOnly) sendByMessage(message, true);
      else sendByFetch(message);
    },
    enumerable: false,
  });
})();

// Shared by the call pages: runs each command through the bridge's call function and reports how each
// promise settled, with the exact value it settled with.
//
// Which path carried the answers: the shell answers a call that came through the message handler by
// calling a page function that decodes the answer with JSON.parse, whereas the ipc scheme's answers are
// read from the response. Counting JSON.parse calls on answer texts tells the two apart.
var messageAnswers = 0;
var pageParse = JSON.parse;
JSON.parse = function (text) {
  if (typeof text === "string" && text.indexOf("\"Command ") === 0) messageAnswers++;
  return pageParse.apply(this, arguments);
};

window.callCommands = function (reportKey) {
  var bridge = window.__VANTREL_BRIDGE__;
  var names = ["app_name", "", "odd name/?#%&+=\"'<>\\", "n\u00e4me \u2014 \u6f22\u5b57 \ud83d\ude00",
               "x".repeat(4000), "print", "fetch_stored_answer"];
  var outcomes = names.map(function (name) {
    return bridge.call(name, { some: "payload" }).then(
      function (value) { return { command: name, fulfilled: true, type: typeof value, value: value }; },
      function (error) { return { command: name, fulfilled: false, type: typeof error, value: error }; });
  });
  // Bytes go the other body way; their refusal must be the same.
  outcomes.push(bridge.call("image_from_bytes", new Uint8Array([1, 2, 3])).then(
    function (value) { return { command: "image_from_bytes", fulfilled: true, type: typeof value, value: value }; },
    function (error) { return { command: "image_from_bytes", fulfilled: false, type: typeof error, value: error }; }));
  Promise.all(outcomes).then(function (results) {
    report(reportKey, { results: results, messageAnswers: messageAnswers });
  });
};

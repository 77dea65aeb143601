// Tells the test what the page observed: report(key, value) POSTs {key, value} to the test server, which
// the test waits on. keepalive lets a report sent just before a navigation still arrive. Reports sent in
// quick succession travel on connections of their own and may arrive out of order, so each carries this
// document's id and its number in the document; the server puts them back in the order they were sent.
(function () {
  var documentId = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var sent = 0;
  window.report = function (key, value) {
    sent += 1;
    return fetch("/__report", {
      method: "POST",
      keepalive: true,
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ key: key, value: value === undefined ? null : value, document: documentId,
                             sequence: sent }),
    });
  };
})();

// Tells the test what the page observed: report(key, value) POSTs {key, value} to the test server, which
// the test waits on. keepalive lets a report sent just before a navigation still arrive.
window.report = function (key, value) {
  return fetch("/__report", {
    method: "POST",
    keepalive: true,
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ key: key, value: value === undefined ? null : value }),
  });
};

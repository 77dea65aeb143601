// Shared by the navigation pages: a token that lives as long as this document's script state, and the
// positions of every [id] target so the test can click them where a user would.
window.pageToken = String(Math.random()).slice(2);
window.reportPage = function (key) {
  var targets = {};
  document.querySelectorAll("[id]").forEach(function (el) {
    var r = el.getBoundingClientRect();
    targets[el.id] = [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  });
  report(key, { token: window.pageToken, host: location.host, innerHeight: window.innerHeight,
                targets: targets });
};
// A user-visible proof that the page is still the same document: the token, on request.
document.addEventListener("click", function (event) {
  if (event.target.id === "ping") report("ping", window.pageToken);
});

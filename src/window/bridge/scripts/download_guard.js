// Download guard (WebKitGTK): the engine's navigation action carries no mark for a link with a "download"
// attribute, so this script tells the shell about such a link just before its navigation is asked for,
// and the shell cancels that navigation without consulting the navigation policy.
//
// It runs in a script world of its own: the page cannot see it, remove its listeners or reach its
// message handler. Its capture listener on the window is registered before any page script exists, so
// it hears every click and middle click that reaches the document, whatever the page does afterwards.
(function () {
  'use strict';
  var handler = window.webkit.messageHandlers.vantrelDownloadGuard;
  var post = handler.postMessage.bind(handler);
  var HTML = 'http://www.w3.org/1999/xhtml';

  function downloadLink(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node.nodeType !== 1 || node.namespaceURI !== HTML) continue;
      if ((node.localName === 'a' || node.localName === 'area') && node.hasAttribute('href')) {
        return node.hasAttribute('download') ? node : null;
      }
    }
    return null;
  }

  function onActivate(event) {
    var link = downloadLink(event);
    if (!link) return;
    // The link's navigation is asked for during this click's default action, after this message and
    // before the timer below fires, so the mark covers exactly that navigation.
    post(link.href);
    setTimeout(function () {
      post('');
    }, 0);
  }

  window.addEventListener('click', onActivate, true);
  window.addEventListener('auxclick', onActivate, true);
})();

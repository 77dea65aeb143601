// Editing focus (WebKitGTK): the engine's spell checker loads its dictionaries into the shell's own process
// as soon as spell checking is switched on, and a dashboard that is only read never needs them. This
// script tells the shell once per document, when an element the user can type into first gets the focus,
// and the shell switches spell checking on from then on, before the first key reaches the element.
//
// It runs in a script world of its own, in every frame: the page cannot see it or its message handler,
// and its capture listener on the window is there before any page script runs.
(function () {
  'use strict';
  var handler = window.webkit.messageHandlers.vantrelEditingFocus;
  // Input types whose text the engine checks; the others hold no words (numbers, dates, secrets).
  var TEXT_INPUTS = { '': true, text: true, search: true, email: true, url: true, tel: true };

  function typedInto(node) {
    if (!node || node.nodeType !== 1) return false;
    if (node.isContentEditable) return true;
    if (node.localName === 'textarea') return true;
    if (node.localName === 'input') {
      var type = (node.getAttribute('type') || '').toLowerCase();
      return TEXT_INPUTS.hasOwnProperty(type) || node.type === 'text';
    }
    return false;
  }

  function onFocus(event) {
    // The first node of the path: a field inside a shadow root is reported as its host at the window.
    var path = event.composedPath();
    if (!typedInto(path.length ? path[0] : event.target)) return;
    window.removeEventListener('focusin', onFocus, true);
    try {
      handler.postMessage('');
    } catch (e) {
      // The shell no longer listens: spell checking is on already.
    }
  }

  window.addEventListener('focusin', onFocus, true);
})();

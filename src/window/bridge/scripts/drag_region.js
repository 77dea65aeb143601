// Drag regions: elements marked with data-vantrel-drag-region take the left-button presses meant to move
// the window. The handler listens on window in the capture phase and is added before any page script
// runs, so it sees a press before every listener of the page and can keep it from them.
(function () {
  'use strict';
  var ATTRIBUTE = 'data-vantrel-drag-region';
  var bridge = window.__VANTREL_BRIDGE__;
  var NativeHTMLElement = HTMLElement;
  var CLICKABLE_TAGS = ['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'];
  var CLICKABLE_ROLES = ['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'];

  function isClickable(element) {
    if (CLICKABLE_TAGS.indexOf(element.tagName) >= 0) return true;
    var editable = element.getAttribute('contenteditable');
    if (editable !== null && editable !== 'false') return true;
    var tabIndex = element.getAttribute('tabindex');
    if (tabIndex !== null && tabIndex !== '-1') return true;
    var role = element.getAttribute('role');
    return role !== null && CLICKABLE_ROLES.indexOf(role) >= 0;
  }

  // Walks the event's path from the target upwards. "deep" marks a whole subtree; "" and "true" mark
  // only the element itself; "false", or a clickable element that is not marked, stops the walk.
  function inDragRegion(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var element = path[i];
      if (!(element instanceof NativeHTMLElement)) continue;
      var value = element.getAttribute(ATTRIBUTE);
      if (value === null) {
        if (isClickable(element)) return false;
        continue;
      }
      if (value === 'false') return false;
      if (value === 'deep') return true;
      if (value === '' || value === 'true') return element === event.target;
    }
    return false;
  }

  function ignoreRefusal() {}

  var doubleClickAt = null;

  window.addEventListener('mousedown', function (event) {
    if (event.button !== 0 || !inDragRegion(event)) return;
    if (event.detail === 1) {
      event.preventDefault();
      event.stopImmediatePropagation();
      bridge.call('start_dragging').catch(ignoreRefusal);
    } else if (event.detail === 2) {
      doubleClickAt = { x: event.clientX, y: event.clientY };
    }
  }, true);

  window.addEventListener('mouseup', function (event) {
    if (event.button !== 0 || event.detail !== 2 || doubleClickAt === null) return;
    var at = doubleClickAt;
    doubleClickAt = null;
    if (event.clientX === at.x && event.clientY === at.y && inDragRegion(event)) {
      bridge.call('toggle_maximize').catch(ignoreRefusal);
    }
  }, true);
})();

// The mouse's back and forward buttons, which the shell keeps from the engine: dispatches the synthetic
// "mousedown" or "mouseup" on the element under the pointer and, for a "mouseup" whose default the page
// did not prevent, moves back or forward in the page's history (a navigation like any other).
//
// Runs as the body of a function called with the named arguments: type ("mousedown" or "mouseup"),
// button (3 back, 4 forward), buttons, detail, x, y, screenX, screenY, ctrlKey, altKey, shiftKey, metaKey
// (the modifier flags as booleans or as 0 and 1, whichever the engine can pass).
const event = new MouseEvent(type, {
  bubbles: true,
  cancelable: true,
  composed: true,
  view: window,
  detail: detail,
  screenX: screenX,
  screenY: screenY,
  clientX: x,
  clientY: y,
  ctrlKey: Boolean(ctrlKey),
  altKey: Boolean(altKey),
  shiftKey: Boolean(shiftKey),
  metaKey: Boolean(metaKey),
  button: button,
  buttons: buttons,
});
// The pointer position in every coordinate the event offers, as the native event had it.
Object.defineProperties(event, {
  x: { value: x },
  y: { value: y },
  layerX: { value: x },
  layerY: { value: y },
  pageX: { value: x },
  pageY: { value: y },
});
const target = document.elementFromPoint(x, y) || document.documentElement || document;
const proceed = target.dispatchEvent(event);
if (type === "mouseup" && proceed) {
  if (button === 3) history.back();
  else if (button === 4) history.forward();
}

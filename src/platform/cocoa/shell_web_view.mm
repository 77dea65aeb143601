// The shell's WKWebView. File drags are claimed and never reach the page; the
// back and forward mouse buttons (AppKit's numbers 3 and 4) become synthetic
// page events instead of the engine's own handling.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include "window/extra_mouse_button.hpp"
#include "window/navigation/context_menu_entries.hpp"

namespace {

// AppKit numbers the pressed buttons left, right, middle, back, forward from
// bit 0 up.
int page_buttons(NSUInteger pressed) {
  vantrel::HeldButtons held;
  held.primary = (pressed & (NSUInteger{1} << 0)) != 0;
  held.secondary = (pressed & (NSUInteger{1} << 1)) != 0;
  held.auxiliary = (pressed & (NSUInteger{1} << 2)) != 0;
  held.back = (pressed & (NSUInteger{1} << 3)) != 0;
  held.forward = (pressed & (NSUInteger{1} << 4)) != 0;
  return vantrel::page_buttons_mask(held);
}

// The engine's context-menu entries that lead nowhere in this window (a second
// window, a saved file, the inspector), by the identifier WebKit gives each
// item. Those identifiers are WebKit's own strings, not SDK constants; the
// core's rule names them.
// In doubt (the rule failed), the entry goes.
bool leads_nowhere(NSUserInterfaceItemIdentifier _Nullable identifier) {
  if (!identifier)
    return false;
  try {
    return vantrel::leaves_context_menu(vantrel::platform::cocoa::to_std_string(identifier));
  } catch (...) {
    return true;
  }
}

}  // namespace

@implementation VantrelWebView {
  id<WKNavigationDelegate> _ownedNavigationDelegate;
  id<WKUIDelegate> _ownedUIDelegate;
}

- (void)attachNavigationDelegate:(id<WKNavigationDelegate>)navigationDelegate
                      UIDelegate:(id<WKUIDelegate>)UIDelegate {
  _ownedNavigationDelegate = navigationDelegate;
  _ownedUIDelegate = UIDelegate;
  [self setNavigationDelegate:navigationDelegate];
  [self setUIDelegate:UIDelegate];
}

// The context menu keeps Open Link (the policy decides it), copying, editing
// and spelling suggestions; separators left doubled or at an end go too.
- (void)willOpenMenu:(NSMenu*)menu withEvent:(NSEvent*)event {
  for (NSMenuItem* item in [[menu itemArray] copy]) {
    if (leads_nowhere([item identifier]))
      [menu removeItem:item];
  }
  bool previousWasSeparator = true;
  for (NSMenuItem* item in [[menu itemArray] copy]) {
    if ([item isSeparatorItem] && previousWasSeparator) {
      [menu removeItem:item];
      continue;
    }
    previousWasSeparator = [item isSeparatorItem];
  }
  NSMenuItem* last = [[menu itemArray] lastObject];
  if (last && [last isSeparatorItem])
    [menu removeItem:last];
  [super willOpenMenu:menu withEvent:event];
}

// The click that activates an inactive window only activates it.
- (BOOL)acceptsFirstMouse:(nullable NSEvent*)event {
  (void)event;
  return NO;
}

// File drags: always claimed with a copy cursor, never passed to the engine, so
// nothing is dropped into the page and a dropped file is neither opened nor
// loaded.
- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)sender {
  (void)sender;
  return NSDragOperationCopy;
}

- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)sender {
  (void)sender;
  return NSDragOperationCopy;
}

- (void)draggingExited:(nullable id<NSDraggingInfo>)sender {
  (void)sender;
}

- (BOOL)performDragOperation:(id<NSDraggingInfo>)sender {
  (void)sender;
  return YES;
}

- (void)otherMouseDown:(NSEvent*)event {
  if (![self dispatchHistoryButton:event type:@"mousedown"])
    [super otherMouseDown:event];
}

- (void)otherMouseUp:(NSEvent*)event {
  if (![self dispatchHistoryButton:event type:@"mouseup"])
    [super otherMouseUp:event];
}

// Runs the embedded dispatch script for buttons 3 and 4; the values travel as
// arguments, never as text pasted into the script. Returns NO for other
// buttons.
- (BOOL)dispatchHistoryButton:(NSEvent*)event type:(NSString*)type {
  NSInteger button = [event buttonNumber];
  if (button != vantrel::kBackButton && button != vantrel::kForwardButton)
    return NO;
  NSPoint point = [self convertPoint:[event locationInWindow] fromView:nil];
  if (![self isFlipped])
    point.y = [self bounds].size.height - point.y;  // the page's origin is top left
  // screenX/screenY: the core turns AppKit's bottom-up geometry into the
  // top-down position the page expects, from the primary screen's top edge.
  NSRect frame = [[self window] frame];
  NSScreen* primary = [[NSScreen screens] firstObject];
  NSRect primary_frame = primary ? [primary frame] : NSZeroRect;
  NSPoint in_window = [event locationInWindow];
  vantrel::ScreenPoint screen = vantrel::top_down_screen_position(
      {in_window.x, in_window.y}, {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height},
      {primary_frame.origin.x, primary_frame.origin.y, primary_frame.size.width, primary_frame.size.height});
  NSEventModifierFlags flags = [event modifierFlags];
  NSDictionary<NSString*, id>* arguments = @{
    @"type" : type,
    @"button" : @(button),
    @"buttons" : @(page_buttons([NSEvent pressedMouseButtons])),
    @"detail" : @([event clickCount]),
    @"x" : @(point.x),
    @"y" : @(point.y),
    @"screenX" : @(screen.x),
    @"screenY" : @(screen.y),
    @"ctrlKey" : @((flags & NSEventModifierFlagControl) != 0),
    @"altKey" : @((flags & NSEventModifierFlagOption) != 0),
    @"shiftKey" : @((flags & NSEventModifierFlagShift) != 0),
    @"metaKey" : @((flags & NSEventModifierFlagCommand) != 0),
  };
  [self callAsyncJavaScript:vantrel::platform::cocoa::to_ns_string(vantrel::extra_mouse_button_script())
                  arguments:arguments
                    inFrame:nil
             inContentWorld:[WKContentWorld pageWorld]
          completionHandler:nil];
  return YES;
}

@end

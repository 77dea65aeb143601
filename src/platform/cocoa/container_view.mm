// The window's content view. A key press that the web view did not handle
// travels up the responder chain to here; offering it to the main menu keeps
// the menu bar's shortcuts working while the page has focus, and an Escape the
// page left alone dismisses the notice.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

@implementation VantrelContainerView

- (void)keyDown:(NSEvent*)event {
  if ([[NSApp mainMenu] performKeyEquivalent:event])
    return;
  if ([[event charactersIgnoringModifiers] isEqualToString:@"\x1b"] &&
      vantrel::platform::cocoa::dismiss_notice([self window]))
    return;
  [super keyDown:event];
}

@end

// A selector that AppKit does not have: under ARC an unknown method is an error.
#import <AppKit/AppKit.h>

void activate() { [NSApp activateIgnoringOtherApp:YES]; }

// -[NSApplication activate] exists from macOS 14.0; the minimum is 12.0, so it needs an @available guard.
#import <AppKit/AppKit.h>

void bring_to_front(NSApplication* app) { [app activate]; }

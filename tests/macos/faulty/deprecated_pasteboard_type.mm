// A pasteboard type deprecated since macOS 10.14: an error under -Werror with the SDK's own marks.
#import <AppKit/AppKit.h>

void accept_files(NSWindow* window) { [window registerForDraggedTypes:@[ NSFilenamesPboardType ]]; }

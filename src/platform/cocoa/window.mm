// Native windows on AppKit. The close button only asks the core
// (windowShouldClose: answers NO); the core then calls close_window, which
// releases the window and reports it destroyed.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <map>
#include <string>
#include <utility>

@interface VantrelWindowDelegate : NSObject <NSWindowDelegate>
- (instancetype)initWithLabel:(std::string)label;
@end

@implementation VantrelWindowDelegate {
  std::string _label;
}

- (instancetype)initWithLabel:(std::string)label {
  if ((self = [super init]))
    _label = std::move(label);
  return self;
}

- (BOOL)windowShouldClose:(NSWindow*)sender {
  (void)sender;
  vantrel::platform::cocoa::notify_core(
      [self] { vantrel::platform::cocoa::loop_handler().window_close_requested(_label); });
  return NO;
}

@end

namespace vantrel::platform {
namespace cocoa {
namespace {

struct WindowRecord {
  NSWindow* window;  // the shell's strong reference: the window is not released
                     // when closed
  VantrelWindowDelegate* delegate;
  std::string label;
};

std::map<WindowId, WindowRecord> g_windows;
WindowId g_next_id = 1;

constexpr NSWindowStyleMask kStyle = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                     NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskResizable |
                                     NSWindowStyleMaskFullSizeContentView;

}  // namespace

NSWindow* _Nullable window_for_id(WindowId id) {
  auto it = g_windows.find(id);
  return it == g_windows.end() ? nil : it->second.window;
}

}  // namespace cocoa

Result<WindowId> create_window(const WindowSettings& settings) {
  cocoa::require_main_thread("create_window");
  NSRect content = NSMakeRect(0, 0, settings.content_size.width, settings.content_size.height);
  NSWindow* window = [[NSWindow alloc] initWithContentRect:content
                                                 styleMask:cocoa::kStyle
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
  if (!window)
    return make_error("Runtime", "failed to create window");
  VantrelWindowDelegate* delegate = [[VantrelWindowDelegate alloc] initWithLabel:settings.label];
  [window setDelegate:delegate];

  [window setReleasedWhenClosed:NO];
  [window setTitle:cocoa::to_ns_string(settings.title)];
  [window setAcceptsMouseMovedEvents:YES];
  // The window has no tabbing identifier; AppKit would otherwise offer to merge
  // windows into tabs.
  [NSWindow setAllowsAutomaticWindowTabbing:NO];
  [window center];
  [window setContentView:[[NSView alloc] initWithFrame:content]];
  // setMinSize: limits the frame; the minimum is given for the content. With
  // the full-size content view the difference is zero, but it is computed
  // rather than assumed.
  NSRect frame = [window frame];
  NSRect inner = [window contentRectForFrameRect:frame];
  [window setMinSize:NSMakeSize(settings.min_size.width + (frame.size.width - inner.size.width),
                                settings.min_size.height + (frame.size.height - inner.size.height))];
  // File URLs are what a file drag carries (NSFilenamesPboardType, the older
  // list of paths, is deprecated); the web view claims every drag either way.
  [window registerForDraggedTypes:@[ NSPasteboardTypeFileURL ]];
  // No appearance is set: the window follows the system's light or dark
  // appearance.
  (void)[window effectiveAppearance];
  [window setCollectionBehavior:[window collectionBehavior] & ~NSWindowCollectionBehaviorCanJoinAllSpaces];
  [window makeKeyAndOrderFront:nil];

  WindowId id = cocoa::g_next_id++;
  cocoa::g_windows[id] = cocoa::WindowRecord{window, delegate, settings.label};
  return id;
}

void close_window(WindowId id) {
  cocoa::require_main_thread("close_window");
  auto it = cocoa::g_windows.find(id);
  if (it == cocoa::g_windows.end())
    return;
  NSWindow* window = it->second.window;
  std::string label = std::move(it->second.label);
  cocoa::g_windows.erase(it);
  // close (not performClose:) skips windowShouldClose:; the last strong
  // reference goes with `window`.
  [window setDelegate:nil];
  [window orderOut:nil];
  [window close];
  cocoa::loop_handler().window_destroyed(label);
}

}  // namespace vantrel::platform

// The web view of a window: configuration, delegates, page bridge and first
// load, in that order, so that the first navigation already passes through the
// core's hook.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <string>

namespace vantrel::platform {
namespace cocoa {
namespace {

// A private scheme that cannot be registered is reported by WebKit as an
// exception.
Result<WKWebViewConfiguration*> make_configuration(const WebViewSettings& settings) {
  WKWebViewConfiguration* configuration = [[WKWebViewConfiguration alloc] init];
  // The persistent store of the application: a sign-in survives a restart.
  [configuration setWebsiteDataStore:[WKWebsiteDataStore defaultDataStore]];
  @try {
    register_page_bridge_schemes(configuration, settings);
  } @catch (NSException* exception) {
    NSString* reason = [exception reason];
    return make_error("Runtime", to_std_string(reason ? reason : [exception name]));
  }
  // Picture in picture has no declared preference on macOS; WebKit takes it by
  // key. Should a WebKit no longer know the key, that costs the feature, not
  // the launch. (No respondsToSelector: test: the key may be served without a
  // setter of that name.)
  @
  try {
    [[configuration preferences] setValue:@YES forKey:@"allowsPictureInPictureMediaPlayback"];
  } @catch (NSException* exception) {
    (void)exception;
  }
  [configuration setMediaTypesRequiringUserActionForPlayback:WKAudiovisualMediaTypeNone];
  return configuration;
}

// Spelling is checked as the user types, as in the system's own text fields.
// WKWebView has no setter for it: WebKit reads the user default
// WebContinuousSpellCheckingEnabled when it makes its first web view, and
// keeps the user's choice from Edit > Spelling and Grammar there. Registered
// defaults give way to anything the user has set, so a user who turned it off
// keeps it off.
void check_spelling_while_typing_by_default() {
  [[NSUserDefaults standardUserDefaults] registerDefaults:@{@"WebContinuousSpellCheckingEnabled" : @YES}];
}

}  // namespace
}  // namespace cocoa

Result<void> create_web_view(WindowId window_id, const WebViewSettings& settings) {
  cocoa::require_main_thread("create_web_view");
  NSWindow* window = cocoa::window_for_id(window_id);
  if (!window)
    return make_error("Runtime", "the window is gone");
  cocoa::check_spelling_while_typing_by_default();
  auto configuration = cocoa::make_configuration(settings);
  if (!configuration)
    return configuration.error();

  VantrelWebView* web_view = [[VantrelWebView alloc] initWithFrame:NSZeroRect configuration:*configuration];
  // A link's preview (force click, Look Up) is a web view of WebKit's own, with no navigation delegate: the
  // page it shows would pass no navigation rule. Without it, a force click does nothing.
  [web_view setAllowsLinkPreview:NO];
  [web_view setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
  [web_view setAllowsBackForwardNavigationGestures:NO];
  [[[web_view configuration] preferences] setTabFocusesLinks:YES];

  cocoa::attach_page_bridge_messages(web_view, settings);
  [web_view attachNavigationDelegate:[[VantrelNavigationDelegate alloc] initWithSettings:settings]
                          UIDelegate:[[VantrelUIDelegate alloc] initWithSettings:settings]];
  if ([window respondsToSelector:@selector(setTitlebarSeparatorStyle:)]) {
    [window setTitlebarSeparatorStyle:NSTitlebarSeparatorStyleNone];
  }
  cocoa::add_page_bridge_scripts(web_view, settings);
  cocoa::attach_notifications(web_view, settings);

  NSURL* start = [NSURL URLWithString:cocoa::to_ns_string(settings.start_url)];
  if (!start)
    return make_error("Runtime", "the start address is not a URL that the web view accepts");
  NSMutableURLRequest* request = [NSMutableURLRequest requestWithURL:start];
  [request setHTTPMethod:@"GET"];
  [web_view loadRequest:request];

  VantrelContainerView* container = [[VantrelContainerView alloc] initWithFrame:[[window contentView] frame]];
  [container setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
  [container addSubview:web_view];
  // Autoresizing keeps margins, so the empty frame has to fill the container
  // once to follow it from then on.
  [web_view setFrame:[container bounds]];
  [window setContentView:container];
  [window makeFirstResponder:web_view];

  if (@available(macOS 14.0, *)) {
    [NSApp activate];
  } else {
    [NSApp activateIgnoringOtherApps:YES];
  }
  return {};
}

}  // namespace vantrel::platform

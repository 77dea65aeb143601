// The application delegate. Each notification becomes one LoopHandler call and
// the core's answer goes back to AppKit. applicationShouldTerminate: is
// deliberately absent: Quit terminates at once. Every core call goes through
// notify_core, so nothing the core throws unwinds into AppKit.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <optional>
#include <string>
#include <vector>

using vantrel::platform::cocoa::loop_handler;
using vantrel::platform::cocoa::notify_core;
using vantrel::platform::cocoa::to_std_string;

@implementation VantrelAppDelegate

- (void)applicationWillFinishLaunching:(NSNotification*)notification {
  (void)notification;
  // Before launch finishes, or a click on a notification that started the application would be lost.
  vantrel::platform::cocoa::install_notification_delegate();
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  (void)notification;
  notify_core([] {
    vantrel::platform::cocoa::mark_launched();
    loop_handler().did_finish_launching();
  });
}

- (void)applicationWillTerminate:(NSNotification*)notification {
  (void)notification;
  notify_core([] { loop_handler().will_terminate(); });
}

- (void)application:(NSApplication*)application openURLs:(NSArray<NSURL*>*)urls {
  (void)application;
  notify_core([urls] {
    std::vector<std::string> texts;
    for (NSURL* url in urls) {
      if (NSString* text = [url absoluteString])
        texts.push_back(to_std_string(text));
    }
    loop_handler().open_urls(texts);
  });
}

- (BOOL)application:(NSApplication*)application willContinueUserActivityWithType:(NSString*)userActivityType {
  (void)application;
  return notify_core([userActivityType] {
    return loop_handler().will_continue_user_activity(to_std_string(userActivityType));
  });
}

- (BOOL)application:(NSApplication*)application
    continueUserActivity:(NSUserActivity*)userActivity
      restorationHandler:(void (^)(NSArray<id<NSUserActivityRestoring>>*))restorationHandler {
  (void)application;
  (void)restorationHandler;  // nothing is restored
  return notify_core([userActivity] {
    std::optional<std::string> web_page_url;
    if (NSString* text = [[userActivity webpageURL] absoluteString])
      web_page_url = to_std_string(text);
    return loop_handler().continue_user_activity(to_std_string([userActivity activityType]), web_page_url);
  });
}

- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)flag {
  (void)sender;
  return notify_core([flag] { return loop_handler().reopen(flag); });
}

- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app {
  (void)app;
  return YES;
}

@end

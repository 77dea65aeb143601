// The page's notifications and badge on macOS. WKWebView offers no notification API to a page, so the top
// document gets the shell's script (the one the Linux build runs and tests), whose messages go to the
// core's NotificationCenter; what the centre decides goes to UNUserNotificationCenter and the Dock tile.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#import <UserNotifications/UserNotifications.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "url/url.hpp"
#include "window/notifications/notification_center.hpp"

using vantrel::platform::cocoa::to_ns_string;
using vantrel::platform::cocoa::to_std_string;

@class VantrelNotificationHandler;

namespace {

NSString* const kCategory = @"vantrel.page";

// The handler of the window's web view, which the system's delegate hands clicks and dismissals to.
__weak VantrelNotificationHandler* g_handler = nil;

// The system keeps delivered notifications across launches, and the centre's ids start over with each
// launch: a fresh prefix per launch keeps a new notification from replacing an old one of the same id, and
// a click on an old one from reaching the new one.
NSString* launch_prefix() {
  static NSString* const prefix = [NSString stringWithFormat:@"vantrel-%@-", [[NSUUID UUID] UUIDString]];
  return prefix;
}

// Runs a call into the core's centre from a callback of the system, WebKit or a queued block: whatever it
// throws is dropped there, as an answer the centre refused would be, and unwinds into none of them.
template <typename Call>
void tell_center(Call&& call) {
  try {
    call();
  } catch (...) {
  }
}

// UNUserNotificationCenter raises an exception in a process without a bundle identifier (a bare binary):
// such a process shows nothing.
UNUserNotificationCenter* notification_center() {
  if (![[NSBundle mainBundle] bundleIdentifier])
    return nil;
  return [UNUserNotificationCenter currentNotificationCenter];
}

std::string origin_of(const std::string& address) {
  auto parsed = vantrel::url::parse(address);
  return parsed ? parsed->origin() : std::string();
}

}  // namespace

// The outlet of the core's centre, and the message handler of the top document's script. WebKit's user
// content controller keeps it; it holds the web view weakly.
@interface VantrelNotificationHandler : NSObject <WKScriptMessageHandler>
- (instancetype)initWithWebView:(WKWebView*)webView
                       settings:(const vantrel::platform::WebViewSettings&)settings;
- (void)installScripts;
- (void)responded:(NSString*)identifier clicked:(BOOL)clicked;
- (void)documentCommitted;
@end

namespace {

class CocoaOutlet final : public vantrel::window::NotificationOutlet {
 public:
  explicit CocoaOutlet(VantrelNotificationHandler* handler) : handler_(handler) {}

  void show(const vantrel::window::SystemNotification& notification) override;
  void withdraw(std::uint64_t id) override;
  void ask_permission(std::function<void(bool)> answer) override;
  void show_badge(const vantrel::window::Badge& badge) override {
    std::string label = vantrel::window::badge_label(badge);
    [[NSApp dockTile] setBadgeLabel:label.empty() ? nil : to_ns_string(label)];
  }
  void deliver(const std::string& message) override;
  void wake_after(std::chrono::milliseconds delay) override;
  void script_changed() override { [handler_ installScripts]; }

  std::shared_ptr<vantrel::window::NotificationCenter> center;
  std::map<std::uint64_t, std::string> identifiers;  // the centre's id -> the request identifier

 private:
  __weak VantrelNotificationHandler* handler_;
};

}  // namespace

@interface VantrelNotificationHandler ()
- (CocoaOutlet*)outlet;
- (WKWebView*)webView;
- (void)checkSystemPermission;
@end

@implementation VantrelNotificationHandler {
  __weak WKWebView* _webView;
  vantrel::platform::WebViewSettings _settings;
  std::unique_ptr<CocoaOutlet> _outlet;
}

- (instancetype)initWithWebView:(WKWebView*)webView
                       settings:(const vantrel::platform::WebViewSettings&)settings {
  if ((self = [super init])) {
    _webView = webView;
    _settings = settings;
    _outlet = std::make_unique<CocoaOutlet>(self);
    _outlet->center = settings.notifications;
  }
  return self;
}

- (CocoaOutlet*)outlet {
  return _outlet.get();
}

- (WKWebView*)webView {
  return _webView;
}

// WebKit removes user scripts only all at once: the page bridge's go back in first, in their order.
- (void)installScripts {
  WKWebView* webView = _webView;
  if (!webView)
    return;
  auto source = _outlet->center->script();
  if (!source)
    return;
  WKUserContentController* content = [[webView configuration] userContentController];
  [content removeAllUserScripts];
  vantrel::platform::cocoa::add_page_bridge_scripts(webView, _settings);
  [content addUserScript:[[WKUserScript alloc] initWithSource:to_ns_string(*source)
                                                injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                             forMainFrameOnly:YES]];
}

- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message {
  (void)userContentController;
  id body = [message body];
  if (![body isKindOfClass:[NSString class]])
    return;
  // WebKit names the sending frame: only the top document counts, judged by its own origin.
  vantrel::window::NotificationSender sender;
  if (WKFrameInfo* frame = [message frameInfo]) {
    sender.main_frame = [frame isMainFrame] == YES;
    sender.origin = origin_of(vantrel::platform::cocoa::origin_address([frame securityOrigin]));
  } else {
    sender.main_frame = false;
  }
  try {
    _outlet->center->on_message(to_std_string(body), sender);
  } catch (...) {
    // A message the core could not take is dropped, like one it refuses; nothing unwinds into WebKit.
  }
}

- (void)responded:(NSString*)identifier clicked:(BOOL)clicked {
  std::string wanted = to_std_string(identifier);
  for (const auto& [id, name] : _outlet->identifiers) {
    if (name != wanted)
      continue;
    std::uint64_t ours = id;
    if (clicked) {
      if (@available(macOS 14.0, *)) {
        [NSApp activate];
      } else {
        [NSApp activateIgnoringOtherApps:YES];
      }
      [[_webView window] makeKeyAndOrderFront:nil];
      _outlet->center->on_clicked(ours);
    }
    _outlet->identifiers.erase(ours);
    _outlet->center->on_closed(ours);
    return;
  }
}

- (void)documentCommitted {
  WKWebView* webView = _webView;
  std::string address = webView ? to_std_string([[webView URL] absoluteString]) : std::string();
  tell_center([&] { _outlet->center->on_new_document(address); });
}

- (void)checkSystemPermission {
  UNUserNotificationCenter* center = notification_center();
  if (!center)
    return;
  __weak VantrelNotificationHandler* weakSelf = self;
  [center getNotificationSettingsWithCompletionHandler:^(UNNotificationSettings* settings) {
    // Turned off in System Settings: every origin reads "denied" until it is turned on again.
    bool allowed = [settings authorizationStatus] != UNAuthorizationStatusDenied;
    dispatch_async(dispatch_get_main_queue(), ^{
      if (VantrelNotificationHandler* handler = weakSelf)
        tell_center([&] { handler.outlet->center->set_system_permission(allowed); });
    });
  }];
}

- (void)applicationDidBecomeActive:(NSNotification*)notification {
  (void)notification;
  [self checkSystemPermission];
}

- (void)applicationWillTerminate:(NSNotification*)notification {
  (void)notification;
  tell_center([&] { _outlet->center->shutdown(); });
}

@end

namespace {

void CocoaOutlet::show(const vantrel::window::SystemNotification& notification) {
  UNUserNotificationCenter* system = notification_center();
  std::uint64_t id = notification.id;
  if (!system) {
    center->on_failed(id, "the program has no bundle identifier");
    return;
  }
  // The same tag keeps the request identifier, so the system replaces the notification in place.
  std::string identifier = to_std_string(launch_prefix()) + std::to_string(id);
  if (notification.replaces) {
    if (auto found = identifiers.find(*notification.replaces); found != identifiers.end()) {
      identifier = found->second;
      identifiers.erase(found);
    }
  }
  identifiers[id] = identifier;
  UNMutableNotificationContent* content = [[UNMutableNotificationContent alloc] init];
  [content setTitle:to_ns_string(notification.title)];
  [content setBody:to_ns_string(notification.body)];
  [content setCategoryIdentifier:kCategory];
  if (!notification.silent)
    [content setSound:[UNNotificationSound defaultSound]];
  UNNotificationRequest* request = [UNNotificationRequest requestWithIdentifier:to_ns_string(identifier)
                                                                        content:content
                                                                        trigger:nil];
  __weak VantrelNotificationHandler* handler = handler_;
  [system addNotificationRequest:request
           withCompletionHandler:^(NSError* error) {
             std::string reason = error ? to_std_string([error localizedDescription]) : std::string();
             dispatch_async(dispatch_get_main_queue(), ^{
               VantrelNotificationHandler* strong = handler;
               if (!strong)
                 return;
               tell_center([&] {
                 if (reason.empty())
                   strong.outlet->center->on_shown(id);
                 else
                   strong.outlet->center->on_failed(id, reason);
               });
             });
           }];
}

void CocoaOutlet::withdraw(std::uint64_t id) {
  auto found = identifiers.find(id);
  if (found == identifiers.end())
    return;
  NSArray<NSString*>* names = @[ to_ns_string(found->second) ];
  identifiers.erase(found);
  UNUserNotificationCenter* system = notification_center();
  [system removePendingNotificationRequestsWithIdentifiers:names];
  [system removeDeliveredNotificationsWithIdentifiers:names];
}

void CocoaOutlet::ask_permission(std::function<void(bool)> answer) {
  UNUserNotificationCenter* system = notification_center();
  if (!system) {
    answer(false);
    return;
  }
  // Badge with alert: without it macOS suppresses the Dock tile's label for this application.
  auto shared = std::make_shared<std::function<void(bool)>>(std::move(answer));
  [system requestAuthorizationWithOptions:UNAuthorizationOptionAlert | UNAuthorizationOptionSound |
                                          UNAuthorizationOptionBadge
                        completionHandler:^(BOOL granted, NSError* _Nullable error) {
                          (void)error;
                          bool yes = granted == YES;
                          dispatch_async(dispatch_get_main_queue(), ^{
                            tell_center([&] { (*shared)(yes); });
                          });
                        }];
}

void CocoaOutlet::deliver(const std::string& message) {
  WKWebView* webView = [handler_ webView];
  if (!webView)
    return;
  // The message reaches the page as a JSON argument of the fixed function: no text of it becomes script.
  NSData* json = [NSJSONSerialization dataWithJSONObject:@[ to_ns_string(message) ] options:0 error:nil];
  NSString* arguments = json ? [[NSString alloc] initWithData:json encoding:NSUTF8StringEncoding] : nil;
  if (!arguments)
    return;
  std::string script = "(function (message) {\n" +
                       std::string(vantrel::window::NotificationCenter::deliver_function_body()) +
                       "\n}).apply(null, " + to_std_string(arguments) + ");";
  [webView evaluateJavaScript:to_ns_string(script) completionHandler:nil];
}

void CocoaOutlet::wake_after(std::chrono::milliseconds delay) {
  __weak VantrelNotificationHandler* handler = handler_;
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(delay.count()) * 1000000),
                 dispatch_get_main_queue(), ^{
                   if (VantrelNotificationHandler* strong = handler)
                     tell_center([&] { strong.outlet->center->on_wake(); });
                 });
}

}  // namespace

// The system's delegate: set before launch finishes, so a click that starts the application is not lost.
@interface VantrelNotificationDelegate : NSObject <UNUserNotificationCenterDelegate>
@end

@implementation VantrelNotificationDelegate

// The dashboard decides when to notify: its notifications show while Vantrel is in front too.
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:(void (^)(UNNotificationPresentationOptions))completionHandler {
  (void)center;
  (void)notification;
  completionHandler(UNNotificationPresentationOptionBanner | UNNotificationPresentationOptionList |
                    UNNotificationPresentationOptionSound);
}

// The system names no thread for this call: the window, the application and the centre's ids are touched on
// the main queue only, and the system hears that the response was handled once that is done.
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
    didReceiveNotificationResponse:(UNNotificationResponse*)response
             withCompletionHandler:(void (^)(void))completionHandler {
  (void)center;
  NSString* action = [response actionIdentifier];
  NSString* identifier = [[[response notification] request] identifier];
  BOOL clicked = [action isEqualToString:UNNotificationDefaultActionIdentifier];
  BOOL dismissed = [action isEqualToString:UNNotificationDismissActionIdentifier];
  dispatch_async(dispatch_get_main_queue(), ^{
    if (clicked || dismissed) {
      try {
        [g_handler responded:identifier clicked:clicked];
      } catch (...) {
        // Nothing unwinds into the queue.
      }
    }
    completionHandler();
  });
}

@end

namespace vantrel::platform::cocoa {

void install_notification_delegate() {
  static VantrelNotificationDelegate* delegate = [[VantrelNotificationDelegate alloc] init];
  UNUserNotificationCenter* center = notification_center();
  if (!center)
    return;
  [center setDelegate:delegate];
  // A dismissal is reported only for a category that asks for it; the page learns of it as "close".
  UNNotificationCategory* category =
      [UNNotificationCategory categoryWithIdentifier:kCategory
                                             actions:@[]
                                   intentIdentifiers:@[]
                                             options:UNNotificationCategoryOptionCustomDismissAction];
  [center setNotificationCategories:[NSSet setWithObject:category]];
}

void attach_notifications(WKWebView* web_view, const WebViewSettings& settings) {
  if (!settings.notifications)
    return;
  VantrelNotificationHandler* handler = [[VantrelNotificationHandler alloc] initWithWebView:web_view
                                                                                   settings:settings];
  g_handler = handler;
  // The answers are kept beside the application's other data, so the next start knows them before the
  // page runs.
  NSArray<NSURL*>* support = [[NSFileManager defaultManager] URLsForDirectory:NSApplicationSupportDirectory
                                                                    inDomains:NSUserDomainMask];
  std::string path;
  if (NSURL* base = [support firstObject]) {
    NSURL* folder = [base URLByAppendingPathComponent:to_ns_string(settings.data_store_name) isDirectory:YES];
    [[NSFileManager defaultManager] createDirectoryAtURL:folder
                             withIntermediateDirectories:YES
                                              attributes:nil
                                                   error:nil];
    path = to_std_string([[folder URLByAppendingPathComponent:@"notification-permissions"] path]);
  }
  settings.notifications->attach(
      handler.outlet, path.empty() ? window::PermissionStore() : window::PermissionStore::open(path));
  [[[web_view configuration] userContentController]
      addScriptMessageHandler:handler
                         name:to_ns_string(window::kNotificationHandlerName)];
  [handler installScripts];
  NSNotificationCenter* events = [NSNotificationCenter defaultCenter];
  [events addObserver:handler
             selector:@selector(applicationDidBecomeActive:)
                 name:NSApplicationDidBecomeActiveNotification
               object:nil];
  [events addObserver:handler
             selector:@selector(applicationWillTerminate:)
                 name:NSApplicationWillTerminateNotification
               object:nil];
  [handler checkSystemPermission];
}

void notifications_document_committed() {
  [g_handler documentCommitted];
}

}  // namespace vantrel::platform::cocoa

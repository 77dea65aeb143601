// Internal to the Cocoa backend: the seams between its files. Objective-C++
// only (included by .mm files).
#pragma once

#if !__has_feature(objc_arc)
#error "The Cocoa backend is built with ARC (-fobjc-arc)."
#endif

#import <AppKit/AppKit.h>
#import <WebKit/WebKit.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/fatal.hpp"
#include "platform/application.hpp"
#include "platform/web_view.hpp"
#include "platform/window.hpp"

namespace vantrel {
class QuestionQueue;
}

#pragma clang assume_nonnull begin

namespace vantrel::platform::cocoa {

// The core's handler, set by create_event_loop.
LoopHandler& loop_handler();

// Runs a core call made inside a notification that AppKit sends (to the
// application delegate, or a window's question whether it may close). Nothing
// may unwind through AppKit, and such a failure cannot be passed back: a throw
// is reported and the process aborts.
template <typename Call>
auto notify_core(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (...) {
    fatal_abort("an AppKit notification failed with " + current_exception_text());
  }
}

// Lets loop passes run from now on and schedules the first; called inside the
// launch notification.
void mark_launched();

// Stops the process with a clear message when a UI call comes from another
// thread.
void require_main_thread(const char* what);

// The window of a given id, or nil once it is closed.
NSWindow* _Nullable window_for_id(WindowId id);

// UTF-8 text <-> NSString. Text that is not valid UTF-8 becomes the empty
// string.
NSString* to_ns_string(std::string_view text);
std::string to_std_string(NSString* _Nullable text);

// A security origin as an address the core can parse: scheme, host (bracketed
// when it is IPv6), a port when WebKit reports one other than the scheme's
// default (0), and "/". An opaque origin gives a text that names no host.
std::string origin_address(WKSecurityOrigin* origin);

// The page bridge: private schemes on the configuration (may throw an
// Objective-C exception, which the caller turns into an error), then the
// message handler and user scripts once the web view exists.
void register_page_bridge_schemes(WKWebViewConfiguration* configuration, const WebViewSettings& settings);
void attach_page_bridge_messages(WKWebView* web_view, const WebViewSettings& settings);
void add_page_bridge_scripts(WKWebView* web_view, const WebViewSettings& settings);

// Closes the notice the window shows, as its Dismiss button would; false when
// it shows none.
bool dismiss_notice(NSWindow* _Nullable window);
// The page's notifications and badge: the system's delegate, set before launch finishes; the script and
// message handler of the web view; the top document's next document.
void install_notification_delegate();
void attach_notifications(WKWebView* web_view, const WebViewSettings& settings);
void notifications_document_committed();

// The kernel's routing socket, non-blocking and closed on exec, or -1 when it cannot be opened.
int open_routing_socket();
// Reads every message waiting on the routing socket `fd`; true when one of them is a change of network
// that may have made a server reachable.
bool drain_routing_socket(int fd);

}  // namespace vantrel::platform::cocoa

// The application object: routes Command key-ups to the key window.
@interface VantrelApplication : NSApplication
@end

// The application delegate: turns AppKit's notifications into LoopHandler
// calls.
@interface VantrelAppDelegate : NSResponder <NSApplicationDelegate>
@end

// The navigation delegate: every navigation decision goes to
// WebViewSettings::decide_navigation. It holds the questions its web view's
// challenges ask the user (the core's queue): one sheet at a time on the
// window, all of them answered when that window closes.
@interface VantrelNavigationDelegate : NSObject <WKNavigationDelegate>
- (instancetype)initWithSettings:(const vantrel::platform::WebViewSettings&)settings;
// The window goes (a sign-in pop-up closing): its sheet ends and every
// question still held gets its safe answer.
- (void)endQuestions;
@end

// Brings the page back after its content process ended, how and when the
// core's policy says (WebViewSettings::recover_after_crash).
@interface VantrelCrashReloader : NSObject
- (instancetype)initWithSettings:(const vantrel::platform::WebViewSettings&)settings;
// The web view committed a load: from now on there is a page to reload, and a
// recovery that waits is no longer wanted.
- (void)pageCommitted;
- (void)contentProcessTerminated:(WKWebView*)webView;
@end

// Shows the core's built-in page in place of a failed main-frame load and loads
// the address again on the core's pacing.
@interface VantrelLoadRecovery : NSObject
- (instancetype)initWithRecovery:(std::shared_ptr<vantrel::LoadRecovery>)recovery;
- (void)navigation:(WKNavigation*)navigation failedInWebView:(WKWebView*)webView withError:(NSError*)error;
// Told, for each main-frame navigation, whether a server answered it (an HTTP
// response shown): what tells a dashboard page from the built-in page.
- (void)mainFrameAnsweredByServer:(bool)answered;
- (void)navigation:(WKNavigation*)navigation committedInWebView:(WKWebView*)webView;
// Told of every main-frame navigation that starts: one that is not the built-in
// page or its retry ends the waiting.
- (void)navigation:(WKNavigation*)navigation startedInWebView:(WKWebView*)webView;
// Asked for each navigation action: YES when it is the built-in page's "Back to
// the Dashboard" and the history can go back, which it then does; the action is
// to be cancelled.
- (BOOL)takesBackToDashboard:(WKNavigationAction*)action inWebView:(WKWebView*)webView;
@end

// Answers the web view's authentication challenges (passwords of servers and proxies in a sheet on the
// window that asked, Kerberos and server trust by the system), decided by the core for
// WebViewSettings::credential_scope.
@interface VantrelAuthentication : NSObject
// The sheets wait their turn on `questions`, the queue of the window.
- (instancetype)initWithScope:(const vantrel::CredentialScope&)scope
                    questions:(std::shared_ptr<vantrel::QuestionQueue>)questions;
- (void)webView:(WKWebView*)webView
    didReceiveAuthenticationChallenge:(NSURLAuthenticationChallenge*)challenge
                    completionHandler:(void (^)(NSURLSessionAuthChallengeDisposition,
                                                NSURLCredential* _Nullable))completionHandler;
@end

// The user-interface delegate: media capture, file inputs, new windows.
@interface VantrelUIDelegate : NSObject <WKUIDelegate>
- (instancetype)initWithSettings:(const vantrel::platform::WebViewSettings&)settings;
// The main frame committed another document (told by the navigation delegate).
- (void)mainFrameCommitted;
@end

// The sign-in pop-ups of a main web view (sign_in/sign_in_popup.mm), asked by its
// user-interface delegate for every new window the page wants: at most one
// pop-up, in a titled window of its own in front of the main window.
@interface VantrelSignInPopups : NSObject <WKUIDelegate>
- (instancetype)initWithSettings:(const vantrel::platform::WebViewSettings&)settings;
// The pop-up's web view, made with exactly `configuration`, or nil (the core
// sent what gets no window to the browser or the notice).
- (nullable WKWebView*)createPopupFrom:(WKWebView*)opener
                     withConfiguration:(WKWebViewConfiguration*)configuration
                   forNavigationAction:(WKNavigationAction*)navigationAction
                        windowFeatures:(WKWindowFeatures*)windowFeatures;
// The opener committed another document: the page that opened the pop-up is gone.
- (void)openerLeftDocument;
// The pop-up's window while one is open (the window that asks, for a sheet of its own), or nil.
- (nullable NSWindow*)popupWindow;
@end

// The web view: claims file drags and turns the back/forward mouse buttons into
// page events. It holds its navigation and user-interface delegates, which
// WebKit references only weakly.
@interface VantrelWebView : WKWebView
- (void)attachNavigationDelegate:(id<WKNavigationDelegate>)navigationDelegate
                      UIDelegate:(id<WKUIDelegate>)UIDelegate;
@end

// The window's content view: offers the keys that the web view leaves unhandled
// to the main menu.
@interface VantrelContainerView : NSView
@end

#pragma clang assume_nonnull end

// The sign-in pop-up on macOS: WebKit's own related web view, made with
// exactly the configuration it passes (the opener, the web process and the
// website data come with it), in a titled window of its own in front of the
// main window. What opens, where it may go and what its title says is the
// core's (SignInPopups); this file makes the view and its window and closes
// them: on the page's close(), the close button, Command-W or Escape, a new
// document in the main view, the end of the web process, or the main window's
// end.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <memory>
#include <string>

#include "window/sign_in/popup_request.hpp"

using vantrel::platform::cocoa::to_ns_string;
using vantrel::platform::cocoa::to_std_string;

namespace {

vantrel::WindowFeatures features_of(WKWindowFeatures* features) {
  vantrel::WindowFeatures out;
  if (NSNumber* value = [features toolbarsVisibility]) {
    // One visibility for the location bar and the toolbar alike.
    out.location = [value boolValue] == YES;
    out.toolbar = out.location;
  }
  if (NSNumber* value = [features menuBarVisibility])
    out.menubar = [value boolValue] == YES;
  if (NSNumber* value = [features statusBarVisibility])
    out.status = [value boolValue] == YES;
  if (NSNumber* value = [features allowsResizing])
    out.resizable = [value boolValue] == YES;
  if (NSNumber* value = [features width])
    out.width = [value doubleValue];
  if (NSNumber* value = [features height])
    out.height = [value doubleValue];
  return out;
}

vantrel::NewViewOrigin origin_of(WKNavigationAction* action) {
  switch ([action navigationType]) {
    case WKNavigationTypeLinkActivated:
    case WKNavigationTypeFormSubmitted:
    case WKNavigationTypeFormResubmitted:
      return vantrel::NewViewOrigin::LinkOrForm;
    default:
      return vantrel::NewViewOrigin::Script;
  }
}

vantrel::Rect rect_of(NSRect rect) {
  return vantrel::Rect{rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

}  // namespace

// Escape closes the pop-up, as its close button does.
@interface VantrelSignInPopupWindow : NSWindow
@end

@implementation VantrelSignInPopupWindow
- (void)cancelOperation:(id)sender {
  [self performClose:sender];
}

- (void)keyDown:(NSEvent*)event {
  if ([[event charactersIgnoringModifiers] isEqualToString:@"\x1b"]) {
    [self performClose:self];
    return;
  }
  [super keyDown:event];
}
@end

// The pop-up's navigation delegate: the window's delegate with the pop-up's
// rule; each page it shows names the window, and the end of the web process
// closes it (the main window recovers by itself).
@interface VantrelSignInPopupNavigation : VantrelNavigationDelegate
- (instancetype)initWithSettings:(const vantrel::platform::WebViewSettings&)settings
                           popup:(VantrelSignInPopups*)popup;
@end

@interface VantrelSignInPopups () <NSWindowDelegate>
- (void)showAddressOf:(WKWebView*)webView;
- (void)closePopup;
@end

@implementation VantrelSignInPopupNavigation {
  __weak VantrelSignInPopups* _popup;
}

- (instancetype)initWithSettings:(const vantrel::platform::WebViewSettings&)settings
                           popup:(VantrelSignInPopups*)popup {
  if ((self = [super initWithSettings:settings]))
    _popup = popup;
  return self;
}

- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation {
  [super webView:webView didCommitNavigation:navigation];
  [_popup showAddressOf:webView];
}

- (void)webView:(WKWebView*)webView
    didReceiveServerRedirectForProvisionalNavigation:(WKNavigation*)navigation {
  (void)navigation;
  [_popup showAddressOf:webView];
}

- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  (void)webView;
  [_popup closePopup];
}
@end

@implementation VantrelSignInPopups {
  std::shared_ptr<vantrel::SignInPopups> _core;
  std::function<void(vantrel::Refusal, std::string_view)> _reportRefusal;
  // The sign-in sheet and the certificate choice answer the pop-up's challenges by the window's own rules.
  vantrel::CredentialScope _credentialScope;
  std::shared_ptr<vantrel::ClientCertificates> _clientCertificates;
  __weak WKWebView* _opener;
  WKWebView* _view;
  NSWindow* _window;
  VantrelSignInPopupNavigation* _navigation;
  id _openerWindowObserver;
}

- (instancetype)initWithSettings:(const vantrel::platform::WebViewSettings&)settings {
  if ((self = [super init])) {
    _core = settings.sign_in_popups;
    _reportRefusal = settings.report_refusal;
    _credentialScope = settings.credential_scope;
    _clientCertificates = settings.client_certificates;
  }
  return self;
}

- (void)dealloc {
  if (_openerWindowObserver)
    [[NSNotificationCenter defaultCenter] removeObserver:_openerWindowObserver];
}

- (nullable NSWindow*)popupWindow {
  return _window;
}

// The pop-up's own hooks: its navigations by the core's pop-up rule (closing
// it when the core says so), its refusals to the main window's notice, no
// camera or microphone.
- (vantrel::platform::WebViewSettings)popupSettings {
  vantrel::platform::WebViewSettings settings;
  std::weak_ptr<vantrel::SignInPopups> core = _core;
  __weak VantrelSignInPopups* weakSelf = self;
  settings.decide_navigation = [core, weakSelf](std::string_view address) {
    auto popups = core.lock();
    if (!popups)
      return false;
    vantrel::PopupNavigation step = popups->on_popup_navigation(address);
    if (step == vantrel::PopupNavigation::Close) {
      // Once WebKit has its answer.
      dispatch_async(dispatch_get_main_queue(), ^{
        [weakSelf closePopup];
      });
    }
    return step == vantrel::PopupNavigation::Load;
  };
  settings.report_refusal = _reportRefusal;
  settings.credential_scope = _credentialScope;
  settings.client_certificates = _clientCertificates;
  return settings;
}

- (nullable WKWebView*)createPopupFrom:(WKWebView*)opener
                     withConfiguration:(WKWebViewConfiguration*)configuration
                   forNavigationAction:(WKNavigationAction*)navigationAction
                        windowFeatures:(WKWindowFeatures*)windowFeatures {
  NSString* address = [[[navigationAction request] URL] absoluteString];
  if ([address length] == 0)
    address = @"about:blank";
  vantrel::WindowFeatures features = features_of(windowFeatures);
  std::string first_address = to_std_string(address);
  bool open = false;
  try {
    open = _core && _core->on_new_view(
                        {origin_of(navigationAction), vantrel::asks_for_popup(features), first_address});
  } catch (...) {
    open = false;
  }
  if (!open)
    return nil;
  // No page bridge in the pop-up: a content controller of its own carries none
  // of the bridge's scripts or handlers. The configuration stays the one
  // WebKit gave, which is what relates the view to its opener.
  [configuration setUserContentController:[[WKUserContentController alloc] init]];
  WKWebView* view = [[WKWebView alloc] initWithFrame:NSZeroRect configuration:configuration];
  [view setAllowsLinkPreview:NO];  // as the main window's: a preview would pass no navigation rule
  auto settings = [self popupSettings];
  VantrelSignInPopupNavigation* navigation = [[VantrelSignInPopupNavigation alloc] initWithSettings:settings
                                                                                              popup:self];
  // WebKit holds delegates weakly: the pop-up's navigation delegate is kept
  // here, and this object is its user-interface delegate.
  _navigation = navigation;
  [view setNavigationDelegate:navigation];
  [view setUIDelegate:self];
  [view setAllowsBackForwardNavigationGestures:NO];
  _opener = opener;
  _view = view;
  _window = [self windowFor:view over:[opener window] features:features];
  [self showAddressOf:view];
  [_window makeKeyAndOrderFront:nil];
  // WebKit loads the first address itself.
  return view;
}

- (NSWindow*)windowFor:(WKWebView*)view
                  over:(nullable NSWindow*)parent
              features:(const vantrel::WindowFeatures&)f {
  NSScreen* screen = [parent screen] ?: [NSScreen mainScreen];
  NSRect main = parent ? [parent frame] : [screen visibleFrame];
  vantrel::PopupFrame frame = vantrel::popup_frame(f, rect_of(main), rect_of([screen visibleFrame]));
  NSRect content = NSMakeRect(frame.x, frame.y, frame.width, frame.height);
  NSWindowStyleMask style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskResizable |
                            NSWindowStyleMaskMiniaturizable;
  VantrelSignInPopupWindow* window =
      [[VantrelSignInPopupWindow alloc] initWithContentRect:content
                                                  styleMask:style
                                                    backing:NSBackingStoreBuffered
                                                      defer:NO];
  [window setReleasedWhenClosed:NO];
  [window setDelegate:self];
  [window setContentMinSize:NSMakeSize(vantrel::kPopupMinWidth, vantrel::kPopupMinHeight)];
  [view setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
  [window setContentView:view];
  if (parent) {
    [parent addChildWindow:window ordered:NSWindowAbove];
    if (_openerWindowObserver)
      [[NSNotificationCenter defaultCenter] removeObserver:_openerWindowObserver];
    __weak VantrelSignInPopups* weakSelf = self;
    _openerWindowObserver =
        [[NSNotificationCenter defaultCenter] addObserverForName:NSWindowWillCloseNotification
                                                          object:parent
                                                           queue:nil
                                                      usingBlock:^(NSNotification* note) {
                                                        (void)note;
                                                        [weakSelf closePopup];
                                                      }];
  }
  return window;
}

- (void)showAddressOf:(WKWebView*)webView {
  if (webView != _view || !_window)
    return;
  NSString* address = [[webView URL] absoluteString] ?: @"about:blank";
  try {
    [_window setTitle:to_ns_string(vantrel::popup_title(to_std_string(address)))];
  } catch (...) {
  }
}

- (void)closePopup {
  [_window close];
}

- (void)openerLeftDocument {
  [self closePopup];
}

// WKUIDelegate of the pop-up: a further window from it goes through the same
// core (none while this one is open), and close() from its page or its
// opener closes it.
- (nullable WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures {
  return [self createPopupFrom:webView
             withConfiguration:configuration
           forNavigationAction:navigationAction
                windowFeatures:windowFeatures];
}

- (void)webViewDidClose:(WKWebView*)webView {
  if (webView == _view)
    [self closePopup];
}

- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision))decisionHandler {
  (void)webView;
  (void)origin;
  (void)frame;
  (void)type;
  decisionHandler(WKPermissionDecisionDeny);
}

- (void)windowWillClose:(NSNotification*)notification {
  if ([notification object] != _window)
    return;
  NSWindow* window = _window;
  WKWebView* view = _view;
  WKWebView* opener = _opener;
  // A sheet still on the window (a password, a certificate chooser) ends with it, and every question of
  // the pop-up gets its safe answer now: WebKit raises an exception for a completion handler released
  // without a call, and a chooser left open would keep its load waiting.
  [_navigation endQuestions];
  _window = nil;
  _view = nil;
  _navigation = nil;
  try {
    if (_core)
      _core->on_closed();
  } catch (...) {
  }
  [[window parentWindow] removeChildWindow:window];
  // The page's close() and the opener's closed flag follow the view's end; it
  // is let go once AppKit is done with the window.
  dispatch_async(dispatch_get_main_queue(), ^{
    [view setNavigationDelegate:nil];
    [view setUIDelegate:nil];
    [view removeFromSuperview];
    (void)window;
  });
  [[opener window] makeKeyAndOrderFront:nil];
}

@end

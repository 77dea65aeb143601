// The user-interface delegate: camera and microphone, file inputs and new
// windows. It offers no alert, confirm or prompt panels, so those page dialogs
// show nothing.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <functional>
#include <string>

@implementation VantrelUIDelegate {
  std::function<bool(std::string_view)> _allowMediaCapture;
  std::function<void(vantrel::Refusal, std::string_view)> _reportRefusal;
  VantrelSignInPopups* _popups;
}

- (instancetype)initWithSettings:(const vantrel::platform::WebViewSettings&)settings {
  if ((self = [super init])) {
    _allowMediaCapture = settings.allow_media_capture;
    _reportRefusal = settings.report_refusal;
    if (settings.sign_in_popups)
      _popups = [[VantrelSignInPopups alloc] initWithSettings:settings];
  }
  return self;
}

- (void)mainFrameCommitted {
  [_popups openerLeftDocument];
}

- (nullable WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures {
  // WebKit asks here for a script's window.open without asking the navigation
  // delegate first: the core decides both the pop-up and where anything else
  // goes (an outside address to the browser).
  if (_popups) {
    return [_popups createPopupFrom:webView
                  withConfiguration:configuration
                forNavigationAction:navigationAction
                     windowFeatures:windowFeatures];
  }
  // No new windows: the request opens nothing. The core hears of its address
  // and tells the user of one that would have loaded in this window.
  (void)webView;
  (void)configuration;
  (void)windowFeatures;
  NSString* address = [[[navigationAction request] URL] absoluteString];
  try {
    if (_reportRefusal && address)
      _reportRefusal(vantrel::Refusal::NewWindow, vantrel::platform::cocoa::to_std_string(address));
  } catch (...) {
  }
  return nil;
}

- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision))decisionHandler {
  (void)webView;
  (void)frame;
  (void)type;
  // Camera and microphone only for the organisation's own origins; everything
  // else is denied without asking, so an embedded outside page cannot reach
  // them.
  bool grant = false;
  try {
    grant = _allowMediaCapture && _allowMediaCapture(vantrel::platform::cocoa::origin_address(origin));
  } catch (...) {
    grant = false;
  }
  decisionHandler(grant ? WKPermissionDecisionGrant : WKPermissionDecisionDeny);
}

- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* _Nullable))completionHandler {
  (void)webView;
  (void)frame;
  NSOpenPanel* panel = [NSOpenPanel openPanel];
  [panel setCanChooseFiles:YES];
  [panel setAllowsMultipleSelection:[parameters allowsMultipleSelection]];
  [panel setCanChooseDirectories:[parameters allowsDirectories]];
  if ([panel runModal] == NSModalResponseOK) {
    completionHandler([panel URLs]);
  } else {
    completionHandler(nil);
  }
}

@end

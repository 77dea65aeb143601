// The navigation delegate. Each decision handler is called exactly once, before
// the method returns, on every path; the core's hook decides every navigation
// action and nothing else does.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <exception>
#include <functional>
#include <string>

@implementation VantrelNavigationDelegate {
  std::function<bool(std::string_view)> _decide;
  VantrelCrashReloader* _crashReloader;
}

- (instancetype)initWithSettings:(const vantrel::platform::WebViewSettings&)settings {
  if ((self = [super init])) {
    _decide = settings.decide_navigation;
    _crashReloader = [[VantrelCrashReloader alloc] initWithSettings:settings];
  }
  return self;
}

// The core's answer for one address; a failure inside it cancels instead of
// leaving the callback.
- (bool)allowsAddress:(NSString*)address {
  if (!address || !_decide)
    return false;
  try {
    return _decide(vantrel::platform::cocoa::to_std_string(address));
  } catch (const std::exception&) {
    return false;
  }
}

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  (void)webView;
  // A link marked for download goes nowhere: no file, and no hand-off to the
  // browser either.
  if ([navigationAction respondsToSelector:@selector(shouldPerformDownload)] &&
      [navigationAction shouldPerformDownload]) {
    decisionHandler(WKNavigationActionPolicyCancel);
    return;
  }
  bool allow = [self allowsAddress:[[[navigationAction request] URL] absoluteString]];
  decisionHandler(allow ? WKNavigationActionPolicyAllow : WKNavigationActionPolicyCancel);
}

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  (void)webView;
  (void)navigationResponse;
  // Never turned into a download, even when the type cannot be shown.
  decisionHandler(WKNavigationResponsePolicyAllow);
}

- (void)webView:(WKWebView*)webView
     navigationAction:(WKNavigationAction*)navigationAction
    didBecomeDownload:(WKDownload*)download {
  // No download delegate is attached, so nothing is written.
  (void)webView;
  (void)navigationAction;
  (void)download;
}

- (void)webView:(WKWebView*)webView
    navigationResponse:(WKNavigationResponse*)navigationResponse
     didBecomeDownload:(WKDownload*)download {
  (void)webView;
  (void)navigationResponse;
  (void)download;
}

- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation {
  (void)webView;
  (void)navigation;
  [_crashReloader pageCommitted];
}

- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  [_crashReloader contentProcessTerminated:webView];
}

@end

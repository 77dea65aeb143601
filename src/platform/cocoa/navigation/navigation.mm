// The navigation delegate. Each decision handler is called exactly once, before
// the method returns, on every path; the core's hook decides every navigation
// action, the core's response policy every response, and nothing else does.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"
#import "platform/cocoa/sign_in/client_certificate.hpp"

#include <functional>
#include <string>

#include "window/navigation/response_policy.hpp"
#include "window/sign_in/question_queue.hpp"

@implementation VantrelNavigationDelegate {
  std::function<bool(std::string_view)> _decide;
  std::function<void(vantrel::Refusal, std::string_view)> _reportRefusal;
  VantrelCrashReloader* _crashReloader;
  VantrelLoadRecovery* _loadRecovery;
  std::shared_ptr<vantrel::ClientCertificates> _clientCertificates;
  VantrelAuthentication* _authentication;
  // The questions of the web view's window, and that window, whose closing ends them.
  std::shared_ptr<vantrel::QuestionQueue> _questions;
  __weak NSWindow* _questionsWindow;
  id _questionsWindowObserver;
}

- (instancetype)initWithSettings:(const vantrel::platform::WebViewSettings&)settings {
  if ((self = [super init])) {
    _decide = settings.decide_navigation;
    _reportRefusal = settings.report_refusal;
    _clientCertificates = settings.client_certificates;
    _questions = std::make_shared<vantrel::QuestionQueue>();
    _crashReloader = [[VantrelCrashReloader alloc] initWithSettings:settings];
    _authentication = [[VantrelAuthentication alloc] initWithScope:settings.credential_scope
                                                         questions:_questions];
    if (settings.load_recovery)
      _loadRecovery = [[VantrelLoadRecovery alloc] initWithRecovery:settings.load_recovery];
  }
  return self;
}

- (void)dealloc {
  if (_questionsWindowObserver)
    [[NSNotificationCenter defaultCenter] removeObserver:_questionsWindowObserver];
  // What is still held gets its safe answer: WebKit raises an exception for a completion handler released
  // without a call.
  _questions->close();
}

- (void)endQuestions {
  _questions->close();
}

// The window that shows this web view's sheets ends its questions as it closes (the main window, which
// ends the program, as well as a pop-up's).
- (void)endQuestionsWithWindowOf:(WKWebView*)webView {
  NSWindow* window = [webView window];
  if (!window || window == _questionsWindow)
    return;
  if (_questionsWindowObserver)
    [[NSNotificationCenter defaultCenter] removeObserver:_questionsWindowObserver];
  _questionsWindow = window;
  std::weak_ptr<vantrel::QuestionQueue> questions = _questions;
  _questionsWindowObserver =
      [[NSNotificationCenter defaultCenter] addObserverForName:NSWindowWillCloseNotification
                                                        object:window
                                                         queue:nil
                                                    usingBlock:^(NSNotification* note) {
                                                      (void)note;
                                                      if (auto held = questions.lock())
                                                        held->close();
                                                    }];
}

// Tells the core of a file the frame did not show; nothing it throws leaves.
- (void)reportFile:(NSURL*)url {
  NSString* address = [url absoluteString];
  try {
    if (_reportRefusal && address)
      _reportRefusal(vantrel::Refusal::FileResponse, vantrel::platform::cocoa::to_std_string(address));
  } catch (...) {
  }
}

// The core's answer for one address; a failure inside it cancels instead of
// leaving the callback.
- (bool)allowsAddress:(NSString*)address {
  if (!address || !_decide)
    return false;
  try {
    return _decide(vantrel::platform::cocoa::to_std_string(address));
  } catch (...) {
    return false;
  }
}

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  // A link marked for download goes nowhere: no file, and no hand-off to the
  // browser either.
  if ([navigationAction respondsToSelector:@selector(shouldPerformDownload)] &&
      [navigationAction shouldPerformDownload]) {
    decisionHandler(WKNavigationActionPolicyCancel);
    [self reportFile:[[navigationAction request] URL]];
    return;
  }
  // "Back to the Dashboard" on the built-in page goes back in the history when
  // it can.
  if ([_loadRecovery takesBackToDashboard:navigationAction inWebView:webView]) {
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
  // A file (an attachment, or a type the engine cannot show) never replaces the
  // frame's page: cancelled, so the page keeps its state, and never turned into
  // a download either.
  NSString* disposition = nil;
  NSURLResponse* response = [navigationResponse response];
  if ([response isKindOfClass:[NSHTTPURLResponse class]])
    disposition = [(NSHTTPURLResponse*)response valueForHTTPHeaderField:@"Content-Disposition"];
  bool show = false;
  try {
    std::string disposition_text = vantrel::platform::cocoa::to_std_string(disposition);
    vantrel::ResponseFacts facts{disposition_text, [navigationResponse canShowMIMEType] == YES};
    show = vantrel::decide_response(facts) == vantrel::ResponseDecision::Show;
  } catch (...) {
    show = false;  // in doubt, the page stays
  }
  if (show && [navigationResponse isForMainFrame])
    [_loadRecovery mainFrameAnsweredByServer:[response isKindOfClass:[NSHTTPURLResponse class]]];
  decisionHandler(show ? WKNavigationResponsePolicyAllow : WKNavigationResponsePolicyCancel);
  if (!show)
    [self reportFile:[response URL]];
}

- (void)webView:(WKWebView*)webView didStartProvisionalNavigation:(WKNavigation*)navigation {
  [_loadRecovery mainFrameAnsweredByServer:false];
  [_loadRecovery navigation:navigation startedInWebView:webView];
}

- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(WKNavigation*)navigation
                       withError:(NSError*)error {
  [_loadRecovery navigation:navigation failedInWebView:webView withError:error];
}

- (void)webView:(WKWebView*)webView didFailNavigation:(WKNavigation*)navigation withError:(NSError*)error {
  [_loadRecovery navigation:navigation failedInWebView:webView withError:error];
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
  [_crashReloader pageCommitted];
  [_loadRecovery navigation:navigation committedInWebView:webView];
  id ui = [webView UIDelegate];
  // Only the main window's own document counts: a sign-in pop-up's pages have another delegate.
  if ([ui isKindOfClass:[VantrelUIDelegate class]]) {
    [(VantrelUIDelegate*)ui mainFrameCommitted];
    vantrel::platform::cocoa::notifications_document_committed();
  }
}

// A server that asks for a client certificate gets the core's answer; every other challenge goes to the
// sign-in sheet's rules (passwords, proxies), which leave Kerberos and server trust to the system.
- (void)webView:(WKWebView*)webView
    didReceiveAuthenticationChallenge:(NSURLAuthenticationChallenge*)challenge
                    completionHandler:(void (^)(NSURLSessionAuthChallengeDisposition,
                                                NSURLCredential* _Nullable))completionHandler {
  [self endQuestionsWithWindowOf:webView];
  if ([[[challenge protectionSpace] authenticationMethod]
          isEqualToString:NSURLAuthenticationMethodClientCertificate]) {
    vantrel::platform::cocoa::answer_client_certificate_challenge(webView, challenge, _clientCertificates,
                                                                  _questions, completionHandler);
    return;
  }
  [_authentication webView:webView
      didReceiveAuthenticationChallenge:challenge
                      completionHandler:completionHandler];
}

- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  [_crashReloader contentProcessTerminated:webView];
}

@end

// The page bridge on WebKit: the "ipc" and asset schemes, the "ipc" message
// handler and the user scripts. Each request or message becomes one call into
// window::PageBridge and its answer one native answer; nothing here decides
// anything.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "window/bridge/page_bridge.hpp"

using vantrel::platform::cocoa::to_ns_string;
using vantrel::platform::cocoa::to_std_string;
using vantrel::window::PageBridge;

namespace {

enum class SchemeKind { kIpc, kAsset };

// The sender of a script message: the frame that posted it, as WebKit reports
// it. The web view's URL is no substitute: during a load it already names the
// next page while the old one still runs, and it says nothing of frames.
vantrel::window::CallSender message_sender(WKScriptMessage* message) {
  vantrel::window::CallSender sender;
  WKFrameInfo* frame = [message frameInfo];
  if (!frame)
    return sender;
  sender.main_frame = [frame isMainFrame] == YES;
  sender.origin = vantrel::platform::cocoa::origin_address([frame securityOrigin]);
  return sender;
}

// A scheme task names no frame: its Origin header (read by the core) and its
// top document tell whether the top document sent it.
vantrel::window::SchemeRequest scheme_request(NSURLRequest* request) {
  vantrel::window::SchemeRequest out;
  NSString* method = [request HTTPMethod];
  out.method = method ? to_std_string(method) : "GET";
  out.url = to_std_string([[request URL] absoluteString]);
  NSDictionary<NSString*, NSString*>* headers = [request allHTTPHeaderFields];
  for (NSString* name in headers)
    out.headers.push_back({to_std_string(name), to_std_string(headers[name])});
  if (NSData* body = [request HTTPBody]) {
    out.body.assign(static_cast<const char*>([body bytes]), [body length]);
  }
  if (NSURL* top = [request mainDocumentURL])
    out.sender.main_document_url = to_std_string([top absoluteString]);
  return out;
}

void fail(id<WKURLSchemeTask> task, NSInteger code) {
  [task didFailWithError:[NSError errorWithDomain:@"VantrelPageBridge" code:code userInfo:nil]];
}

void finish(id<WKURLSchemeTask> task, const vantrel::window::SchemeResponse& answer) {
  NSMutableDictionary<NSString*, NSString*>* fields = [NSMutableDictionary dictionary];
  for (const auto& header : answer.headers)
    fields[to_ns_string(header.name)] = to_ns_string(header.value);
  NSURL* url = [[task request] URL];
  NSHTTPURLResponse* response = url ? [[NSHTTPURLResponse alloc] initWithURL:url
                                                                  statusCode:answer.status
                                                                 HTTPVersion:@"HTTP/1.1"
                                                                headerFields:fields]
                                    : nil;
  if (!response) {
    fail(task, 1);
    return;
  }
  [task didReceiveResponse:response];
  [task didReceiveData:[NSData dataWithBytes:answer.body.data() length:answer.body.size()]];
  [task didFinish];
}

}  // namespace

// One handler per private scheme. Requests are answered before
// startURLSchemeTask: returns, so a stop can never overtake an answer.
@interface VantrelBridgeSchemeHandler : NSObject <WKURLSchemeHandler>
- (instancetype)initWithBridge:(std::shared_ptr<const PageBridge>)bridge kind:(SchemeKind)kind;
@end

@implementation VantrelBridgeSchemeHandler {
  std::shared_ptr<const PageBridge> _bridge;
  SchemeKind _kind;
}

- (instancetype)initWithBridge:(std::shared_ptr<const PageBridge>)bridge kind:(SchemeKind)kind {
  if ((self = [super init])) {
    _bridge = std::move(bridge);
    _kind = kind;
  }
  return self;
}

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask {
  // A sign-in pop-up shares the configuration and so these handlers: only the
  // window's own web view has a bridge.
  if (![webView isKindOfClass:[VantrelWebView class]]) {
    fail(urlSchemeTask, 3);
    return;
  }
  NSURLRequest* request = [urlSchemeTask request];
  std::optional<vantrel::window::SchemeResponse> answer;
  // No C++ exception may leave this callback: a failure inside the core
  // fails the request instead.
  try {
    if (_kind == SchemeKind::kAsset) {
      answer = _bridge->answer_asset_request(to_std_string([[request URL] absoluteString]));
    } else {
      answer = _bridge->answer_scheme_request(scheme_request(request));
    }
  } catch (...) {
    fail(urlSchemeTask, 2);
    return;
  }
  // A dropped call (a wrong key, an embedded frame) fails like a blocked
  // request: the page reads nothing from it, and no task stays open for a page
  // to pile up.
  if (!answer) {
    fail(urlSchemeTask, 3);
    return;
  }
  finish(urlSchemeTask, *answer);
}

- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask {
  // Every task finished inside start: there is nothing left to cancel.
  (void)webView;
  (void)urlSchemeTask;
}

@end

// The "ipc" message handler. WebKit's user content controller keeps it
// strongly, so it holds the web view weakly; the message itself names the web
// view it came from.
@interface VantrelBridgeMessageHandler : NSObject <WKScriptMessageHandler>
- (instancetype)initWithBridge:(std::shared_ptr<const PageBridge>)bridge;
@end

@implementation VantrelBridgeMessageHandler {
  std::shared_ptr<const PageBridge> _bridge;
}

- (instancetype)initWithBridge:(std::shared_ptr<const PageBridge>)bridge {
  if ((self = [super init]))
    _bridge = std::move(bridge);
  return self;
}

- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message {
  (void)userContentController;
  WKWebView* web_view = [message webView];
  id body = [message body];
  // Only the window's own web view has a bridge: a message from any other (a
  // sign-in pop-up) is dropped like an embedded frame's.
  if (![web_view isKindOfClass:[VantrelWebView class]] || ![body isKindOfClass:[NSString class]])
    return;
  // No C++ exception may leave this callback: a message the core fails on
  // gets no answer, like a message it refuses.
  std::optional<vantrel::window::CallbackRun> run;
  std::string callback_body;
  try {
    run = _bridge->answer_message(to_std_string(body), message_sender(message));
    if (!run)
      return;
    callback_body = std::string(_bridge->callback_function_body());
  } catch (...) {
    return;
  }
  // The answer reaches the page as JSON arguments of the fixed callback
  // function: no answer text is ever pasted into script source.
  NSError* error = nil;
  NSData* json = [NSJSONSerialization dataWithJSONObject:@[ @(run->id), to_ns_string(run->answer_json) ]
                                                 options:0
                                                   error:&error];
  NSString* arguments = json ? [[NSString alloc] initWithData:json encoding:NSUTF8StringEncoding] : nil;
  if (!arguments)
    return;
  std::string script =
      "(function (id, answer) {\n" + callback_body + "\n}).apply(null, " + to_std_string(arguments) + ");";
  // The page may have gone in the meantime; a callback that did not run needs
  // nothing more.
  [web_view evaluateJavaScript:to_ns_string(script) completionHandler:nil];
}

@end

namespace vantrel::platform::cocoa {

void register_page_bridge_schemes(WKWebViewConfiguration* configuration, const WebViewSettings& settings) {
  if (!settings.bridge)
    return;
  [configuration setURLSchemeHandler:[[VantrelBridgeSchemeHandler alloc] initWithBridge:settings.bridge
                                                                                   kind:SchemeKind::kIpc]
                        forURLScheme:to_ns_string(window::kIpcScheme)];
  [configuration setURLSchemeHandler:[[VantrelBridgeSchemeHandler alloc] initWithBridge:settings.bridge
                                                                                   kind:SchemeKind::kAsset]
                        forURLScheme:to_ns_string(window::kAssetScheme)];
}

void attach_page_bridge_messages(WKWebView* web_view, const WebViewSettings& settings) {
  if (!settings.bridge)
    return;
  [[[web_view configuration] userContentController]
      addScriptMessageHandler:[[VantrelBridgeMessageHandler alloc] initWithBridge:settings.bridge]
                         name:to_ns_string(window::kMessageHandlerName)];
}

void add_page_bridge_scripts(WKWebView* web_view, const WebViewSettings& settings) {
  if (!settings.bridge)
    return;
  WKUserContentController* content = [[web_view configuration] userContentController];
  for (const auto& source : settings.bridge->user_scripts()) {
    [content addUserScript:[[WKUserScript alloc] initWithSource:to_ns_string(source)
                                                  injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                               forMainFrameOnly:YES]];
  }
}

}  // namespace vantrel::platform::cocoa

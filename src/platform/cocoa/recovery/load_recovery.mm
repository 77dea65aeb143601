// Failed loads of the main frame: the core's built-in page (LoadRecovery) takes
// the place of the empty window that the web view would leave, and the failed
// address is loaded again on the core's pacing, and sooner when the system's
// network changes (routing_socket.mm). The socket is open only while the
// built-in page waits, so nothing wakes the program while the dashboard is shown.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "window/recovery/load_recovery.hpp"

namespace {

using vantrel::LoadErrorKind;

LoadErrorKind kind_of_url_error(NSInteger code) {
  switch (code) {
    case NSURLErrorCancelled:
      return LoadErrorKind::Cancelled;
    case NSURLErrorNotConnectedToInternet:
    case NSURLErrorInternationalRoamingOff:
    case NSURLErrorDataNotAllowed:
    case NSURLErrorCallIsActive:
      return LoadErrorKind::Offline;
    case NSURLErrorCannotFindHost:
    case NSURLErrorDNSLookupFailed:
      return LoadErrorKind::NameNotResolved;
    case NSURLErrorCannotConnectToHost:
      return LoadErrorKind::ConnectionRefused;
    case NSURLErrorNetworkConnectionLost:
      return LoadErrorKind::ConnectionReset;
    case NSURLErrorTimedOut:
      return LoadErrorKind::TimedOut;
    case NSURLErrorServerCertificateHasBadDate:
    case NSURLErrorServerCertificateUntrusted:
    case NSURLErrorServerCertificateHasUnknownRoot:
    case NSURLErrorServerCertificateNotYetValid:
      return LoadErrorKind::UntrustedCertificate;
    case NSURLErrorClientCertificateRejected:
    case NSURLErrorClientCertificateRequired:
      return LoadErrorKind::ClientCertificateMissing;
    case NSURLErrorSecureConnectionFailed:
      return LoadErrorKind::Tls;
    default:
      return LoadErrorKind::Other;
  }
}

// The engine reports its own cancellations (an ignored response, a policy
// answer, a lost content process, which the crash reload answers) in its own
// domains; the network's errors come in NSURLErrorDomain.
LoadErrorKind kind_of(NSError* error) {
  NSString* domain = [error domain];
  if ([domain isEqualToString:NSURLErrorDomain])
    return kind_of_url_error([error code]);
  if ([domain isEqualToString:@"WebKitErrorDomain"] || [domain isEqualToString:@"WKErrorDomain"])
    return LoadErrorKind::Cancelled;
  return LoadErrorKind::Other;
}

NSString* _Nullable failing_address(NSError* error, WKWebView* webView) {
  NSDictionary* info = [error userInfo];
  id url = info[NSURLErrorFailingURLErrorKey];
  if ([url isKindOfClass:[NSURL class]])
    return [url absoluteString];
  id text = info[NSURLErrorFailingURLStringErrorKey];
  if ([text isKindOfClass:[NSString class]])
    return text;
  return [[webView URL] absoluteString];
}

}  // namespace

@implementation VantrelLoadRecovery {
  std::shared_ptr<vantrel::LoadRecovery> _recovery;
  NSTimer* _timer;
  // The navigations of our own: the built-in page, and the retry on its way.
  // Any other navigation that starts is the user leaving the built-in page.
  WKNavigation* _builtInNavigation;
  WKNavigation* _retryNavigation;
  // Whether the last main-frame document that committed is the built-in page: the web view's current
  // history entry then stands at the failed address.
  bool _builtInShown;
  // Whether the main frame's navigation under way got an HTTP answer. The
  // built-in page has none; every page of the dashboard has one.
  bool _answeredByServer;
  // The routing socket's reader while the built-in page waits; nil otherwise.
  dispatch_source_t _networkWatch;
}

- (instancetype)initWithRecovery:(std::shared_ptr<vantrel::LoadRecovery>)recovery {
  if ((self = [super init]))
    _recovery = std::move(recovery);
  return self;
}

- (void)dealloc {
  [_timer invalidate];
  [self stopNetworkWatch];
}

- (void)startNetworkWatchFor:(WKWebView*)webView {
  if (_networkWatch)
    return;
  int fd = vantrel::platform::cocoa::open_routing_socket();
  if (fd < 0)
    return;  // the timer alone brings the dashboard back
  dispatch_source_t source = dispatch_source_create(DISPATCH_SOURCE_TYPE_READ, static_cast<uintptr_t>(fd), 0,
                                                    dispatch_get_main_queue());
  if (!source) {
    close(fd);
    return;
  }
  __weak WKWebView* weak_view = webView;
  __weak VantrelLoadRecovery* weak_self = self;
  dispatch_source_set_event_handler(source, ^{
    if (!vantrel::platform::cocoa::drain_routing_socket(fd))
      return;
    VantrelLoadRecovery* strong_self = weak_self;
    WKWebView* strong_view = weak_view;
    if (strong_self && strong_view)
      [strong_self networkChangedInWebView:strong_view];
  });
  dispatch_source_set_cancel_handler(source, ^{
    close(fd);
  });
  _networkWatch = source;
  dispatch_resume(source);
}

- (void)stopNetworkWatch {
  if (_networkWatch)
    dispatch_source_cancel(_networkWatch);
  _networkWatch = nil;
}

- (void)stopWaiting {
  [_timer invalidate];
  _timer = nil;
  [self stopNetworkWatch];
}

// The timer and the routing socket exist exactly while the core says that a
// retry is due or under way.
- (void)followCore {
  bool waits = false;
  try {
    waits = _recovery->waits();
  } catch (...) {
  }
  if (!waits)
    [self stopWaiting];
}

- (void)networkChangedInWebView:(WKWebView*)webView {
  std::optional<std::chrono::milliseconds> delay;
  try {
    delay = _recovery->on_network_changed();
  } catch (...) {
    return;  // the timer still brings the dashboard back
  }
  if (delay)
    [self scheduleRetryIn:*delay webView:webView];
}

// A reload or a new load, as the core says: a reload keeps a retry that fails
// again in the built-in page's own history entry, so going back leaves the
// page in one step however often it was tried.
- (void)retryInWebView:(WKWebView*)webView {
  std::string shown;
  if (_builtInShown)
    shown = vantrel::platform::cocoa::to_std_string([[webView URL] absoluteString]);
  vantrel::RetryLoad load;
  try {
    load = _recovery->on_retry_started(shown);
  } catch (...) {
    return;  // left as it is: "Try again" still works
  }
  if (load.how == vantrel::RetryLoad::How::kReload) {
    _retryNavigation = [webView reload];
  } else {
    NSURL* url = [NSURL URLWithString:vantrel::platform::cocoa::to_ns_string(load.url)];
    _retryNavigation = url ? [webView loadRequest:[NSURLRequest requestWithURL:url]] : nil;
  }
  if (!_retryNavigation) {
    // Nothing started, so nothing will report back: the retry counts as
    // cancelled rather than leaving the wait under way for ever.
    try {
      _recovery->on_load_failed(vantrel::LoadErrorKind::Cancelled, "");
    } catch (...) {
    }
    [self followCore];
  }
}

- (void)scheduleRetryIn:(std::chrono::milliseconds)delay webView:(WKWebView*)webView {
  [_timer invalidate];
  // Neither the web view nor this object is kept alive by the wait.
  __weak WKWebView* weak_view = webView;
  __weak VantrelLoadRecovery* weak_self = self;
  _timer = [NSTimer scheduledTimerWithTimeInterval:static_cast<double>(delay.count()) / 1000.0
                                           repeats:NO
                                             block:^(NSTimer* timer) {
                                               (void)timer;
                                               VantrelLoadRecovery* strong_self = weak_self;
                                               WKWebView* strong_view = weak_view;
                                               if (!strong_self || !strong_view)
                                                 return;
                                               strong_self->_timer = nil;
                                               // Also when the built-in page has not
                                               // arrived: a navigation hook that cancelled
                                               // it reports nothing, and the retry's own
                                               // outcome decides what comes next.
                                               [strong_self retryInWebView:strong_view];
                                             }];
}

- (void)navigation:(WKNavigation*)navigation failedInWebView:(WKWebView*)webView withError:(NSError*)error {
  if (_builtInNavigation && navigation == _builtInNavigation) {
    // The built-in page itself did not arrive; the timer still runs.
    _builtInNavigation = nil;
    return;
  }
  if (navigation == _retryNavigation)
    _retryNavigation = nil;
  NSString* address = failing_address(error, webView);
  std::optional<vantrel::UnreachablePage> page;
  try {
    page = _recovery->on_load_failed(kind_of(error), vantrel::platform::cocoa::to_std_string(address));
  } catch (...) {
    return;  // nothing better to show than what is there
  }
  if (!page) {
    [self followCore];  // a retry that ended cancelled stops the waiting
    return;
  }
  NSURL* base = [NSURL URLWithString:vantrel::platform::cocoa::to_ns_string(page->failed_url)];
  if (!base) {
    [self followCore];
    return;
  }
  // The page is the content of the address that failed, as the engine's own
  // error pages are: it is reachable from no link, and the navigation policy
  // sees that address.
  _builtInNavigation = [webView loadHTMLString:vantrel::platform::cocoa::to_ns_string(page->html)
                                       baseURL:base];
  if (!page->retry_in) {
    [self stopWaiting];  // only "Try again" loads it again
    return;
  }
  [self scheduleRetryIn:*page->retry_in webView:webView];
  [self startNetworkWatchFor:webView];
}

- (void)mainFrameAnsweredByServer:(bool)answered {
  _answeredByServer = answered;
}

// Any navigation but ours leaves the built-in page: back or forward (from the
// engine's cache too), "Back to the Dashboard", a link, a new load. Nothing
// loads the failed address behind the user's back after that.
- (void)userLeft {
  try {
    _recovery->on_left();
  } catch (...) {
  }
  _builtInNavigation = nil;
  _retryNavigation = nil;
  [self stopWaiting];
}

- (void)navigation:(WKNavigation*)navigation startedInWebView:(WKWebView*)webView {
  (void)webView;
  if (navigation && (navigation == _builtInNavigation || navigation == _retryNavigation))
    return;
  [self userLeft];
}

- (void)navigation:(WKNavigation*)navigation committedInWebView:(WKWebView*)webView {
  (void)webView;
  bool answered = _answeredByServer;
  _answeredByServer = false;
  _builtInShown = navigation && navigation == _builtInNavigation;
  if (_builtInShown) {
    _builtInNavigation = nil;
    return;
  }
  if (!answered) {
    // Neither ours nor a server's answer: a page restored from the engine's
    // back/forward cache, say. The built-in page is gone either way.
    [self userLeft];
    return;
  }
  // The server answered: the dashboard is back, and nothing waits any more.
  try {
    _recovery->on_page_shown();
  } catch (...) {
  }
  _retryNavigation = nil;
  [self stopWaiting];
}

- (BOOL)takesBackToDashboard:(WKNavigationAction*)action inWebView:(WKWebView*)webView {
  if ([action navigationType] != WKNavigationTypeLinkActivated || ![[action targetFrame] isMainFrame])
    return NO;
  bool back = false;
  try {
    back = _recovery->goes_back_instead(
        vantrel::platform::cocoa::to_std_string([[[action request] URL] absoluteString]),
        [webView canGoBack] == YES);
  } catch (...) {
    return NO;  // the link then loads the start address
  }
  if (!back)
    return NO;
  // Not from inside the engine's policy question: once it has its answer.
  __weak WKWebView* weak_view = webView;
  dispatch_async(dispatch_get_main_queue(), ^{
    WKWebView* strong_view = weak_view;
    if ([strong_view canGoBack])
      [strong_view goBack];
  });
  return YES;
}

@end

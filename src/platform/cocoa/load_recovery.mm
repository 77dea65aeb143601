// Failed loads of the main frame: the core's built-in page (LoadRecovery) takes
// the place of the empty window that the web view would leave, and the failed
// address is loaded again on the core's pacing, and sooner when the system's
// network changes: the kernel's routing socket reports interfaces coming up or
// going down, addresses and routes changing. The socket is open only while the
// built-in page waits, so nothing wakes the program while the dashboard is shown.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <fcntl.h>
#include <net/route.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "window/load_recovery.hpp"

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
    case NSURLErrorSecureConnectionFailed:
    case NSURLErrorClientCertificateRejected:
    case NSURLErrorClientCertificateRequired:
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

// Whether a routing-socket message says that the way to a server may have
// changed. The routes the kernel clones for each neighbour come and go all the
// time without any change of network, so they do not count.
bool is_network_change(const rt_msghdr& message) {
  switch (message.rtm_type) {
    case RTM_IFINFO:
    case RTM_NEWADDR:
    case RTM_DELADDR:
      return true;
    case RTM_ADD:
    case RTM_DELETE:
    case RTM_CHANGE:
      return (message.rtm_flags & (RTF_LLINFO | RTF_WASCLONED)) == 0;
    default:
      return false;
  }
}

// Reads every message waiting on the routing socket; true when one of them is a
// change of network.
bool drain_routing_socket(int fd) {
  bool changed = false;
  alignas(rt_msghdr) char buffer[2048];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0)
      return changed;
    if (static_cast<size_t>(n) >= sizeof(rt_msghdr)) {
      rt_msghdr header;
      std::memcpy(&header, buffer, sizeof header);
      changed = changed || is_network_change(header);
    }
  }
}

}  // namespace

@implementation VantrelLoadRecovery {
  std::shared_ptr<vantrel::LoadRecovery> _recovery;
  NSString* _retryAddress;
  NSTimer* _timer;
  // The navigation that shows the built-in page: its commit is not the arrival
  // of a dashboard page.
  WKNavigation* _builtInNavigation;
  bool _retryWhenShown;
  // Whether the main frame's navigation under way got an HTTP answer. The
  // built-in page has none, however it comes back (a reload after a lost
  // content process too); every page of the dashboard has one.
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
  int fd = socket(PF_ROUTE, SOCK_RAW, AF_UNSPEC);
  if (fd < 0)
    return;  // the timer alone brings the dashboard back
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    close(fd);
    return;
  }
  dispatch_source_t source = dispatch_source_create(DISPATCH_SOURCE_TYPE_READ, static_cast<uintptr_t>(fd), 0,
                                                    dispatch_get_main_queue());
  if (!source) {
    close(fd);
    return;
  }
  __weak WKWebView* weak_view = webView;
  __weak VantrelLoadRecovery* weak_self = self;
  dispatch_source_set_event_handler(source, ^{
    if (!drain_routing_socket(fd))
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

- (void)networkChangedInWebView:(WKWebView*)webView {
  std::optional<std::chrono::milliseconds> delay;
  try {
    delay = _recovery->on_network_changed();
  } catch (const std::exception&) {
    return;  // the timer still brings the dashboard back
  }
  if (delay)
    [self scheduleRetryIn:*delay webView:webView];
}

- (void)retryInWebView:(WKWebView*)webView {
  NSURL* url = _retryAddress ? [NSURL URLWithString:_retryAddress] : nil;
  if (!url)
    return;
  _recovery->on_retry_started();
  [webView loadRequest:[NSURLRequest requestWithURL:url]];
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
                                               if (strong_self->_builtInNavigation) {
                                                 strong_self->_retryWhenShown = true;
                                               } else {
                                                 [strong_self retryInWebView:strong_view];
                                               }
                                             }];
}

- (void)navigation:(WKNavigation*)navigation failedInWebView:(WKWebView*)webView withError:(NSError*)error {
  if (_builtInNavigation && navigation == _builtInNavigation) {
    // The built-in page itself did not arrive: a retry waiting for it goes
    // ahead, and its outcome decides what comes next.
    _builtInNavigation = nil;
    if (_retryWhenShown) {
      _retryWhenShown = false;
      [self retryInWebView:webView];
    }
    return;
  }
  NSString* address = failing_address(error, webView);
  std::optional<vantrel::UnreachablePage> page;
  try {
    page = _recovery->on_load_failed(kind_of(error), vantrel::platform::cocoa::to_std_string(address));
  } catch (const std::exception&) {
    return;  // nothing better to show than what is there
  }
  if (!page)
    return;
  NSURL* base = [NSURL URLWithString:vantrel::platform::cocoa::to_ns_string(page->failed_url)];
  NSURL* retry = [NSURL URLWithString:vantrel::platform::cocoa::to_ns_string(page->retry_url)];
  if (!base || !retry)
    return;
  _retryAddress = [retry absoluteString];
  _retryWhenShown = false;
  // The page is the content of the address that failed, as the engine's own
  // error pages are: it is reachable from no link, and the navigation policy
  // sees that address.
  _builtInNavigation = [webView loadHTMLString:vantrel::platform::cocoa::to_ns_string(page->html)
                                       baseURL:base];
  [self scheduleRetryIn:page->retry_in webView:webView];
  [self startNetworkWatchFor:webView];
}

- (void)mainFrameAnsweredByServer:(bool)answered {
  _answeredByServer = answered;
}

- (void)navigation:(WKNavigation*)navigation committedInWebView:(WKWebView*)webView {
  (void)navigation;
  bool builtIn = !_answeredByServer;
  _answeredByServer = false;
  _builtInNavigation = nil;
  if (builtIn) {
    if (_retryWhenShown) {
      _retryWhenShown = false;
      [self retryInWebView:webView];
    }
    return;
  }
  // The server answered: the dashboard is back, and nothing waits any more.
  _recovery->on_page_shown();
  [_timer invalidate];
  _timer = nil;
  [self stopNetworkWatch];
}

@end

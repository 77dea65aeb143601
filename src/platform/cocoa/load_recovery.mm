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
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "window/load_recovery.hpp"
#include "window/network_change.hpp"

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

template <typename Header>
Header read_header(const char* message, size_t length) {
  // A message may end before the tail of its header (the interface statistics, say): what is missing
  // stays zero, and only what was read is used.
  Header header{};
  std::memcpy(&header, message, std::min(length, sizeof header));
  return header;
}

std::string interface_name(unsigned index) {
  char name[IF_NAMESIZE] = {};
  if (index == 0 || !if_indextoname(index, name))
    return {};
  return name;
}

// The destination of a route message is its first address when there is one: the default route has the
// unspecified address there.
bool has_default_destination(const rt_msghdr& header, const char* message, size_t length) {
  if ((header.rtm_addrs & RTA_DST) == 0 || length < sizeof header + sizeof(sockaddr))
    return false;
  sockaddr address;
  std::memcpy(&address, message + sizeof header, sizeof address);
  if (address.sa_family == AF_INET && length >= sizeof header + sizeof(sockaddr_in)) {
    sockaddr_in v4;
    std::memcpy(&v4, message + sizeof header, sizeof v4);
    return v4.sin_addr.s_addr == INADDR_ANY;
  }
  if (address.sa_family == AF_INET6 && length >= sizeof header + sizeof(sockaddr_in6)) {
    sockaddr_in6 v6;
    std::memcpy(&v6, message + sizeof header, sizeof v6);
    return IN6_IS_ADDR_UNSPECIFIED(&v6.sin6_addr);
  }
  return false;
}

// Whether one routing-socket message says that the way to a server may have changed. The message types
// have headers of their own sizes (an address message is much shorter than a route message); all of
// them start with the length, the version and the type.
bool is_network_change_message(const char* message, size_t length) {
  constexpr size_t kCommon = offsetof(rt_msghdr, rtm_type) + sizeof(rt_msghdr::rtm_type);
  if (length < kCommon)
    return false;
  auto common = read_header<rt_msghdr>(message, kCommon);
  if (common.rtm_version != RTM_VERSION)
    return false;
  vantrel::RoutingMessage facts;
  std::string name;
  switch (common.rtm_type) {
    case RTM_IFINFO: {
      if (length < offsetof(if_msghdr, ifm_index) + sizeof(if_msghdr::ifm_index))
        return false;
      name = interface_name(read_header<if_msghdr>(message, length).ifm_index);
      facts.type = vantrel::RoutingMessage::Type::InterfaceInfo;
      break;
    }
    case RTM_NEWADDR:
    case RTM_DELADDR: {
      if (length < sizeof(ifa_msghdr))
        return false;
      name = interface_name(read_header<ifa_msghdr>(message, length).ifam_index);
      facts.type = common.rtm_type == RTM_NEWADDR ? vantrel::RoutingMessage::Type::AddressAdded
                                                  : vantrel::RoutingMessage::Type::AddressRemoved;
      break;
    }
    case RTM_ADD:
    case RTM_DELETE:
    case RTM_CHANGE: {
      if (length < sizeof(rt_msghdr))
        return false;
      rt_msghdr header = read_header<rt_msghdr>(message, length);
      name = interface_name(header.rtm_index);
      facts.type = common.rtm_type == RTM_ADD      ? vantrel::RoutingMessage::Type::RouteAdded
                   : common.rtm_type == RTM_DELETE ? vantrel::RoutingMessage::Type::RouteRemoved
                                                   : vantrel::RoutingMessage::Type::RouteChanged;
      facts.default_route = has_default_destination(header, message, length);
      facts.per_neighbour = (header.rtm_flags & (RTF_LLINFO | RTF_WASCLONED)) != 0;
      break;
    }
    default:
      return false;
  }
  facts.interface_name = name;
  return vantrel::is_network_change(facts);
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
    // One read gives one message; walked by its length all the same.
    size_t offset = 0;
    while (static_cast<size_t>(n) - offset >= sizeof(u_short)) {
      u_short length = 0;
      std::memcpy(&length, buffer + offset, sizeof length);
      size_t available = static_cast<size_t>(n) - offset;
      size_t used = length == 0 ? available : std::min<size_t>(length, available);
      try {
        changed = is_network_change_message(buffer + offset, used) || changed;
      } catch (...) {
      }
      offset += used;
    }
  }
}

}  // namespace

@implementation VantrelLoadRecovery {
  std::shared_ptr<vantrel::LoadRecovery> _recovery;
  NSString* _retryAddress;
  NSTimer* _timer;
  // The navigations of our own: the built-in page, and the retry on its way.
  // Any other navigation that starts is the user leaving the built-in page.
  WKNavigation* _builtInNavigation;
  WKNavigation* _retryNavigation;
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

- (void)retryInWebView:(WKWebView*)webView {
  NSURL* url = _retryAddress ? [NSURL URLWithString:_retryAddress] : nil;
  if (!url)
    return;
  try {
    _recovery->on_retry_started();
  } catch (...) {
    return;  // left as it is: "Try again" still works
  }
  _retryNavigation = [webView loadRequest:[NSURLRequest requestWithURL:url]];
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
  NSURL* retry = [NSURL URLWithString:vantrel::platform::cocoa::to_ns_string(page->retry_url)];
  if (!base || !retry) {
    [self followCore];
    return;
  }
  _retryAddress = [retry absoluteString];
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
  if (navigation && navigation == _builtInNavigation) {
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

// Loss of the web content process: the page comes back as the core's crash
// policy says (a reload of the page that was shown, or the start address when
// no load had committed yet; at once the first time, spaced out while losses
// keep repeating). A web view that is no longer in a window is left alone, and
// a recovery that waits is dropped when a load commits meanwhile.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <chrono>
#include <optional>
#include <utility>

using vantrel::CrashRecovery;

@implementation VantrelCrashReloader {
  std::function<CrashRecovery(bool)> _recover;
  NSURL* _startAddress;
  bool _pageCommitted;
  vantrel::PendingCrashRecovery _pending;
  NSTimer* _timer;
}

- (instancetype)initWithSettings:(const vantrel::platform::WebViewSettings&)settings {
  if ((self = [super init])) {
    _recover = settings.recover_after_crash;
    _startAddress = [NSURL URLWithString:vantrel::platform::cocoa::to_ns_string(settings.start_url)];
  }
  return self;
}

- (void)dealloc {
  [_timer invalidate];
}

- (void)pageCommitted {
  _pageCommitted = true;
  if (_pending.on_load_committed()) {
    [_timer invalidate];
    _timer = nil;
  }
}

// The core's answer; a failure inside it leaves the page as it is rather than
// leaving the callback.
- (std::optional<CrashRecovery>)answer {
  if (!_recover)
    return CrashRecovery{_pageCommitted ? CrashRecovery::Step::kReload
                                        : CrashRecovery::Step::kLoadStartAddress};
  try {
    return _recover(_pageCommitted);
  } catch (...) {
    return std::nullopt;
  }
}

- (void)recover:(CrashRecovery::Step)step webView:(WKWebView*)webView {
  if (![webView window])
    return;  // the window is gone: nothing to show the page in
  if (step == CrashRecovery::Step::kReload) {
    [webView reload];
  } else if (_startAddress) {
    [webView loadRequest:[NSURLRequest requestWithURL:_startAddress]];
  }
}

- (void)contentProcessTerminated:(WKWebView*)webView {
  if (_pending.waiting() || ![webView window])
    return;  // a recovery is already on its way, or the window is gone
  auto answer = [self answer];
  if (!answer)
    return;
  if (answer->delay.count() <= 0) {
    [self recover:answer->step webView:webView];
    return;
  }
  // Neither the web view nor this object is kept alive by the wait: a closed
  // window gets nothing.
  __weak WKWebView* weak_view = webView;
  __weak VantrelCrashReloader* weak_self = self;
  _pending.wait(answer->step);
  _timer = [NSTimer scheduledTimerWithTimeInterval:static_cast<double>(answer->delay.count()) / 1000.0
                                           repeats:NO
                                             block:^(NSTimer* timer) {
                                               (void)timer;
                                               VantrelCrashReloader* strong_self = weak_self;
                                               if (!strong_self)
                                                 return;
                                               strong_self->_timer = nil;
                                               auto step = strong_self->_pending.on_delay_over();
                                               WKWebView* strong_view = weak_view;
                                               if (step && strong_view)
                                                 [strong_self recover:*step webView:strong_view];
                                             }];
}

@end

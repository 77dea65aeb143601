// Loss of the web content process: the page is loaded again after the delay the
// core's crash-reload policy gives (at once the first time; spaced out while
// losses keep repeating).
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <chrono>
#include <utility>

@implementation VantrelCrashReloader {
  std::function<std::chrono::milliseconds()> _delay;
  NSTimer* _pending;
}

- (instancetype)initWithDelay:(std::function<std::chrono::milliseconds()>)delay {
  if ((self = [super init]))
    _delay = std::move(delay);
  return self;
}

- (void)dealloc {
  [_pending invalidate];
}

- (void)contentProcessTerminated:(WKWebView*)webView {
  if (_pending)
    return;  // a reload is already on its way
  auto delay = _delay ? _delay() : std::chrono::milliseconds(0);
  if (delay.count() <= 0) {
    [webView reload];
    return;
  }
  // Neither the web view nor this object is kept alive by the wait: a closed
  // window reloads nothing.
  __weak WKWebView* weak_view = webView;
  __weak VantrelCrashReloader* weak_self = self;
  _pending = [NSTimer scheduledTimerWithTimeInterval:static_cast<double>(delay.count()) / 1000.0
                                             repeats:NO
                                               block:^(NSTimer* timer) {
                                                 (void)timer;
                                                 VantrelCrashReloader* strong_self = weak_self;
                                                 if (strong_self)
                                                   strong_self->_pending = nil;
                                                 [weak_view reload];
                                               }];
}

@end

// Loss of the web content process: the page that was shown is loaded again.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

namespace vantrel::platform::cocoa {

void content_process_terminated(WKWebView* web_view) {
  // A web view that has left its window is being torn down: nothing to bring back.
  if (![web_view window])
    return;
  [web_view reload];
}

}  // namespace vantrel::platform::cocoa

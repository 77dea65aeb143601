// The page bridge on WebKit: private schemes, the "ipc" message handler and the user scripts.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

namespace vantrel::platform::cocoa {

void register_page_bridge_schemes(WKWebViewConfiguration* configuration, const WebViewSettings& settings) {
  (void)configuration;
  (void)settings;
}

void attach_page_bridge_messages(WKWebView* web_view, const WebViewSettings& settings) {
  (void)web_view;
  (void)settings;
}

void add_page_bridge_scripts(WKWebView* web_view, const WebViewSettings& settings) {
  (void)web_view;
  (void)settings;
}

}  // namespace vantrel::platform::cocoa

// What macOS tells of screen readers. VoiceOver reaches the page inside every WKWebView, so nothing
// here needs to know whether it runs.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#include "platform/assistive_technology.hpp"

namespace vantrel::platform {

bool screen_readers_reach_pages() {
  return true;
}

void watch_screen_reader(std::function<void(bool on)>) {}

}  // namespace vantrel::platform

// The page scripts that the Cocoa backend runs itself, embedded at build time.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

namespace vantrel::platform::cocoa {

std::string_view mouse_button_event_script() {
  // Filled from the embedded dispatch script once it is part of the core.
  return {};
}

}  // namespace vantrel::platform::cocoa

// Text crossing between the core (UTF-8 std::string) and AppKit/WebKit
// (NSString).
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

namespace vantrel::platform::cocoa {

NSString* to_ns_string(std::string_view text) {
  NSString* made = [[NSString alloc] initWithBytes:text.data()
                                            length:text.size()
                                          encoding:NSUTF8StringEncoding];
  return made ? made : @"";
}

std::string to_std_string(NSString* _Nullable text) {
  const char* bytes = text ? [text UTF8String] : nullptr;
  return bytes ? std::string(bytes) : std::string();
}

std::string origin_address(WKSecurityOrigin* origin) {
  std::string host = to_std_string([origin host]);
  if (host.find(':') != std::string::npos && host.front() != '[')
    host = "[" + host + "]";
  std::string text = to_std_string([origin protocol]) + "://" + host;
  if ([origin port] != 0)
    text += ":" + std::to_string([origin port]);
  return text + "/";
}

}  // namespace vantrel::platform::cocoa

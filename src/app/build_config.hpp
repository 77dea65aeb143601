// The values fixed when the program is built. Each program links exactly one checked set of them
// (the product's, the demo's or the end-to-end tests'), so the core is compiled once for all of them.
#pragma once

#include <span>
#include <string_view>

namespace vantrel::build_config {

extern const std::string_view kDashboardUrl;   // https start address of the window
extern const std::string_view kAllowedDomain;  // hosts equal to it or under it load in the window
extern const std::string_view kIdentifier;     // "com." + organisation label + ".vantrel"
extern const std::string_view kLinuxLauncher;  // Linux: program that opens outside addresses
extern const bool kMockCaptureDevices;         // end-to-end builds: simulated camera and microphone
extern const bool kNotificationsOff;           // pages may not notify or set the badge
// The identity provider's hosts whose https pages also load in the window ("host" exactly, ".host" for it
// and its sub-domains); empty unless the build names some.
extern const std::span<const std::string_view> kSignInHosts;

}  // namespace vantrel::build_config

// The Linux launcher is a build setting (default xdg-open, which is on every freedesktop system). xdg-open
// takes no "--" (it rejects any argument that begins with "-"), so the opener refuses such an address
// itself instead of handing it over.
#include "app/build_config.hpp"
#include "window/navigation/external_opener.hpp"

namespace vantrel {

Launcher system_launcher() {
  return Launcher{std::string(build_config::kLinuxLauncher), false};
}

}  // namespace vantrel

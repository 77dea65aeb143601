// The macOS launcher: open(1) hands an address to its default application and ends option parsing at "--".
#include "window/navigation/external_opener.hpp"

namespace vantrel {

Launcher system_launcher() {
  return Launcher{"/usr/bin/open", true};
}

}  // namespace vantrel

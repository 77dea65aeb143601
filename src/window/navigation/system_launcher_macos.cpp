// The macOS launcher: open(1) hands an address to its default application and ends option parsing at "--".
#include "window/navigation/external_opener.hpp"

namespace vantrel {

Launcher system_launcher() {
  return Launcher{"/usr/bin/open", true};
}

// open(1) returns once the system has taken the address, so waiting for it on the main thread costs next
// to nothing; the outcome is reported as soon as it has ended.
SystemOpener system_opener(OpenFinished on_finished) {
  return [on_finished = std::move(on_finished)](std::string address) {
    std::string reported = address;
    auto outcome = open_external(std::move(address), system_launcher());
    if (on_finished)
      on_finished(reported, std::move(outcome));
  };
}

}  // namespace vantrel

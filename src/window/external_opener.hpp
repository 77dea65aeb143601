// ExternalOpener: hands one address to the system launcher, which opens it in the user's default
// application. No shell is involved: the address is one argument, byte for byte.
#pragma once

#include <string>
#include <vector>

#include "app/result.hpp"

namespace vantrel {

struct Launcher {
  std::string program;  // absolute path; never looked up along PATH
  // Whether the launcher understands "--" as the end of its options. One that does not is never given an
  // address that begins with "-", which it would read as an option.
  bool takes_end_of_options = true;
};

// macOS: "/usr/bin/open" with "--". Linux: the launcher of the build settings (xdg-open, without "--").
Launcher system_launcher();

// The command line that open_external runs for `address`.
std::vector<std::string> launcher_command(const Launcher& launcher, const std::string& address);

// Runs the launcher with the address, standard streams on /dev/null, environment and working directory
// inherited, and waits for it. Fails with the system's start error, or "Launcher <command line> failed
// with <status>".
Result<void> open_external(std::string address, const Launcher& launcher = system_launcher());

}  // namespace vantrel

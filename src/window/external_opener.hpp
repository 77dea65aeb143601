// ExternalOpener: hands one address to the system launcher, which opens it in the user's default
// application. No shell is involved: the address is one argument, byte for byte.
#pragma once

#include <string>
#include <vector>

#include "app/result.hpp"

namespace vantrel {

struct Launcher {
  std::string program;  // absolute path; never looked up along PATH
  // Whether the launcher reads "--" as the end of its options. A launcher that does not is never given an
  // address that begins with "-", which it would take for an option.
  bool takes_end_of_options = true;
};

// macOS: "/usr/bin/open" with "--". Linux: the launcher of the build settings, run without "--" (the
// default, xdg-open, rejects "--" as an unknown option).
Launcher system_launcher();

// The command that open_external runs for `address`: the program, "--" if the launcher takes it, the address.
std::vector<std::string> launcher_command(const Launcher& launcher, std::string address);

// Runs the launcher with the address as one argument, standard streams on /dev/null, environment and
// working directory inherited, and waits until it has ended (its status is collected, no zombie remains).
// Fails with the system's error when the child cannot be started, with
// `Launcher <command line> failed with <status>` when it ends other than with status 0, and without
// starting anything for an address beginning with "-" on a launcher that takes no "--".
Result<void> open_external(std::string address, const Launcher& launcher = system_launcher());

}  // namespace vantrel

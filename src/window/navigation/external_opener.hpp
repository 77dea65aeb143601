// ExternalOpener: hands one address to the system launcher, which opens it in the user's default
// application. No shell is involved: the address is one argument, byte for byte.
#pragma once

#include <sys/types.h>

#include <functional>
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

// The command for `address`, or the refusal for an address beginning with "-" on a launcher that takes no
// "--" (nothing is started then).
Result<std::vector<std::string>> checked_launcher_command(const Launcher& launcher, std::string address);

// Starts `command` (its first element an absolute path) as a child with its standard streams on /dev/null,
// environment and working directory inherited, and returns at once with its process id. The caller must
// collect the child. Fails with the system's error when the child cannot be started.
Result<pid_t> start_launcher(const std::vector<std::string>& command);

// What a launcher's wait status means: success for a normal exit with status 0, otherwise
// `Launcher <command line> failed with <status>`.
Result<void> launcher_outcome(const std::vector<std::string>& command, int wait_status);

// Runs the launcher with the address as one argument, standard streams on /dev/null, environment and
// working directory inherited, and waits until it has ended (its status is collected, no zombie remains).
// Fails with the system's error when the child cannot be started, with
// `Launcher <command line> failed with <status>` when it ends other than with status 0, and without
// starting anything for an address beginning with "-" on a launcher that takes no "--".
Result<void> open_external(std::string address, const Launcher& launcher = system_launcher());

// How a hand-off ends: the address it was given and its outcome (a launcher that could not start, or that
// ended other than with status 0, is a failure). Always called on the main thread, exactly once per
// address while the opener exists; for a launcher that cannot be started it may be called before the
// opener returns. Addresses still waiting or running when the opener is destroyed (the window is gone)
// get no call; their launchers are still collected.
using OpenFinished = std::function<void(const std::string& address, Result<void> outcome)>;

// Hands one address to the system; the outcome arrives later through the OpenFinished it was made with.
using SystemOpener = std::function<void(std::string address)>;

// The opener the main window uses: a LauncherQueue of system_launcher() on the main loop, on every system.
// The window never waits for a launcher (open(1) waits for the browser to take the address, which may
// take seconds; xdg-open may run the browser itself in the foreground); `on_finished` hears the outcome.
SystemOpener system_opener(OpenFinished on_finished);

}  // namespace vantrel

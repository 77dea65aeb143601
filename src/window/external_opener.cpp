/*
 * Starts the system launcher for one address and blocks the calling thread until that child has
 * ended. launcher_command builds the argument list; open_external runs it and turns a spawn error,
 * a non-zero exit or a death by signal into an error result.
 */
#include "window/external_opener.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "app/build_config.hpp"

extern char** environ;

namespace vantrel {

Launcher system_launcher() {
#if defined(__APPLE__)
  return Launcher{"/usr/bin/open", true};
#else
  return Launcher{std::string(build_config::kLinuxLauncher), false};
#endif
}

std::vector<std::string> launcher_command(const Launcher& launcher, const std::string& address) {
  std::vector<std::string> command{launcher.program};
  if (launcher.takes_end_of_options)
    command.emplace_back("--");
  command.push_back(address);
  return command;
}

namespace {

// Serves the error text only: parts are joined without quoting, so argument boundaries are lost.
std::string join_command(const std::vector<std::string>& command) {
  std::string out;
  for (const auto& part : command) {
    if (!out.empty())
      out += ' ';
    out += part;
  }
  return out;
}

}  // namespace

Result<void> open_external(std::string address, const Launcher& launcher) {
  if (!launcher.takes_end_of_options && !address.empty() && address.front() == '-') {
    return make_error("Launcher", "refusing to pass an address that begins with \"-\" to " +
                                      launcher.program + ", which would read it as an option");
  }
  std::vector<std::string> command = launcher_command(launcher, address);
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  // argv points into the strings of command, so command must stay alive and unchanged until
  // posix_spawn has returned.
  for (auto& part : command)
    argv.push_back(part.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These opens take place in the child, so the shell's own standard streams stay as they are.
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);

  pid_t pid = 0;
  int err = posix_spawn(&pid, launcher.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted here.
  if (err != 0)
    return make_error("Io", std::strerror(err) + std::string(" (os error ") + std::to_string(err) + ")");

  int status = 0;
  // A signal can interrupt the wait with EINTR; giving up then would leave the child uncollected.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return make_error("Io", std::strerror(errno));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return {};
  std::string how = WIFEXITED(status) ? "exit status: " + std::to_string(WEXITSTATUS(status))
                                      : "signal: " + std::to_string(WTERMSIG(status));
  return make_error("Launcher", "Launcher " + join_command(command) + " failed with " + how);
}

}  // namespace vantrel

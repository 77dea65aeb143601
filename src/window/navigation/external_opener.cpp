/*
 * Runs a launcher as a child process and turns the way it ends into a result. open_external takes
 * the steps in order: checked_launcher_command builds the argument list or refuses, start_launcher
 * spawns it, waitpid collects the child, and launcher_outcome reads the wait status. A caller that
 * must not block can take the same steps itself, but then has to collect the process id it gets.
 * No state is kept between calls.
 */
#include "window/navigation/external_opener.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vantrel {

std::vector<std::string> launcher_command(const Launcher& launcher, std::string address) {
  std::vector<std::string> command{launcher.program};
  if (launcher.takes_end_of_options)
    command.emplace_back("--");
  command.push_back(std::move(address));
  return command;
}

namespace {

// Each element in double quotes, so that an address with blanks still reads as one argument.
std::string render_command(const std::vector<std::string>& command) {
  std::string out;
  for (const auto& part : command) {
    if (!out.empty())
      out += ' ';
    out += '"';
    for (char c : part) {
      // A quote or backslash inside a part is escaped, so a"b reads "a\"b". This text is for
      // messages only; the child receives the raw parts.
      if (c == '"' || c == '\\')
        out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

// WEXITSTATUS and WTERMSIG mean something only after their matching test: exit code 3 gives "exit
// status: 3", a child killed by SIGKILL gives "signal: 9".
std::string render_status(int status) {
  if (WIFEXITED(status))
    return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return "signal: " + std::to_string(WTERMSIG(status));
  return "wait status: " + std::to_string(status);
}

Error os_error(int err) {
  return make_error("Io", std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")");
}

// The spawn attributes and file actions, released on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    // Each result is kept because only an object that was initialised may be destroyed.
    attr_ok_ = posix_spawnattr_init(&attr_) == 0;
    actions_ok_ = posix_spawn_file_actions_init(&actions_) == 0;
  }
  ~SpawnSetup() {
    if (attr_ok_)
      posix_spawnattr_destroy(&attr_);
    if (actions_ok_)
      posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0 or the error number of the first step that failed.
  int prepare() {
    // The constructor keeps success or failure but no error number, so a failed initialisation is
    // reported as ENOMEM.
    if (!attr_ok_ || !actions_ok_)
      return ENOMEM;
    // Vantrel ignores SIGPIPE for itself; the launcher gets the ordinary dispositions and an empty mask.
    sigset_t defaults;
    sigset_t empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&empty);
    if (int e = posix_spawnattr_setsigdefault(&attr_, &defaults))
      return e;
    if (int e = posix_spawnattr_setsigmask(&attr_, &empty))
      return e;
    // Without these flags posix_spawn ignores the two signal sets stored above.
    if (int e = posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK))
      return e;
    for (int fd : {0, 1, 2}) {
      if (int e = posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                                   0)) {
        return e;
      }
    }
    return 0;
  }
  const posix_spawnattr_t* attr() const { return &attr_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attr_{};
  posix_spawn_file_actions_t actions_{};
  bool attr_ok_ = false;
  bool actions_ok_ = false;
};

}  // namespace

Result<pid_t> start_launcher(const std::vector<std::string>& command) {
  if (command.empty())
    return os_error(EINVAL);
  // argv needs writable char pointers, which the const command cannot give. They point into this
  // copy, so it must stay unchanged until the spawn returns.
  std::vector<std::string> parts = command;
  std::vector<char*> argv;
  argv.reserve(parts.size() + 1);
  for (auto& part : parts)
    argv.push_back(part.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (int e = setup.prepare())
    return os_error(e);
  // Set only when posix_spawn returns 0; on failure the call returns the error number itself.
  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: the program is an absolute path and PATH is never searched.
  if (int e = posix_spawn(&pid, parts.front().c_str(), setup.actions(), setup.attr(), argv.data(), environ))
    return os_error(e);
  return pid;
}

Result<void> launcher_outcome(const std::vector<std::string>& command, int wait_status) {
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0)
    return {};
  return make_error("Launcher",
                    "Launcher " + render_command(command) + " failed with " + render_status(wait_status));
}

Result<std::vector<std::string>> checked_launcher_command(const Launcher& launcher, std::string address) {
  // With "--" in the command, "-x" is passed on as an address; without it, "-x" is refused here.
  if (!launcher.takes_end_of_options && address.starts_with('-')) {
    return make_error("Launcher", "refusing to pass an address that begins with \"-\" to " +
                                      launcher.program + ", which would read it as an option");
  }
  return launcher_command(launcher, std::move(address));
}

Result<void> open_external(std::string address, const Launcher& launcher) {
  auto command = checked_launcher_command(launcher, std::move(address));
  if (!command)
    return command.error();
  auto pid = start_launcher(*command);
  if (!pid)
    return pid.error();
  int status = 0;
  // A signal handler can interrupt the wait before the child has ended; EINTR therefore waits
  // again, and any other error is returned.
  while (waitpid(*pid, &status, 0) < 0) {
    if (errno != EINTR)
      return os_error(errno);
  }
  return launcher_outcome(*command, status);
}

}  // namespace vantrel

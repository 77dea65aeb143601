// One running instance per user where there is no session bus to ask (some kiosks, bare X sessions):
// the first instance holds an exclusive lock on a file beside its website data and listens on a local
// socket; a later start finds the lock taken, asks the first one over the socket to show its window, and
// ends. Only the holder of the lock ever opens the website data, so two engines never share it. No GTK
// header: plain POSIX, tested on its own.
#pragma once

#include <memory>
#include <string>

#include "app/result.hpp"

namespace vantrel::platform::gtk {

struct InstancePaths {
  std::string lock;    // beside the website data
  std::string socket;  // in the user's runtime directory, else beside the lock
};

// `data_dir` is the website data directory; `runtime_dir` is XDG_RUNTIME_DIR or empty; `name` is the
// application's identifier.
InstancePaths instance_paths(const std::string& data_dir, const std::string& runtime_dir,
                             const std::string& name);

// The first instance's hold on the website data: the lock and the listening socket, both released when
// it is destroyed (and by the system when the process ends, however it ends).
class PrimaryInstance {
 public:
  PrimaryInstance(int lock_fd, int listen_fd, std::string socket_path);
  ~PrimaryInstance();
  PrimaryInstance(const PrimaryInstance&) = delete;
  PrimaryInstance& operator=(const PrimaryInstance&) = delete;

  // The socket to watch for readability; -1 when it could not be made (the lock still holds).
  int listen_fd() const { return listen_fd_; }

  // Accepts one waiting connection (never blocks). True when it came from a process of this user,
  // which asks for the window to be shown; false for anything else, which is closed unanswered.
  bool accept_present_request();

 private:
  int lock_fd_;
  int listen_fd_;
  std::string socket_path_;
};

// Takes the lock (creating its directory, private to the user, where it is missing). Returns the primary
// hold, or null when another process holds the lock; an error when the lock cannot be made at all.
Result<std::unique_ptr<PrimaryInstance>> become_primary(const InstancePaths& paths);

// Asks the instance that holds the lock to show its window. Retries for a short while, for a first
// instance that has taken the lock but not yet made its socket.
Result<void> ask_primary_to_present(const InstancePaths& paths);

}  // namespace vantrel::platform::gtk

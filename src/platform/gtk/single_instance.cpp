#include "platform/gtk/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vantrel::platform::gtk {
namespace {

Error os_error(const std::string& what, int err) {
  return make_error("Io", what + ": " + std::strerror(err) + " (os error " + std::to_string(err) + ")");
}

// mkdir -p, each new level private to the user (the engine creates the same directory with the same mode).
void make_directories(const std::string& dir) {
  for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos == dir.size() || dir[pos] == '/')
      mkdir(dir.substr(0, pos).c_str(), 0700);
  }
}

std::string parent_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

bool socket_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path)
    return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  return true;
}

// Only the lock holder reaches this, so a socket file left by an instance that ended is replaced safely.
int listen_on(const std::string& path) {
  sockaddr_un addr{};
  if (!socket_address(path, addr))
    return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return -1;
  unlink(path.c_str());
  // The socket file is the user's alone whatever directory it is in.
  fchmod(fd, 0600);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

InstancePaths instance_paths(const std::string& data_dir, const std::string& runtime_dir,
                             const std::string& name) {
  InstancePaths paths;
  paths.lock = data_dir + ".lock";
  paths.socket = runtime_dir.empty() ? data_dir + ".socket" : runtime_dir + "/" + name + ".socket";
  return paths;
}

PrimaryInstance::PrimaryInstance(int lock_fd, int listen_fd, std::string socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {}

PrimaryInstance::~PrimaryInstance() {
  if (listen_fd_ >= 0) {
    unlink(socket_path_.c_str());
    close(listen_fd_);
  }
  close(lock_fd_);
}

bool PrimaryInstance::accept_present_request() {
  if (listen_fd_ < 0)
    return false;
  int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0)
    return false;
  // Another user's process could reach a socket in a shared directory: only this user's may ask.
  ucred peer{};
  socklen_t size = sizeof peer;
  bool same_user = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
  close(fd);
  return same_user;
}

Result<std::unique_ptr<PrimaryInstance>> become_primary(const InstancePaths& paths) {
  make_directories(parent_of(paths.lock));
  int lock_fd = open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0)
    return os_error("cannot open the instance lock " + paths.lock, errno);
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(lock_fd);
    if (err == EWOULDBLOCK)
      return std::unique_ptr<PrimaryInstance>();
    return os_error("cannot lock " + paths.lock, err);
  }
  make_directories(parent_of(paths.socket));
  return std::make_unique<PrimaryInstance>(lock_fd, listen_on(paths.socket), paths.socket);
}

Result<void> ask_primary_to_present(const InstancePaths& paths) {
  sockaddr_un addr{};
  if (!socket_address(paths.socket, addr))
    return make_error("Io", "the instance socket path is too long: " + paths.socket);
  int err = 0;
  // The first instance makes its socket right after it has taken the lock: a start in that instant
  // waits for it briefly.
  for (int attempt = 0; attempt < 40; ++attempt) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return os_error("cannot make a socket", errno);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      close(fd);
      return {};
    }
    err = errno;
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return os_error("cannot reach the running instance at " + paths.socket, err);
}

}  // namespace vantrel::platform::gtk

// LauncherQueue: hands outside addresses to the launcher without waiting for it. A launcher may run for as
// long as the browser it starts (xdg-open on a desktop it does not know runs the browser in the
// foreground), so the main loop must never wait for one. At most `max_running` launchers run at once; the
// addresses beyond that wait in the order they came and each starts when a running one has ended, so a
// page that navigates to outside addresses in a loop cannot start children without bound, and no address
// is lost.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/result.hpp"
#include "window/navigation/external_opener.hpp"

namespace vantrel {

// The platform's half: once `pid` has ended, collect it (so no zombie remains) and call `on_exit` with its
// wait status on the main thread. Never blocks and never polls.
using ChildWatch = std::function<void(pid_t pid, std::function<void(int wait_status)> on_exit)>;

class LauncherQueue : public std::enable_shared_from_this<LauncherQueue> {
 public:
  // How many launchers run at once. Enough for a user who opens several links in quick succession while
  // each launcher still hands over; small enough that a runaway page costs a handful of processes.
  static constexpr std::size_t kMaxRunning = 4;

  // `on_finished` gets every address exactly once, on the main thread, with its outcome: the start error,
  // or the launcher's exit (a failure for anything but status 0). A start error is reported before open()
  // returns; the next waiting address is then tried at once.
  static std::shared_ptr<LauncherQueue> create(Launcher launcher, ChildWatch watch, OpenFinished on_finished,
                                               std::size_t max_running = kMaxRunning);

  // Main thread. Starts the launcher for `address` now, or queues it behind the others.
  void open(std::string address);

  std::size_t running() const { return running_; }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  LauncherQueue(Launcher launcher, ChildWatch watch, OpenFinished on_finished, std::size_t max_running);

  void start_waiting();
  void finish(const std::string& address, Result<void> outcome);

  Launcher launcher_;
  ChildWatch watch_;
  OpenFinished on_finished_;
  std::size_t max_running_;
  std::size_t running_ = 0;
  std::deque<std::string> waiting_;
  bool starting_ = false;
};

}  // namespace vantrel

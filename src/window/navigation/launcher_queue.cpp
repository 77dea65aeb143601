#include "window/navigation/launcher_queue.hpp"

#include <utility>

namespace vantrel {

std::shared_ptr<LauncherQueue> LauncherQueue::create(Launcher launcher, ChildWatch watch,
                                                     OpenFinished on_finished, std::size_t max_running) {
  return std::shared_ptr<LauncherQueue>(
      new LauncherQueue(std::move(launcher), std::move(watch), std::move(on_finished), max_running));
}

LauncherQueue::LauncherQueue(Launcher launcher, ChildWatch watch, OpenFinished on_finished,
                             std::size_t max_running)
    : launcher_(std::move(launcher)),
      watch_(std::move(watch)),
      on_finished_(std::move(on_finished)),
      max_running_(max_running == 0 ? 1 : max_running) {}

void LauncherQueue::open(std::string address) {
  waiting_.push_back(std::move(address));
  start_waiting();
}

void LauncherQueue::start_waiting() {
  // A completion may hand the queue another address; the loop that is already running takes it.
  if (starting_)
    return;
  starting_ = true;
  while (running_ < max_running_ && !waiting_.empty()) {
    std::string address = std::move(waiting_.front());
    waiting_.pop_front();
    auto command = checked_launcher_command(launcher_, address);
    if (!command) {
      finish(address, command.error());
      continue;
    }
    auto pid = start_launcher(*command);
    if (!pid) {
      finish(address, pid.error());
      continue;
    }
    ++running_;
    // The queue may be gone when a launcher ends (the window closed): then the child is still collected
    // by the watch, and only the outcome goes unreported.
    watch_(*pid, [weak = weak_from_this(), address = std::move(address),
                  command = std::move(command).value()](int wait_status) {
      auto self = weak.lock();
      if (!self)
        return;
      --self->running_;
      self->finish(address, launcher_outcome(command, wait_status));
      self->start_waiting();
    });
  }
  starting_ = false;
}

void LauncherQueue::finish(const std::string& address, Result<void> outcome) {
  if (on_finished_)
    on_finished_(address, std::move(outcome));
}

}  // namespace vantrel

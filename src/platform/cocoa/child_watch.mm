// Child processes on the main queue: a process source tells when a launcher has ended, and its handler
// collects it and reports the wait status on the main thread. Nothing waits on the main thread for a
// launcher that is still running, and nothing polls.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <utility>

#include "platform/child_watch.hpp"

namespace vantrel::platform {
namespace {

using ExitCallback = std::function<void(int)>;

// Collects `pid`, which has ended or is ending: the exit is announced as the process leaves, a moment
// before it can be collected, so this waits for that moment (never for a process that still runs).
int collect(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      break;  // collected elsewhere already: its status is unknown, and taken as a normal end
  }
  return status;
}

void report(const std::shared_ptr<ExitCallback>& on_exit, int status) {
  // Nothing the core throws may unwind through libdispatch. The child is collected already and its
  // outcome changes nothing in the window, so a failure while reporting it is dropped.
  try {
    if (*on_exit)
      (*on_exit)(status);
  } catch (...) {
  }
}

}  // namespace

void watch_child(pid_t pid, std::function<void(int wait_status)> on_exit) {
  cocoa::require_main_thread("watch_child");
  auto callback = std::make_shared<ExitCallback>(std::move(on_exit));
  // libdispatch announces the exit of a process that has ended before the source was armed at once, so a
  // launcher that fails at its start is not missed.
  __block dispatch_source_t source = dispatch_source_create(
      DISPATCH_SOURCE_TYPE_PROC, static_cast<uintptr_t>(pid), DISPATCH_PROC_EXIT, dispatch_get_main_queue());
  if (!source) {
    // No source to be had: a worker waits for the launcher instead, and the main queue hears the outcome.
    dispatch_async(dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), ^{
      int status = collect(pid);
      dispatch_async(dispatch_get_main_queue(), ^{
        report(callback, status);
      });
    });
    return;
  }
  // The handler holds the source until the exit has been handled; letting go of it then ends the watch.
  dispatch_source_set_event_handler(source, ^{
    if (!source)
      return;
    dispatch_source_cancel(source);
    source = nil;
    report(callback, collect(pid));
  });
  dispatch_resume(source);
}

}  // namespace vantrel::platform

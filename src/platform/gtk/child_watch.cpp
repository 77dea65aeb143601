// Child processes on the main loop: GLib's child watch collects the child itself (waitpid) when it ends
// and dispatches from the main context, so the callback runs on the main thread and nothing polls.
#include <utility>

#include "platform/child_watch.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace vantrel::platform {
namespace {

using ExitCallback = std::function<void(int)>;

void on_child_exit(GPid, gint wait_status, gpointer data) {
  // Nothing thrown by the core may unwind through GLib's dispatch. The child is collected already and
  // its outcome changes nothing in the window, so a failure while reporting it is dropped.
  try {
    (*static_cast<ExitCallback*>(data))(wait_status);
  } catch (...) {
  }
}

void free_callback(gpointer data) {
  delete static_cast<ExitCallback*>(data);
}

}  // namespace

void watch_child(pid_t pid, std::function<void(int wait_status)> on_exit) {
  gtk::require_main_thread("watch_child");
  g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, on_child_exit, new ExitCallback(std::move(on_exit)),
                         free_callback);
}

}  // namespace vantrel::platform

// The GTK application and its main loop. GApplication's "activate" stands for the launch notification,
// and a later "activate" (a second start of the program) for the reopen of the running application;
// a loop pass is an idle callback scheduled by wake_event_loop().
#include <glib-unix.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "app/build_config.hpp"
#include "app/fatal.hpp"
#include "platform/gtk/accessibility_bus.hpp"
#include "platform/gtk/engine_output.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/render_defaults.hpp"
#include "platform/gtk/sandbox_check.hpp"
#include "platform/gtk/single_instance.hpp"

namespace vantrel::platform {
namespace gtk {
namespace {

GtkApplication* g_app = nullptr;
LoopHandler* g_handler = nullptr;
std::thread::id g_main_thread;
std::atomic<bool> g_pass_scheduled{false};

gboolean run_pass(gpointer) {
  g_pass_scheduled = false;
  // Nothing may unwind into the main loop. A throw is a failure during an ordinary pass: reported, and the
  // process ends with the fatal status.
  try {
    if (g_handler)
      g_handler->loop_pass();
  } catch (...) {
    fatal_exit("a loop pass failed with " + current_exception_text());
  }
  return G_SOURCE_REMOVE;
}

void present_windows() {
  for (GList* l = gtk_application_get_windows(g_app); l; l = l->next)
    gtk_window_present(GTK_WINDOW(l->data));
}

// Whether a session bus can be reached without starting one: the address the session gave, or the
// per-user bus socket where systemd and dbus-user-session put it. Decided from the environment and one
// stat, so a start without a bus spends no time on a connection attempt that would fail.
bool has_session_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address)
    return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
         S_ISSOCK(st.st_mode);
}

// The engine warns on every start that it found no GL when GDK_DEBUG=gl-disable is set, and that setting
// is the program's own choice for a machine without a GPU (apply_render_defaults): the warning reports
// what the program asked for, and nothing else switches GL off in GDK without it. So exactly that one
// message is dropped, and only when the program set the variable; every other message is written as
// GLib would write it.
GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer data) {
  if (level & G_LOG_LEVEL_WARNING) {
    for (gsize i = 0; i < n_fields; ++i) {
      if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0 &&
          std::strcmp(static_cast<const char*>(fields[i].value),
                      "Disabled hardware acceleration because GTK failed to initialize GL: "
                      "GL support disabled via GDK_DEBUG.") == 0) {
        return G_LOG_WRITER_HANDLED;
      }
    }
  }
  return g_log_writer_default(level, fields, n_fields, data);
}

InstancePaths instance_paths_of_user() {
  std::string name(build_config::kIdentifier);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return instance_paths(std::string(g_get_user_data_dir()) + "/" + name, runtime ? runtime : "", name);
}

std::unique_ptr<PrimaryInstance> g_primary;

gboolean on_present_request(gint, GIOCondition, gpointer) {
  if (g_primary && g_primary->accept_present_request())
    present_windows();
  return G_SOURCE_CONTINUE;
}

// The website data belongs to one engine at a time. The first instance keeps the lock beside it for as
// long as it runs and answers later starts on its socket; a later start that finds the lock taken (the
// first one runs without a session bus, or on another) asks it to show its window and ends.
bool take_website_data() {
  InstancePaths paths = instance_paths_of_user();
  auto primary = become_primary(paths);
  if (!primary) {
    // Nothing to compare with: the program runs as before, alone on its data as far as it can tell.
    return true;
  }
  if (!*primary) {
    (void)ask_primary_to_present(paths);
    return false;
  }
  g_primary = std::move(primary).value();
  if (g_primary->listen_fd() >= 0)
    g_unix_fd_add(g_primary->listen_fd(), G_IO_IN, on_present_request, nullptr);
  return true;
}

// "startup" comes only in the instance that runs the application, never in a second start that hands its
// "activate" to the first over the session bus (that one must end as soon as it has).
void on_startup(GApplication* app, gpointer) {
  // The application decides when it ends (its last window, or Quit), not GTK's window count.
  g_application_hold(app);
}

void on_activate(GApplication* app, gpointer) {
  // The first "activate" is the launch. Any later one is a second start of the program, forwarded by
  // GApplication over the session bus: the running window comes to the front and that start ends.
  static bool launched = false;
  if (launched) {
    present_windows();
    return;
  }
  launched = true;
  if (!take_website_data()) {
    g_application_quit(app);
    return;
  }
  if (explain_sandbox_failure(GTK_APPLICATION(app)))
    return;
  // The launch notification cannot pass a failure back: a throw is reported and the process aborts.
  try {
    g_handler->did_finish_launching();
  } catch (...) {
    fatal_abort("the launch notification failed with " + current_exception_text());
  }
  wake_event_loop();
}

}  // namespace

GtkApplication* application() {
  return g_app;
}
LoopHandler* loop_handler() {
  return g_handler;
}

void require_main_thread(const char* what) {
  if (std::this_thread::get_id() != g_main_thread)
    fatal_abort(std::string(what) + " must be called on the main thread");
}

}  // namespace gtk

Result<void> create_event_loop(LoopHandler& handler) {
  gtk::g_main_thread = std::this_thread::get_id();
  // Before GTK starts and before any thread of the toolkit or the engine could read the environment.
  gtk::apply_render_defaults();
  gtk::return_large_blocks();
  // While the process has its one thread: the relay is a process of its own.
  gtk::start_engine_output_relay();
  if (gtk::gl_disabled_by_program())
    g_log_set_writer_func(gtk::write_log, nullptr, nullptr);
  const bool session_bus = gtk::has_session_bus();
  gtk::settle_accessibility_bus(session_bus);
  gtk::start_sandbox_check();
  // One instance per user: with a session bus GApplication's own uniqueness under the identifier (a
  // second start hands its "activate" to the first and ends with status 0); without one the lock and
  // socket beside the website data do the same (see take_website_data).
  if (session_bus) {
    gtk::g_app =
        gtk_application_new(std::string(build_config::kIdentifier).c_str(), G_APPLICATION_DEFAULT_FLAGS);
  } else {
    gtk::g_app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  }
  if (!gtk::g_app)
    return make_error("Runtime", "failed to create the GTK application");
  // The name the desktop shows for the running program, as the bundle name does on macOS; the About,
  // Hide and Quit titles are made from it.
  g_set_application_name("Vantrel");
  gtk::g_handler = &handler;
  g_signal_connect(gtk::g_app, "startup", G_CALLBACK(gtk::on_startup), nullptr);
  g_signal_connect(gtk::g_app, "activate", G_CALLBACK(gtk::on_activate), nullptr);
  return {};
}

void run_event_loop() {
  // No arguments reach GTK: the program's arguments are accepted and ignored.
  g_application_run(G_APPLICATION(gtk::g_app), 0, nullptr);
}

void stop_event_loop() {
  g_application_quit(G_APPLICATION(gtk::g_app));
}

void wake_event_loop() {
  if (!gtk::g_pass_scheduled.exchange(true))
    g_idle_add_full(G_PRIORITY_DEFAULT, gtk::run_pass, nullptr, nullptr);
}

void set_regular_activation_policy() {
  // Linux has no activation policy: every GTK application has its window list entry and menu bar.
}

void order_front_visible_windows() {
  for (GList* l = gtk_application_get_windows(gtk::g_app); l; l = l->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(l->data)))
      gtk_window_present(GTK_WINDOW(l->data));
  }
}

void activate_ignoring_other_apps() {
  // The nearest equivalent: present the application's windows, which asks the window manager for focus.
  order_front_visible_windows();
}

void terminate_application() {
  gtk::g_handler->will_terminate();
  std::exit(0);
}

}  // namespace vantrel::platform

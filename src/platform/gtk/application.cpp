// The GTK application and its main loop. GApplication's "activate" stands for the launch notification;
// a loop pass is an idle callback scheduled by wake_event_loop().
#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/fatal.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/render_defaults.hpp"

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

void on_activate(GApplication*, gpointer) {
  // "activate" comes once per launch; a second launch of a non-unique application is a separate process.
  static bool launched = false;
  if (launched)
    return;
  launched = true;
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
  // Non-unique: a second start is its own process with its own window, as on macOS with `open -n`;
  // it also keeps start-up free of any session-bus round trip.
  gtk::g_app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  if (!gtk::g_app)
    return make_error("Runtime", "failed to create the GTK application");
  // The name the desktop shows for the running program, as the bundle name does on macOS; the About,
  // Hide and Quit titles are made from it.
  g_set_application_name("Vantrel");
  gtk::g_handler = &handler;
  g_signal_connect(gtk::g_app, "activate", G_CALLBACK(gtk::on_activate), nullptr);
  return {};
}

void run_event_loop() {
  // The application decides when it ends (its last window, or Quit), not GTK's window count.
  g_application_hold(G_APPLICATION(gtk::g_app));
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

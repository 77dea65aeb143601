// Native windows on GTK. A window's close button only asks the core; the core closes it.
#include <map>
#include <string>

#include "app/fatal.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/window.hpp"

namespace vantrel::platform {
namespace gtk {
namespace {

struct WindowRecord {
  GtkWindow* window;
  std::string label;
};

std::map<WindowId, WindowRecord> g_windows;
WindowId g_next_id = 1;

gboolean on_close_request(GtkWindow*, gpointer data) {
  auto id = static_cast<WindowId>(GPOINTER_TO_SIZE(data));
  if (auto it = g_windows.find(id); it != g_windows.end()) {
    // A window notification cannot pass a failure back: a throw is reported and the process aborts.
    try {
      loop_handler()->window_close_requested(it->second.label);
    } catch (...) {
      fatal_abort("the close request failed with " + current_exception_text());
    }
  }
  return TRUE;  // the core decides and calls close_window
}

void on_destroy(GtkWidget*, gpointer data) {
  auto id = static_cast<WindowId>(GPOINTER_TO_SIZE(data));
  auto it = g_windows.find(id);
  if (it == g_windows.end())
    return;
  std::string label = it->second.label;
  g_windows.erase(it);
  try {
    loop_handler()->window_destroyed(label);
  } catch (...) {
    fatal_abort("the window's end failed with " + current_exception_text());
  }
}

}  // namespace

GtkWindow* window_for_id(WindowId id) {
  auto it = g_windows.find(id);
  return it == g_windows.end() ? nullptr : it->second.window;
}

}  // namespace gtk

Result<WindowId> create_window(const WindowSettings& settings) {
  gtk::require_main_thread("create_window");
  GtkWidget* widget = gtk_application_window_new(gtk::application());
  if (!widget)
    return make_error("Runtime", "failed to create window");
  GtkWindow* window = GTK_WINDOW(widget);
  WindowId id = gtk::g_next_id++;
  gtk::g_windows[id] = gtk::WindowRecord{window, settings.label};

  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(settings.content_size.width),
                              static_cast<int>(settings.content_size.height));
  gtk_widget_set_size_request(widget, static_cast<int>(settings.min_size.width),
                              static_cast<int>(settings.min_size.height));
  gtk_window_set_resizable(window, TRUE);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
  g_signal_connect(window, "close-request", G_CALLBACK(gtk::on_close_request), GSIZE_TO_POINTER(id));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk::on_destroy), GSIZE_TO_POINTER(id));
  // Shown, key and in front before the web view exists: the map request leaves for the display server now,
  // not when the main loop next polls the display, so the window appears while the web view is made.
  gtk_window_present(window);
  gtk::name_menu_bar(window);
  gdk_display_flush(gtk_widget_get_display(widget));
  return id;
}

void close_window(WindowId id) {
  gtk::require_main_thread("close_window");
  if (GtkWindow* window = gtk::window_for_id(id))
    gtk_window_destroy(window);
}

}  // namespace vantrel::platform

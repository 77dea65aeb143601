#include "platform/gtk/accessibility_bus.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <utility>

#include "platform/assistive_technology.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace vantrel::platform {
namespace gtk {
namespace {

constexpr char kAccessibilityBusName[] = "org.a11y.Bus";
// The bus daemon answers at once; a session bus that does not is no reason to hold up the window.
constexpr int kTimeoutMs = 2000;

enum class Answer { yes, no, unknown };

GVariant* ask_bus_daemon(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type) {
  return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method, args, G_VARIANT_TYPE(reply_type),
                                     G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
}

// A desktop's accessibility launcher owns org.a11y.Bus while it runs; where it does not run yet, the
// session bus starts it on the first call when its service file is installed (at-spi2-core's).
Answer accessibility_bus_offered(GDBusConnection* bus) {
  GVariant* owned = ask_bus_daemon(bus, "NameHasOwner", g_variant_new("(s)", kAccessibilityBusName), "(b)");
  if (!owned)
    return Answer::unknown;
  gboolean has_owner = FALSE;
  g_variant_get(owned, "(b)", &has_owner);
  g_variant_unref(owned);
  if (has_owner)
    return Answer::yes;

  GVariant* activatable = ask_bus_daemon(bus, "ListActivatableNames", nullptr, "(as)");
  if (!activatable)
    return Answer::unknown;
  GVariantIter* names = nullptr;
  g_variant_get(activatable, "(as)", &names);
  Answer answer = Answer::no;
  const char* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name)) {
    if (std::strcmp(name, kAccessibilityBusName) == 0) {
      answer = Answer::yes;
      break;
    }
  }
  g_variant_iter_free(names);
  g_variant_unref(activatable);
  return answer;
}

// GTK asks the session bus for the accessibility bus when its first widget is made, and the engine asks
// again for each web process (to bind it into the sandbox); with nothing there, each writes a warning on
// every start. GTK_A11Y=none is GTK 4's own switch for running without accessibility, and an empty
// WEBKIT_A11Y_BUS_ADDRESS gives the engine's web processes no bus to connect to. Both are set in this
// process's environment only, and reach no more than what it starts (the engine's processes, a browser
// the launcher opens), which would find no accessibility bus in this session either; a value the user
// set is kept.
void no_accessibility_bus() {
  setenv("GTK_A11Y", "none", 0);
  setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 0);
}

}  // namespace

void settle_accessibility_bus(bool session_bus) {
  if (std::getenv("AT_SPI_BUS_ADDRESS"))
    return;  // the user names the accessibility bus: GTK and the engine connect to it directly
  if (!session_bus) {
    // Assistive technologies find their bus through the session bus: without one there is none.
    no_accessibility_bus();
    return;
  }
  // The shared session connection, which GApplication uses next for the whole run (so this reference is
  // kept): the question costs two round trips to the bus daemon and no connection of its own.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    no_accessibility_bus();
    return;
  }
  // When the bus daemon cannot answer, GTK is left to look for itself: a screen reader that may be
  // there matters more than a warning that may come.
  if (accessibility_bus_offered(bus) == Answer::no)
    no_accessibility_bus();
}

void announce(GtkWidget* widget, const std::string& text, bool urgent) {
#if GTK_CHECK_VERSION(4, 14, 0)
  // Said by the window: GTK publishes a widget on the accessibility bus only once a screen reader has
  // walked to it (or it had the focus), and drops what an unpublished widget asks, while a window is
  // published as it appears. A widget that has just appeared is often not yet.
  GtkRoot* root = gtk_widget_get_root(widget);
  gtk_accessible_announce(
      GTK_ACCESSIBLE(root ? GTK_WIDGET(root) : widget), text.c_str(),
      urgent ? GTK_ACCESSIBLE_ANNOUNCEMENT_PRIORITY_HIGH : GTK_ACCESSIBLE_ANNOUNCEMENT_PRIORITY_MEDIUM);
#else
  (void)widget, (void)text, (void)urgent;
#endif
}

namespace {

// The desktop's screen-reader switch: a property of the accessibility bus launcher, which owns
// org.a11y.Bus while the session has an accessibility bus (a running screen reader needs one).
constexpr char kStatusPath[] = "/org/a11y/bus";
constexpr char kStatusInterface[] = "org.a11y.Status";
constexpr char kScreenReaderProperty[] = "ScreenReaderEnabled";

using ScreenReaderWatch = std::function<void(bool)>;

void report_screen_reader(ScreenReaderWatch& watch, GVariant* value) {
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
    return;
  // Nothing the core throws may leave a GDBus callback.
  try {
    watch(g_variant_get_boolean(value));
  } catch (const std::exception& e) {
    g_warning("vantrel: screen reader: %s", e.what());
  } catch (...) {
    g_warning("vantrel: screen reader: unknown error");
  }
}

void on_screen_reader_answer(GObject* bus, GAsyncResult* result, gpointer data) {
  auto* watch = static_cast<ScreenReaderWatch*>(data);
  // No answer (no launcher, or one without the property) means no screen reader: nothing to report.
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (!reply)
    return;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  report_screen_reader(*watch, value);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void on_status_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                       GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)")))
    return;
  GVariant* changed = g_variant_get_child_value(parameters, 1);
  GVariant* value = g_variant_lookup_value(changed, kScreenReaderProperty, G_VARIANT_TYPE_BOOLEAN);
  if (value) {
    report_screen_reader(*static_cast<ScreenReaderWatch*>(data), value);
    g_variant_unref(value);
  }
  g_variant_unref(changed);
}

}  // namespace
}  // namespace gtk

bool screen_readers_reach_pages() {
  // The engine hangs the page's tree under the web view through GTK's socket for another process's
  // accessible tree, which GTK has from 4.14 on; before it the page is published on the accessibility
  // bus with nothing in the window leading to it. The engine is built against the GTK it runs with.
  return gtk_get_major_version() > 4 || (gtk_get_major_version() == 4 && gtk_get_minor_version() >= 14);
}

void watch_screen_reader(std::function<void(bool on)> on_change) {
  gtk::require_main_thread("watch_screen_reader");
  // With GTK's accessibility off (no accessibility bus in this session, or the user's own choice) no
  // screen reader can read the window, nor anything it would say.
  const char* toolkit = std::getenv("GTK_A11Y");
  if (toolkit && std::strcmp(toolkit, "none") == 0)
    return;
  // The application's own connection: none without a session bus, and nothing to wait for with one.
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(gtk::application()));
  if (!bus)
    return;
  // Kept for the life of the process, as the subscription is.
  auto* watch = new gtk::ScreenReaderWatch(std::move(on_change));
  g_dbus_connection_signal_subscribe(bus, gtk::kAccessibilityBusName, "org.freedesktop.DBus.Properties",
                                     "PropertiesChanged", gtk::kStatusPath, gtk::kStatusInterface,
                                     G_DBUS_SIGNAL_FLAGS_NONE, gtk::on_status_changed, watch, nullptr);
  // The launcher is asked only where it already runs: a screen reader that is on has it running, and
  // starting it here would start a service for nothing.
  g_dbus_connection_call(bus, gtk::kAccessibilityBusName, gtk::kStatusPath, "org.freedesktop.DBus.Properties",
                         "Get", g_variant_new("(ss)", gtk::kStatusInterface, gtk::kScreenReaderProperty),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                         gtk::on_screen_reader_answer, watch);
}

}  // namespace vantrel::platform

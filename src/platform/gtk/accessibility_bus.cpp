#include "platform/gtk/accessibility_bus.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>

namespace vantrel::platform::gtk {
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

}  // namespace vantrel::platform::gtk

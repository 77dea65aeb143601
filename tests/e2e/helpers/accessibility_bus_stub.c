// accessibility-bus-stub LOG ADDRESS: owns org.a11y.Bus on the session bus (DBUS_SESSION_BUS_ADDRESS), as
// the accessibility bus launcher of a desktop does, and answers GetAddress with ADDRESS. Each call is
// appended to LOG as "GetAddress <process id of the caller>", so a test sees which process looked for the
// accessibility bus. Runs until the session bus goes away; the bus can also start it on demand (a .service
// file naming it).
#include <gio/gio.h>
#include <stdio.h>

static const char kInterface[] =
    "<node><interface name='org.a11y.Bus'><method name='GetAddress'><arg type='s' direction='out'/></method>"
    "</interface></node>";

static const char* g_log_path;
static const char* g_address;

static void on_call(GDBusConnection* connection, const char* sender, const char* path, const char* interface,
                    const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                    gpointer data) {
  (void)path, (void)interface, (void)parameters, (void)data;
  guint32 pid = 0;
  GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, NULL, NULL);
  if (reply) {
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
  }
  FILE* log = fopen(g_log_path, "a");
  if (log) {
    fprintf(log, "%s %u\n", method, pid);
    fclose(log);
  }
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", g_address));
}

static void on_name_lost(GDBusConnection* connection, const char* name, gpointer loop) {
  (void)connection, (void)name;
  g_main_loop_quit(loop);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s LOG ADDRESS\n", argv[0]);
    return 2;
  }
  g_log_path = argv[1];
  g_address = argv[2];
  GError* error = NULL;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (!bus) {
    fprintf(stderr, "accessibility-bus-stub: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, NULL);
  static const GDBusInterfaceVTable vtable = {on_call, NULL, NULL, {0}};
  g_dbus_connection_register_object(bus, "/org/a11y/bus", node->interfaces[0], &vtable, NULL, NULL, NULL);
  GMainLoop* loop = g_main_loop_new(NULL, FALSE);
  g_bus_own_name_on_connection(bus, "org.a11y.Bus", G_BUS_NAME_OWNER_FLAGS_NONE, NULL, on_name_lost, loop,
                               NULL);
  g_main_loop_run(loop);
  return 0;
}

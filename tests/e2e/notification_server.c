/* A notification server for the end-to-end tests: it owns org.freedesktop.Notifications on the session
 * bus, says it renders body markup and actions, and records every call it gets, and every launcher-entry
 * signal on the bus, as one JSON object per line in the file named by its argument. It reads commands on
 * its standard input, one per line:
 *   click ID TOKEN   the user clicked notification ID: ActivationToken (unless TOKEN is "-"), then
 *                    ActionInvoked "default", then NotificationClosed with reason 2
 *   dismiss ID       the user dismissed it: NotificationClosed with reason 2
 * It prints "ready" on its standard output once it owns the name. */
#include <gio/gio.h>
#include <glib-unix.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* GDBus checks a call's arguments against these signatures before on_method sees it, so the
   formats used there have to agree with this text; a change in one needs the same in the other. */
static const char introspection[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "<signal name='ActivationToken'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

static FILE* record;
static GDBusConnection* bus;
/* Raised before use, so the first notification gets 1; 0 in replaces_id means a new one. */
static guint32 last_id;

static void write_json_string(GString* out, const char* text) {
  g_string_append_c(out, '"');
  /* Read as unsigned, since a UTF-8 byte such as 0xC3 is negative in a signed char and would pass
     the test for control characters. */
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
    if (*p == '"' || *p == '\\')
      g_string_append_printf(out, "\\%c", *p);
    else if (*p < 0x20)
      g_string_append_printf(out, "\\u%04x", *p);
    else
      g_string_append_c(out, (char)*p);
  }
  g_string_append_c(out, '"');
}

/* Strings, string arrays, booleans and numbers are written as JSON values; anything else as its GVariant
 * text. */
static void write_value(GString* out, GVariant* value) {
  /* The tests are for exact types, so a type without a branch goes to the last one: a double of
     0.5 is written as the string "0.5". */
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
    write_json_string(out, g_variant_get_string(value, NULL));
  else if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
    g_string_append(out, g_variant_get_boolean(value) ? "true" : "false");
  else if (g_variant_is_of_type(value, G_VARIANT_TYPE_BYTE))
    g_string_append_printf(out, "%u", g_variant_get_byte(value));
  else if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64))
    g_string_append_printf(out, "%" G_GINT64_FORMAT, g_variant_get_int64(value));
  else if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32))
    g_string_append_printf(out, "%d", g_variant_get_int32(value));
  else if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
    g_string_append_printf(out, "%u", g_variant_get_uint32(value));
  else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
    g_string_append_c(out, '[');
    for (gsize i = 0; i < g_variant_n_children(value); ++i) {
      GVariant* item = g_variant_get_child_value(value, i);
      if (i)
        g_string_append_c(out, ',');
      write_json_string(out, g_variant_get_string(item, NULL));
      g_variant_unref(item);
    }
    g_string_append_c(out, ']');
  } else {
    gchar* text = g_variant_print(value, FALSE);
    write_json_string(out, text);
    g_free(text);
  }
}

static void write_dict(GString* out, GVariant* dict) {
  GVariantIter iter;
  const char* key;
  GVariant* value;
  gboolean first = TRUE;
  g_string_append_c(out, '{');
  g_variant_iter_init(&iter, dict);
  /* The key is borrowed from the dictionary, while the value is taken out of its variant wrapper
     and carries a reference to release. write_value thus sees the inner type. */
  while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
    if (!first)
      g_string_append_c(out, ',');
    first = FALSE;
    write_json_string(out, key);
    g_string_append_c(out, ':');
    write_value(out, value);
    g_variant_unref(value);
  }
  g_string_append_c(out, '}');
}

/* Takes ownership of the line and frees it. The flush lets a test read the record while the server
   is still running. */
static void emit_line(GString* line) {
  fprintf(record, "%s\n", line->str);
  fflush(record);
  g_string_free(line, TRUE);
}

/* Answers a call and records it. A reply uses up the invocation, so each branch replies exactly
   once; a branch can also add fields to the JSON object, which is closed at the end. */
static void on_method(GDBusConnection* connection, const char* sender, const char* path,
                      const char* interface, const char* method, GVariant* parameters,
                      GDBusMethodInvocation* invocation, gpointer data) {
  (void)connection, (void)sender, (void)path, (void)interface, (void)data;
  GString* line = g_string_new("{\"call\":");
  write_json_string(line, method);
  if (strcmp(method, "GetCapabilities") == 0) {
    const char* caps[] = {"body", "body-markup", "actions", NULL};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (strcmp(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "test-server", "tests", "1", "1.2"));
  } else if (strcmp(method, "Notify") == 0) {
    const char *app_name, *icon, *summary, *body;
    guint32 replaces;
    GVariant *actions, *hints;
    gint32 timeout;
    /* The strings marked & point into parameters and are not freed; the @ values are new
       references, released once they are written. */
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app_name, &replaces, &icon, &summary, &body, &actions,
                  &hints, &timeout);
    /* A replacement keeps its number: Notify with 0 gives 1, then with replaces_id 1 gives 1
       again, then with 0 gives 2. */
    guint32 id = replaces ? replaces : ++last_id;
    g_string_append_printf(line, ",\"id\":%u,\"replaces_id\":%u,\"app_name\":", id, replaces);
    write_json_string(line, app_name);
    g_string_append(line, ",\"app_icon\":");
    write_json_string(line, icon);
    g_string_append(line, ",\"summary\":");
    write_json_string(line, summary);
    g_string_append(line, ",\"body\":");
    write_json_string(line, body);
    g_string_append(line, ",\"actions\":");
    write_value(line, actions);
    g_string_append(line, ",\"hints\":");
    write_dict(line, hints);
    g_string_append_printf(line, ",\"expire_timeout\":%d", timeout);
    g_variant_unref(actions);
    g_variant_unref(hints);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (strcmp(method, "CloseNotification") == 0) {
    guint32 id;
    g_variant_get(parameters, "(u)", &id);
    g_string_append_printf(line, ",\"id\":%u", id);
    g_dbus_method_invocation_return_value(invocation, NULL);
    /* No list of open notifications is kept, so the signal goes out for whatever ID was asked. It
       carries 3, where on_command sends 2 for the user's own closing. */
    g_dbus_connection_emit_signal(bus, NULL, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "NotificationClosed",
                                  g_variant_new("(uu)", id, 3), NULL);
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               method);
  }
  g_string_append_c(line, '}');
  /* The reply was handed over before this write, so a test that has its reply may have to wait for
     the line. */
  emit_line(line);
}

static void on_launcher_entry(GDBusConnection* connection, const char* sender, const char* path,
                              const char* interface, const char* signal, GVariant* parameters,
                              gpointer data) {
  (void)connection, (void)sender, (void)path, (void)interface, (void)data;
  /* A signal is not checked against the introspection data, and g_variant_get needs a matching
     type, so other shapes are dropped unrecorded. */
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv})")))
    return;
  const char* uri;
  GVariant* properties;
  g_variant_get(parameters, "(&s@a{sv})", &uri, &properties);
  GString* line = g_string_new("{\"signal\":");
  write_json_string(line, signal);
  g_string_append(line, ",\"app_uri\":");
  write_json_string(line, uri);
  g_string_append(line, ",\"properties\":");
  write_dict(line, properties);
  g_string_append_c(line, '}');
  g_variant_unref(properties);
  emit_line(line);
}

/* Broadcasts, since no destination is named. The parameters come in as a fresh floating variant,
   which the emission takes over, so callers release nothing. */
static void emit(const char* name, GVariant* parameters) {
  g_dbus_connection_emit_signal(bus, NULL, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                name, parameters, NULL);
  g_dbus_connection_flush_sync(bus, NULL, NULL);
}

/* Runs when standard input has data or is closed. End of file or a read error ends the main loop,
   so closing the pipe stops the server. */
static gboolean on_command(gint fd, GIOCondition condition, gpointer loop) {
  (void)condition;
  /* Kept between calls because a read can end inside a line: the start of a command waits here
     until its line feed arrives. */
  static GString* pending;
  if (!pending)
    pending = g_string_new(NULL);
  char chunk[512];
  ssize_t n = read(fd, chunk, sizeof chunk);
  if (n <= 0) {
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
  }
  g_string_append_len(pending, chunk, n);
  char* newline;
  while ((newline = strchr(pending->str, '\n'))) {
    *newline = '\0';
    guint32 id = 0;
    char token[256] = "";
    /* Both fields must be there: "click 5" converts one and is ignored. The width 255 leaves room
       for the end byte in token. The token goes out before the action, so a client has it when it
       handles the click. */
    if (sscanf(pending->str, "click %u %255s", &id, token) == 2) {
      if (strcmp(token, "-") != 0)
        emit("ActivationToken", g_variant_new("(us)", id, token));
      emit("ActionInvoked", g_variant_new("(us)", id, "default"));
      emit("NotificationClosed", g_variant_new("(uu)", id, 2));
    } else if (sscanf(pending->str, "dismiss %u", &id) == 1) {
      emit("NotificationClosed", g_variant_new("(uu)", id, 2));
    }
    g_string_erase(pending, 0, newline - pending->str + 1);
  }
  return G_SOURCE_CONTINUE;
}

static void on_name_acquired(GDBusConnection* connection, const char* name, gpointer data) {
  (void)connection, (void)name, (void)data;
  printf("ready\n");
  /* Output to a pipe is buffered, so without the flush a waiting test would not see the word. */
  fflush(stdout);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s RECORD-FILE\n", argv[0]);
    return 2;
  }
  record = fopen(argv[1], "a");
  if (!record) {
    perror(argv[1]);
    return 1;
  }
  GError* error = NULL;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (!bus) {
    fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, NULL);
  static const GDBusInterfaceVTable vtable = {on_method, NULL, NULL, {0}};
  /* The object is registered and the signal subscribed to before the name is requested, so a
     client that finds the name owned also finds the methods. */
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, NULL,
                                    NULL, NULL);
  g_dbus_connection_signal_subscribe(bus, NULL, "com.canonical.Unity.LauncherEntry", NULL, NULL, NULL,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_launcher_entry, NULL, NULL);
  GMainLoop* loop = g_main_loop_new(NULL, FALSE);
  /* G_IO_HUP wakes on_command when the writer closes the pipe without sending more. */
  g_unix_fd_add(0, G_IO_IN | G_IO_HUP, on_command, loop);
  /* Without flags the request waits in the queue while another process owns the name, and ready is
     not printed until it is ours. */
  g_bus_own_name_on_connection(bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                               on_name_acquired, NULL, NULL, NULL);
  g_main_loop_run(loop);
  return 0;
}

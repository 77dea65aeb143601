// Notifications through the desktop's notification server and the badge through the launcher-entry
// signal, both on the session bus. The server is asked for its capabilities before the first
// notification, so the body is escaped exactly when the server would read it as markup.
#include "platform/gtk/notifications/desktop_notifications.hpp"

#include <algorithm>
#include <deque>
#include <utility>

#include "window/markup_escape.hpp"

namespace vantrel::platform::gtk {
namespace {

// Turns the core's notifications into asynchronous bus calls and the server's signals back into
// events. A notification waits in a queue until the capabilities are known, then goes out with
// Notify; the reply brings the server's id, which is stored beside ours so that later signals and
// withdrawals can be matched. All of this lives in one shared state that pending callbacks reach
// only through weak pointers, so a reply arriving after the notifier is gone does nothing but free
// its data.
constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
// A server that does not answer in this time counts as none; a live one answers in milliseconds.
constexpr int kCallTimeoutMs = 5000;

// unique_ptr skips the deleter for null, so an ErrorPtr may wrap the error of a call that
// succeeded.
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace

struct DesktopNotifier::Shared {
  std::string identifier;
  std::string app_name;
  DesktopNotificationEvents events;
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  // kUnknown moves to kAsking with the first query, then to kKnown on a reply or back to kUnknown
  // on failure. Notifications are queued in the first two states.
  enum class Capabilities { kUnknown, kAsking, kKnown } capabilities = Capabilities::kUnknown;
  bool body_markup = false;
  std::deque<window::SystemNotification> queued;
  // This map and our_id mirror each other: entries are added together when Notify answers and
  // removed together by forget().
  std::map<std::uint64_t, guint32> server_id;  // our id -> the server's
  std::map<guint32, std::uint64_t> our_id;
  std::map<guint32, std::string> tokens;       // activation tokens waiting for their action
  std::vector<std::uint64_t> withdrawn_early;  // withdrawn before the server answered
  std::string launcher_uri;
  std::string launcher_path;

  // Reached when the last shared_ptr goes. The subscription must end while the connection is still
  // held; an id of 0 means none was made.
  ~Shared() {
    if (bus && subscription)
      g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (bus)
      g_object_unref(bus);
  }

  // The server's id is read from the found entry, so that entry is erased last. An unknown id is
  // ignored.
  void forget(std::uint64_t id) {
    auto found = server_id.find(id);
    if (found == server_id.end())
      return;
    our_id.erase(found->second);
    tokens.erase(found->second);
    server_id.erase(found);
  }
};

namespace {

using Weak = std::weak_ptr<DesktopNotifier::Shared>;

// Carries a copy of the notification, because the caller's reference may be gone when the reply
// arrives.
struct NotifyCall {
  Weak shared;
  window::SystemNotification notification;
};

// The queue is moved out first, so a failure handler that calls show() adds to a fresh queue and
// does not disturb this loop.
void fail_all(DesktopNotifier::Shared& shared, const std::string& reason) {
  auto queued = std::move(shared.queued);
  shared.queued.clear();
  for (const auto& notification : queued)
    shared.events.failed(notification.id, reason);
}

}  // namespace

namespace {

void send_notification(const std::shared_ptr<DesktopNotifier::Shared>& state,
                       const window::SystemNotification& notification) {
  // Suppose our 5 is the server's 12 and notification 6 replaces 5: 12 is sent as the id to
  // replace and 5 is forgotten, so later signals for 12 are not reported as 5. If 5 has no server
  // id yet, 0 is sent and 6 appears as a new notification.
  guint32 replaces = 0;
  if (notification.replaces) {
    if (auto found = state->server_id.find(*notification.replaces); found != state->server_id.end())
      replaces = found->second;
    state->forget(*notification.replaces);
  }
  std::string body = state->body_markup ? escape_markup(notification.body) : notification.body;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Actions go as pairs of key and label. on_signal reports a click only for the key "default", so
  // the two must stay the same.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(state->identifier.c_str()));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  if (notification.silent)
    g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
  // The icon is the program's own, by the name its desktop entry gives it; nothing comes from the page.
  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", state->app_name.c_str(), replaces, state->identifier.c_str(),
                    notification.title.c_str(), body.c_str(), &actions, &hints, -1);
  // The call takes over the floating parameters, which have already consumed both builders, so
  // nothing is freed here.
  g_dbus_connection_call(
      state->bus, kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes ownership first, so that each return below frees the call data.
        std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
        GError* raw_error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error);
        ErrorPtr error(raw_error);
        // The lock also keeps the state alive through the event handlers, even if one of them
        // destroys the notifier.
        auto shared = call->shared.lock();
        if (!shared) {
          if (reply)
            g_variant_unref(reply);
          return;
        }
        std::uint64_t id = call->notification.id;
        if (!reply) {
          shared->events.failed(id, error ? error->message : "the notification server did not answer");
          return;
        }
        guint32 server = 0;
        g_variant_get(reply, "(u)", &server);
        g_variant_unref(reply);
        // withdraw() came while this call was under way, when there was no server id to close. Now
        // there is one: the notification is closed at once, and neither stored nor reported as
        // shown.
        auto early = std::find(shared->withdrawn_early.begin(), shared->withdrawn_early.end(), id);
        if (early != shared->withdrawn_early.end()) {
          shared->withdrawn_early.erase(early);
          g_dbus_connection_call(shared->bus, kService, kPath, kInterface, "CloseNotification",
                                 g_variant_new("(u)", server), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                 kCallTimeoutMs, nullptr, nullptr, nullptr);
          return;
        }
        // Both maps are filled before the event, so a handler that withdraws the notification
        // right away finds its server id.
        shared->server_id[id] = server;
        shared->our_id[server] = id;
        shared->events.shown(id);
      },
      new NotifyCall{state, notification});
}

// Does nothing while a query is under way: its reply sends or fails the whole queue, including
// what was added meanwhile.
void query_capabilities(const std::shared_ptr<DesktopNotifier::Shared>& state) {
  if (state->capabilities == DesktopNotifier::Shared::Capabilities::kAsking)
    return;
  state->capabilities = DesktopNotifier::Shared::Capabilities::kAsking;
  g_dbus_connection_call(
      state->bus, kService, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Weak> weak(static_cast<Weak*>(data));
        GError* raw_error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error);
        ErrorPtr error(raw_error);
        auto shared = weak->lock();
        if (!shared) {
          if (reply)
            g_variant_unref(reply);
          return;
        }
        if (!reply) {
          // No server now; the next notification asks again, in case one has started since.
          shared->capabilities = DesktopNotifier::Shared::Capabilities::kUnknown;
          fail_all(*shared, std::string("no notification server on the session bus (") +
                                (error ? error->message : "no answer") + ")");
          return;
        }
        GVariantIter* names = nullptr;
        g_variant_get(reply, "(as)", &names);
        const char* name = nullptr;
        shared->body_markup = false;
        // "&s" borrows each name from the reply, so names are not freed and the reply is released
        // only after the loop.
        while (g_variant_iter_next(names, "&s", &name))
          shared->body_markup = shared->body_markup || std::string_view(name) == "body-markup";
        g_variant_iter_free(names);
        g_variant_unref(reply);
        // Set before the queue is sent, so that a show() from now on sends directly.
        shared->capabilities = DesktopNotifier::Shared::Capabilities::kKnown;
        auto queued = std::move(shared->queued);
        shared->queued.clear();
        for (const auto& notification : queued)
          send_notification(shared, notification);
      },
      new Weak(state));
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::string identifier, std::string app_name,
                                 DesktopNotificationEvents events)
    : shared_(std::make_shared<Shared>()) {
  shared_->identifier = std::move(identifier);
  shared_->app_name = std::move(app_name);
  shared_->events = std::move(events);
  shared_->launcher_uri = "application://" + shared_->identifier + ".desktop";
  shared_->launcher_path =
      "/com/canonical/unity/launcherentry/" + std::to_string(g_str_hash(shared_->launcher_uri.c_str()));
  GError* error = nullptr;
  // Without a session bus the pointer stays null: show() then reports a failure, and show_badge()
  // and flush() do nothing.
  shared_->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error)
    g_error_free(error);
  if (shared_->bus) {
    // No signal name is given, so on_signal receives them all and sorts them by name. It gets a
    // weak pointer because a strong one would keep Shared alive, and only its destructor ends the
    // subscription.
    shared_->subscription = g_dbus_connection_signal_subscribe(
        shared_->bus, nullptr, kInterface, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
        new Weak(shared_), [](gpointer data) { delete static_cast<Weak*>(data); });
  }
}

// Notifications still queued are dropped without an event, and those already on screen are not
// closed.
DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                GVariant* parameters, gpointer data) {
  auto shared = static_cast<Weak*>(data)->lock();
  if (!shared)
    return;
  std::string_view name(signal);
  // Argument types are checked before unpacking, since g_variant_get requires a matching format.
  // The token is kept until the ActionInvoked for the same id; ids that are not ours are skipped.
  if (name == "ActivationToken" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const char* token = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &token);
    if (shared->our_id.contains(id))
      shared->tokens[id] = token ? token : "";
  } else if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const char* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    auto found = shared->our_id.find(id);
    if (found == shared->our_id.end() || std::string_view(key ? key : "") != "default")
      return;
    // A token is used once, and stays empty if none came before the click.
    std::string token;
    if (auto t = shared->tokens.find(id); t != shared->tokens.end()) {
      token = std::move(t->second);
      shared->tokens.erase(t);
    }
    shared->events.clicked(found->second, token);
  } else if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    auto found = shared->our_id.find(id);
    if (found == shared->our_id.end())
      return;
    // Copied out because forget() erases the entry that found points to.
    std::uint64_t ours = found->second;
    shared->forget(ours);
    shared->events.closed(ours);
  }
}

// Failure for lack of a bus is reported before this returns; other outcomes arrive later through
// the events.
void DesktopNotifier::show(const window::SystemNotification& notification) {
  if (!shared_->bus) {
    shared_->events.failed(notification.id, "no session bus");
    return;
  }
  if (shared_->capabilities == DesktopNotifier::Shared::Capabilities::kKnown) {
    send_notification(shared_, notification);
    return;
  }
  shared_->queued.push_back(notification);
  query_capabilities(shared_);
}

void DesktopNotifier::withdraw(std::uint64_t id) {
  auto queued = std::find_if(shared_->queued.begin(), shared_->queued.end(),
                             [id](const auto& n) { return n.id == id; });
  // Never sent, so there is nothing to close and no event follows.
  if (queued != shared_->queued.end()) {
    shared_->queued.erase(queued);
    return;
  }
  auto found = shared_->server_id.find(id);
  if (found == shared_->server_id.end()) {
    shared_->withdrawn_early.push_back(id);
    return;
  }
  guint32 server = found->second;
  // Forgotten before the close is requested, so the server's NotificationClosed finds no entry and
  // closed() is not raised for a withdrawal.
  shared_->forget(id);
  g_dbus_connection_call(shared_->bus, kService, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", server), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                         nullptr, nullptr, nullptr);
}

void DesktopNotifier::show_badge(const window::Badge& badge) {
  if (!shared_->bus)
    return;
  // Any other kind of badge hides the number.
  bool visible = badge.kind == window::Badge::Kind::kCount;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // Capped before the cast: a count of 2^63 is sent as 2^63 - 1 instead of turning negative.
  g_variant_builder_add(
      &properties, "{sv}", "count",
      g_variant_new_int64(static_cast<gint64>(std::min<unsigned long long>(badge.count, G_MAXINT64))));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(visible));
  g_dbus_connection_emit_signal(
      shared_->bus, nullptr, shared_->launcher_path.c_str(), "com.canonical.Unity.LauncherEntry", "Update",
      g_variant_new("(sa{sv})", shared_->launcher_uri.c_str(), &properties), nullptr);
}

// Blocks until the messages queued on the connection are written out; it does not wait for
// replies.
void DesktopNotifier::flush() {
  if (shared_->bus)
    g_dbus_connection_flush_sync(shared_->bus, nullptr, nullptr);
}

}  // namespace vantrel::platform::gtk

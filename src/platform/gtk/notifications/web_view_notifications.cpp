// The page's notifications and badge on WebKitGTK. The engine's own notification path is not used: it
// sends the page's text as markup, waits 20 ms for the server and gives no sign when there is none.
// Instead the top document gets the shell's script (the same one as on macOS), whose messages go to the
// core's NotificationCenter; what the centre decides goes to the desktop's notification server.
#include <cstdio>
#include <memory>
#include <string>

#include "app/build_config.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/notifications/desktop_notifications.hpp"
#include "platform/gtk/web_view_handlers.hpp"
#include "url/url.hpp"
#include "window/notifications/notification_center.hpp"

namespace vantrel::platform::gtk {
namespace {

constexpr char kStateKey[] = "vantrel-notifications";

std::string origin_of(const char* address) {
  if (!address)
    return {};
  auto parsed = url::parse(address);
  return parsed ? parsed->origin() : std::string();
}

// The outlet the centre talks to; it lives as long as the web view.
class GtkNotificationOutlet final : public window::NotificationOutlet {
 public:
  GtkNotificationOutlet(WebKitWebView* view, std::shared_ptr<window::NotificationCenter> center)
      : view_(view),
        center_(std::move(center)),
        notifier_(std::string(build_config::kIdentifier),
                  g_get_application_name() ? g_get_application_name() : "", events()),
        scripts_(webkit_web_view_get_user_content_manager(view),
                 std::string(window::kNotificationHandlerName)) {}

  ~GtkNotificationOutlet() override {
    if (wake_source_)
      g_source_remove(wake_source_);
  }

  window::NotificationCenter& center() { return *center_; }
  DesktopNotifier& notifier() { return notifier_; }

  void withhold() { scripts_.withhold(); }
  void restore() { scripts_.restore(); }

  void install_script() {
    scripts_.clear();
    auto source = center_->script();
    if (!source) {
      std::fprintf(stderr, "Vantrel: notifications are off: %s\n", source.error().text().c_str());
      return;
    }
    WebKitUserScript* script =
        webkit_user_script_new(source->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    scripts_.add(script);
    webkit_user_script_unref(script);
  }

  void show(const window::SystemNotification& notification) override { notifier_.show(notification); }
  void withdraw(std::uint64_t id) override { notifier_.withdraw(id); }
  // The freedesktop server has no prompt of its own: the user silences an application in the desktop's
  // settings, which the server then applies. Asking is answered yes.
  void ask_permission(std::function<void(bool)> answer) override { answer(true); }
  void show_badge(const window::Badge& badge) override { notifier_.show_badge(badge); }
  void deliver(const std::string& message) override {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "message", "s", message.c_str());
    std::string_view body = window::NotificationCenter::deliver_function_body();
    webkit_web_view_call_async_javascript_function(view_, body.data(), static_cast<gssize>(body.size()),
                                                   g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
                                                   finish_page_call, nullptr);
  }
  void wake_after(std::chrono::milliseconds delay) override {
    if (wake_source_)
      g_source_remove(wake_source_);
    wake_source_ = g_timeout_add(static_cast<guint>(delay.count()), on_wake, this);
  }
  void script_changed() override { install_script(); }

 private:
  DesktopNotificationEvents events() {
    DesktopNotificationEvents out;
    out.shown = [this](std::uint64_t id) { center_->on_shown(id); };
    out.failed = [this](std::uint64_t id, std::string_view reason) { center_->on_failed(id, reason); };
    out.clicked = [this](std::uint64_t id, const std::string& token) {
      raise_window(token);
      center_->on_clicked(id);
    };
    out.closed = [this](std::uint64_t id) { center_->on_closed(id); };
    return out;
  }

  void raise_window(const std::string& token) {
    auto* window = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view_)));
    if (!window)
      return;
    if (!token.empty())
      gtk_window_set_startup_id(window, token.c_str());
    gtk_window_present(window);
  }

  static gboolean on_wake(gpointer data) {
    auto* self = static_cast<GtkNotificationOutlet*>(data);
    self->wake_source_ = 0;
    self->center_->on_wake();
    return G_SOURCE_REMOVE;
  }

  WebKitWebView* view_;
  std::shared_ptr<window::NotificationCenter> center_;
  DesktopNotifier notifier_;
  WithholdableScripts scripts_;
  guint wake_source_ = 0;
};

GtkNotificationOutlet* outlet_of(WebKitWebView* view) {
  return static_cast<GtkNotificationOutlet*>(g_object_get_data(G_OBJECT(view), kStateKey));
}

void on_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(data);
  GtkNotificationOutlet* outlet = outlet_of(view);
  if (!outlet || !jsc_value_is_string(value))
    return;
  char* text = jsc_value_to_string(value);
  // The engine names neither frame nor origin: only the top document's script holds the key, and the
  // origin it reports must be that of the page the view shows.
  window::NotificationSender sender;
  sender.view_origin = origin_of(webkit_web_view_get_uri(view));
  try {
    outlet->center().on_message(text ? text : "", sender);
  } catch (...) {
    // A message the core could not take is dropped, like one it refuses.
  }
  g_free(text);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED)
    return;
  if (GtkNotificationOutlet* outlet = outlet_of(view)) {
    const char* uri = webkit_web_view_get_uri(view);
    outlet->center().on_new_document(uri ? uri : "");
  }
}

void end_notifications(WebKitWebView* view) {
  if (GtkNotificationOutlet* outlet = outlet_of(view)) {
    outlet->center().shutdown();
    outlet->notifier().flush();
  }
}

void on_destroy(GtkWidget* widget, gpointer) {
  end_notifications(WEBKIT_WEB_VIEW(widget));
}

void on_shutdown(GApplication*, gpointer view) {
  end_notifications(WEBKIT_WEB_VIEW(view));
}

void delete_outlet(gpointer data) {
  delete static_cast<GtkNotificationOutlet*>(data);
}

}  // namespace

void withhold_notifications(WebKitWebView* view) {
  if (GtkNotificationOutlet* outlet = outlet_of(view))
    outlet->withhold();
}

void restore_notifications(WebKitWebView* view) {
  if (GtkNotificationOutlet* outlet = outlet_of(view))
    outlet->restore();
}

void attach_notifications(WebKitWebView* view, const WebViewSettings& settings) {
  if (!settings.notifications)
    return;
  auto* outlet = new GtkNotificationOutlet(view, settings.notifications);
  g_object_set_data_full(G_OBJECT(view), kStateKey, outlet, delete_outlet);
  // The answers are kept beside the website data, so the next start knows them before the page runs.
  std::string store = std::string(g_get_user_data_dir()) + "/" + settings.data_store_name;
  g_mkdir_with_parents(store.c_str(), 0700);
  settings.notifications->attach(outlet, window::PermissionStore::open(store + "/notification-permissions"));
  outlet->install_script();

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  std::string handler(window::kNotificationHandlerName);
  g_signal_connect_object(content, ("script-message-received::" + handler).c_str(), G_CALLBACK(on_message),
                          view, G_CONNECT_DEFAULT);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), nullptr);
  if (GtkApplication* app = application())
    g_signal_connect_object(app, "shutdown", G_CALLBACK(on_shutdown), view, G_CONNECT_DEFAULT);
}

}  // namespace vantrel::platform::gtk

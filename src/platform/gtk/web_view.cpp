// The web view of a window on WebKitGTK: its persistent website data, its settings and its first load, one
// main-loop turn after its window.
#include <string>

#include "app/fatal.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/render_defaults.hpp"
#include "platform/gtk/web_view_handlers.hpp"
#include "platform/web_view.hpp"

namespace vantrel::platform {
namespace gtk {
namespace {

// Website data lives under the XDG data and cache homes, named by the application identifier, so a
// sign-in survives a restart.
WebKitNetworkSession* make_network_session(const std::string& name) {
  std::string data_dir = std::string(g_get_user_data_dir()) + "/" + name;
  std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + name;
  WebKitNetworkSession* session = webkit_network_session_new(data_dir.c_str(), cache_dir.c_str());
  // Without persistent cookie storage the cookies would be kept in memory only.
  std::string cookies = data_dir + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return session;
}

WebKitSettings* make_settings(const WebViewSettings& view_settings) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_tabs_to_links(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_mock_capture_devices(settings, view_settings.mock_capture_devices);
  if (!gpu_rendering())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace

WithholdableScripts::WithholdableScripts(WebKitUserContentManager* content, std::string handler)
    : content_(content), handler_(std::move(handler)) {
  webkit_user_content_manager_register_script_message_handler(content_, handler_.c_str(), nullptr);
}

WithholdableScripts::~WithholdableScripts() {
  for (WebKitUserScript* script : scripts_)
    webkit_user_script_unref(script);
}

void WithholdableScripts::add(WebKitUserScript* script) {
  scripts_.push_back(webkit_user_script_ref(script));
  if (!withheld_)
    webkit_user_content_manager_add_script(content_, script);
}

void WithholdableScripts::clear() {
  for (WebKitUserScript* script : scripts_) {
    if (!withheld_)
      webkit_user_content_manager_remove_script(content_, script);
    webkit_user_script_unref(script);
  }
  scripts_.clear();
}

void WithholdableScripts::withhold() {
  if (withheld_)
    return;
  for (WebKitUserScript* script : scripts_)
    webkit_user_content_manager_remove_script(content_, script);
  webkit_user_content_manager_unregister_script_message_handler(content_, handler_.c_str(), nullptr);
  withheld_ = true;
}

void WithholdableScripts::restore() {
  if (!withheld_)
    return;
  webkit_user_content_manager_register_script_message_handler(content_, handler_.c_str(), nullptr);
  for (WebKitUserScript* script : scripts_)
    webkit_user_content_manager_add_script(content_, script);
  withheld_ = false;
}

WebKitUserScript* add_world_script(WebKitWebView* view, const char* world, const char* handler,
                                   std::string_view source, GCallback on_message) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(content, handler, world);
  std::string signal = std::string("script-message-received::") + handler;
  g_signal_connect_object(content, signal.c_str(), on_message, view, GConnectFlags(0));
  WebKitUserScript* script =
      webkit_user_script_new_for_world(std::string(source).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  return script;
}

namespace {

// Makes the web view as the window's whole content and starts its first load.
Result<void> build_web_view(GtkWindow* window, const WebViewSettings& settings) {
  GObjectPtr<WebKitNetworkSession> session(make_network_session(settings.data_store_name));
  GObjectPtr<WebKitSettings> web_settings(make_settings(settings));
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  WebKitWebContext* context = webkit_web_context_get_default();
  prepare_page_bridge(context, content.get(), settings);

  GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session.get(),
                                              "web-context", context, "settings", web_settings.get(),
                                              "user-content-manager", content.get(), nullptr));
  if (!widget)
    return make_error("Runtime", "the engine did not create a web view");
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);

  // The certificate handler watches the navigation decisions, so it comes before the navigation hook,
  // which ends them.
  gtk::attach_client_certificates(view, settings);
  // The navigation hook is in place before anything loads, so the first load is decided like any other.
  attach_navigation(view, settings);
  attach_page_bridge(view, settings);
  attach_notifications(view, settings);
  attach_page_requests(view, settings);
  attach_authentication(view, settings);
  attach_crash_reload(view, settings);
  attach_load_recovery(view, settings);
  attach_extra_mouse_buttons(view);
  attach_drop_guard(view);
  attach_zoom_guard(view);
  attach_spelling(view);
  attach_sign_in_popups(view, settings);

  gtk_window_set_child(window, wrap_in_notice_overlay(window, view));
  webkit_web_view_load_uri(view, settings.start_url.c_str());
  gtk_widget_grab_focus(widget);
  return {};
}

struct PendingWebView {
  WindowId window;
  WebViewSettings settings;
};

// The next main-loop turn after the window's: the web view of a window that is still there. It cannot fail
// but for an engine that makes no widget; that ends the start as a failed window would have.
gboolean build_pending_web_view(gpointer data) {
  auto* pending = static_cast<PendingWebView*>(data);
  GtkWindow* window = window_for_id(pending->window);
  if (!window)
    return G_SOURCE_REMOVE;  // closed before its web view existed
  if (auto r = build_web_view(window, pending->settings); !r) {
    gtk_window_destroy(window);
    fatal_abort(
        "Failed to setup app: error encountered during setup hook: runtime error: failed to create "
        "webview: " +
        r.error().text());
  }
  return G_SOURCE_REMOVE;
}

}  // namespace
}  // namespace gtk

// The window is on screen, still empty, before its web view exists: the window's map goes to the display
// server in this turn, and the web view, its website data and the engine's processes come in the next one,
// while GTK draws the empty window.
Result<void> create_web_view(WindowId window_id, const WebViewSettings& settings) {
  gtk::require_main_thread("create_web_view");
  GtkWindow* window = gtk::window_for_id(window_id);
  if (!window)
    return make_error("Runtime", "the window is gone");
  g_idle_add_full(G_PRIORITY_DEFAULT, gtk::build_pending_web_view,
                  new gtk::PendingWebView{window_id, settings},
                  [](gpointer data) { delete static_cast<gtk::PendingWebView*>(data); });
  return {};
}

}  // namespace vantrel::platform

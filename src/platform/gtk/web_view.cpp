// The web view of a window on WebKitGTK: its persistent website data, its settings and its first load.
#include <string>
#include <vector>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/render_defaults.hpp"
#include "platform/gtk/web_view_handlers.hpp"
#include "platform/web_view.hpp"
#include "window/spelling_languages.hpp"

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

// Spelling is checked as the user types, in the languages of the user's locale.
void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name)
    names.emplace_back(*name);
  std::vector<std::string> languages = spelling_languages(names);
  std::vector<const char*> list;
  for (const auto& language : languages)
    list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  webkit_web_context_set_spell_checking_languages(context, list.data());
}

}  // namespace
}  // namespace gtk

Result<void> create_web_view(WindowId window_id, const WebViewSettings& settings) {
  gtk::require_main_thread("create_web_view");
  GtkWindow* window = gtk::window_for_id(window_id);
  if (!window)
    return make_error("Runtime", "the window is gone");

  gtk::GObjectPtr<WebKitNetworkSession> session(gtk::make_network_session(settings.data_store_name));
  gtk::GObjectPtr<WebKitSettings> web_settings(gtk::make_settings(settings));
  gtk::GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  WebKitWebContext* context = webkit_web_context_get_default();
  gtk::prepare_page_bridge(context, content.get(), settings);
  gtk::enable_spell_checking(context);

  GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session.get(),
                                              "web-context", context, "settings", web_settings.get(),
                                              "user-content-manager", content.get(), nullptr));
  if (!widget)
    return make_error("Runtime", "the engine did not create a web view");
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);

  // The navigation hook is in place before anything loads, so the first load is decided like any other.
  gtk::attach_navigation(view, settings);
  gtk::attach_page_bridge(view, settings);
  gtk::attach_notifications(view, settings);
  gtk::attach_page_requests(view, settings);
  gtk::attach_crash_reload(view, settings);
  gtk::attach_load_recovery(view, settings);
  gtk::attach_extra_mouse_buttons(view);
  gtk::attach_drop_guard(view);
  gtk::attach_zoom_guard(view);

  gtk_window_set_child(window, gtk::wrap_in_notice_overlay(window, view));
  webkit_web_view_load_uri(view, settings.start_url.c_str());
  gtk_widget_grab_focus(widget);
  return {};
}

}  // namespace vantrel::platform

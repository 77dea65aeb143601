// The sign-in pop-up on WebKitGTK: a web view related to the main one (same web process, same network
// session, a working window.opener) in a window of its own, in front of the main window. What opens, where
// it may go and what its title says is the core's (SignInPopups); this file makes the view and its window
// and closes them: on the page's close(), the user's close button, Ctrl+W or Escape, a new document in the
// main view, the end of the shared web process, or the main window's end.
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/web_view_handlers.hpp"
#include "window/sign_in/popup_request.hpp"

// Last: Xlib's macros (None, Status) would rename the core's words.
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace vantrel::platform::gtk {
namespace {

constexpr char kStateKey[] = "vantrel-sign-in-popups";

// Kept by the main view and by the pop-up's view (its navigation hook holds it weakly): the core's pop-ups
// and the one pop-up window while it exists. Other parts find the pop-up's window as any web view's, by the
// root of its view.
struct PopupState {
  // Not owned: it owns this state. A weak pointer, since the pop-up's view shares the state and may outlive
  // the main view by a moment.
  WebKitWebView* main_view = nullptr;
  std::shared_ptr<SignInPopups> popups;
  std::function<void(Refusal, std::string_view)> report_refusal;
  // The sign-in sheet and the certificate choice answer the pop-up's challenges by the window's own rules.
  CredentialScope credential_scope;
  std::shared_ptr<ClientCertificates> client_certificates;
  GtkWindow* window = nullptr;  // the pop-up's window, from the engine's request until it is destroyed
  WebKitWebView* view = nullptr;
  // The engine said to show the view and the core found it a pop-up. Nothing loads in the view before:
  // a plain new tab must never fetch its address.
  bool shown = false;

  ~PopupState() {
    if (main_view)
      g_object_remove_weak_pointer(G_OBJECT(main_view), reinterpret_cast<gpointer*>(&main_view));
    // The main view goes (with its window): the pop-up goes first, without calling back into this state.
    if (window) {
      g_signal_handlers_disconnect_by_data(window, this);
      if (view)
        g_signal_handlers_disconnect_by_data(view, this);
      gtk_window_destroy(window);
    }
  }
};

using StateHolder = std::shared_ptr<PopupState>;

StateHolder* holder_of(WebKitWebView* view) {
  return static_cast<StateHolder*>(g_object_get_data(G_OBJECT(view), kStateKey));
}

// The engine gives a related view its opener's content manager, whatever it is given: while a pop-up
// lives, the main view's page scripts and their handlers (the bridge, notifications) are out of it, so the
// sign-in pages get neither.
void withhold_main_page_scripts(WebKitWebView* main) {
  withhold_page_bridge(main);
  withhold_notifications(main);
}

void restore_main_page_scripts(WebKitWebView* main) {
  restore_page_bridge(main);
  restore_notifications(main);
}

void close_popup(PopupState& state) {
  if (state.window)
    gtk_window_destroy(state.window);
}

// Nothing the core throws may leave an engine or toolkit callback.
template <typename Call>
auto ask_core(Call&& call, decltype(call()) fallback) -> decltype(call()) {
  try {
    return call();
  } catch (...) {
    g_warning("vantrel: the sign-in pop-up's rule failed");
    return fallback;
  }
}

void on_popup_destroyed(GtkWidget*, gpointer data) {
  auto* state = static_cast<PopupState*>(data);
  state->window = nullptr;
  state->view = nullptr;
  state->shown = false;
  try {
    state->popups->on_closed();
  } catch (...) {
    g_warning("vantrel: the sign-in pop-up's end failed");
  }
  // The main window is where the user works again (unless it is on its way out itself).
  if (state->main_view) {
    restore_main_page_scripts(state->main_view);
    if (auto* main = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(state->main_view))))
      gtk_window_present(main);
  }
}

void on_popup_uri(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* state = static_cast<PopupState*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (state->window && uri)
    gtk_window_set_title(state->window, popup_title(uri).c_str());
}

void on_popup_close(WebKitWebView*, gpointer data) {
  close_popup(*static_cast<PopupState*>(data));
}

void on_popup_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  close_popup(*static_cast<PopupState*>(data));
}

gboolean close_on_escape(GtkWidget* widget, GVariant*, gpointer) {
  gtk_window_close(GTK_WINDOW(widget));
  return TRUE;
}

// The engine reports each bar as a plain visible-or-not: visible unless the page's features turned it off,
// except the toolbar, which it reports off even for an empty feature string (measured), so it tells
// nothing. A bar that is off counts as named, one that is on as not named. With no size in the features
// the engine reports the opener's window's size (measured), so only another size counts as named.
WindowFeatures features_of(WebKitWebView* view, GtkWidget* opener_window) {
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
  auto off = [](gboolean visible) { return visible ? std::nullopt : std::optional<bool>(false); };
  WindowFeatures features;
  features.location = off(webkit_window_properties_get_locationbar_visible(properties));
  features.menubar = off(webkit_window_properties_get_menubar_visible(properties));
  features.resizable = off(webkit_window_properties_get_resizable(properties));
  features.scrollbars = off(webkit_window_properties_get_scrollbars_visible(properties));
  features.status = off(webkit_window_properties_get_statusbar_visible(properties));
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  bool opener_size = geometry.width == gtk_widget_get_width(opener_window) &&
                     geometry.height == gtk_widget_get_height(opener_window);
  if (geometry.width > 0 && !opener_size)
    features.width = geometry.width;
  if (geometry.height > 0 && !opener_size)
    features.height = geometry.height;
  return features;
}

Rect monitor_area(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_surface(display, surface) : nullptr;
  if (!monitor)
    return Rect{0, 0, 1 << 14, 1 << 14};
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  return Rect{double(area.x), double(area.y), double(area.width), double(area.height)};
}

// GTK 4 places no window itself. On X11 the window is moved where the core put it (a window manager may
// still place it its own way); elsewhere the window system places it over its parent.
void move_window(GtkWindow* window, double x, double y) {
#ifdef GDK_WINDOWING_X11
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface && GDK_IS_X11_SURFACE(surface)) {
    int scale = gdk_surface_get_scale_factor(surface);
    // GTK 4.18 deprecates its whole X11 interface, with nothing in its place: GTK 4 has no call that moves a
    // window. These calls are made only on an X11 surface, which that GTK still drives.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    XMoveWindow(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)),
                gdk_x11_surface_get_xid(surface), static_cast<int>(x * scale), static_cast<int>(y * scale));
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
#else
  (void)window;
  (void)x;
  (void)y;
#endif
}

// The engine has the pop-up's features now: show it (sized by the core) or, when it turns out to be a plain
// new tab, let it go unseen, answered as a tab.
void on_ready_to_show(WebKitWebView* view, gpointer data) {
  auto* state = static_cast<PopupState*>(data);
  if (!state->window)
    return;
  if (!state->main_view) {
    close_popup(*state);
    return;
  }
  auto* main = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(state->main_view)));
  WindowFeatures features = features_of(view, GTK_WIDGET(main));
  if (!ask_core([&] { return state->popups->on_features_known(features); }, false)) {
    close_popup(*state);
    return;
  }
  Rect main_area{0, 0, double(gtk_widget_get_width(GTK_WIDGET(main))),
                 double(gtk_widget_get_height(GTK_WIDGET(main)))};
  window_screen_origin(GTK_WIDGET(main), main_area.x, main_area.y);
  PopupFrame frame = popup_frame(features, main_area, monitor_area(main));
  gtk_window_set_default_size(state->window, int(frame.width), int(frame.height));
  state->shown = true;
  gtk_window_present(state->window);
  move_window(state->window, frame.x, frame.y);
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

GtkWindow* make_popup_window(PopupState& state, GtkWidget* view) {
  GtkWidget* widget = gtk_window_new();
  auto* window = GTK_WINDOW(widget);
  auto* main = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(state.main_view)));
  // Part of the application, so that its keys (Ctrl+W closes this window, Ctrl+Q quits) work here too;
  // no menu bar: a plain GtkWindow shows none.
  gtk_window_set_application(window, application());
  gtk_window_set_transient_for(window, main);
  gtk_window_set_destroy_with_parent(window, TRUE);
  gtk_window_set_title(window, "");
  gtk_window_set_child(window, view);
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                       gtk_callback_action_new(close_on_escape, nullptr, nullptr)));
  gtk_widget_add_controller(widget, keys);
  g_signal_connect(window, "destroy", G_CALLBACK(on_popup_destroyed), &state);
  return window;
}

gboolean close_later(gpointer data) {
  if (auto state = static_cast<std::weak_ptr<PopupState>*>(data)->lock())
    close_popup(*state);
  return G_SOURCE_REMOVE;
}

// The pop-up gets the window's rules, through its own hooks: its navigations are the core's pop-up rule,
// its refusals reach the main window's notice, and it gets neither the camera nor the microphone (no
// grant is asked for). It gets no page bridge: none of its scripts, and its own content manager.
WebViewSettings popup_settings(const StateHolder& holder) {
  std::weak_ptr<PopupState> weak = holder;
  WebViewSettings settings;
  settings.decide_navigation = [weak](std::string_view address) {
    auto state = weak.lock();
    if (!state || !state->shown)
      return false;
    PopupNavigation step =
        ask_core([&] { return state->popups->on_popup_navigation(address); }, PopupNavigation::Stay);
    if (step == PopupNavigation::Close) {
      // Not from inside the engine's question: once it has its answer.
      g_idle_add_full(G_PRIORITY_DEFAULT, close_later, new std::weak_ptr<PopupState>(weak),
                      [](gpointer data) { delete static_cast<std::weak_ptr<PopupState>*>(data); });
    }
    return step == PopupNavigation::Load;
  };
  settings.report_refusal = holder->report_refusal;
  settings.credential_scope = holder->credential_scope;
  settings.client_certificates = holder->client_certificates;
  return settings;
}

GtkWidget* make_popup(const StateHolder& holder) {
  PopupState& state = *holder;
  withhold_main_page_scripts(state.main_view);
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  // Related to the main view, or the engine aborts: the same web process and network session, and the
  // opener the sign-in library talks to. (The engine gives it the main view's content manager whatever is
  // passed here; the bridge is withheld above.)
  GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", state.main_view,
                                              "settings", webkit_web_view_get_settings(state.main_view),
                                              "user-content-manager", content.get(), nullptr));
  if (!widget) {
    restore_main_page_scripts(state.main_view);
    return nullptr;
  }
  auto* view = WEBKIT_WEB_VIEW(widget);
  g_object_set_data_full(G_OBJECT(view), kStateKey, new StateHolder(holder),
                         [](gpointer data) { delete static_cast<StateHolder*>(data); });
  WebViewSettings settings = popup_settings(holder);
  // As in the main view: the certificate handler watches the navigation decisions, so it comes first.
  attach_client_certificates(view, settings);
  attach_navigation(view, settings);
  attach_page_requests(view, settings);
  attach_authentication(view, settings);
  attach_drop_guard(view);
  attach_zoom_guard(view);
  g_signal_connect(view, "notify::uri", G_CALLBACK(on_popup_uri), &state);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(on_ready_to_show), &state);
  g_signal_connect(view, "close", G_CALLBACK(on_popup_close), &state);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_popup_process_ended), &state);
  // The engine loads the first address itself; the window stays hidden until the engine says to show it.
  state.view = view;
  state.window = make_popup_window(state, widget);
  return widget;
}

// The page that opened the pop-up is on its way out once the main view starts loading another document;
// the pop-up closes then, so the next document gets the page bridge again.
void on_main_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED)
    close_popup(*static_cast<PopupState*>(data));
}

NewViewOrigin origin_of(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NewViewOrigin::LinkOrForm;
    default:
      return NewViewOrigin::Script;
  }
}

}  // namespace

void attach_sign_in_popups(WebKitWebView* view, const WebViewSettings& settings) {
  if (!settings.sign_in_popups)
    return;
  auto state = std::make_shared<PopupState>();
  state->main_view = view;
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&state->main_view));
  state->popups = settings.sign_in_popups;
  state->report_refusal = settings.report_refusal;
  state->credential_scope = settings.credential_scope;
  state->client_certificates = settings.client_certificates;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_main_load_changed), state.get());
  g_object_set_data_full(G_OBJECT(view), kStateKey, new StateHolder(std::move(state)),
                         [](gpointer data) { delete static_cast<StateHolder*>(data); });
}

bool answer_new_view(WebKitWebView* view, WebKitNavigationAction* action, GtkWidget** answer) {
  StateHolder* holder = holder_of(view);
  if (!holder)
    return false;
  *answer = nullptr;
  if (!(*holder)->main_view)
    return true;
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // The features arrive only once the view exists (ready-to-show): the request is taken as a pop-up's
  // until then, and the core answers it as a tab's if it was not one.
  NewViewRequest asked{action ? origin_of(action) : NewViewOrigin::Script, true, uri ? uri : "about:blank"};
  if (ask_core([&] { return (*holder)->popups->on_new_view(asked); }, false))
    *answer = make_popup(*holder);
  return true;
}

}  // namespace vantrel::platform::gtk

// Input the engine must not have: the mouse's back and forward buttons, drags over the web view, and
// pinches (the engine would magnify the page; it installs no zoom keys or Ctrl+scroll zoom of its own).
#include <cmath>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/web_view_handlers.hpp"
#include "window/extra_mouse_button.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace vantrel::platform::gtk {

// The window's position on the screen, which screenX/screenY add. X11 knows it; Wayland gives clients no
// global coordinates, so there the window's origin counts as the screen's.
void window_screen_origin(GtkWidget* widget, double& x, double& y) {
  x = 0;
  y = 0;
#ifdef GDK_WINDOWING_X11
  GtkNative* native = gtk_widget_get_native(widget);
  GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
  if (surface && GDK_IS_X11_SURFACE(surface)) {
    GdkDisplay* display = gdk_surface_get_display(surface);
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    // GTK 4.18 deprecates its whole X11 interface, with nothing in its place: no other call tells where a
    // window is on the screen. These calls are made only on an X11 surface, which that GTK still drives.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    XTranslateCoordinates(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface),
                          gdk_x11_display_get_xrootwindow(display), 0, 0, &root_x, &root_y, &child);
    G_GNUC_END_IGNORE_DEPRECATIONS
    int scale = gdk_surface_get_scale_factor(surface);
    x = root_x / static_cast<double>(scale);
    y = root_y / static_cast<double>(scale);
  }
#endif
}

namespace {

// ---- back and forward buttons ----

struct ButtonState {
  bool back_held = false;
  bool forward_held = false;
  // For the click count (`detail`): the last press, by the toolkit's double-click rules.
  guint last_button = 0;
  guint32 last_time = 0;
  double last_x = 0;
  double last_y = 0;
  int clicks = 0;
};

int count_clicks(ButtonState& state, GtkWidget* widget, guint button, guint32 time, double x, double y) {
  int double_click_time = 400;
  int double_click_distance = 5;
  g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &double_click_time,
               "gtk-double-click-distance", &double_click_distance, nullptr);
  bool again = state.clicks > 0 && button == state.last_button &&
               time - state.last_time <= guint32(double_click_time) &&
               std::abs(x - state.last_x) <= double_click_distance &&
               std::abs(y - state.last_y) <= double_click_distance;
  state.clicks = again ? state.clicks + 1 : 1;
  state.last_button = button;
  state.last_time = time;
  state.last_x = x;
  state.last_y = y;
  return state.clicks;
}

gboolean on_button_event(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer data) {
  GdkEventType type = gdk_event_get_event_type(event);
  if (type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE)
    return FALSE;
  // GDK numbers buttons as X11 does on every backend.
  guint native_button = gdk_button_event_get_button(event);
  auto button = page_button_for_x11_button(native_button);
  if (!button)
    return FALSE;  // the engine's own

  auto* state = static_cast<ButtonState*>(data);
  GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
  auto* view = WEBKIT_WEB_VIEW(widget);
  bool press = type == GDK_BUTTON_PRESS;

  // The event's position is in surface coordinates; the page's are the web view's.
  double surface_x = 0;
  double surface_y = 0;
  gdk_event_get_position(event, &surface_x, &surface_y);
  GtkNative* native = gtk_widget_get_native(widget);
  double offset_x = 0;
  double offset_y = 0;
  gtk_native_get_surface_transform(native, &offset_x, &offset_y);
  double x = 0;
  double y = 0;
#if GTK_CHECK_VERSION(4, 12, 0)
  graphene_point_t in_page;
  graphene_point_t in_window = GRAPHENE_POINT_INIT(float(surface_x - offset_x), float(surface_y - offset_y));
  if (gtk_widget_compute_point(GTK_WIDGET(native), widget, &in_window, &in_page)) {
    x = in_page.x;
    y = in_page.y;
  }
#else
  gtk_widget_translate_coordinates(GTK_WIDGET(native), widget, surface_x - offset_x, surface_y - offset_y, &x,
                                   &y);
#endif
  double screen_x = 0;
  double screen_y = 0;
  window_screen_origin(widget, screen_x, screen_y);

  (*button == kBackButton ? state->back_held : state->forward_held) = press;
  GdkModifierType modifiers = gdk_event_get_modifier_state(event);
  int detail =
      press ? count_clicks(*state, widget, native_button, gdk_event_get_time(event), x, y) : state->clicks;
  int buttons = page_buttons_mask(
      HeldButtons{(modifiers & GDK_BUTTON1_MASK) != 0, (modifiers & GDK_BUTTON3_MASK) != 0,
                  (modifiers & GDK_BUTTON2_MASK) != 0, state->back_held, state->forward_held});

  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "type", "s", press ? "mousedown" : "mouseup");
  g_variant_dict_insert(&args, "button", "i", *button);
  g_variant_dict_insert(&args, "buttons", "i", buttons);
  g_variant_dict_insert(&args, "detail", "i", detail);
  g_variant_dict_insert(&args, "x", "d", x);
  g_variant_dict_insert(&args, "y", "d", y);
  // The event's surface position is relative to the native window's origin on the screen, so it already
  // counts whatever stands above or beside the page in the window (the menu bar).
  g_variant_dict_insert(&args, "screenX", "d", screen_x + surface_x);
  g_variant_dict_insert(&args, "screenY", "d", screen_y + surface_y);
  // WebKitGTK passes no GVariant booleans to a function: the flags travel as 0 or 1.
  g_variant_dict_insert(&args, "ctrlKey", "i", int((modifiers & GDK_CONTROL_MASK) != 0));
  g_variant_dict_insert(&args, "altKey", "i", int((modifiers & GDK_ALT_MASK) != 0));
  g_variant_dict_insert(&args, "shiftKey", "i", int((modifiers & GDK_SHIFT_MASK) != 0));
  g_variant_dict_insert(&args, "metaKey", "i", int((modifiers & (GDK_META_MASK | GDK_SUPER_MASK)) != 0));
  std::string_view script = extra_mouse_button_script();
  // Arguments travel as values, never as script text. The outcome is the page's business.
  webkit_web_view_call_async_javascript_function(view, script.data(), static_cast<gssize>(script.size()),
                                                 g_variant_dict_end(&args), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
  return TRUE;  // kept from the engine
}

// ---- drags ----

GdkDragAction offered_action(GdkDrop* drop) {
  // Copy where the source allows it; never a move, which would let the source delete what it dragged.
  GdkDragAction actions = gdk_drop_get_actions(drop);
  if (actions & GDK_ACTION_COPY)
    return GDK_ACTION_COPY;
  if (actions & GDK_ACTION_LINK)
    return GDK_ACTION_LINK;
  return GdkDragAction(0);
}

gboolean on_drag_accept(GtkDropTargetAsync*, GdkDrop*, gpointer) {
  return TRUE;
}

GdkDragAction on_drag_over(GtkDropTargetAsync*, GdkDrop* drop, double, double, gpointer) {
  return offered_action(drop);
}

gboolean on_drop(GtkDropTargetAsync*, GdkDrop* drop, double, double, gpointer) {
  // Claimed and finished with nothing read: no file is opened or loaded, no text inserted.
  gdk_drop_finish(drop, offered_action(drop));
  return TRUE;
}

// ---- pinch ----

void on_pinch_begin(GtkGesture* gesture, GdkEventSequence*, gpointer) {
  // Claimed before the engine's own zoom gesture sees it: the page is never magnified. Both fingers'
  // sequences belong to the pinch, so the gesture claims them all.
  gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_CLAIMED);
}

}  // namespace

void attach_zoom_guard(WebKitWebView* view) {
  GtkGesture* pinch = gtk_gesture_zoom_new();
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(pinch), GTK_PHASE_CAPTURE);
  g_signal_connect(pinch, "begin", G_CALLBACK(on_pinch_begin), nullptr);
  gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(pinch));
}

void attach_extra_mouse_buttons(WebKitWebView* view) {
  // Capture phase: the controller sees the press before the engine's own handlers and can keep it.
  GtkEventController* controller = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
  g_signal_connect_data(
      controller, "event", G_CALLBACK(on_button_event), new ButtonState{},
      [](gpointer data, GClosure*) { delete static_cast<ButtonState*>(data); }, GConnectFlags(0));
  gtk_widget_add_controller(GTK_WIDGET(view), controller);
}

void attach_drop_guard(WebKitWebView* view) {
  // No formats: every drag is ours, files, text and anything else, ahead of the engine's own target.
  GtkDropTargetAsync* target =
      gtk_drop_target_async_new(nullptr, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
  g_signal_connect(target, "accept", G_CALLBACK(on_drag_accept), nullptr);
  g_signal_connect(target, "drag-enter", G_CALLBACK(on_drag_over), nullptr);
  g_signal_connect(target, "drag-motion", G_CALLBACK(on_drag_over), nullptr);
  g_signal_connect(target, "drop", G_CALLBACK(on_drop), nullptr);
  gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(target));
}

}  // namespace vantrel::platform::gtk

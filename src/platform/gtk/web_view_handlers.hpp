// Internal to the GTK backend: the web view's handlers, one file per concern, attached by web_view.cpp
// before the first load. Each translates a native callback into one core call and applies the answer.
#pragma once

#include <webkit/webkit.h>

#include "platform/web_view.hpp"

namespace vantrel::platform::gtk {

// web_view_input.cpp: the back and forward mouse buttons go to the page as synthetic events, never to the
// engine; every drag over the web view is claimed and nothing is dropped into the page.
void attach_extra_mouse_buttons(WebKitWebView* view);
void attach_drop_guard(WebKitWebView* view);
// Touchpad and touch-screen pinches are claimed before the engine's zoom gesture: no magnification.
void attach_zoom_guard(WebKitWebView* view);

// web_view_requests.cpp: permission requests (camera and microphone by the core's host test, nothing
// else), the page's script dialogs and print requests (none shown), file inputs (the system's chooser),
// the context menu.
void attach_page_requests(WebKitWebView* view, const WebViewSettings& settings);

// notice.cpp: puts the web view in an overlay that carries the window's notice bar; returns the overlay,
// which becomes the window's content.
GtkWidget* wrap_in_notice_overlay(GtkWindow* window, WebKitWebView* view);

// web_view_load.cpp: a failed main-frame load shows the core's built-in page instead of the engine's, and
// the address is loaded again by itself, on the core's pacing.
void attach_load_recovery(WebKitWebView* view, const WebViewSettings& settings);
// Asked by the navigation handler for each navigation action of the main frame: true when it is the
// built-in page's "Back to the Dashboard" and the history has somewhere to go back to. The view then goes
// back instead, and the action itself is ignored.
bool take_back_to_dashboard(WebKitWebView* view, WebKitNavigationAction* action, const char* uri);

// web_view_notifications.cpp: the page's notifications and badge, through the core's centre, to the
// desktop's notification server and the launcher entry.
void attach_notifications(WebKitWebView* view, const WebViewSettings& settings);

// web_view_crash.cpp: the page comes back after its content process ended, spaced out by the core.
void attach_crash_reload(WebKitWebView* view, const WebViewSettings& settings);

}  // namespace vantrel::platform::gtk

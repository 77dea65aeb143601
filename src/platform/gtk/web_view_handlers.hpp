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
// The position on the screen of the window that holds `widget`, in GTK's units: X11 knows it; elsewhere
// (Wayland gives clients no global coordinates) the window's origin counts as the screen's.
void window_screen_origin(GtkWidget* widget, double& x, double& y);
// Touchpad and touch-screen pinches are claimed before the engine's zoom gesture: no magnification.
void attach_zoom_guard(WebKitWebView* view);

// web_view_requests.cpp: permission requests (camera and microphone by the core's host test, nothing
// else), the page's script dialogs and print requests (none shown), file inputs (the system's chooser),
// the context menu.
void attach_page_requests(WebKitWebView* view, const WebViewSettings& settings);

// sign_in/authentication.cpp: HTTP authentication of servers and proxies, decided by the core and asked in a
// sheet of the window's own; the engine's dialog never shows. Certificate and PIN requests pass on to
// the next handler of the "authenticate" signal.
void attach_authentication(WebKitWebView* view, const WebViewSettings& settings);

// notices/notice.cpp: puts the web view in an overlay that carries the window's notice bar; returns the
// overlay, which becomes the window's content.
GtkWidget* wrap_in_notice_overlay(GtkWindow* window, WebKitWebView* view);

// recovery/web_view_load.cpp: a failed main-frame load shows the core's built-in page instead of the
// engine's, and the address is loaded again by itself, on the core's pacing.
void attach_load_recovery(WebKitWebView* view, const WebViewSettings& settings);
// Asked by the navigation handler for each navigation action of the main frame: true when it is the
// built-in page's "Back to the Dashboard" and the history has somewhere to go back to. The view then goes
// back instead, and the action itself is ignored.
bool take_back_to_dashboard(WebKitWebView* view, WebKitNavigationAction* action, const char* uri);

// web_view_spelling.cpp: spelling is checked as the user types, switched on when an element the user can
// type into first gets the focus (the dictionaries are loaded then, not at start).
void attach_spelling(WebKitWebView* view);
// sign_in/client_certificate.cpp: servers that ask for a client certificate, and tokens that ask for their
// PIN, answered from the core's decisions. Every other kind of authentication request is left to other
// handlers. Attached before the navigation hook: it watches the navigation decisions (and decides none).
void attach_client_certificates(WebKitWebView* view, const WebViewSettings& settings);
// Asked when a main-frame load fails: true (once) when that load needed a client certificate and got none.
bool take_missing_client_certificate(WebKitWebView* view);
// sign_in/sign_in_popup.cpp: sign-in pop-ups related to this web view, when the settings have them.
void attach_sign_in_popups(WebKitWebView* view, const WebViewSettings& settings);
// Asked by the navigation handler for every new web view the page wants: false when the web view has no
// sign-in pop-ups (the request is then refused as before). Otherwise `answer` is the pop-up's new view, or
// null for none; the core has sent what gets no window where it goes.
bool answer_new_view(WebKitWebView* view, WebKitNavigationAction* action, GtkWidget** answer);
// notifications/web_view_notifications.cpp: the page's notifications and badge, through the core's centre, to
// the desktop's notification server and the launcher entry.
void attach_notifications(WebKitWebView* view, const WebViewSettings& settings);
// A sign-in pop-up shares the view's content manager: while one is open the notification script and its
// message handler are taken out, so the pop-up's pages get neither. Put back when the pop-up is gone.
void withhold_notifications(WebKitWebView* view);
void restore_notifications(WebKitWebView* view);

// recovery/web_view_crash.cpp: the page comes back after its content process ended, spaced out by the core.
void attach_crash_reload(WebKitWebView* view, const WebViewSettings& settings);

}  // namespace vantrel::platform::gtk

// The page comes back by itself after the engine's content process ended. How soon is the core's decision
// (CrashReloadPolicy, through the settings' reload_delay_after_crash): at once the first time, spaced out
// while losses keep repeating.
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/web_view_handlers.hpp"

namespace vantrel::platform::gtk {
namespace {

struct CrashState {
  WebKitWebView* view;  // not owned: this state ends with the view's signal handler
  std::function<std::chrono::milliseconds()> reload_delay;
  guint pending = 0;

  ~CrashState() {
    if (pending) g_source_remove(pending);
  }
};

gboolean reload_later(gpointer data) {
  auto* state = static_cast<CrashState*>(data);
  state->pending = 0;
  webkit_web_view_reload(state->view);
  return G_SOURCE_REMOVE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto* state = static_cast<CrashState*>(data);
  if (state->pending) return;  // a reload is already on its way
  auto delay = state->reload_delay ? state->reload_delay() : std::chrono::milliseconds(0);
  if (delay.count() <= 0) {
    webkit_web_view_reload(view);
    return;
  }
  state->pending = g_timeout_add(static_cast<guint>(delay.count()), reload_later, state);
}

}  // namespace

void attach_crash_reload(WebKitWebView* view, const WebViewSettings& settings) {
  auto* state = new CrashState{view, settings.reload_delay_after_crash};
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), state,
                        [](gpointer data, GClosure*) { delete static_cast<CrashState*>(data); }, GConnectFlags(0));
}

}  // namespace vantrel::platform::gtk
